#!/usr/bin/env bash
# From a fresh start, every button of the scripted main menu (the default
# menu) and of its pages Setup, Utils and Fight School is clicked as a
# player clicks it, and what it opens is found on the screen: each window
# by a pixel of its own, the Login display by its panel, the credits as
# they roll, the purchase window by its panel over the menu, Free Play by
# its new game. Without their web addresses RoraZuzu and the community
# invite only close the menu; MatchMaking brings the menu back; Quit ends
# the program. After each window Escape leads back to play. The lessons of
# Fight School run in a second fresh start, each found by its first step.
# No script error is written. KV_MENU_SHOTS=<folder> keeps the screenshots.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_MENU_PAGES_X:-}" ]; then
    export KV_MENU_PAGES_X=1
    run_under_xvfb "$@"
fi
make_work
fresh_copy pages
r="$work/pages/res"
mkdir -p "$work/pages/xdg/Kavoslam"
printf 'width "1280"\nheight "720"\n' >"$work/pages/xdg/Kavoslam/custom.cfg"
cat >>"$r/data/script/startup.lua" <<'LUA'

-- Test fixture: every menu number the menu asks for, in order,
-- and every frame whether the menu is shown and where each lesson is.
local function note(text)
    local f = io.open("e2e_calls.txt", "a")
    f:write(text, "\n")
    f:close()
end
if not E2E_PAGES then
    E2E_PAGES = true
    local open = open_menu
    open_menu = function(n) note("menu " .. tostring(n)) return open(n) end
end
-- A lesson takes every hook away and runs this file again: the hooks are
-- added on every run.
do
    add_hook("new_game", "e2e_pages", function() note("new game") end)
    add_hook("draw2d", "e2e_pages", function()
        E2E_TICK = (E2E_TICK or 0) + 1
        local f = io.open("e2e_pages.txt", "w")
        f:write("frame ", E2E_TICK, "\n")
        f:write("menu ", tostring(MENU_MAIN_SHOWN == true), "\n")
        for _, name in ipairs({"TUTORIAL6", "TUTORIAL7", "FIGHT_UKE", "CBPRACTICE"}) do
            local t = _G[name]
            if t then
                f:write(name, "_step ", tostring(t.step), "\n", name, "_closed ",
                    tostring(t.closed), "\n")
            end
        end
        f:close()
    end)
end
LUA
state="$r/data/script/e2e_pages.txt"
calls="$r/data/script/e2e_calls.txt"

# The buttons stand 46 pixels apart from y 176, x 60 to 300: row 1 is the
# top one.
row() {
    click_at 150 $((196 + 46 * ($1 - 1)))
}

# Waits (at most 8 s) until the game has drawn two more frames: what a key
# or click did is on the screen and in the state by then.
two_frames() {
    local f0 f
    f0=$(field frame)
    for _ in $(seq 1 80); do
        f=$(field frame)
        # A first read that fell between the truncate and the write counts
        # from the next one.
        [ -z "$f0" ] && f0=$f
        [ -n "$f" ] && [ -n "$f0" ] && [ "$f" -ge $((f0 + 2)) ] && return 0
        sleep 0.1
    done
    fail "waited 8 s for two drawn frames (frame ${f0:-none} -> ${f:-none})"
}

# The menu's state once the game has drawn two more frames: a state read
# right after a key or click can be from before it.
menu_now() {
    two_frames
    field menu
}

# Clicks row $1 and waits up to 20 s for the menu to ask for $2 (a menu
# number or a lesson); what the game does next may add more lines.
click_for() {
    rm -f "$calls"
    row "$1"
    for _ in $(seq 1 80); do
        grep -qx -- "$2" "$calls" 2>/dev/null && return
        sleep 0.25
    done
    fail "the click did not ask for $2; the calls: $(tr '\n' ',' <"$calls" 2>/dev/null)"
}

# True when the screenshot $1 has at (x, y) = ($2, $3) the colour $4 $5 $6,
# each channel within 12.
pixel_is() {
    local pr pg pb
    read -r pr pg pb < <(bmp_pixel "$1" "$2" "$3")
    [ $((pr > $4 ? pr - $4 : $4 - pr)) -le 12 ] && [ $((pg > $5 ? pg - $5 : $5 - pg)) -le 12 ] &&
        [ $((pb > $6 ? pb - $6 : $6 - pb)) -le 12 ]
}

# True when the screenshot $1 has in the column x = $2, from y $3 to $4,
# a pixel of the colour $5 $6 $7, each channel within 12.
column_has() {
    python3 - "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
x, y0, y1, *want = map(int, sys.argv[2:])
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
step, row = bpp // 8, (width * bpp // 8 + 3) // 4 * 4
for y in range(y0, y1 + 1):
    line = y if height < 0 else height - 1 - y
    b, g, r = data[offset + line * row + x * step:offset + line * row + x * step + 3]
    if all(abs(c - w) <= 12 for c, w in zip((r, g, b), want)):
        sys.exit(0)
sys.exit(1)
PY
}

# True when the screenshot $1 shows the colour $2 $3 $4 at ($5, $6), y
# of the form A-B as for wait_pixel.
shows() {
    case "$6" in
    *-*) column_has "$1" "$5" "${6%-*}" "${6#*-}" "$2" "$3" "$4" ;;
    *) pixel_is "$1" "$5" "$6" "$2" "$3" "$4" ;;
    esac
}

# Waits up to 20 s for a screenshot with the colour $2 $3 $4 at ($5, $6);
# a y of the form A-B asks for the colour anywhere from y A to B in that
# column. $1 names what it shows. Keeps the screenshot in $KV_MENU_SHOTS
# when set.
wait_pixel() {
    local what=$1 shot="" started=$SECONDS
    while [ $((SECONDS - started)) -lt 20 ]; do
        shot=$(screenshot "$r")
        if shows "$shot" "$2" "$3" "$4" "$5" "$6"; then
            if [ -n "${KV_MENU_SHOTS:-}" ]; then cp "$shot" "$KV_MENU_SHOTS/${what// /-}.bmp"; fi
            return 0
        fi
        sleep 0.25
    done
    fail "$what: not found; at $5,${6%-*} the screen shows $(bmp_pixel "$shot" "$5" "${6%-*}"), not $2 $3 $4"
}

# The menu key opens the menu on its main page; $1 turns to a page: setup,
# utils or school.
open_page() {
    [ "$(menu_now)" = false ] || fail "the menu was open before the menu key"
    xdotool key Escape
    wait_field menu true "Escape did not open the menu"
    # Each page is drawn before its buttons are clicked.
    case "$1" in
    setup) row 5 && two_frames ;;
    utils) row 5 && two_frames && row 3 && two_frames ;;
    school) row 3 && two_frames ;;
    esac
}

# Escape until neither a window nor the menu is open: a window's Escape
# leads to play or, for Options and the pickers, to the menu, which the
# next one shuts. $1 is the colour and place that showed the window:
# r g b x y. The state holds once three looks in a row, each two drawn
# frames after the one before, find neither.
back_to_play() {
    local shot started=$SECONDS calm=0
    xdotool key Escape
    while [ $((SECONDS - started)) -lt 30 ]; do
        if [ "$(menu_now)" = true ]; then
            calm=0
            xdotool key Escape
            wait_field menu false "Escape did not close the menu after the window of $1"
            continue
        fi
        shot=$(screenshot "$r")
        # shellcheck disable=SC2086
        if shows "$shot" $1; then
            calm=0
        else
            calm=$((calm + 1))
            [ "$calm" -ge 3 ] && return 0
        fi
    done
    fail "Escape did not lead back to play from the window of $1"
}

launch pages
win=$(find_drawn_window "$r")
focus_window "$win"
leave_login_display "$r"
wait_field menu false "the menu shows over play"

# page, row, the call it makes, then the name of the window it opens and
# one pixel of that window: x y r g b. The lists of worlds and scripts
# are found by their selected row, wherever the files put it.
while read -r page n call what x y cr cg cb; do
    open_page "$page"
    click_for "$n" "${call//_/ }"
    wait_pixel "$what" "$cr" "$cg" "$cb" "$x" "$y"
    back_to_play "$cr $cg $cb $x $y"
done <<'CASES'
main 2 menu_2 login_display 758 45 171 28 28
setup 1 menu_3 options 550 90 255 255 255
setup 2 menu_7 mods 150 40-220 195 217 255
setup 4 menu_6 replays 550 90 255 255 255
setup 6 menu_5 game_rules 550 90 255 255 255
setup 7 menu_18 login 758 45 171 28 28
utils 1 menu_9 shaders 150 78 195 217 255
utils 2 menu_20 flame_forge 120 40 107 107 123
utils 3 menu_21 flame_browser 100 100 128 128 144
utils 4 menu_17 mod_maker 150 300 128 128 144
utils 5 menu_8 scripts 150 40-220 195 217 255
utils 6 menu_16 sounds 640 300 252 251 252
CASES

# Credits: the credits roll up the middle of the screen.
open_page utils
click_for 7 "menu 22"
first=$(screenshot "$r")
rolled=""
for _ in $(seq 1 40); do
    shot=$(screenshot "$r")
    if [ "$(bmp_changed "$first" "$shot" 440 0 840 720)" -ge 2 ]; then rolled=1; break; fi
    sleep 0.25
done
[ -n "$rolled" ] || fail "Credits: nothing rolls up the screen"
if [ -n "${KV_MENU_SHOTS:-}" ]; then cp "$shot" "$KV_MENU_SHOTS/credits.bmp"; fi
xdotool key Escape
wait_field menu false "Escape after the credits left the menu open"

# The buttons without a window of their own here: without their web
# addresses RoraZuzu and the community invite only close the menu, and
# MatchMaking (which has no window of its own) brings the menu back.
open_page main
click_for 4 "menu 12"
wait_field menu false "RoraZuzu left the menu open"
open_page main
click_for 7 "menu 24"
wait_field menu false "Kavoslam Discord left the menu open"
open_page setup
click_for 5 "menu 23"
wait_field menu true "MatchMaking did not bring the menu back"
xdotool key Escape
wait_field menu false "Escape did not close the menu after MatchMaking"

# Buy KavoCredits: the purchase window over the menu; its Close button
# closes it and leaves the menu, which Escape shuts.
open_page main
click_for 6 "menu 15"
wait_pixel purchase 51 51 61 620 300
[ "$(menu_now)" = true ] || fail "the purchase window closed the menu"
click_at 840 510
gone=""
for _ in $(seq 1 40); do
    shot=$(screenshot "$r")
    if ! pixel_is "$shot" 620 300 51 51 61; then gone=1; break; fi
    sleep 0.25
done
[ -n "$gone" ] || fail "Close did not close the purchase window"
[ "$(menu_now)" = true ] || fail "closing the purchase window closed the menu"
xdotool key Escape
wait_field menu false "Escape did not close the menu after the purchase window"

# Free Play: a new game, the menu closed.
open_page main
click_for 1 "new game"
grep -qx "menu 1" "$calls" || fail "Free Play asked for no menu 1: $(cat "$calls")"
wait_field menu false "Free Play left the menu open"

# Back from each page, then Quit.
open_page utils
row 8
two_frames
row 8
two_frames
click_for 8 "menu 4"
for _ in $(seq 1 80); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
kill -0 "$pid" 2>/dev/null && fail "Quit did not end the program"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after Quit"
no_script_errors "$r"

# Fight School, in a fresh start of its own: each lesson starts at its
# first step; Escape leaves it and lets the menu open, which the next
# Escape shuts.
fresh_copy school
r="$work/school/res"
mkdir -p "$work/school/xdg/Kavoslam"
cp "$work/pages/xdg/Kavoslam/custom.cfg" "$work/school/xdg/Kavoslam/"
cp "$work/pages/res/data/script/startup.lua" "$r/data/script/startup.lua"
state="$r/data/script/e2e_pages.txt"
calls="$r/data/script/e2e_calls.txt"
launch school
win=$(find_drawn_window "$r")
focus_window "$win"
leave_login_display "$r"
wait_field menu false "the menu shows over play"
while read -r n name; do
    open_page school
    row "$n"
    wait_field "${name}_step" 1 "lesson $n ($name) did not start"
    [ "$(menu_now)" = false ] || fail "the menu stays over lesson $n"
    xdotool key Escape
    wait_field "${name}_closed" true "Escape did not close $name"
    wait_field menu true "leaving $name did not open the menu"
    xdotool key Escape
    wait_field menu false "the menu stayed open after $name"
done <<'CASES'
1 TUTORIAL6
2 TUTORIAL7
3 FIGHT_UKE
4 CBPRACTICE
CASES

stop_run
no_script_errors "$r"
echo "menu_pages: ok"
