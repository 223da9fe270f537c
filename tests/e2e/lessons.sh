#!/usr/bin/env bash
# The four further lessons opened as the game opens them (run_tutorial 1
# to 4, the displays of the tutorial menu): each shows its first step in
# the panel at the left, answers Space as its first step says (a hint
# where the step is not done, a turn where it is), and goes away with
# Escape. No script error is written.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_LESSONS_X:-}" ]; then
    export KV_LESSONS_X=1
    run_under_xvfb "$@"
fi
make_work
fresh_copy les
r="$work/les/res"
mkdir -p "$work/les/xdg/Kavoslam"
printf 'width "1280"\nheight "720"\n' >"$work/les/xdg/Kavoslam/custom.cfg"
cat >"$r/data/script/e2e_lesson.lua" <<'LUA'
-- Test fixture: opens lesson ARG the way the tutorial menu does.
run_tutorial(tonumber(ARG))
LUA
cat >>"$r/data/script/startup.lua" <<'LUA'

-- Test fixture: the open lesson's step and hint, every few frames.
add_hook("draw2d", "e2e_lessons", function()
    E2E_TICK = (E2E_TICK or 0) + 1
    if E2E_TICK % 5 ~= 0 then return end
    local f = io.open("e2e_lessons.txt", "w")
    for _, name in ipairs({"TUTORIAL6", "TUTORIAL7", "FIGHT_UKE", "CBPRACTICE"}) do
        local t = _G[name]
        if t then
            f:write(name, "_step ", tostring(t.step), "\n", name, "_hint ", tostring(t.hint), "\n",
                name, "_closed ", tostring(t.closed), "\n")
        end
    end
    f:write("menu ", tostring(MENU_MAIN_SHOWN), "\n")
    f:close()
end)
LUA
state="$r/data/script/e2e_lessons.txt"
watch_frames "$r"
key() {
    xdotool key "$1"
    frames_pass
}

launch les
win=$(find_drawn_window "$r")
focus_window "$win"
leave_login_display "$r"

# index, the lesson's table, what Space does on its first step: a hint
# that starts so, or "step N" (the lesson went on to step N).
while read -r n name space; do
    chat_until "/ls2 e2e_lesson.lua $n" "${name}_step" 1
    wait_field "${name}_step" 1 "lesson $n ($name) did not start"
    shot=$(screenshot "$r")
    [ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT.$name.bmp"
    read -r pr pg pb < <(bmp_pixel "$shot" 25 112)
    [ "$pr" -lt 60 ] && [ "$pg" -lt 60 ] || fail "no lesson panel for $name: $pr $pg $pb"
    key space
    case "$space" in
    step*) wait_field "${name}_step" "${space#step}" "Space did not take $name on" ;;
    *)
        wait_field_prefix "${name}_hint" "${space//_/ }" "$name: Space did not give the hint '${space//_/ }'"
        [ "$(field "${name}_step")" = 1 ] || fail "$name moved on after a refused Space"
        ;;
    esac
    key Escape
    wait_field "${name}_closed" true "Escape did not close $name"
    # Leaving a lesson lets Escape through to the menu, which the next
    # Escape shuts.
    wait_field menu true "leaving $name did not open the menu"
    key Escape
    wait_field menu false "the menu stayed open after $name"
    # The chat key of the next lesson comes after the menu's Escape is let go.
    frames_pass
done <<'CASES'
2 TUTORIAL7 step1
3 FIGHT_UKE step2
4 CBPRACTICE The_
1 TUTORIAL6 Not_yet:_first_grip_with_both_hands
CASES
stop_run
no_script_errors "$r"
echo "lessons: ok"
