#!/usr/bin/env bash
# The scripted main menu in the running program: the script draws its
# panel in the draw2d pass, a click on "Free Play" reaches its mouse hook,
# which opens menu 1, and no script error is written. The run loads the
# menu script the way opening the main menu does (an additive load of
# system/menu_main.lua, here from the copy's startup.lua), and records the
# menus the script opens.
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

-- Test fixture: once per run, record every open_menu call and show the menu.
if not E2E_MENU_LOADED then
    E2E_MENU_LOADED = true
    local open = open_menu
    open_menu = function(n)
        local f = io.open("e2e_menus.txt", "a")
        f:write(tostring(n), "\n")
        f:close()
        return open(n)
    end
    dofile("system/menu_main.lua")
end
LUA

# The colour at x, y (from the top) of a BMP screenshot, as "r g b".
bmp_pixel() {
    python3 - "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
x, y = int(sys.argv[2]), int(sys.argv[3])
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
row = (width * (bpp // 8) + 3) // 4 * 4
line = y if height < 0 else abs(height) - 1 - y
b, g, r = data[offset + line * row + x * (bpp // 8):][:3]
print(r, g, b)
PY
}

launch menu
win=$(find_window)
for _ in $(seq 1 120); do
    case "$(xdotool getwindowname "$win" 2>/dev/null || true)" in "KAVOSLAM 5.55 fps:"*) break ;; esac
    sleep 0.25
done
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 1
# The first start shows the login display; Escape returns to play, where
# the scripts draw.
xdotool key Escape
sleep 1

# The "Free Play" button: the first of the panel, x 60..300, y 170..210.
xdotool key F5
shot=""
for _ in $(seq 1 40); do
    shot=$(ls "$r"/screenshots/*.bmp 2>/dev/null | head -n 1 || true)
    [ -n "$shot" ] && break
    sleep 0.25
done
[ -n "$shot" ] || fail "F5 saved no screenshot"
read -r pr pg pb < <(bmp_pixel "$shot" 280 190)
[ "$pr" -gt 140 ] && [ "$pg" -lt 90 ] && [ "$pb" -lt 80 ] ||
    fail "no menu button at 280,190: $pr $pg $pb"
read -r qr qg qb < <(bmp_pixel "$shot" 50 120)
[ "$qr" -lt 60 ] && [ "$qg" -lt 60 ] && [ "$qb" -lt 70 ] ||
    fail "no menu panel at 50,120: $qr $qg $qb"

xdotool mousemove --window "$win" 280 190
sleep 0.3
xdotool click 1
for _ in $(seq 1 40); do
    [ -s "$r/data/script/e2e_menus.txt" ] && break
    sleep 0.25
done
[ "$(head -n 1 "$r/data/script/e2e_menus.txt" 2>/dev/null)" = "1" ] ||
    fail "the click on Free Play did not open menu 1: $(cat "$r/data/script/e2e_menus.txt" 2>/dev/null)"
stop_run
! grep -q "Lua script error" "$r/stderr.txt" || fail "script errors: $(grep 'Lua script error' "$r/stderr.txt")"
echo "scripted_menu: ok"
