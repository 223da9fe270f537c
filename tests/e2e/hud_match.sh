#!/usr/bin/env bash
# The HUD over a real offline match, read from window screenshots: the
# clock, both scores and names in the top corners, the hint and feedback
# lines at the bottom and the buy button; the lines change as the player
# picks a joint and commits a turn, and the chat shows the screenshot
# message in its in-game colour.
source "$(dirname "$0")/lib.bash"
# An X server of its own: the keys go to the focused window.
if [ -z "${KV_HUD_MATCH_X:-}" ]; then
    export KV_HUD_MATCH_X=1
    run_under_xvfb "$@"
fi
make_work
fresh_copy hud
r="$work/hud/res"
watch_frames "$r"

# A screenshot of the window as a binary PPM.
shot() {
    import -window "$win" -depth 8 "$work/$1.ppm" || fail "import could not take $1"
    echo "$work/$1.ppm"
}

# Queries on a PPM screenshot:
#   diff FILE OTHER X0 X1 Y0 Y1     pixels that differ between two shots
#   orange FILE X0 X1 Y0 Y1          orange pixels (the clock's colour)
#   red FILE X0 X1 Y0 Y1             dark red pixels (in-game chat lines)
#   redextent FILE X0 X1 Y0 Y1       "x0 x1" of the dark red pixels
#   ink FILE X0 X1 Y0 Y1             pixels darker than 80 in every channel
#   marked FILE X0 X1 Y0 Y1          pixels with a channel below 200
#   extent FILE X0 X1 Y0 Y1          "x0 x1" of the dark pixels, "none"
ppm() {
    python3 - "$@" <<'EOF'
import sys
def load(path):
    data = open(path, "rb").read()
    # Header: P6, width, height, maximum (255), each after blanks.
    fields, i = [], 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    return int(fields[1]), int(fields[2]), data[i + 1:]
op = sys.argv[1]
w, h, px = load(sys.argv[2])
other = None
if op == "diff":
    other = load(sys.argv[3])[2]
    del sys.argv[3]
a = [int(v) for v in sys.argv[3:]]
def at(x, y, src=None):
    o = (y * w + x) * 3
    src = px if src is None else src
    return src[o], src[o + 1], src[o + 2]
def region(x0, x1, y0, y1):
    for y in range(max(0, y0), min(h - 1, y1) + 1):
        for x in range(max(0, x0), min(w - 1, x1) + 1):
            yield x, y, at(x, y)
if op == "orange":
    print(sum(1 for _, _, p in region(*a) if p[0] >= 240 and 150 <= p[1] <= 215 and p[2] <= 120))
elif op in ("red", "redextent"):
    xs = [x for x, _, p in region(*a) if 140 <= p[0] <= 175 and p[1] <= 40 and p[2] <= 40]
    print(len(xs) if op == "red" else (f"{min(xs)} {max(xs)}" if xs else "none"))
elif op == "ink":
    print(sum(1 for _, _, p in region(*a) if max(p) < 80))
elif op == "marked":
    print(sum(1 for _, _, p in region(*a) if min(p) < 200))
elif op == "diff":
    print(sum(1 for x, y, p in region(*a) if p != at(x, y, other)))
elif op == "extent":
    xs = [x for x, _, p in region(*a) if max(p) < 80]
    print(f"{min(xs)} {max(xs)}" if xs else "none")
EOF
}

expect_some() { # what count
    [ "$2" -gt 0 ] || fail "$1: no pixels"
}
expect_none() {
    [ "$2" -eq 0 ] || fail "$1: $2 pixels"
}

launch hud
win=$(find_drawing_window)
focus_window "$win"
read -r w h < <(window_size "$win")
[ "$w" -eq 1280 ] && [ "$h" -eq 720 ] || fail "the window is ${w}x${h}, not the default 1280x720"
# The first start shows the login display; Escape returns to play. The
# pointer goes where no figure is, so that nothing is hovered.
xdotool key Escape
xdotool mousemove --window "$win" 60 360

# ---- The first frozen frame (a slow build may take a while to leave the
# login display)
for _ in $(seq 1 30); do
    s=$(shot first)
    [ "$(ppm orange "$s" 600 680 0 40)" -gt 0 ] && break
    sleep 0.5
done
# The clock: "500" in orange at the top centre.
expect_some "orange clock at the top centre" "$(ppm orange "$s" 600 680 0 40)"
# Scores at both top corners, names under them; nothing drawn between.
expect_some "score at the top right" "$(ppm marked "$s" 1220 1275 0 45)"
expect_some "score at the top left" "$(ppm marked "$s" 5 60 0 45)"
expect_some "name under the right score" "$(ppm marked "$s" 1180 1275 55 82)"
expect_some "name under the left score" "$(ppm marked "$s" 5 80 55 82)"
# The new game selects player 0, so the hint asks for the move
# ("Hit SPACE when ready with move"), centred in the row from y 684; with
# no joint under the pointer there is no feedback line above it.
read -r x0 x1 < <(ppm extent "$s" 300 980 684 716)
[ "$x0" != "none" ] || fail "no hint text from y 684"
mid=$(((x0 + x1) / 2))
[ "$mid" -gt 620 ] && [ "$mid" -lt 660 ] || fail "the hint is not centred: $x0..$x1"
expect_none "feedback above an unselected figure" "$(ppm ink "$s" 300 980 656 683)"
# The buy button at (5, 696); no KC label beside it.
expect_some "buy button at (5, 696)" "$(ppm marked "$s" 5 24 696 715)"
expect_none "KC label without a balance" "$(ppm ink "$s" 30 120 696 716)"

# ---- Player 0's chest clicked and changed again with z
xdotool key 4
frames_pass
read -r cx cy < <(screen_point "$w" "$h" 1 -0.6 2.59 1 99.4 2.59 90 1 0.294 2.079)
click_at "$cx" "$cy"
frames_pass
xdotool key z
frames_pass
s=$(shot selected)
expect_some "hint row after the selection" "$(ppm ink "$s" 300 980 684 716)"
# "LEFT ROTATING CHEST" above the hint.
read -r f0 f1 < <(ppm extent "$s" 300 980 656 683)
[ "$f0" != "none" ] || fail "no feedback line above the hint"
fmid=$(((f0 + f1) / 2))
[ "$fmid" -gt 620 ] && [ "$fmid" -lt 660 ] || fail "the feedback is not centred: $f0..$f1"

# ---- A turn committed: the clock counts the match frames down
play_turn
s=$(shot turn)
expect_some "orange clock after a turn" "$(ppm orange "$s" 600 680 0 40)"
expect_some "the clock counting down" "$(ppm diff "$s" "$work/first.ppm" 560 720 0 60)"

# ---- F5: "Saved screenshot to ..." in the in-game red of the chat from x 8
screenshot "$r" >/dev/null
frames_pass
s=$(shot screenshot)
read -r c0 c1 < <(ppm redextent "$s" 0 400 622 640)
[ "$c0" != "none" ] || fail "no in-game chat line in rows 622..640"
[ "$c0" -ge 8 ] && [ "$c0" -le 12 ] || fail "the chat line does not start at x 8: $c0"

stop_run
echo "hud_match: ok"
