#!/usr/bin/env bash
# Replays at start-up: with a replay in replay/ the program starts into the
# attract mode and plays it (pre-simulated into the replay caches with
# "replaycache 2", through the physics step with 0), a replay named on the
# command line plays the same way, found in the folder it was typed in or
# else in replay/, and a broken one is refused with the current match
# kept. Every run ends on SIGTERM in its own order.
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work

# A short match written by hand in the replay format: 60 frames, turns of
# 20, joint changes in two turns.
write_replay() {
    cat >"$1" <<'EOF'
#!/usr/bin/kavoslam
#made with kavoslam-5.55
VERSION 13;
FIGHTNAME 0; e2e
BOUT 0; alice
BOUT 1; bob
AUTHOR 0; tests
NEWGAME 0;60 20 15 0 0 2 100 0 0 classic 0 0 100 0 0 0 1 0 2 0 0 0 0 0 0 0.000000 0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0
FRAME 0; 0 0 0 0
JOINT 0; 4 1 7 1 1 2
JOINT 1; 4 2 7 2
GRIP 1; 1 1
FRAME 20; 0 0 0 0
JOINT 0; 4 2 7 2
JOINT 1; 14 1 15 1
EOF
}

start_run() {
    fresh_copy "$1"
    mkdir -p "$work/$1/res/replay"
    write_replay "$work/$1/res/replay/e2e.rpl"
    launch "$@"
}

# Long enough for the replay to end (60 frames and 100 after) and start
# again, at 60 frames a second.
run_for() {
    local seconds=$1
    for _ in $(seq 1 $((seconds * 4))); do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while playing"
        sleep 0.25
    done
}

clean_log() {
    local log=$1
    ! grep -q 'Unable to load replay' "$log" || fail "the replay was not loaded"
    ! grep -q 'parse_cmd' "$log" || fail "a replay line was not understood"
    ! grep -q 'replay folder is empty' "$log" || fail "the replay folder read as empty"
}

# ---- attract mode, pre-simulated into the caches
start_run cached -replaycache 2
find_window >/dev/null
run_for 4
stop_run
clean_log "$work/cached/res/stderr.txt"

# ---- attract mode through the physics step
start_run plain -replaycache 0
find_window >/dev/null
run_for 4
stop_run
clean_log "$work/plain/res/stderr.txt"

# ---- a replay named on the command line: a name in replay/
start_run named e2e.rpl
find_window >/dev/null
run_for 3
stop_run
clean_log "$work/named/res/stderr.txt"

# ---- a replay named on the command line, typed in the folder that holds
# it: found there, not in replay/
fresh_copy here
mkdir -p "$work/here/start"
write_replay "$work/here/start/fight.rpl"
cd "$work/here/start"
launch here fight.rpl
cd - >/dev/null
find_window >/dev/null
run_for 3
stop_run
clean_log "$work/here/res/stderr.txt"
[ ! -e "$work/here/res/replay/fight.rpl" ] || fail "the replay was looked up in replay/"

# ---- a broken replay on the command line is refused, the program goes on
start_run broken nothing.rpl
find_window >/dev/null
run_for 2
stop_run
grep -q 'Unable to load replay' "$work/broken/res/stderr.txt" || fail "a missing replay was not reported"
echo "attract_replay: ok"
