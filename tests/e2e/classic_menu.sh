#!/usr/bin/env bash
# With "newmenu" 0 in the player's custom.cfg the menu key opens the
# classic panels: the start shows the login display on its backdrop,
# Escape returns to play and Escape again opens the main panel over its
# artwork. Setup, Options, the "High" preset and OK store the high column
# of the presets, which the shutdown writes to custom.cfg.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_CLASSIC_MENU_X:-}" ]; then
    export KV_CLASSIC_MENU_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy classic
r="$work/classic/res"
cfg="$work/classic/xdg/Kavoslam/custom.cfg"
mkdir -p "$(dirname "$cfg")"
cat > "$cfg" <<'CFG'
newmenu "0"
width "1280"
height "720"
framerate "30"
particles "0"
trails "0"
hair "0"
obj "0"
raytracing "1"
CFG

# The panels and the options window take no F5, so no screenshot tells
# when a click there was handled: the clicks keep a pause for the window
# they open.
click() {
    click_at "$1" "$2"
    sleep 0.8
}
# A key is handled before the next check: F5 after it is a barrier.
key() {
    xdotool key "$1"
    keys_handled "$r"
}

launch classic
win=$(find_drawing_window)
focus_window "$win"
wait_until 20 "the login display's Login panel" login_panel_shown "$r"

# The login display: the splash at 720 / 1024 from y 0, its floor along
# the whole bottom, the sky gradient above it.
shot=$(screenshot "$r")
for x in 360 1200; do
    read -r fr fg fb < <(bmp_pixel "$shot" "$x" 700)
    [ "$fr" -gt 140 ] && [ "$fb" -lt "$fr" ] || fail "no dojo floor at $x,700: $fr $fg $fb"
done
read -r sr sg sb < <(bmp_pixel "$shot" 1240 400)
[ "$sb" -gt "$sr" ] && [ "$sb" -gt 150 ] || fail "no sky gradient at 1240,400: $sr $sg $sb"

key Escape
key Escape
# The main panel (350 x 450, centred: from 465,135) over the classic
# artwork, whose light background image starts at 468,135.
shot=$(screenshot "$r")
read -r ar ag ab < <(bmp_pixel "$shot" 472 300)
[ "$ar" -gt 150 ] && [ "$ag" -gt 150 ] || fail "no menu artwork at 472,300: $ar $ag $ab"

# Buttons at x 70 from y 190 in the panel, 32 pixels apart: Setup is the
# fifth; in the setup panel Options is the first.
click 600 467
click 600 338
# The options window, centred from y 10: the "High" preset, then OK.
click 490 331
click 785 630
# Back on the setup panel F5 is taken again.
keys_handled "$r"
stop_run

for kv in 'framerate "60"' 'particles "1"' 'trails "1"' 'hair "1"' 'obj "1"' 'raytracing "0"'; do
    grep -q "^$kv\$" "$cfg" || fail "custom.cfg has no $kv: $(grep -E '^(framerate|particles|trails|hair|obj|raytracing) ' "$cfg" | tr '\n' ' ')"
done
echo "classic_menu: ok"
