#!/usr/bin/env bash
# A fresh copy of the built resources: the program opens the audio device on
# SDL's dummy driver and finds every effect the build synthesised, for both
# voices; SIGTERM ends it cleanly.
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
    [ -f "$work/res/stderr.txt" ] && { echo "--- stderr.txt"; cat "$work/res/stderr.txt"; } >&2
    exit 1
}

count=$(ls "$res/data/sounds"/*.wav | wc -l)
[ "$count" -eq 67 ] || fail "$count effect files in data/sounds"
[ -f "$res/data/sounds/female/kiai.wav" ] || fail "no female voice"

mkdir -p "$work/xdg"
cp -r "$res" "$work/res"
KAVOSLAM_ROOT="$work/res" XDG_DATA_HOME="$work/xdg" "$bin" &
pid=$!
for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    xdotool search --all --pid "$pid" --name '^KAVOSLAM' >/dev/null 2>&1 && break
    sleep 0.25
done
# The sounds load before the first frame; give the start a moment more.
sleep 1
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
log="$work/res/stderr.txt"
[ -f "$log" ] || fail "no stderr.txt"
! grep -q 'init_default_sounds' "$log" || fail "a default effect did not load"
! grep -q 'Unable to open audio' "$log" || fail "no audio device"
echo "sounds_load: ok"
