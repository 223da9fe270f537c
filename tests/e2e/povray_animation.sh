#!/usr/bin/env bash
# Ctrl+F7 starts recording the scene for POV-Ray into
# raytrace/animation.pov, one case block per drawn frame; Ctrl+F7 again
# ends it. The file holds the include, the switch, numbered frames and the
# end, and Debian's POV-Ray renders its first frame with the shipped
# macros.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_POVRAY_ANIMATION_X:-}" ]; then
    export KV_POVRAY_ANIMATION_X=1
    run_under_xvfb "$@"
fi
make_work
fresh_copy pov
r="$work/pov/res"
[ -f "$r/raytrace/glossy.inc" ] || fail "no raytrace/glossy.inc in the resources"
watch_frames "$r"

launch pov
win=$(find_drawn_window "$r")
focus_window "$win"
# The first start shows the login display; Escape returns to play.
leave_login_display "$r"
xdotool key ctrl+F7
for _ in $(seq 1 40); do
    [ -f "$r/raytrace/animation.pov.tmp" ] && break
    sleep 0.25
done
[ -f "$r/raytrace/animation.pov.tmp" ] || fail "Ctrl+F7 started no recording"
# A few frames recorded.
frames_pass 5
xdotool key ctrl+F7
for _ in $(seq 1 40); do
    [ -f "$r/raytrace/animation.pov" ] && break
    sleep 0.25
done
stop_run

pov="$r/raytrace/animation.pov"
[ -f "$pov" ] || fail "the second Ctrl+F7 saved no raytrace/animation.pov"
[ ! -e "$pov.tmp" ] || fail "the temporary file was left behind"
[ "$(sed -n 1p "$pov")" = '#version 3.7;' ] || fail "no version line: $(head -n 1 "$pov")"
sed -n 2p "$pov" | grep -q '^#declare CameraFov = [0-9.]*;$' || fail "no field of view line"
[ "$(sed -n 3p "$pov")" = '#include "glossy.inc"' ] || fail "no include line: $(sed -n 3p "$pov")"
[ "$(sed -n 4p "$pov")" = '#switch (frame_number)' ] || fail "no switch line"
[ "$(sed -n 5p "$pov")" = '#case (1)' ] || fail "the first frame is not case 1"
[ "$(tail -n 1 "$pov")" = '#end' ] || fail "the file does not end the switch"
frames=$(grep -c '^#case (' "$pov")
[ "$frames" -ge 2 ] || fail "only $frames frames recorded"
[ "$(grep -c '^#break$' "$pov")" -eq "$frames" ] || fail "case blocks without their break"
last=$(grep '^#case (' "$pov" | tail -n 1)
[ "$last" = "#case ($frames)" ] || fail "frames not numbered 1 to $frames: $last"
[ "$(grep -c '^Joint (' "$pov")" -eq $((40 * frames)) ] || fail "not 40 joints per frame"

if command -v povray >/dev/null; then
    (cd "$r/raytrace" && povray +Ianimation.pov +Oframe.png +W64 +H48 -D -V +FN +KFI1 +KFF1 \
        >povray.log 2>&1) || fail "povray cannot render the animation: $(tail -n 20 "$r/raytrace/povray.log")"
    ls "$r"/raytrace/frame*.png >/dev/null 2>&1 || fail "povray wrote no image"
fi
echo "povray_animation: ok"
