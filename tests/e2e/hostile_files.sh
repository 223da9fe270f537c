#!/usr/bin/env bash
# Files that once ended or froze the game, in one run: a profile.kvs that
# runs itself, a world of values the physics cannot take, stale "<name>.tmp"
# files of killed saves, and a script whose draw2d hook never returns (set
# again every frame by a second hook). The game keeps running and drawing,
# says what it refused, removes the stale files, and SIGTERM ends it within
# a second even while the endless hook runs. Then each input that once held
# the game on a run of its own, each ended by SIGTERM (below).
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work
# What SIGTERM may take, in ms, to stop a script or to add to the ordinary
# shutdown: the sanitizers slow both about three times.
margin_ms=1000
if ldd "$bin" | grep -q libasan; then margin_ms=3000; fi

# A script whose draw2d hook never returns, added again each frame.
endless_hook_script() {
    cat > "$1/data/script/e2e_loop.lua" <<'LUA'
local function forever()
    while true do end
end
add_hook("draw2d", "e2e_loop", forever)
add_hook("pre_draw", "e2e_again", function()
    add_hook("draw2d", "e2e_loop", forever)
end)
LUA
}

fresh_copy hostile
r="$work/hostile/res"
printf 'exec profile.kvs\nloadscript e2e_loop.lua\n' > "$r/profile.kvs"
printf 'env_obj 1\nshape box\nsides 1e308 1e308 1e308\npos 1e10 0 0\nmass 1e-308\ngravity 0 0 1e20\n' \
    > "$r/data/mod/e2e_hostile.kvm"
echo "stale" > "$r/replay/e2e_killed.rpl.tmp"
echo "stale" > "$r/data/mod/e2e_killed.kvm.tmp"
endless_hook_script "$r"

launch hostile e2e_hostile.kvm
find_window >/dev/null
# The budget stops the hook, its set goes, the next frame sets it again.
for _ in $(seq 1 120); do
    [ "$(grep -c 'Script hooks e2e_loop removed: it ran too long' "$r/stderr.txt" 2>/dev/null || true)" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    sleep 0.25
done
[ "$(grep -c 'Script hooks e2e_loop removed' "$r/stderr.txt")" -ge 2 ] || fail "the endless hook was not stopped"
grep -q 'argument out of range (1e+308)' "$r/stderr.txt" || fail "the world's sides were not refused"
grep -q 'gravity out of range' "$r/stderr.txt" || fail "the world's gravity was not refused"
[ ! -e "$r/replay/e2e_killed.rpl.tmp" ] || fail "the stale replay save stayed"
[ ! -e "$r/data/mod/e2e_killed.kvm.tmp" ] || fail "the stale world save stayed"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

# SIGTERM while the hook loops: the loop stops at once and the program
# ends in its own order. The stop is what the scripts' watch adds; the rest
# is the ordinary shutdown (about 0.7 s on a loaded machine without any
# script, three times that under the sanitizers), hence its wider margin.
elapsed() { awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'; }
start=$(date +%s.%N)
kill -TERM "$pid"
stopped=""
for _ in $(seq 1 100); do
    if [ -z "$stopped" ] && grep -q 'script stopped: the game is quitting' "$r/stderr.txt"; then
        stopped=$(elapsed)
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
took=$(elapsed)
if kill -0 "$pid" 2>/dev/null; then fail "still running ${took} s after SIGTERM"; fi
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
[ -z "$stopped" ] && grep -q 'script stopped: the game is quitting' "$r/stderr.txt" && stopped=$took
[ -n "$stopped" ] || fail "the loop was not stopped by the signal"
awk -v t="$stopped" -v m="$margin_ms" 'BEGIN { exit !(t * 1000 < m) }' ||
    fail "the loop ran $stopped s after SIGTERM"
awk -v t="$took" 'BEGIN { exit !(t < 3.0) }' || fail "SIGTERM took $took s"
echo "SIGTERM: the loop stopped within $stopped s, the program ended after $took s"

# Each input on a run of its own: the game runs on under it and says what
# it refused, then SIGTERM must end it with status 0, and the input may add
# less than a second to the time a run without it takes (the first run, in
# this same script: the ordinary shutdown alone takes from 0.5 s to over a
# second with the machine's load). Each input holds the game somewhere else
# when the signal comes: a world refused while it was read, world-shader
# values refused, a hook stopped each frame by the memory cap, a hook
# stopped each frame by the time budget, a directory that floods rooms and
# then stalls with the connection open.
peers=$(cd "$(dirname "$0")/../peers" && pwd)
peer_pid=""
trap 'if [ -n "$peer_pid" ]; then kill -9 "$peer_pid" 2>/dev/null || true; fi; cleanup' EXIT

# Starts the directory peer flooding rooms; sets $dir_port.
start_flood() {
    python3 "$peers/side_peer.py" --role directory --rooms 20000 --cue stall --lifetime 600 \
        --log "$work/dir.log" > "$work/dir.port" &
    peer_pid=$!
    wait_until 20 "the directory peer's port" grep -q PORT "$work/dir.port"
    dir_port=$(awk '/PORT/ {print $2}' "$work/dir.port")
}

# Sets up the run $1 in $work/$1: its files and its start profile.
prepare_case() {
    fresh_copy "$1"
    local r="$work/$1/res"
    case "$1" in
    plain) ;;
    shape_order)
        printf 'env_obj 1\nshape sphere\npos 1 0 1\nsides 0.2 0 0\nmass 0.4\nshape box\n' \
            > "$r/data/mod/e2e_order.kvm" ;;
    shader_values)
        sed -E 's/-?[0-9]+\.[0-9]+|\b[0-9]+\b/1e30/g' "$r/data/shader/dusk.inc" \
            > "$r/data/shader/e2e_huge.inc"
        printf 'loadworldshader e2e_huge.inc\n' > "$r/profile.kvs" ;;
    memory_hook)
        cat > "$r/data/script/e2e_rep.lua" <<'LUA'
local big = string.rep("x", 2^31 - 1)
LUA
        cat > "$r/data/script/e2e_rep_hook.lua" <<'LUA'
local function fill()
    local s = string.rep("x", 2^31 - 1)
end
add_hook("draw2d", "e2e_fill", fill)
add_hook("pre_draw", "e2e_fill_again", function()
    add_hook("draw2d", "e2e_fill", fill)
end)
LUA
        printf 'loadscript e2e_rep.lua\nloadscript e2e_rep_hook.lua\n' > "$r/profile.kvs" ;;
    endless_hook)
        endless_hook_script "$r"
        printf 'loadscript e2e_loop.lua\n' > "$r/profile.kvs" ;;
    room_flood)
        start_flood
        mkdir -p "$work/$1/xdg/Kavoslam"
        printf 'directoryhost "127.0.0.1:%s"\n' "$dir_port" > "$work/$1/xdg/Kavoslam/custom.cfg"
        # Asked once frames are drawn: a refresh asked at the start can
        # reach its time limit before a slow start (the sanitizers) reads.
        cat > "$r/data/script/e2e_list.lua" <<'LUA'
add_hook("draw2d", "e2e_list", function()
    remove_hooks("e2e_list")
    run_cmd("list")
end)
LUA
        printf 'loadscript e2e_list.lua\n' > "$r/profile.kvs" ;;
    esac
}

# The world the run $1 starts in (the scripts' hooks draw in a match).
start_world() {
    case "$1" in
    shape_order) echo e2e_order.kvm ;;
    *) echo classic.kvm ;;
    esac
}

# What the run $1 says once it is under its input.
refused_line() {
    case "$1" in
    plain) echo 'Initiated with OpenGL' ;;
    shape_order) echo 'Environment object 1 refused' ;;
    shader_values) echo 'settings\? refused' ;;
    memory_hook) echo 'Script hooks e2e_fill removed' ;;
    endless_hook) echo 'Script hooks e2e_loop removed: it ran too long' ;;
    # Under the sanitizers the reading is slow enough that the refresh can
    # reach its time limit before the cap: then the game has read rooms
    # for 20 s.
    room_flood) echo 'too many servers\|the directory did not finish' ;;
    esac
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Whether the process $pid still runs (an ended one not yet reaped is a
# zombie: it no longer runs).
running() { kill -0 "$pid" 2>/dev/null && ! grep -q '^[^)]*) Z' "/proc/$pid/stat" 2>/dev/null; }

report=""
base_ms=""
for name in plain shape_order shader_values memory_hook endless_hook room_flood; do
    prepare_case "$name"
    r="$work/$name/res"
    launch "$name" "$(start_world "$name")"
    find_drawing_window 240 >/dev/null
    wait_until 60 "\"$(refused_line "$name")\" in the $name run's log" \
        grep -q "$(refused_line "$name")" "$r/stderr.txt"
    running || fail "the $name run ended under its input"
    start=$(now_ms)
    kill -TERM "$pid"
    while running && [ $(( $(now_ms) - start )) -lt $(( ${base_ms:-0} + margin_ms + 10000 )) ]; do
        sleep 0.01
    done
    took=$(( $(now_ms) - start ))
    running && fail "the $name run still runs $took ms after SIGTERM"
    rc=0
    wait "$pid" || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "the $name run: exit code $rc after SIGTERM"
    report="$report $name ${took}ms"
    echo "SIGTERM under $name: ended after $took ms"
    if [ -z "$base_ms" ]; then
        base_ms=$took
    elif [ "$took" -gt $(( base_ms + margin_ms )) ]; then
        fail "the $name run took $took ms to end after SIGTERM, a run without it $base_ms ms"
    fi
    if [ -n "$peer_pid" ]; then
        kill -9 "$peer_pid" 2>/dev/null || true
        wait "$peer_pid" 2>/dev/null || true
        peer_pid=""
    fi
done
echo "SIGTERM to exit:$report"
