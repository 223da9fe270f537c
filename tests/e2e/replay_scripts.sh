#!/usr/bin/env bash
# With the default options: F during a match opens the replay-save script;
# a name with a folder in it is refused, a good name is saved into
# replay/my replays/ and the script says where. The scripted menu's
# Replays opens the replays window, which lists the new replay and plays
# it. Tab during the replay opens the replay controls: Pause stops it, a
# click on the timeline jumps to the frame asked for, Tab closes the bar
# again. No script error.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_REPLAY_SCRIPTS_X:-}" ]; then
    export KV_REPLAY_SCRIPTS_X=1
    run_under_xvfb "$@"
fi
make_work
fresh_copy rs
r="$work/rs/res"
mkdir -p "$work/rs/xdg/Kavoslam"
printf 'width "1280"\nheight "720"\n' >"$work/rs/xdg/Kavoslam/custom.cfg"
cat >>"$r/data/script/startup.lua" <<'LUA'

-- Test fixture: what the replay scripts left in their tables, and the
-- match's replay state, every few frames.
add_hook("draw2d", "e2e_replay", function()
    E2E_TICK = (E2E_TICK or 0) + 1
    if E2E_TICK % 5 ~= 0 then return end
    local f = io.open("e2e_replay.txt", "w")
    local s, h = REPLAY_SAVE or {}, REPLAY_HUD or {}
    local ws = get_world_state()
    f:write("save_open ", tostring(s.open), "\n", "status ", tostring(s.status), "\n",
        "saved ", tostring(s.saved), "\n", "hud ", tostring(h.shown), "\n",
        "replay ", ws.replay_mode, "\n", "frame ", ws.match_frame, "\n",
        "speed ", get_replay_speed(), "\n", "paused ", ws.game_paused, "\n",
        "jumped ", tostring(h.jumped), "\n")
    f:close()
end)
local e = echo
echo = function(t)
    local f = io.open("e2e_echo.txt", "a")
    f:write(t, "\n")
    f:close()
    return e(t)
end
LUA
state="$r/data/script/e2e_replay.txt"
watch_frames "$r"
# While the menu or the replays window is open no script draws: each key
# and click waits for the screenshot of an F5 sent after it.
key() {
    xdotool key "$1"
    keys_handled "$r"
}
click() {
    xdotool mousemove --window "$win" "$1" "$2" click 1
    keys_handled "$r"
}

launch rs
win=$(find_drawn_window "$r")
focus_window "$win"
leave_login_display "$r"
# A few turns so the replay has frames.
for _ in 1 2 3; do play_turn; done

key f
wait_field save_open true "F did not open the replay-save script"
# The name field starts with a name; clear it and type one with a folder.
for _ in $(seq 1 30); do xdotool key BackSpace; done
xdotool type --delay 60 "a/b"
# The name is in the field before Return: the GUI hands out a frame's keys
# before its typed text.
keys_handled "$r"
key Return
refused() { case "$(field status)" in "A replay name cannot hold folders"*) return 0 ;; esac; return 1; }
wait_until 20 "the status line to refuse a/b" refused
[ ! -e "$r/replay/my replays/a" ] || fail "a/b made a folder"
for _ in 1 2 3; do xdotool key BackSpace; done
xdotool type --delay 60 "myfight"
keys_handled "$r"
key Return
wait_field save_open false "Return did not save and close"
[ -f "$r/replay/my replays/myfight.rpl" ] || fail "no replay/my replays/myfight.rpl"
grep -q "^Replay saved to replay/my replays/myfight.rpl" "$r/data/script/e2e_echo.txt" ||
    fail "the script did not say where the replay went"

# Escape opens the scripted menu; Setup (5th button) turns to its page,
# where Replays (4th button) opens the replays window.
key Escape
click 150 380
click 150 328
shot=$(screenshot "$r")
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT.replays.bmp"
# The window lists "my replays/" on its first row: Open goes into it;
# a search for the new replay and Return play it.
click 100 48
click 1190 660
click 175 650
xdotool type --delay 80 myfi
keys_handled "$r"
key Return
for _ in $(seq 1 40); do
    [ "$(field replay)" != 0 ] && [ -n "$(field replay)" ] && break
    sleep 0.25
done
[ "$(field replay)" != 0 ] || fail "the saved replay did not play: $(grep -i 'replay' "$r/stderr.txt" | tail -3)"

# Tab: the replay controls. Pause (the first button) stops the replay.
# (The replays window may still be closing: Tab is pressed again while
# the controls have not come.)
for _ in 1 2 3; do
    key Tab
    for _ in $(seq 1 20); do
        [ "$(field hud)" = true ] && break 2
        sleep 0.25
    done
done
wait_field hud true "Tab did not open the replay controls"
shot=$(screenshot "$r")
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT.hud.bmp"
read -r br bg bb < <(bmp_pixel "$shot" 30 670)
[ "$br" -gt 150 ] && [ "$bg" -lt 90 ] || fail "no Pause button at 30,670: $br $bg $bb"
click 30 670
# Without the replay cache (the default) a paused replay is a frozen game.
wait_field paused 1 "Pause did not stop the replay"
# The state is written every five frames: each read is of one written
# after the frames waited for.
frames_pass 6
before=$(field frame)
frames_pass 15
[ "$(field frame)" = "$before" ] || fail "the paused replay ran on from $before to $(field frame)"
# A click on the timeline: the replay goes back when the frame is behind,
# runs up to the frame asked for and stays paused there.
click 560 670
for _ in $(seq 1 40); do
    jumped=$(field jumped)
    [ "$jumped" != nil ] && [ -n "$jumped" ] && break
    sleep 0.25
done
[ "$jumped" != nil ] && [ "$jumped" != "$before" ] ||
    fail "the timeline click asked for frame $jumped, paused on $before"
wait_field frame "$jumped" "the timeline click did not stop on frame $jumped: $(cat "$state")"
frames_pass 15
[ "$(field frame)" = "$jumped" ] && [ "$(field paused)" = 1 ] ||
    fail "the replay did not stay on frame $jumped: $(cat "$state")"
key Tab
wait_field hud false "Tab did not close the replay controls"
stop_run
no_script_errors "$r"
echo "replay_scripts: ok"
