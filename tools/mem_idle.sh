#!/usr/bin/env bash
# Resident memory of the game idle in a default match, read from /proc.
#
#   tools/mem_idle.sh [BUILD_DIR]      (default: build)
#
# Runs the built program under an X server of its own on a fresh copy of
# BUILD_DIR/resources three times: idle in the default match with
# "replaycache" 0 and 1, and with "replaycache" 1 after a replay of a
# 500-frame match was pre-simulated into the replay cache. For each run it
# prints the resident set, what the history and the replay caches hold
# (their mappings are named "[anon:kv ...]") against the bytes of the
# frames the match used, and what the rest of the resident set is made of
# (tools/mem_smaps.py reads the smaps).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
bin=$build/kavoslam
res=$build/resources
[ -x "$bin" ] || { echo "no program at $bin" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# A 500-frame match in the replay format: turns of 10, joint changes in the
# first turns.
write_replay() {
    cat >"$1" <<'EOF'
#!/usr/bin/kavoslam
VERSION 13;
FIGHTNAME 0; memory
BOUT 0; alice
BOUT 1; bob
AUTHOR 0; tools
NEWGAME 0;500 10 15 0 0 2 100 0 0 classic 0 0 100 0 0 0 1 0 2 0 0 0 0 0 0 0.000000 0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0
FRAME 0; 0 0 0 0
JOINT 0; 4 1 7 1 1 2
JOINT 1; 4 2 7 2
FRAME 10; 0 0 0 0
JOINT 0; 4 2 7 2
JOINT 1; 14 1 15 1
EOF
}

rss_now() {
    awk '/^Rss:/ { print $2 }' "/proc/$pid/smaps_rollup"
}

# Waits for the program's window, $1 more seconds, and then until the
# resident set holds still (a pre-simulation has ended) for 3 seconds.
wait_idle() {
    local found=""
    for _ in $(seq 1 240); do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; cat "$dir/stderr.txt" >&2 || true; exit 1; }
        if xdotool search --all --pid "$pid" --name '^KAVOSLAM' >/dev/null 2>&1; then
            found=1
            break
        fi
        sleep 0.25
    done
    [ -n "$found" ] || { echo "no window" >&2; exit 1; }
    sleep "$1"
    local before now
    before=$(rss_now)
    for _ in $(seq 1 40); do
        sleep 3
        now=$(rss_now)
        [ $((now - before)) -lt 512 ] && [ $((before - now)) -lt 512 ] && return
        before=$now
    done
}

measure() {
    local name=$1 frames_used=$2 records_used=$3 wait=$4
    shift 4
    dir=$work/$name
    mkdir -p "$dir/xdg"
    cp -r "$res" "$dir/res"
    # A replay in replay/ would start the attract mode: the idle runs have
    # none.
    if [ "$name" = replay500 ]; then
        mkdir -p "$dir/res/replay"
        write_replay "$dir/res/replay/mem500.rpl"
    fi
    KAVOSLAM_ROOT="$dir/res" XDG_DATA_HOME="$dir/xdg" "$bin" "$@" 2>"$dir/stderr.txt" &
    pid=$!
    wait_idle "$wait"
    python3 "$here/mem_smaps.py" "$pid" "$name" "$frames_used" "$records_used" "$*" >"$dir/report"
    grep -v '^totals' "$dir/report"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    eval "$(grep '^totals' "$dir/report" | sed 's/^totals //')"
}

# An idle default match has used its first frame.
measure idle 1 1 5 -replaycache 0
measure idle_cache 1 1 5 -replaycache 1
# The replay plays from the cache once its 500 frames and 100 after them are
# pre-simulated; its records are the FRAME lines above.
measure replay500 601 2 8 -replaycache 1 replay/mem500.rpl
echo "== \"replaycache\" 1 after a 500-frame match adds $(( (total_replay500 - total_idle) / 1024 )) MB" \
    "to the idle resident set without the cache ($(( caches_replay500 / 1024 )) MB in the caches)"
