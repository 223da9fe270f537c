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

# Fails when the run's stderr.txt ($1: its resources folder) has a script
# error. A script the quit signal stopped is the shutdown, not a fault.
no_script_errors() {
    local errors
    errors=$(grep "Lua script error\|^Error " "$1/stderr.txt" | grep -v "script stopped: the game is quitting" || true)
    [ -z "$errors" ] || fail "script errors: $errors"
}

# A fresh copy of the resources and an empty save-games folder in
# $work/<name>.
fresh_copy() {
    mkdir -p "$work/$1/xdg"
    cp -r "$res" "$work/$1/res"
}

# The local peers of tests/peers, found once whatever folder a script
# later moves to.
e2e_peers=$(cd "$(dirname "${BASH_SOURCE[0]}")/../peers" && pwd)

# Starts the game-server peer (tests/peers/game_peer.py) with the
# arguments given and its log in $work/peer.log; once it has printed its
# port, $port holds it and $peer_pid its process, which ends with the
# script.
start_game_peer() {
    python3 "$e2e_peers/game_peer.py" "$@" --log "$work/peer.log" >"$work/port.txt" &
    peer_pid=$!
    trap 'kill -9 $peer_pid 2>/dev/null || true; cleanup' EXIT
    port=""
    for _ in $(seq 1 120); do
        port=$(sed -n 's/^PORT //p' "$work/port.txt" 2>/dev/null || true)
        [ -n "$port" ] && break
        sleep 0.25
    done
    [ -n "$port" ] || fail "the game peer printed no port"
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

# The id of the program's window once it draws frames (the frame-rate
# title). $1: how many quarter seconds to wait, 120 unless given.
find_drawing_window() {
    local id="" title=""
    for _ in $(seq 1 "${1:-120}"); do
        kill -0 "$pid" 2>/dev/null || fail "the program ended early"
        id=$(xdotool search --all --pid "$pid" --name '^KAVOSLAM 5\.55' 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            title=$(xdotool getwindowname "$id" 2>/dev/null || true)
            case "$title" in "KAVOSLAM 5.55 fps:"*) echo "$id"; return ;; esac
        fi
        sleep 0.25
    done
    fail "no window drawing frames"
}

# The id of the program's window once it has drawn a frame: the
# screenshot of an F5 sent to it is saved under the resources folder $1.
# Far sooner than the frame-rate title, which waits for 100 frames. Only
# for a program on an X server of its own: the key goes to the focused
# window. $2: how many quarter seconds to wait for each, 120 unless given.
find_drawn_window() {
    local id
    id=$(find_window)
    focus_window "$id"
    screenshot "$1" "${2:-120}" >/dev/null
    echo "$id"
}

# Gives the keyboard to the window $1.
focus_window() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# "width height" of the window $1.
window_size() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}'
}

# Moves the pointer to (x, y) in the window $win and clicks the left button.
click_at() {
    xdotool mousemove --window "$win" "$1" "$2"
    sleep 0.3
    xdotool click 1
}

# F5 saves a screenshot under the resources folder $1; prints the path of
# the new one once it is written. $2: how many quarter seconds to wait, 40
# unless given.
screenshot() {
    local before now
    before=$(ls "$1"/screenshots/*.bmp 2>/dev/null | wc -l || true)
    xdotool key F5
    for _ in $(seq 1 "${2:-40}"); do
        now=$(ls "$1"/screenshots/*.bmp 2>/dev/null | wc -l || true)
        if [ "$now" -gt "$before" ]; then
            sleep 0.3
            # sed reads the whole listing: head would leave ls writing to
            # a closed pipe once the folder's names pass 4 KiB (pipefail).
            ls -t "$1"/screenshots/*.bmp | sed -n 1p
            return
        fi
        sleep 0.25
    done
    fail "F5 saved no screenshot"
}

# Waits up to $1 seconds until the command that follows $2 succeeds; fails
# saying it waited for $2 when it never does.
wait_until() {
    local secs=$1 what=$2 end
    shift 2
    end=$(( $(date +%s) + secs ))
    until "$@"; do
        [ "$(date +%s)" -lt "$end" ] || fail "waited $secs s for $what"
        sleep 0.1
    done
}

# Once the screenshot of an F5 sent after them is written, the game has
# handled every key and letter sent before it ($1: the resources folder).
keys_handled() {
    screenshot "$1" >/dev/null
}

# Where a world point is drawn in a window of w x h pixels by a camera at
# eye looking at target, z up, with the vertical field of view fov:
#   screen_point W H EYE(3) TARGET(3) FOV POINT(3)  ->  "x y"
screen_point() {
    python3 - "$@" <<'PY'
import math, sys
v = list(map(float, sys.argv[1:]))
w, h = int(v[0]), int(v[1])
eye, at, fov, point = v[2:5], v[5:8], v[8], v[9:12]
sub = lambda a, b: [a[i] - b[i] for i in range(3)]
dot = lambda a, b: sum(a[i] * b[i] for i in range(3))
cross = lambda a, b: [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
unit = lambda a: [c / math.sqrt(dot(a, a)) for c in a]
f = unit(sub(at, eye))
s = unit(cross(f, [0.0, 0.0, 1.0]))
u = cross(s, f)
d = sub(point, eye)
t = math.tan(math.radians(fov / 2))
x = dot(d, s) / (dot(d, f) * t * w / h)
y = dot(d, u) / (dot(d, f) * t)
print(int((x + 1) / 2 * w), int(h - 1 - (y + 1) / 2 * h))
PY
}

# SIGTERM ends the program with status 0.
stop_run() {
    kill -TERM "$pid"
    local rc=0
    wait "$pid" || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
}

# Leaves the first start's login display of the program with resources $1
# in its default window: waits until the Login panel is drawn (keys sent
# before it would be lost to a display not up yet), presses Escape and waits
# until the panel is gone. $2 $3: a point of the panel in a window of
# another size, (758, 45) unless given.
login_panel_shown() {
    local shot
    shot=$(screenshot "$1")
    [ -n "$shot" ] && [ "$(bmp_pixel "$shot" "${2:-758}" "${3:-45}")" = "171 28 28" ]
}
leave_login_display() {
    local shown=""
    for _ in $(seq 1 40); do
        if login_panel_shown "$@"; then shown=1; break; fi
        sleep 0.25
    done
    [ -n "$shown" ] || fail "the login display never showed its Login panel"
    xdotool key Escape
    for _ in $(seq 1 40); do
        login_panel_shown "$@" || return 0
        sleep 0.25
    done
    fail "the login display stays after Escape"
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

# The share of pixels in the box x0 y0 x1 y1 that differ between two BMP
# screenshots, in percent.
bmp_changed() {
    python3 - "$@" <<'PY'
import struct, sys
def load(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
    step = bpp // 8
    row = (width * step + 3) // 4 * 4
    def px(x, y):
        line = y if height < 0 else abs(height) - 1 - y
        i = offset + line * row + x * step
        return data[i:i + 3]
    return px
a, b = load(sys.argv[1]), load(sys.argv[2])
x0, y0, x1, y1 = map(int, sys.argv[3:7])
n = d = 0
for y in range(y0, y1):
    for x in range(x0, x1):
        n += 1
        d += a(x, y) != b(x, y)
print(100 * d // max(1, n))
PY
}

# Scripts' fixtures write "<name> <value>" lines into the file $state.
# The value of the line named $1. The fixtures rewrite the file every few
# frames (truncate, then write), so a read can fall between the two and
# see nothing: an empty value is read again a few times before it stands.
field() {
    local v i
    for i in 1 2 3 4 5 6 7 8; do
        v=$(sed -n "s/^$1 //p" "$state" 2>/dev/null | head -n 1)
        [ -n "$v" ] && break
        sleep 0.05
    done
    printf '%s\n' "$v"
}

# Waits up to ten seconds for the whole line $1 in the file $state; fails
# with $2 and the file when it never comes.
wait_line() {
    for _ in $(seq 1 40); do
        grep -qx -- "$1" "$state" 2>/dev/null && return
        sleep 0.25
    done
    fail "$2: $(cat "$state" 2>/dev/null)"
}

# Types the chat line $1 (T, the text, Return) until the state line $2
# reads $3, at most three times: on a loaded machine the chat key can come
# before the game takes keys again. A try that opened the menu shuts it.
# The resources folder is the one $state lies in.
chat_until() {
    local res=${state%/data/script/*}
    for _ in 1 2 3; do
        xdotool key t
        keys_handled "$res"
        xdotool type --delay 50 "$1"
        # The GUI hands out a frame's keys before its typed text: Return in
        # the frame of the last letter would send the line without it.
        keys_handled "$res"
        xdotool key Return
        for _ in $(seq 1 20); do
            [ "$(field "$2")" = "$3" ] && return
            sleep 0.25
        done
        xdotool key Escape
        keys_handled "$res"
        if [ "$(field menu)" = true ]; then
            xdotool key Escape
            keys_handled "$res"
        fi
    done
}

# Waits up to 20 s for the line $1 to begin with $2; else fails with $3
# and the file.
wait_field_prefix() {
    for _ in $(seq 1 80); do
        case "$(field "$1")" in "$2"*) return ;; esac
        sleep 0.25
    done
    fail "$3: $(cat "$state" 2>/dev/null)"
}

# Waits up to 20 s for the line $1 to read $2; else fails with $3 and the
# file.
wait_field() {
    for _ in $(seq 1 80); do
        [ "$(field "$1")" = "$2" ] && return
        sleep 0.25
    done
    fail "$3: $(cat "$state" 2>/dev/null)"
}

# Adds to the startup script of the resources folder $1 a fixture that
# writes, every drawn frame, the frame's count and the match's state into
# the file $frames: "tick", "match_frame", "frozen" (1 while the world
# waits for a turn) and "winner" (-1 while the match goes on).
watch_frames() {
    cat >>"$1/data/script/startup.lua" <<'LUA'

-- Test fixture: each drawn frame's count and the match's state.
add_hook("draw2d", "e2e_frames", function()
    E2E_FRAMES = (E2E_FRAMES or 0) + 1
    local w = get_world_state()
    local f = io.open("e2e_frames.txt", "w")
    f:write("tick ", E2E_FRAMES, "\n", "match_frame ", w.match_frame, "\n",
        "frozen ", is_game_frozen(), "\n", "winner ", w.winner, "\n")
    f:close()
end)
LUA
    frames="$1/data/script/e2e_frames.txt"
}

# The value of the line $1 of the file $frames.
frame_field() {
    local state=$frames
    field "$1"
}

# True once the file $frames counts $2 drawn frames more than $1, or $2
# since a fresh script state began counting again.
ticked() {
    local t
    t=$(frame_field tick)
    [ -n "$t" ] && { [ "$t" -ge $(($1 + $2)) ] || { [ "$t" -lt "$1" ] && [ "$t" -ge "$2" ]; }; }
}

# Waits until the game has drawn $1 more frames (3 unless given) than it
# had: a key or click sent before is handled and on the screen by then.
# $2: the time limit in seconds, 30 unless given.
frames_pass() {
    local n=${1:-3} t0
    t0=$(frame_field tick)
    t0=${t0:-0}
    wait_until "${2:-30}" "$n drawn frames after frame $t0" ticked "$t0" "$n"
}

# True once the match ($frames) has run past the match frame $1 and waits
# for the next turn again, or has ended.
turn_over() {
    local mf
    mf=$(frame_field match_frame)
    [ -n "$mf" ] && [ "$mf" -gt "$1" ] && [ "$(frame_field frozen)" = 1 ] && return 0
    [ "$(frame_field winner)" = -1 ] && return 1
    [ -n "$(frame_field winner)" ]
}

# True once the match ($frames) has left the match frame $1 or has ended.
turn_started() {
    local mf
    mf=$(frame_field match_frame)
    [ -n "$mf" ] && [ "$mf" != "$1" ] && return 0
    [ "$(frame_field winner)" = -1 ] && return 1
    [ -n "$(frame_field winner)" ]
}

# Space commits a turn; waits until it has run (a key pressed while a turn
# runs is not a commit). The frame the world freezes in may not take the
# key yet: a Space after which 20 frames are drawn without the turn
# starting is pressed again, at most three times.
play_turn() {
    local before t0 started=""
    before=$(frame_field match_frame)
    for _ in 1 2 3; do
        xdotool key --clearmodifiers space
        t0=$(frame_field tick)
        t0=${t0:-0}
        until turn_started "$before"; do
            ticked "$t0" 20 && break
            sleep 0.1
        done
        turn_started "$before" && { started=1; break; }
    done
    [ -n "$started" ] || fail "three Spaces started no turn from match frame $before"
    wait_until "${1:-60}" "the turn from match frame $before to run" turn_over "$before"
}
