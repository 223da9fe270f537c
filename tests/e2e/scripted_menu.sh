#!/usr/bin/env bash
# The first start, offline, opens the login display on its backdrop (the
# sky gradient and the dojo splash at the bottom left, fitted to the
# screen's height). Escape returns to play; Escape again opens the main
# menu, which with "newmenu" on runs system/menu_main.lua: the screenshot
# shows the script's panel. A click on "Free Play" reaches the script's
# mouse hook, which opens menu 1, and a new match starts. No script error
# is written.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_SCRIPTED_MENU_X:-}" ]; then
    export KV_SCRIPTED_MENU_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy menu
r="$work/menu/res"
[ -f "$r/data/script/system/menu_main.lua" ] || fail "system/menu_main.lua is not shipped"
cat >> "$r/data/script/startup.lua" <<'LUA'

-- Test fixture: record every open_menu call and every new match.
if not E2E_MENU_RECORDING then
    E2E_MENU_RECORDING = true
    local function note(text)
        local f = io.open("e2e_menus.txt", "a")
        f:write(text, "\n")
        f:close()
    end
    local open = open_menu
    open_menu = function(n)
        note("menu " .. tostring(n))
        return open(n)
    end
    add_hook("new_game", "e2e_record", function() note("new game") end)
end
LUA
events="$r/data/script/e2e_menus.txt"

launch menu
win=$(find_drawn_window "$r")
focus_window "$win"
wait_until 20 "the login display's Login panel" login_panel_shown "$r"

# The login display's backdrop on 1280 x 720: the splash scaled by
# 720 / 1024 from y 0, its floor across the whole bottom, a post at x 84..101
# from y 296; above the floor the sky gradient.
shot=$(screenshot "$r")
for x in 360 1200; do
    read -r fr fg fb < <(bmp_pixel "$shot" "$x" 700)
    [ "$fr" -gt 140 ] && [ "$fb" -lt "$fr" ] || fail "no dojo floor at $x,700: $fr $fg $fb"
done
read -r pr pg pb < <(bmp_pixel "$shot" 92 350)
[ "$pr" -lt 120 ] && [ "$pr" -gt 60 ] && [ "$pb" -lt 70 ] || fail "no post at 92,350: $pr $pg $pb"
read -r sr sg sb < <(bmp_pixel "$shot" 1240 400)
[ "$sb" -gt "$sr" ] && [ "$sb" -gt 150 ] || fail "no sky gradient at 1240,400: $sr $sg $sb"

# Escape returns to play; Escape again opens the scripted menu.
login_gone() { ! login_panel_shown "$r"; }
xdotool key Escape
wait_until 20 "the login display to go after Escape" login_gone
keys_handled "$r"
! grep -q "^menu" "$events" 2>/dev/null || fail "a menu opened before the menu key: $(cat "$events")"
# The start's own new game is behind us: only Free Play's counts.
rm -f "$events"
xdotool key Escape

# The "Free Play" button: the first of the panel, x 60..300, y 176..216.
button_shown() {
    shot=$(screenshot "$r")
    read -r br bg bb < <(bmp_pixel "$shot" 280 190)
    [ "$br" -gt 140 ] && [ "$bg" -lt 90 ] && [ "$bb" -lt 80 ]
}
wait_until 20 "the menu's Free Play button at 280,190" button_shown
read -r br bg bb < <(bmp_pixel "$shot" 280 190)
[ "$br" -gt 140 ] && [ "$bg" -lt 90 ] && [ "$bb" -lt 80 ] ||
    fail "no menu button at 280,190: $br $bg $bb"
read -r qr qg qb < <(bmp_pixel "$shot" 50 120)
[ "$qr" -lt 60 ] && [ "$qg" -lt 60 ] && [ "$qb" -lt 70 ] ||
    fail "no menu panel at 50,120: $qr $qg $qb"

click_at 280 190
for _ in $(seq 1 40); do
    grep -q "new game" "$events" 2>/dev/null && break
    sleep 0.25
done
[ "$(head -n 1 "$events" 2>/dev/null)" = "menu 1" ] ||
    fail "the click on Free Play did not open menu 1: $(cat "$events" 2>/dev/null)"
grep -q "new game" "$events" || fail "Free Play started no match: $(cat "$events")"
stop_run
no_script_errors "$r"
echo "scripted_menu: ok"
