#!/usr/bin/env bash
# The Shaders window as a player uses it, with the classic menu at
# 1280x720: Ctrl+H lists data/shader/; with "Auto load" ticked, choosing a
# row applies that world shader at once (the sky changes colour); Enter
# applies the selected one and closes the window, and the choice is kept
# as "customworldshader" and applied again after a restart; Escape closes
# the window and returns to the match.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_SHADERS_WINDOW_X:-}" ]; then
    export KV_SHADERS_WINDOW_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy sw
r="$work/sw/res"
cfg="$work/sw/xdg/Kavoslam/custom.cfg"
mkdir -p "$work/sw/xdg/Kavoslam"
printf 'newmenu "0"\nwidth "1280"\nheight "720"\n' >"$cfg"

start() {
    launch sw
    win=$(find_drawing_window)
    focus_window "$win"
}
# Each click and key is handled before the next check: F5 after it is a
# barrier, where a fixed wait could be shorter than a loaded machine's frame.
click() {
    xdotool mousemove --window "$win" "$1" "$2" click 1
    keys_handled "$r"
}
key() {
    xdotool key "$1"
    keys_handled "$r"
}
# Ctrl held on its own: the command keys act when the letter is released.
ctrl_h() {
    xdotool keydown ctrl
    xdotool key h
    xdotool keyup ctrl
    keys_handled "$r"
}
# The sky, above the figures on the right of the frame, clear of the window.
sky() { bmp_pixel "$1" 1100 60; }
# Whether the picker window shows in screenshot $1: the black edge of its
# list's scroll bar.
shown() { [ "$(bmp_pixel "$1" 246 300)" = "0 0 0" ]; }

start
leave_login_display "$r"
plain=$(screenshot "$r")
ctrl_h
opened=$(screenshot "$r")
[ "$(sky "$opened")" = "$(sky "$plain")" ] || fail "opening the window changed the sky"
shown "$opened" || fail "Ctrl+H showed no Shaders window"
click 100 88 # studio.inc
studio=$(screenshot "$r")
click 100 70 # night.inc
night=$(screenshot "$r")
echo "sky: plain $(sky "$plain"), studio $(sky "$studio"), night $(sky "$night")"
[ "$(sky "$studio")" != "$(sky "$plain")" ] || fail "choosing studio.inc left the sky as it was"
[ "$(sky "$night")" != "$(sky "$studio")" ] || fail "choosing night.inc left the sky as it was"

key Return # applies night.inc and closes the window
closed=$(screenshot "$r")
shown "$closed" && fail "Enter left the Shaders window open"
[ "$(sky "$closed")" = "$(sky "$night")" ] || fail "Enter changed the world shader"

ctrl_h
key Escape
escaped=$(screenshot "$r")
shown "$escaped" && fail "Escape left the Shaders window open"
stop_run
grep -q 'customworldshader "data/shader/night.inc"' "$cfg" ||
    fail "the choice was not kept: $(grep customworldshader "$cfg" || echo none)"

start
key Escape
again=$(screenshot "$r")
[ "$(sky "$again")" = "$(sky "$night")" ] || fail "after a restart the sky is $(sky "$again"), not night's"
stop_run
grep -q "unable to load" "$r/stderr.txt" && fail "a load failed: $(grep 'unable to load' "$r/stderr.txt")"
echo "shaders_window: ok"
