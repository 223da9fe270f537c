#!/usr/bin/env bash
# A whole offline match played with the mouse and the keys: the chest joint
# of the player's figure is clicked where it is drawn and changed again
# with the keyboard, turns are committed with Space until the match ends
# with a winner, the match is saved under replay/autosave/, and that
# replay, opened from the command line, plays back to the same end.
source "$(dirname "$0")/lib.bash"
# An X server of its own: the keys go to the focused window and the pointer
# is shared, so other programs on a shared display would take them.
if [ -z "${KV_OFFLINE_MATCH_X:-}" ]; then
    export KV_OFFLINE_MATCH_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy match
r="$work/match/res"

watch_frames "$r"
autosave() { ls "$r"/replay/autosave/*.rpl 2>/dev/null | head -n 1 || true; }

# A key pressed while a turn runs is not a commit: each turn waits until
# the one before has run.
turn() {
    play_turn
}

# ---- the match
launch match
win=$(find_drawn_window "$r")
focus_window "$win"
read -r w h < <(window_size "$win")
# The first start shows the login display; Escape returns to play.
leave_login_display "$r"
# The camera key 4 looks out of the head of player 1, which stands still
# until the first turn: at the start of a match in the built-in world the
# head is at (1, -0.6, 2.59), turned to face player 0 along +y, with a
# field of view of 90 degrees. Player 0's chest joint (centre (1, 0.45,
# 1.99), radius 0.18) shows its front to that eye at (1, 0.294, 2.079).
xdotool key 4
frames_pass
read -r cx cy < <(screen_point "$w" "$h" 1 -0.6 2.59 1 99.4 2.59 90 1 0.294 2.079)
[ "$cx" -gt 0 ] && [ "$cx" -lt "$w" ] && [ "$cy" -gt 0 ] && [ "$cy" -lt "$h" ] ||
    fail "the chest joint is drawn outside the window: $cx,$cy"
# A screenshot (F5) shows the figure there, not the sky above it.
shot=$(screenshot "$r")
sky=$(bmp_pixel "$shot" $((w / 2)) 2)
at=$(bmp_pixel "$shot" "$cx" "$cy")
[ "$at" != "$sky" ] || fail "nothing is drawn at $cx,$cy: $at, the sky is $sky"

# Hover selects the joint, the click on it contracts it, Z extends it.
click_at "$cx" "$cy"
frames_pass
xdotool key z
frames_pass
turn
# Second turn: the hovered joint contracts again from the keyboard.
xdotool key z
frames_pass
turn

# 500 match frames of 10-frame turns, until the match is saved. The game
# steps once per drawn frame, so on a busy machine the match takes as long
# as its frames take to draw: the deadline only catches a match that never
# ends.
deadline=$((SECONDS + 300))
while [ -z "$(autosave)" ] && [ "$SECONDS" -lt "$deadline" ]; do
    turn
done
kill -0 "$pid" 2>/dev/null || fail "the program ended during the match"
saved=$(autosave)
[ -n "$saved" ] || fail "no replay under replay/autosave/ after the match"
stop_run

# The winner is player 0, on points; the first frame holds the chest joint
# extended by the click and the key.
grep -qE '^#WIN 0 [^ ]' "$saved" || fail "no winner in $saved: $(grep '^#WIN' "$saved" || true)"
grep -qE '^JOINT 0; 1 2$' "$saved" || fail "the chest joint change is not in $saved"
grep -qE '^JOINT 0; 1 1$' "$saved" || fail "the second turn's change is not in $saved"

# ---- the replay loads back and plays to the same end
rm -f "$r/replay/system/temp/temp.rpl"
: > "$r/stderr.txt"
launch match -replaycache 0 "$saved"
find_drawn_window "$r" > /dev/null
deadline=$((SECONDS + 180))
while [ ! -f "$r/replay/system/temp/temp.rpl" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.25
done
stop_run
! grep -q "Unable to" "$r/stderr.txt" || fail "the replay did not load: $(grep 'Unable to' "$r/stderr.txt")"
again="$r/replay/system/temp/temp.rpl"
[ -f "$again" ] || fail "the replay did not play to its end"
[ "$(grep '^#WIN' "$again")" = "$(grep '^#WIN' "$saved")" ] || fail "the replay ends differently"
echo "offline_match: ok"
