#!/usr/bin/env bash
# Files that once ended or froze the game, in one run: a profile.kvs that
# runs itself, a world of values the physics cannot take, stale "<name>.tmp"
# files of killed saves, and a script whose draw2d hook never returns (set
# again every frame by a second hook). The game keeps running and drawing,
# says what it refused, removes the stale files, and SIGTERM ends it within
# a second even while the endless hook runs.
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work

fresh_copy hostile
r="$work/hostile/res"
printf 'exec profile.kvs\nloadscript e2e_loop.lua\n' > "$r/profile.kvs"
printf 'env_obj 1\nshape box\nsides 1e308 1e308 1e308\npos 1e10 0 0\nmass 1e-308\ngravity 0 0 1e20\n' \
    > "$r/data/mod/e2e_hostile.kvm"
echo "stale" > "$r/replay/e2e_killed.rpl.tmp"
echo "stale" > "$r/data/mod/e2e_killed.kvm.tmp"
cat > "$r/data/script/e2e_loop.lua" <<'LUA'
local function forever()
    while true do end
end
add_hook("draw2d", "e2e_loop", forever)
add_hook("pre_draw", "e2e_again", function()
    add_hook("draw2d", "e2e_loop", forever)
end)
LUA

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
awk -v t="$stopped" 'BEGIN { exit !(t < 1.0) }' || fail "the loop ran $stopped s after SIGTERM"
awk -v t="$took" 'BEGIN { exit !(t < 3.0) }' || fail "SIGTERM took $took s"
echo "SIGTERM: the loop stopped within $stopped s, the program ended after $took s"
