#!/usr/bin/env bash
# The program joins a local game server from its console script: the
# connection is made in the frame loop, the server's greeting gets the
# login (mlogin, TUTORIAL and VERSION lines), and the program ends in its
# own order, saying QUIT to the server.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_ONLINE_JOIN_X:-}" ]; then
    export KV_ONLINE_JOIN_X=1
    run_under_xvfb "$@"
fi
make_work

echo '{"players": 1}' >"$work/room.json"
start_game_peer --game "$work/room.json"

fresh_copy join
printf 'connect 127.0.0.1 %s\n' "$port" >"$work/join/res/profile.kvs"
launch join
win=$(find_window)
ok=""
for _ in $(seq 1 240); do
    if grep -q "VERSION 0;2 5.55" "$work/peer.log" 2>/dev/null; then ok=1; break; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.25
done
[ -n "$ok" ] || fail "no login reached the server: $(cat "$work/peer.log")"
grep -q "^mlogin " "$work/peer.log" || fail "no mlogin line"
grep -q "^TUTORIAL 0;" "$work/peer.log" || fail "no TUTORIAL line"
# The queue and the match came back; a few frames apply them: each
# screenshot (F5) is saved by a frame of its own.
focus_window "$win"
for _ in 1 2 3; do keys_handled "$work/join/res"; done
stop_run
for _ in $(seq 1 20); do
    grep -q "^QUIT$" "$work/peer.log" && break
    sleep 0.25
done
grep -q "^QUIT$" "$work/peer.log" || fail "no QUIT at the end: $(cat "$work/peer.log")"
if grep -q "Failed to connect" "$work/join/res/stderr.txt"; then fail "connection failed"; fi
echo "online join: ok"
