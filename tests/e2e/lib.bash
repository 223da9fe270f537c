# Sourced by the end-to-end scripts, which get the program and the built
# resources folder as $1 and $2. Not a test itself: ctest runs *.sh only.
set -euo pipefail
bin=$1
res=$2

# Runs the calling script again under an X server of its own.
run_under_xvfb() {
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
}

# A scratch folder ($work), removed at exit together with a program run
# still going ($pid).
make_work() {
    export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
    work=$(mktemp -d)
    pid=""
    trap cleanup EXIT
}

cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}

# The message and the log of every run, then the script fails.
fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*/res/stderr.txt; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; } >&2; done
    exit 1
}

# A fresh copy of the resources and an empty save-games folder in
# $work/<name>.
fresh_copy() {
    mkdir -p "$work/$1/xdg"
    cp -r "$res" "$work/$1/res"
}

# Starts the program in the background on the folders of $work/<name>,
# with the arguments that follow.
launch() {
    local name=$1
    shift
    KAVOSLAM_ROOT="$work/$name/res" XDG_DATA_HOME="$work/$name/xdg" "$bin" "$@" &
    pid=$!
}

# The id of the program's window once it exists.
find_window() {
    local id=""
    for _ in $(seq 1 120); do
        kill -0 "$pid" 2>/dev/null || fail "the program ended early"
        id=$(xdotool search --all --pid "$pid" --name '^KAVOSLAM 5\.55' 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.25
    done
    fail "no window titled KAVOSLAM 5.55"
}

# SIGTERM ends the program with status 0.
stop_run() {
    kill -TERM "$pid"
    local rc=0
    wait "$pid" || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
}

# The colour "r g b" at (x, y) from the top left of a BMP screenshot.
bmp_pixel() {
    python3 - "$1" "$2" "$3" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
x, y = int(sys.argv[2]), int(sys.argv[3])
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
step = bpp // 8
row = (width * step + 3) // 4 * 4
line = y if height < 0 else height - 1 - y
b, g, r = data[offset + line * row + x * step:offset + line * row + x * step + 3]
print(r, g, b)
PY
}
