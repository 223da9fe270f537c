#!/usr/bin/env bash
# The first start opens the login display, which stops the match: the
# screenshot shows the Login panel and no figure. Escape (the menu key)
# returns to play, where the figures are drawn over what the login display
# showed, and no display the switchboard opened on the way was unknown to
# the GUI root.
source "$(dirname "$0")/lib.bash"
# An X server of its own: the keys go to the focused window.
if [ -z "${KV_GUI_DISPLAYS_X:-}" ]; then
    export KV_GUI_DISPLAYS_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy gui
r="$work/gui/res"

# The number of distinct colours in a BMP screenshot.
bmp_colours() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
step = bpp // 8
row = (width * step + 3) // 4 * 4
seen = set()
for y in range(abs(height)):
    line = data[offset + y * row:offset + y * row + width * step]
    for x in range(0, len(line), step):
        seen.add(line[x:x + 3])
print(len(seen))
PY
}

# The figures of the play screenshot ($2) are the pixels of the middle of
# the frame that differ from its commonest colour there. Prints how many
# there are and the percentage of them the other screenshot ($1) shows
# alike: a display that draws the world over the figures shows most.
figure_match() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
from collections import Counter
def pixels(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
    step = bpp // 8
    row = (width * step + 3) // 4 * 4
    return width, abs(height), [[data[offset + y * row + x * step:offset + y * row + x * step + 3]
                                 for x in range(width)] for y in range(abs(height))]
w, h, other = pixels(sys.argv[1])
w2, h2, play = pixels(sys.argv[2])
assert (w, h) == (w2, h2), "screenshots of different sizes"
box = [(x, y) for y in range(h // 4, 3 * h // 4) for x in range(w // 4, 3 * w // 4)]
ground = Counter(play[y][x] for x, y in box).most_common(1)[0][0]
figure = [(x, y) for x, y in box if play[y][x] != ground]
alike = sum(1 for x, y in figure if other[y][x] == play[y][x])
print(len(figure), 100 * alike // max(1, len(figure)))
PY
}

# A digest of the middle of the screen, where the figures stand.
middle() {
    python3 - "$1" <<'PY'
import hashlib, struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
step = bpp // 8
row = (width * step + 3) // 4 * 4
h = hashlib.md5()
for y in range(abs(height) // 4, abs(height) * 3 // 4):
    h.update(data[offset + y * row + width // 4 * step:offset + y * row + width // 2 * step])
print(h.hexdigest())
PY
}

launch gui
win=$(find_drawing_window)
focus_window "$win"
wait_until 20 "the Login panel on the login display" login_panel_shown "$r"
first=$(screenshot "$r")
[ "$(bmp_pixel "$first" 758 45)" = "171 28 28" ] || fail "no Login panel on the login display"
# Each screenshot is saved by a frame of its own: the last is three
# frames on.
for _ in 1 2 3; do again=$(screenshot "$r"); done
[ "$(middle "$first")" = "$(middle "$again")" ] || fail "the login display draws a moving world"

xdotool key Escape
login_panel_gone() { ! login_panel_shown "$r"; }
wait_until 20 "the Login panel to go after Escape" login_panel_gone
played=$(screenshot "$r")
[ "$(bmp_pixel "$played" 758 45)" = "171 28 28" ] && fail "the Login panel stays after Escape"
play=$(bmp_colours "$played")
[ "$play" -gt 20 ] || fail "no figures drawn after Escape: $play colours"
[ "$(middle "$first")" != "$(middle "$played")" ] || fail "no figures drawn after Escape"
read -r figure alike <<<"$(figure_match "$first" "$played")"
echo "figure: $figure pixels, $alike% alike on the login display"
[ "$figure" -gt 200 ] || fail "no figure in the middle of the frame after Escape: $figure pixels"
[ "$alike" -lt 50 ] || fail "the login display shows the figures: $alike% of their pixels alike"
stop_run
if grep -q "no such display" "$r/stderr.txt"; then
    fail "a display unknown to the GUI root: $(grep 'no such display' "$r/stderr.txt")"
fi
echo "gui_displays: ok"
