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
win=$(find_window)
for _ in $(seq 1 120); do
    case "$(xdotool getwindowname "$win" 2>/dev/null || true)" in "KAVOSLAM 5.55 fps:"*) break ;; esac
    sleep 0.25
done
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 1

click() {
    xdotool mousemove --window "$win" "$1" "$2" click 1
    sleep 0.7
}
key() {
    xdotool key "$1"
    sleep 0.8
}
wait_for() {
    for _ in $(seq 1 40); do
        [ -e "$1" ] && return 0
        sleep 0.25
    done
    return 1
}

# The first start's login display; Escape returns to play.
key Escape
# F opens the save-replay window with its field focused; the F itself is
# not typed into it.
key f
xdotool type --delay 80 mine
sleep 0.5
click 734 326 # save
wait_for "$r/replay/my replays/mine.rpl" || fail "save wrote no replay/my replays/mine.rpl"
[ ! -e "$r/replay/my replays/fmine.rpl" ] || fail "the F key was typed into the name"
cp "$r/replay/my replays/mine.rpl" "$r/replay/fight.rpl"
cp "$r/replay/my replays/mine.rpl" "$r/replay/keep.rpl"

# Main panel, Setup, Replays: rows "my replays/", fight.rpl, keep.rpl.
key Escape
click 600 467
click 600 435
click 100 61        # fight.rpl
click 760 650       # the rename field
xdotool type --delay 80 new
sleep 0.5
click 943 658       # Rename
wait_for "$r/replay/new.rpl" || fail "Rename gave no replay/new.rpl"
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
xdotool type --delay 80 ke
sleep 0.5
key Return
sleep 1
stop_run
if grep -q "Unable to load replay" "$r/stderr.txt"; then
    fail "Enter did not load the replay: $(grep 'Unable to load replay' "$r/stderr.txt")"
fi
echo "replays_window: ok"
