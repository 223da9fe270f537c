#!/usr/bin/env bash
# A first start in an empty copy of the resources: the settings and the log
# are written, the window opens with its title, frames are paced by the
# "framerate" option, and SIGTERM ends the program in its own order with
# the settings saved where the "personal" option says.
set -euo pipefail
bin=$1
res=$2
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*/res/stderr.txt; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; } >&2; done
    exit 1
}

# Starts a run in a fresh resources copy and a fresh save-games folder.
start_run() {
    local name=$1
    shift
    mkdir -p "$work/$name/xdg"
    cp -r "$res" "$work/$name/res"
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

# Waits for the frame-rate title and prints its number.
read_fps() {
    local id=$1 title=""
    for _ in $(seq 1 240); do
        title=$(xdotool getwindowname "$id" 2>/dev/null || true)
        case "$title" in
        "KAVOSLAM 5.55 fps:inf"*) fail "title divides by zero: $title" ;;
        "KAVOSLAM 5.55 fps:"*) echo "${title#KAVOSLAM 5.55 fps:}"; return ;;
        "KAVOSLAM 5.55") ;;
        *) fail "unexpected title: $title" ;;
        esac
        sleep 0.25
    done
    fail "no frame-rate title"
}

stop_run() {
    kill -TERM "$pid"
    local rc=0
    wait "$pid" || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
}

# ---- first start, personal folders on (the default), 60 frames a second
start_run first
r="$work/first/res"
win=$(find_window)
[ -f "$r/default.cfg" ] || fail "default.cfg not written"
[ -f "$r/stderr.txt" ] || fail "stderr.txt not in the resources folder"
# Sound is still off when default.cfg is written; its volume must not be 0.
grep -qx 'volume "128"' "$r/default.cfg" || fail "default.cfg mutes the sound: $(grep volume "$r/default.cfg")"
grep -qx 'framerate "60"' "$r/default.cfg" || fail "framerate in default.cfg"
fps=$(read_fps "$win")
[ "$fps" -le 63 ] || fail "$fps frames a second at framerate 60"
grep -q 'Initiated with OpenGL version' "$r/stderr.txt" || fail "no OpenGL line in stderr.txt"
stop_run
saved="$work/first/xdg/Kavoslam/custom.cfg"
[ -f "$saved" ] || fail "custom.cfg not in the save-games folder"
[ ! -f "$r/custom.cfg" ] || fail "custom.cfg also in the resources folder"
head -n 1 "$saved" | grep -qx "#Automatically generated from Setup. Don't edit" || fail "custom.cfg header"
grep -qx 'volume "128"' "$saved" || fail "custom.cfg mutes the sound"
grep -qx 'newshopitem "1"' "$r/data/script/rorazuzu/rorazuzu.cfg" || fail "shop settings"

# ---- personal folders off and 30 frames a second from the command line
start_run second -personal 0 -framerate 30
r="$work/second/res"
win=$(find_window)
grep -qx 'framerate "30"' "$r/default.cfg" || fail "framerate 30 in default.cfg"
fps=$(read_fps "$win")
[ "$fps" -le 32 ] || fail "$fps frames a second at framerate 30"
stop_run
[ -f "$r/custom.cfg" ] || fail "custom.cfg not in the resources folder"
[ ! -e "$work/second/xdg/Kavoslam/custom.cfg" ] || fail "custom.cfg in the save-games folder"
grep -qx 'personal "0"' "$r/custom.cfg" || fail "personal in custom.cfg"
echo "start_and_quit: ok"
