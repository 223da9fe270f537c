#!/usr/bin/env bash
# Usage statistics at exit: with "usagestats" on, one post to the gateway's
# report_usage action carrying the counters; with it off, none. No run
# leaves a password digest in stderr.txt, even when the post fails.
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work
peer_pid=""
trap 'cleanup; [ -n "$peer_pid" ] && kill -9 "$peer_pid" 2>/dev/null || true' EXIT

here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
mkdir -p "$work/srv"
# The gateway answers the report with an error, so the client logs one.
echo '{"/kavo_gateway.php": {"status": 500, "body": "down"}}' > "$work/cues.json"
"$python" "$here/../peers/https_peer.py" --root "$work/srv" --cues "$work/cues.json" \
    --log "$work/peer.log" --ca-out "$work/ca.pem" > "$work/port" &
peer_pid=$!
for _ in $(seq 1 240); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.25; done
port=$(awk '/PORT/ {print $2}' "$work/port")
[ -n "$port" ] || fail "the test server did not start"

run_with() {
    local name=$1 stats=$2
    fresh_copy "$name"
    cp "$work/ca.pem" "$work/$name/res/cacert.pem"
    mkdir -p "$work/$name/xdg/Kavoslam"
    printf '%s\nusagestats "%s"\nwebhost "https://127.0.0.1:%s"\n' \
        "#Automatically generated from Setup. Don't edit" "$stats" "$port" \
        > "$work/$name/xdg/Kavoslam/custom.cfg"
    launch "$name"
    find_window > /dev/null
    stop_run
}

run_with on 1
n=$(grep -c 'action=report_usage' "$work/peer.log" || true)
[ "$n" -eq 1 ] || fail "$n usage reports with usagestats on"
line=$(grep 'action=report_usage' "$work/peer.log")
echo "$line" | grep -q '"method": "POST"' || fail "the report is not a post"
echo "$line" | grep -q '"data": "[^"]*sessionlength:[0-9]*;[^"]*macOS:1;' || fail "counters missing: $line"
echo "$line" | grep -q '"md5password": ' || fail "no account fields in the form"
echo "$line" | grep -q '"target": "[^"]*md5password' && fail "credentials in the address"
grep -q 'curl error 22' "$work/on/res/stderr.txt" || fail "the failed post is not reported"
# The account is empty here: its digest is that of the empty text.
grep -q 'd41d8cd98f00b204e9800998ecf8427e' "$work/on/res/stderr.txt" && fail "a password digest in stderr.txt"

run_with off 0
n=$(grep -c 'action=report_usage' "$work/peer.log" || true)
[ "$n" -eq 1 ] || fail "a usage report with usagestats off"
echo "usage report: ok"
