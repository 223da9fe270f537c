#!/usr/bin/env bash
# The classic replay windows as a player uses them, at 1280x720 with the
# classic menu: F, a name and "save" write replay/my replays/<name>.rpl;
# through the main panel's Setup and Replays the replays window lists the
# replay folder; "Rename" to new gives replay/new.rpl; "Delete" and "Ok"
# remove it; a search and Enter load a replay. The pixel positions are those of
# the layout at this size with the shipped fonts.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_REPLAYS_WINDOW_X:-}" ]; then
    export KV_REPLAYS_WINDOW_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy rw
r="$work/rw/res"
mkdir -p "$work/rw/xdg/Kavoslam"
printf 'newmenu "0"\nwidth "1280"\nheight "720"\n' >"$work/rw/xdg/Kavoslam/custom.cfg"

launch rw
win=$(find_drawing_window)
focus_window "$win"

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
typed() {
    xdotool type --delay 80 "$1"
    keys_handled "$r"
}

leave_login_display "$r"
# F opens the save-replay window with its field focused; the F itself is
# not typed into it.
key f
typed mine
click 734 326 # save
[ -e "$r/replay/my replays/mine.rpl" ] || fail "save wrote no replay/my replays/mine.rpl"
[ ! -e "$r/replay/my replays/fmine.rpl" ] || fail "the F key was typed into the name"
cp "$r/replay/my replays/mine.rpl" "$r/replay/fight.rpl"
cp "$r/replay/my replays/mine.rpl" "$r/replay/keep.rpl"

# Main panel, Setup, Replays: rows "my replays/", fight.rpl, keep.rpl.
key Escape
click 600 467
click 600 435
click 100 61        # fight.rpl
click 760 650       # the rename field
typed new
click 943 658       # Rename
[ -e "$r/replay/new.rpl" ] || fail "Rename gave no replay/new.rpl"
[ ! -e "$r/replay/fight.rpl" ] || fail "fight.rpl is still there after Rename"

click 100 76        # new.rpl, listed after keep.rpl
click 1042 658      # Delete asks first
[ -e "$r/replay/new.rpl" ] || fail "Delete removed the file without asking"
click 737 410       # Ok
[ ! -e "$r/replay/new.rpl" ] || fail "Delete and Ok left replay/new.rpl"
[ -e "$r/replay/keep.rpl" ] || fail "Delete removed another replay"

# Typing in the search field keeps keep.rpl alone on the first row;
# Enter loads it.
click 175 650
typed ke
key Return
stop_run
if grep -q "Unable to load replay" "$r/stderr.txt"; then
    fail "Enter did not load the replay: $(grep 'Unable to load replay' "$r/stderr.txt")"
fi
echo "replays_window: ok"
