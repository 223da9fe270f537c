#!/usr/bin/env bash
# The chat entry line in the running program: "t" opens it without typing
# a "t"; "/savere" and Tab complete the command; Enter runs it, so the
# replay lands in replay/my replays/; a room password typed in a line is
# kept out of history.log.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_CHAT_LINE_X:-}" ]; then
    export KV_CHAT_LINE_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy chat
r="$work/chat/res"

launch chat
win=$(find_drawing_window)
focus_window "$win"

# Each key and text is handled before the next is sent: F5 after it is a
# barrier, where a fixed wait could be shorter than a loaded machine's frame.
key() {
    xdotool key "$1"
    keys_handled "$r"
}
typed() {
    xdotool type --delay 80 "$1"
    keys_handled "$r"
}

leave_login_display "$r"
key t
typed /savere
key Tab
typed chatdone
key Return
[ -e "$r/replay/my replays/chatdone.rpl" ] || fail "/savere, Tab, a name and Enter saved no replay"
[ ! -e "$r/replay/my replays/tchatdone.rpl" ] || fail "the t that opened the line was typed"

key t
typed "/passwd hunter2"
key Return
stop_run
[ -f "$r/history.log" ] || fail "no history.log at exit"
grep -q "savereplay chatdone" "$r/history.log" || fail "the sent line is not in history.log"
if grep -q hunter2 "$r/history.log"; then
    fail "the room password is in history.log"
fi
echo "chat_line: ok"
