#!/usr/bin/env bash
# The fighters wear the shipped items: after player 0 relaxes and falls for
# a few turns, its arms' trail colour (TRAILCOL, palette 48) shows behind
# them in a screenshot, and none with the option "trails" 0; a fresh
# build's start reads every item file and default head without a failure.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_ITEMS_X:-}" ]; then
    export KV_ITEMS_X=1
    run_under_xvfb "$@"
fi
make_work

# The pixels of a BMP screenshot where green leads red and blue as the
# trail colour (0.5, 0.7, 0.55) does over whatever is behind it.
trail_pixels() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
step = bpp // 8
row = (width * step + 3) // 4 * 4
n = 0
for y in range(abs(height)):
    base = offset + y * row
    for x in range(width):
        b, g, r = data[base + x * step:base + x * step + 3]
        if g - r >= 12 and g - b >= 8:
            n += 1
print(n)
PY
}

# One run: Escape the login display, relax player 0 (c twice: all held,
# then all relaxed), five turns, a screenshot. Prints its path.
run_and_shoot() {
    local name=$1
    shift
    fresh_copy "$name"
    watch_frames "$work/$name/res"
    # The program's own output stays out of the path this prints.
    launch "$name" "$@" >/dev/null
    local win shot
    win=$(find_drawn_window "$work/$name/res")
    focus_window "$win"
    leave_login_display "$work/$name/res"
    xdotool key c
    frames_pass
    xdotool key c
    frames_pass
    for _ in 1 2 3 4 5; do
        play_turn
    done
    shot=$(screenshot "$work/$name/res")
    stop_run
    [ -n "$shot" ] || fail "F5 saved no screenshot ($name)"
    echo "$shot"
}

# Hair, flames and item objects stay off: only the trails are counted.
on=$(run_and_shoot on -hair 0 -particles 0 -obj 0)
r="$work/on/res"
for text in "load_customs failed" "corrupt default" "save_customs failed"; do
    ! grep -q "$text" "$r/stderr.txt" || fail "stderr.txt has \"$text\": $(grep "$text" "$r/stderr.txt")"
done
[ -f "$r/custom/kavo/item.dat" ] || fail "custom/kavo/item.dat is gone"
grep -q '^TRAILCOL 0;0 48 1 48' "$r/custom/kavo/item.dat" || fail "the item file was rewritten"

off=$(run_and_shoot off -trails 0 -hair 0 -particles 0 -obj 0)
n_on=$(trail_pixels "$on")
n_off=$(trail_pixels "$off")
[ "$n_on" -ge 200 ] || fail "only $n_on trail-coloured pixels with trails on"
[ "$n_off" -le 20 ] || fail "$n_off trail-coloured pixels with trails 0"
echo "items_effects: ok ($n_on trail pixels, $n_off without trails)"
