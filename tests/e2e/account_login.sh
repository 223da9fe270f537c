#!/usr/bin/env bash
# The account windows against a local HTTPS server W standing in for the
# main site and the web host, with a secret service of its own (a D-Bus
# session and an unlocked keyring): the Login window at the first start,
# Cancel, a login that is remembered (name in kv_login.dat, password in
# the keyring, neither password nor digest in any file), the next start
# logging in by itself, a refusal, a silent server, and a registration.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_ACCOUNT_X:-}" ]; then
    export KV_ACCOUNT_X=1
    run_under_xvfb "$@"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${KV_ACCOUNT_BUS:-}" ]; then
    export KV_ACCOUNT_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi
make_work
peer_pid=""
keyring_pid=""
trap 'cleanup; for p in "$peer_pid" "$keyring_pid"; do [ -n "$p" ] && kill -9 "$p" 2>/dev/null; done; true' EXIT

# A keyring of the session's own, unlocked with a test password.
export HOME="$work/home"
mkdir -p "$HOME"
eval "$(printf 'kv-test-keyring' | timeout 20 gnome-keyring-daemon --unlock --components=secrets)"
keyring_pid=${GNOME_KEYRING_PID:-}
# The unlock makes the "login" keyring the default collection; a store
# before it exists would wait for a prompt that never comes, so every call
# is bounded.
for _ in $(seq 1 80); do
    [ -f "$HOME/.local/share/keyrings/login.keyring" ] && break
    sleep 0.25
done
for _ in $(seq 1 20); do
    timeout 10 secret-tool store --label=probe kvprobe 1 <<< "x" 2>/dev/null && break
    sleep 0.5
done
probe_found() { timeout 10 secret-tool lookup kvprobe 1 >/dev/null 2>&1; }
wait_until 120 "the secret service of the test session to give back a stored probe" probe_found

here=$(cd "$(dirname "$0")" && pwd)
digest=d4522c98f841dafc93e32223255f2646 # of Secret1a

# W with the cues given as JSON; its CA goes into the copy's cacert.pem.
serve() {
    [ -n "$peer_pid" ] && kill -9 "$peer_pid" 2>/dev/null || true
    mkdir -p "$work/srv"
    echo "$1" > "$work/cues.json"
    : > "$work/port"
    python3 "$here/../peers/https_peer.py" --root "$work/srv" --cues "$work/cues.json" \
        --log "$work/peer.log" --ca-out "$work/ca.pem" --lifetime 600 > "$work/port" &
    peer_pid=$!
    for _ in $(seq 1 240); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.25; done
    port=$(awk '/PORT/ {print $2}' "$work/port")
    [ -n "$port" ] || fail "the test server did not start"
}

# A copy whose settings name W; the classic menus.
prepare() {
    fresh_copy "$1"
    mkdir -p "$work/$1/xdg/Kavoslam"
    printf '%s\nnewmenu "0"\nwidth "1280"\nheight "720"\nmainsite "https://127.0.0.1:%s"\nwebhost "https://127.0.0.1:%s"\n' \
        "#Automatically generated from Setup. Don't edit" "$port" "$port" \
        > "$work/$1/xdg/Kavoslam/custom.cfg"
}

# Starts the copy $1 and waits for its Login panel, or with $2 = auto
# for its first frames only.
start() {
    name=$1
    r="$work/$name/res"
    cp "$work/ca.pem" "$r/cacert.pem"
    launch "$name"
    win=$(find_drawn_window "$r" 240)
    focus_window "$win"
    [ "${2:-}" = auto ] || wait_until 30 "the Login panel of $name" login_shown
}

# Whether the Login panel's colour stands at (758, 45).
login_shown() {
    [ "$(bmp_pixel "$(screenshot "$r" 60)" 758 45)" = "171 28 28" ]
}
login_gone() { ! login_shown; }
# True when a new screenshot differs from $before in the panel's empty
# band between "Remember me" and Login, where its message is written.
panel_message() {
    [ "$(bmp_changed "$before" "$(screenshot "$r" 60)" 760 290 1140 400)" -gt 0 ]
}

click() {
    xdotool mousemove --window "$win" "$1" "$2" click 1
    keys_handled "$r"
}

type_into() {
    click "$1" "$2"
    xdotool type --delay 40 "$3"
    keys_handled "$r"
}

posts() {
    grep -c "\"target\": \"$1\"" "$work/peer.log" 2>/dev/null || true
}

# The panel is at (748, 35): user name field, password field, Login,
# Cancel, the register link.
USER_X=900; USER_Y=185; PASS_Y=245; LOGIN_Y=462; CANCEL_Y=527; REGISTER_Y=635

serve '{"/cp/login.php": {"body": "PASS"}}'

# First start: the Login window; Cancel returns to play.
prepare a
start a
login_shown || fail "no Login panel at the first start"
click $USER_X $CANCEL_Y
wait_until 20 "the Login panel to go after Cancel" login_gone
stop_run

# Log in with "Remember me" ticked.
start a
login_shown || fail "no Login panel at the second start"
type_into $USER_X $USER_Y bob
type_into $USER_X $PASS_Y Secret1a
# What was typed shows in both fields (the name, the password's mask):
# light text pixels inside each field's band, none of the red panel's.
lit=$(python3 - "$(screenshot "$r" 60)" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
step, row = bpp // 8, (width * bpp // 8 + 3) // 4 * 4
def count(x0, y0, x1, y1):
    n = 0
    for y in range(y0, y1):
        line = y if height < 0 else height - 1 - y
        for x in range(x0, x1):
            b, g, r = data[offset + line * row + x * step:offset + line * row + x * step + 3]
            n += g > 150 and b > 150
    return n
# The fields stand at (50, 130) and (50, 190) of the panel at (748, 35),
# 300 x 40 each; the eye button covers the password field's right end.
print(count(800, 167, 1040, 203), count(800, 227, 1040, 263))
PY
)
set -- $lit
[ "$1" -gt 20 ] && [ "$2" -gt 20 ] || fail "typed text not drawn in the fields (lit pixels: $lit)"
click $USER_X $LOGIN_Y
for _ in $(seq 1 40); do [ "$(posts /cp/login.php)" -ge 1 ] && break; sleep 0.25; done
[ "$(posts /cp/login.php)" -eq 1 ] || fail "W got $(posts /cp/login.php) login posts"
grep -q "\"body\": \"username=bob&md5password=$digest\"" "$work/peer.log" \
    || fail "the login post's body: $(grep login.php "$work/peer.log")"
wait_until 20 "the Login panel to go after an accepted login" login_gone
stop_run
store="$work/a/xdg/Kavoslam/kv_login.dat"
[ "$(stat -c %a "$store")" = 600 ] || fail "kv_login.dat is $(stat -c %a "$store")"
[ "$(python3 -c 'import sys; print(repr(open(sys.argv[1], "rb").read().decode("utf-16-le")))' "$store")" = "'user bob\\r\\n'" ] \
    || fail "kv_login.dat holds more than the user line"
[ "$(timeout 10 secret-tool lookup store kv_login.dat user bob)" = Secret1a ] || fail "no password in the keyring"
if grep -rlaF -e Secret1a -e "$digest" "$work/a/res" "$work/a/xdg" 2>/dev/null; then
    fail "the password or its digest is in a file"
fi

# The next start logs in by itself.
start a auto
for _ in $(seq 1 60); do [ "$(posts /cp/login.php)" -ge 2 ] && break; sleep 0.25; done
[ "$(posts /cp/login.php)" -eq 2 ] || fail "no login post at the start with a stored login"
wait_until 20 "the Login panel to go at a start with an accepted stored login" login_gone
stop_run

# A refusal keeps the window open.
serve '{"/cp/login.php": {"body": "Your password is wrong, please try it once again"}}'
prepare b
start b
type_into $USER_X $USER_Y bob
type_into $USER_X $PASS_Y Secret1b
before=$(screenshot "$r" 60)
click $USER_X $LOGIN_Y
for _ in $(seq 1 40); do [ "$(posts /cp/login.php)" -ge 3 ] && break; sleep 0.25; done
wait_until 20 "the refusal's message on the Login panel" panel_message
login_shown || fail "the Login panel closed after a refusal"
stop_run
[ -s "$work/b/xdg/Kavoslam/kv_login.dat" ] && fail "a refused login was stored"

# A silent server: the window stays live, Cancel closes it, and the check
# gives up within 5 s. The panel is looked at after the time-out: a
# screenshot of a slow build (the sanitizers) would count in its time, and a
# check that ended without Cancel leaves its panel up with the error.
serve '{"/cp/login.php": {"silent": 30, "body": "PASS"}}'
prepare c
start c
type_into $USER_X $USER_Y bob
type_into $USER_X $PASS_Y Secret1a
t0=$(date +%s.%N)
click $USER_X $LOGIN_Y
for _ in $(seq 1 40); do [ "$(posts /cp/login.php)" -ge 4 ] && break; sleep 0.25; done
click $USER_X $CANCEL_Y
for _ in $(seq 1 40); do grep -q "Curl error: 28 " "$r/stderr.txt" && break; sleep 0.25; done
t1=$(date +%s.%N)
grep -q "Unable to log in. Curl error: 28 Operation timed out after" "$r/stderr.txt" \
    || fail "no time-out reported"
python3 -c "import sys; sys.exit(0 if $t1 - $t0 < 8 else 1)" || fail "the time-out took $(python3 -c "print($t1 - $t0)") s"
login_shown && fail "Cancel did not close the window while the check ran"
stop_run

# Registration from the Login window's link.
serve '{"/gen_account_new.php": {"body": "OK"}}'
prepare d
start d
click $USER_X $REGISTER_Y
# Register: user name at y 110, password at y 170, Create at y 490.
type_into $USER_X 165 carol1
type_into $USER_X 225 Secret1a
click $USER_X 552
for _ in $(seq 1 40); do [ "$(posts /gen_account_new.php)" -ge 1 ] && break; sleep 0.25; done
grep -q '"body": "username=carol1&password=Secret1a"' "$work/peer.log" \
    || fail "the registration post: $(grep gen_account "$work/peer.log")"
remembered() { [ "$(timeout 10 secret-tool lookup store kv_login.dat user carol1)" = Secret1a ]; }
wait_until 20 "the new account to be remembered" remembered
stop_run
echo "account_login: ok"
