#!/usr/bin/env bash
# The server browser as a player reaches it: a fresh start whose settings
# name a local HTTPS server W as the account site and a local directory D
# (three crowded rooms: long names, sixteen players, long descriptions).
# The Login window at the start is filled in and sent to W; the menu that
# follows opens Multi Player by a click; the browser shows with D's rooms
# listed and the first one selected; a click selects another, whose details
# read white on their dark box; Back closes the browser. Every wait has a
# deadline and names what it waited for. KV_BROWSER_SHOTS=<folder> keeps
# the screenshots.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_SERVER_BROWSER_X:-}" ]; then
    export KV_SERVER_BROWSER_X=1
    run_under_xvfb "$@"
fi
make_work
peers=$(cd "$(dirname "$0")/../peers" && pwd)
site_pid=""
dir_pid=""
trap 'cleanup; for p in "$site_pid" "$dir_pid"; do [ -n "$p" ] && kill -9 "$p" 2>/dev/null; done; true' EXIT

# W accepts every login; D streams its rooms to every connection. Both end
# by themselves after their lifetime.
echo '{"/cp/login.php": {"body": "PASS"}}' >"$work/cues.json"
python3 "$peers/https_peer.py" --root "$work" --cues "$work/cues.json" --log "$work/site.log" \
    --ca-out "$work/ca.pem" --lifetime 300 >"$work/site.port" &
site_pid=$!
python3 "$peers/side_peer.py" --role directory --cue crowded --rooms 3 --log "$work/dir.log" \
    --lifetime 300 >"$work/dir.port" &
dir_pid=$!
ports_known() { grep -q PORT "$work/site.port" 2>/dev/null && grep -q PORT "$work/dir.port" 2>/dev/null; }
wait_until 60 "both local peers to print their ports" ports_known
site=$(awk '/PORT/ {print $2}' "$work/site.port")
directory=$(awk '/PORT/ {print $2}' "$work/dir.port")

fresh_copy b
r="$work/b/res"
cp "$work/ca.pem" "$r/cacert.pem"
mkdir -p "$work/b/xdg/Kavoslam"
printf 'width "1280"\nheight "720"\nmainsite "https://127.0.0.1:%s"\ndirectoryhost "127.0.0.1:%s"\n' \
    "$site" "$directory" >"$work/b/xdg/Kavoslam/custom.cfg"

shot=""
# True when the screenshot $shot has at ($1, $2) the colour $3 $4 $5, each
# channel within 12.
pixel_is() {
    local pr pg pb
    read -r pr pg pb < <(bmp_pixel "$shot" "$1" "$2")
    [ $((pr > $3 ? pr - $3 : $3 - pr)) -le 12 ] && [ $((pg > $4 ? pg - $4 : $4 - pg)) -le 12 ] &&
        [ $((pb > $5 ? pb - $5 : $5 - pb)) -le 12 ]
}
# A new screenshot, then pixel_is; kept as $KV_BROWSER_SHOTS/$what.bmp.
looks() {
    shot=$(screenshot "$r")
    if [ -n "${KV_BROWSER_SHOTS:-}" ]; then cp "$shot" "$KV_BROWSER_SHOTS/${what// /-}.bmp"; fi
    pixel_is "$@"
}
looks_not() { ! looks "$@"; }
# Waits up to 60 s for $1 to show: the colour $4 $5 $6 at ($2, $3). Each look
# is a screenshot, a few seconds apiece on a loaded machine.
wait_shown() {
    what=$1
    shift
    wait_until 60 "$what (at $1,$2 the colour $3 $4 $5)" looks "$@"
}
wait_gone() {
    what=$1
    shift
    wait_until 60 "$what to go (at $1,$2 no longer $3 $4 $5)" looks_not "$@"
}
# Pixels of the last screenshot in the box x0 y0 x1 y1 whose every channel
# is above 200 (white text on a dark box).
bright_in() {
    python3 - "$shot" "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
step, row = bpp // 8, (width * bpp // 8 + 3) // 4 * 4
x0, y0, x1, y1 = map(int, sys.argv[2:6])
n = 0
for y in range(y0, y1):
    line = y if height < 0 else height - 1 - y
    for x in range(x0, x1):
        i = offset + line * row + x * step
        n += min(data[i:i + 3]) > 200
print(n)
PY
}

launch b
win=$(find_drawing_window 240)
focus_window "$win"

# The Login window stands at (748, 35): user name, password, Remember me
# (left off: this session has no secret service), Login.
wait_shown "the Login window at the first start" 758 45 171 28 28
click_at 900 185
xdotool type --delay 40 bob
click_at 900 245
xdotool type --delay 40 Secret1a
click_at 808 295
click_at 900 462
login_posted() { grep -q '"target": "/cp/login.php"' "$work/site.log" 2>/dev/null; }
wait_until 20 "the login post to reach the account site" login_posted
grep -q '"body": "username=bob&md5password=' "$work/site.log" || fail "the login post: $(cat "$work/site.log")"
wait_gone "the Login window after the accepted login" 758 45 171 28 28

# The menu that follows the login; Multi Player is its second button.
wait_shown "the main menu after the login" 280 242 184 46 31
click_at 150 242
wait_shown "the browser's Connect button" 1100 395 179 7 7
wait_shown "the first room listed and selected" 500 162 198 221 229
# D's three rooms fill three rows; none stands below them.
for y in 202 242; do
    looks 500 $y 222 222 223 || fail "no room row at y $y: $(bmp_pixel "$shot" 500 $y)"
done
looks 500 282 222 222 223 && fail "a fourth row below the directory's three rooms"

# A click selects the third room; its details read white on their box.
click_at 500 242
wait_shown "the third room selected" 500 242 198 221 229
looks 500 162 198 221 229 && fail "the first room stays selected after the click"
[ "$(bright_in 1056 140 1260 280)" -gt 300 ] || fail "the room's details show no light text on their box"

# Back closes the browser.
click_at 1090 639
wait_gone "the browser after Back" 1100 395 179 7 7
stop_run
no_script_errors "$r"
echo "server_browser: ok"
