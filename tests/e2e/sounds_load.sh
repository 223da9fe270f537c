#!/usr/bin/env bash
# A fresh copy of the built resources: the program opens the audio device on
# SDL's dummy driver and finds every effect the build synthesised, for both
# voices; SIGTERM ends it cleanly.
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work

count=$(ls "$res/data/sounds"/*.wav | wc -l)
[ "$count" -eq 67 ] || fail "$count effect files in data/sounds"
[ -f "$res/data/sounds/female/kiai.wav" ] || fail "no female voice"

fresh_copy run
launch run
# The sounds load before the first frame.
find_drawing_window >/dev/null
stop_run
log="$work/run/res/stderr.txt"
[ -f "$log" ] || fail "no stderr.txt"
! grep -q 'init_default_sounds' "$log" || fail "a default effect did not load"
! grep -q 'Unable to open audio' "$log" || fail "no audio device"
echo "sounds_load: ok"
