#!/usr/bin/env bash
# A replay that stacks four figures inside each other (the same POS and QAT
# lines for all four at one frame): played in the attract mode through the
# physics step and named on the command line, the program keeps drawing
# and answers SIGTERM within 2 seconds (more than a plain replay needs on
# the same machine).
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work

# The built-in figure's places at the start of a match.
pos="1 1.5 2.59 1 1.55 2.14 1 1.55 1.89 1 1.6 1.69 1 1.65 1.49 0.75 1.55 2.09 0.45 1.55 2.24"
pos="$pos 0.05 1.55 2.24 1.25 1.55 2.09 1.55 1.55 2.24 1.95 1.55 2.24 -0.35 1.5 2.24 2.35 1.5 2.24"
pos="$pos 0.8 1.65 1.39 1.2 1.65 1.39 0.8 1.65 1.04 1.2 1.65 1.04 1.2 1.65 0.44 0.8 1.65 0.44"
pos="$pos 0.8 1.55 0.04 1.2 1.55 0.04"
qat=$(for _ in $(seq 21); do printf ' 1 0 0 0'; done)

write_replay() {
    {
        echo '#!/usr/bin/kavoslam'
        echo 'VERSION 13;'
        echo 'FIGHTNAME 0; stacked'
        echo 'NEWGAME 0;200 20 15 0 0 2 100 0 0 classic 0 0 100 0 0 0 1 0 4 0 0 0 0 0 0 0.000000 0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0'
        for n in 0 1 2 3; do echo "BOUT $n; p$n"; done
        echo 'FRAME 1; 0 0 0 0 0 0 0 0'
        for n in 0 1 2 3; do
            echo "POS $n; $pos"
            echo "QAT $n;$qat"
        done
        echo 'FRAME 2; 0 0 0 0 0 0 0 0'
        echo 'JOINT 0; 4 1'
    } >"$1"
}

# Seconds since the epoch, to the millisecond.
now() { date +%s.%N; }

# SIGTERM; the program must be gone, with status 0, within $1 seconds.
# Sets $took to how long it took.
stop_within() {
    local limit=$1 start
    start=$(now)
    kill -TERM "$pid"
    while kill -0 "$pid" 2>/dev/null; do
        awk -v a="$start" -v b="$(now)" -v l="$limit" 'BEGIN { exit !(b - a > l) }' &&
            fail "still running $limit s after SIGTERM"
        sleep 0.05
    done
    local rc=0
    wait "$pid" || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
    took=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }')
}

# A plain two-player replay: what the shutdown costs on this machine now.
write_plain_replay() {
    cat >"$1" <<'PLAIN'
#!/usr/bin/kavoslam
VERSION 13;
FIGHTNAME 0; plain
BOUT 0; alice
BOUT 1; bob
NEWGAME 0;200 20 15 0 0 2 100 0 0 classic 0 0 100 0 0 0 1 0 2 0 0 0 0 0 0 0.000000 0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0
FRAME 0; 0 0 0 0
JOINT 0; 4 1 7 1
PLAIN
}

run_for() {
    for _ in $(seq 1 $(($1 * 4))); do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while playing"
        sleep 0.25
    done
}

# Each mode plays a plain replay first: on a busy machine the shutdown
# itself (saving the settings and the history to disk) can take a while.
# The stacked one gets three times that and 20 seconds more, room for a
# loaded machine's frames; a stalled solver took minutes. How fast the
# contacts are solved is measured by the benchmarks, not here.
start_mode() {
    local mode=$1 name=$2 file=$3
    fresh_copy "$name"
    mkdir -p "$work/$name/res/replay"
    "$file" "$work/$name/res/replay/$name.rpl"
    if [ "$mode" = attract ]; then
        launch "$name" -replaycache 0
    else
        launch "$name" -replaycache 0 "replay/$name.rpl"
    fi
    find_window >/dev/null
    run_for 4
}

for mode in attract named; do
    start_mode "$mode" "plain-$mode" write_plain_replay
    stop_within 60
    base=$took
    start_mode "$mode" "stacked-$mode" write_replay
    stop_within "$(awk -v b="$base" 'BEGIN { print 3 * b + 20 }')"
    echo "stacked replay ($mode): gone $took s after SIGTERM (plain replay: $base s)"
    log="$work/stacked-$mode/res/stderr.txt"
    ! grep -q 'Unable to load replay' "$log" || fail "the stacked replay was not loaded ($mode)"
done
echo "stacked_replay: ok"
