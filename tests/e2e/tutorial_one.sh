#!/usr/bin/env bash
# Lesson 1 played through by a driven player: the mouse over one of the
# fighter's joints, Z, X, a hand and L, B, Space, then turns until the
# fight is won. Space pressed too early and X in the Z step get their
# hints; at the end the panel says the lesson is done. No script error is
# written.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_TUTORIAL_ONE_X:-}" ]; then
    export KV_TUTORIAL_ONE_X=1
    run_under_xvfb "$@"
fi
make_work
fresh_copy tut
r="$work/tut/res"
cat >>"$r/data/script/startup.lua" <<'LUA'

-- Test fixture: the post-tutorial window's opening noted; every few
-- frames, the lesson's step and hint and where
-- the fighter's joints are on screen.
local post = open_post_tutorial_menu
open_post_tutorial_menu = function()
    E2E_POST = true
    return post()
end
add_hook("draw3d", "e2e_tutorial", function()
    E2E_TICK = (E2E_TICK or 0) + 1
    if E2E_TICK % 5 ~= 0 then return end
    local f = io.open("e2e_tutorial.txt", "w")
    local t = TUTORIAL1
    if t then
        f:write("step ", t.step, "\n", "done ", tostring(t.done), "\n", "hint ", t.hint, "\n")
    end
    for j = 0, 19 do
        local x, y = get_joint_screen_pos(0, j)
        f:write("joint ", j, " ", math.floor(x), " ", math.floor(y), "\n")
    end
    local x, y = get_body_screen_pos(0, 11)
    f:write("hand ", math.floor(x), " ", math.floor(y), "\n")
    f:write("winner ", get_world_state().winner, "\n", "post ", tostring(E2E_POST), "\n")
    f:write("scores ", get_score(0), " ", get_score(1), " frame ", get_world_state().match_frame, "\n")
    f:write("ukestate ", get_joint_info(1, 4).state, "\n")
    f:close()
end)
LUA
state="$r/data/script/e2e_tutorial.txt"
watch_frames "$r"
key() {
    xdotool key "$1"
    frames_pass
}
# True when a new screenshot shows the dark lesson panel at (25, 112); it
# is kept in $shot.
panel_shown() {
    shot=$(screenshot "$r")
    read -r pr pg pb < <(bmp_pixel "$shot" 25 112)
    [ "$pr" -lt 60 ] && [ "$pg" -lt 60 ]
}

launch tut
win=$(find_drawn_window "$r")
focus_window "$win"
leave_login_display "$r"
chat_until "/ls tutorial/tutorial1.lua" step 1
wait_field step 1 "the lesson did not start"

# Space before the move is set: a hint, and no turn runs.
key space
wait_field_prefix hint "Not yet: first select a joint" "no hint for an early Space"

# Step 1: the mouse over the right elbow (joint 4) selects it.
read -r jx jy < <(field "joint 4")
xdotool mousemove --window "$win" "$jx" "$jy"
frames_pass 2
xdotool mousemove_relative 1 0
wait_field step 2 "selecting a joint did not go on"

# Step 2: X is the wrong key here.
key x
wait_field_prefix hint "X holds or relaxes" "no hint for X in the Z step"
[ "$(field step)" = 2 ] || fail "X moved the lesson on"
key z
wait_field step 3 "Z did not go on"
key x
wait_field step 4 "X did not go on"

# Step 4: L with the elbow selected gets a hint; on the hand it grips.
key l
wait_field_prefix hint "L grips with the selected hand" "no hint for L off a hand"
read -r hx hy < <(field hand)
xdotool mousemove --window "$win" "$hx" "$hy"
frames_pass 2
xdotool mousemove_relative 1 0
frames_pass 2
key l
wait_field step 5 "gripping did not go on"
key b
wait_field step 6 "the ghost did not go on"
shot=$(screenshot "$r")
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT.panel.bmp"
read -r pr pg pb < <(bmp_pixel "$shot" 25 112)
[ "$pr" -lt 60 ] && [ "$pg" -lt 60 ] || fail "no lesson panel at the left: $pr $pg $pb"
key space
wait_field step 7 "Space did not commit the turn"

# The fight: turn after turn until it ends; a lost fight is fought again.
for _ in $(seq 1 ${KV_FIGHT_TURNS:-120}); do
    [ "$(field done)" = true ] && break
    play_turn
done
if [ "$(field done)" != true ]; then
    [ -n "${KV_KEEP_SHOT:-}" ] && cp "$(screenshot "$r")" "$KV_KEEP_SHOT.fight.bmp"
    fail "the fight was never won: $(cat "$state")"
fi
# The end: the panel at the left says the lesson is done and names the
# next; no window of links stands over the match.
wait_until 20 "the lesson-done panel at the left" panel_shown
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT"
[ "$(field post)" != true ] || fail "the post-tutorial window opened over the match"
stop_run
no_script_errors "$r"
echo "tutorial_one: ok"
