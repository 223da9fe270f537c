#!/usr/bin/env bash
# The world editor in the running game at 1280 x 720, driven by clicks and
# keys: Alt + M opens it on the world loaded by /loadmod and writes the
# working copy; values typed into the Objects, Joint Objects and Rules
# pages and confirmed with Enter are in data/mod/modmaker.kvm at once;
# Export writes data/mod/modmaker/<name>.kvm; Test hides the pages and Edit
# brings them back; Alt + M closes the editor and opens it again.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_WORLD_EDITOR_X:-}" ]; then
    export KV_WORLD_EDITOR_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy ed
r="$work/ed/res"
copy="$r/data/mod/modmaker.kvm"
printf 'loadmod hinge\n' >"$r/profile.kvs"
watch_frames "$r"
launch ed
win=$(find_drawn_window "$r" 160)
focus_window "$win"
leave_login_display "$r"
[ "$(window_size "$win")" = "1280 720" ] || fail "window of $(window_size "$win")"

# xdotool lets go of the modifier before the key: hold it by hand, a
# frame on each side of the key.
alt_m() {
    xdotool keydown Alt_L
    frames_pass 2
    xdotool key m
    frames_pass 2
    xdotool keyup Alt_L
    frames_pass
}
# Waits until the game has drawn a frame after every key sent so far: a
# screenshot (F5) is saved by the frame that takes the key.
next_frame() {
    screenshot "$r" >/dev/null
}
# Clicks a field, types a value and presses Enter. The GUI root hands out
# a frame's keys before its typed text, so Enter waits for a frame of its
# own; the check after it waits for the reload that Enter starts.
type_into() {
    click_at "$1" "$2"
    frames_pass 2
    xdotool type --delay 60 "$3"
    next_frame
    xdotool key Return
    next_frame
}
shot() {
    local s
    s=$(screenshot "$r")
    [ -n "${KV_SHOTS:-}" ] && cp "$s" "$KV_SHOTS/$1.bmp"
    echo "$s"
}
# True when a new screenshot has at (5, 300) the page's grey ($1 = 1) or
# not ($1 = 0); it is kept as $2 (shot's name) in $last.
pages_shown() {
    last=$(shot "$2")
    if [ "$(bmp_pixel "$last" 5 300)" = "$page" ]; then [ "$1" = 1 ]; else [ "$1" = 0 ]; fi
}
# The line after "$1" (a section line) that starts with "$2" in the
# working copy.
in_section() {
    awk -v sec="$1" -v key="$2" '$0 == sec {on = 1; next} /^[a-z]/ {on = 0} on && $1 == key {print; exit}' "$copy"
}

alt_m
wait_until 20 "opening the editor to write the working copy" test -f "$copy"
grep -q "^env_obj 3$" "$copy" || fail "the working copy is not the loaded world"
opened=$(shot opened)
# (5, 300) lies on the page's grey.
page=$(bmp_pixel "$opened" 5 300)

# Objects page: object 1's position x, mass and red.
type_into 45 93 "1"
type_into 90 248 "7.5"
type_into 40 204 "255"
[ "$(in_section "env_obj 1" pos)" = "   pos 2.00 3.00 0.30" ] ||
    fail "position: $(in_section "env_obj 1" pos)"
[ "$(in_section "env_obj 1" mass)" = "   mass 7.5000" ] || fail "mass: $(in_section "env_obj 1" mass)"
in_section "env_obj 1" color | grep -q "^   color 1.00000000 " ||
    fail "colour: $(in_section "env_obj 1" color)"
shot objects >/dev/null

# Joint Objects page: joint 1's anchor z and strength.
click_at 118 37
next_frame
shot joints >/dev/null
type_into 200 213 "0.7"
type_into 150 321 "55"
[ "$(in_section "env_obj_joint 1 1 2" pos)" = "   pos 1.00 3.00 0.70" ] ||
    fail "joint anchor: $(in_section "env_obj_joint 1 1 2" pos)"
[ "$(in_section "env_obj_joint 1 1 2" strength)" = "   strength 55.00" ] ||
    fail "joint strength: $(in_section "env_obj_joint 1 1 2" strength)"

# Rules page: the turn frames.
click_at 162 37
next_frame
shot rules >/dev/null
type_into 180 82 "20,40"
grep -q "^   turnframes 20,40$" "$copy" || fail "turn frames: $(grep turnframes "$copy")"

# Export under the name the field holds (the world's own).
click_at 35 520
wait_until 20 "Export to write data/mod/modmaker/hinge.kvm" test -f "$r/data/mod/modmaker/hinge.kvm"
grep -q "strength 55.00" "$r/data/mod/modmaker/hinge.kvm" || fail "the export lacks the edits"

# Test hides the pages, Edit shows them again.
click_at 84 520
wait_until 20 "Test to hide the pages" pages_shown 0 test
click_at 128 520
wait_until 20 "Edit to bring the pages back" pages_shown 1 edit

# Closing and opening again.
alt_m
wait_until 20 "Alt + M to close the editor" pages_shown 0 closed
alt_m
wait_until 20 "the editor to open again" pages_shown 1 again
grep -q "mass 7.5000" "$copy" || fail "the edits are gone after reopening"
stop_run
echo "world_editor: ok"
