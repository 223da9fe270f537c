#!/usr/bin/env bash
# The shipped body painter, started from profile.kvs with /ls and two
# colours (one by name, one by id): the fighters' item records take the
# colours, the panel shows both swatches in their palette colours, and the
# ] key steps the primary colour on. No script error is written.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_BODY_PAINTER_X:-}" ]; then
    export KV_BODY_PAINTER_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy paint
r="$work/paint/res"
[ -f "$r/data/script/bodypainter.lua" ] || fail "bodypainter.lua is not shipped"
cat >> "$r/data/script/startup.lua" <<'LUA'

-- Test fixture: write down what the fighters wear, every half second.
if not E2E_PAINT_RECORDING then
    E2E_PAINT_RECORDING = true
    local frames = 0
    add_hook("draw2d", "e2e_record", function()
        frames = frames + 1
        if frames % 30 ~= 0 then return end
        local f = io.open("e2e_paint.txt", "w")
        for p = 0, get_world_state().num_players - 1 do
            local look = set_rorazuzu(p)
            f:write(string.format("%d torso %d blood %d grip %d joint %d/%d\n", p,
                look.torso_color, look.blood_color, look.grip_color,
                get_joint_color(p, 5).joint.relax, get_joint_color(p, 5).joint.force))
        end
        f:close()
    end)
end
LUA
printf 'ls bodypainter.lua hotpink 10\n' >"$r/profile.kvs"
state="$r/data/script/e2e_paint.txt"

launch paint
win=$(find_drawing_window 160)
focus_window "$win"
leave_login_display "$r"

wait_line "0 torso 58 blood 10 grip 58 joint 58/10" "fighter 0 is not painted"
wait_line "1 torso 58 blood 10 grip 58 joint 58/10" "fighter 1 is not painted"

# The swatches: hotpink (1, 0.05, 0.56) at 20..44, green at 52..76, from
# y 180 (the panel at 10, 150).
shot=$(screenshot "$r")
read -r pr pg pb < <(bmp_pixel "$shot" 30 190)
[ "$pr" -gt 240 ] && [ "$pg" -lt 30 ] && [ "$pb" -gt 125 ] && [ "$pb" -lt 160 ] ||
    fail "no hotpink swatch at 30,190: $pr $pg $pb"
read -r gr gg gb < <(bmp_pixel "$shot" 62 190)
[ "$gr" -lt 20 ] && [ "$gg" -gt 240 ] && [ "$gb" -lt 20 ] ||
    fail "no green swatch at 62,190: $gr $gg $gb"
read -r qr qg qb < <(bmp_pixel "$shot" 200 220)
[ "$qr" -lt 60 ] && [ "$qg" -lt 60 ] && [ "$qb" -lt 70 ] ||
    fail "no painter panel at 200,220: $qr $qg $qb"

# ] steps the primary colour to the next palette row.
xdotool key --clearmodifiers bracketright
wait_line "0 torso 59 blood 10 grip 59 joint 59/10" "] did not repaint"

stop_run
no_script_errors "$r"
echo "body_painter: ok"
