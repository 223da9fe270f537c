#!/usr/bin/env bash
# The Options window as a player uses it at 1280x720 with the classic menu:
# a click on the Language field lists the language files and a click on one
# applies it; in the advanced view the Window Width and Window Height fields
# take the typed size; OK keeps both. The next start opens at that size in
# that language (the Options window's caption is the language file's).
# The pixel positions are those of the layout at this size with the shipped
# fonts.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_OPTIONS_WINDOW_X:-}" ]; then
    export KV_OPTIONS_WINDOW_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy opt
r="$work/opt/res"
cfg="$work/opt/xdg/Kavoslam/custom.cfg"
mkdir -p "$(dirname "$cfg")" "$r/data/language"
printf 'newmenu "0"\nwidth "1280"\nheight "720"\n' >"$cfg"
# A language of our own: only the Options window's caption differs, so the
# window keeps its layout.
printf 'Options Einstellungen\n' >"$r/data/language/deutsch.txt"

click() {
    click_at "$1" "$2"
    keys_handled "$r"
}
# A digest of the rectangle x0 y0 x1 y1 of a BMP screenshot.
digest() {
    python3 - "$@" <<'PY'
import hashlib, struct, sys
path, x0, y0, x1, y1 = sys.argv[1], *map(int, sys.argv[2:])
data = open(path, "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
step = bpp // 8
row = (width * step + 3) // 4 * 4
h = hashlib.md5()
for y in range(y0, y1):
    line = y if height < 0 else height - 1 - y
    h.update(data[offset + line * row + x0 * step:offset + line * row + x1 * step])
print(h.hexdigest())
PY
}
# Clears the field at (x, y) and types $3 into it.
retype() {
    click "$1" "$2"
    xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
    xdotool type --delay 80 "$3"
    keys_handled "$r"
}

launch opt
win=$(find_drawn_window "$r")
focus_window "$win"
leave_login_display "$r"
# The main panel, Setup (its fifth button), Options (the first).
xdotool key Escape
keys_handled "$r"
click 600 467
click 600 338
english=$(screenshot "$r")
# The Language field, then the first row of the list under it.
click 780 54
click 780 72
# Advanced; Window Width and Window Height; OK.
click 509 630
advanced=$(screenshot "$r")
retype 780 554 1024
retype 780 574 600
typed=$(screenshot "$r")
[ "$(digest "$typed" 741 545 821 583)" != "$(digest "$advanced" 741 545 821 583)" ] ||
    fail "the size fields show nothing of what was typed"
click 800 630
keys_handled "$r"
stop_run
grep -q '^language "data/language/deutsch.txt"$' "$cfg" || fail "custom.cfg keeps no language: $(grep '^language' "$cfg")"
grep -q '^width "1024"$' "$cfg" || fail "custom.cfg keeps no width 1024: $(grep '^width' "$cfg")"
grep -q '^height "600"$' "$cfg" || fail "custom.cfg keeps no height 600: $(grep '^height' "$cfg")"

# The next start: 1024 x 600, and the Options window in the language.
launch opt
win=$(find_drawn_window "$r")
focus_window "$win"
[ "$(window_size "$win")" = "1024 600" ] || fail "the next start opens at $(window_size "$win")"
# The login display (its panel at (600, 45) at this size), then play,
# then the main panel.
leave_login_display "$r" 600 45
xdotool key Escape
keys_handled "$r"
# The main panel centred at 1024 x 600: Setup at y 407, Options at 279.
click 480 407
click 480 279
again=$(screenshot "$r")
# The caption's middle part, centred on either screen.
[ "$(digest "$again" 452 14 572 36)" != "$(digest "$english" 580 14 700 36)" ] ||
    fail "the Options window is in English after the restart"
stop_run
grep -q "unable to open data/language" "$r/stderr.txt" && fail "the language file was not read: $(grep 'unable to open' "$r/stderr.txt")"
echo "options_window: ok"
