#!/usr/bin/env bash
# The item editors through their keys at 1280 x 720 with the classic menu:
# Ctrl+L shows the flame editor at the top left, Ctrl+J the flame browser,
# Ctrl+O (menu debugging on) the hair editor. Each one draws over the
# corner where it opens, and the menu key takes it away.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_ITEM_EDITORS_X:-}" ]; then
    export KV_ITEM_EDITORS_X=1
    run_under_xvfb "$@"
fi
make_work

fresh_copy editors
r="$work/editors/res"
cfg="$work/editors/xdg/Kavoslam/custom.cfg"
mkdir -p "$(dirname "$cfg")"
cat > "$cfg" <<'CFG'
newmenu "0"
menudebug "1"
width "1280"
height "720"
framerate "30"
CFG

launch editors
win=$(find_drawn_window "$r")
focus_window "$win"
leave_login_display "$r"
base=$(screenshot "$r")

# True when a new screenshot differs from the base in more than $1 (or,
# with $1 negative, in less than -$1) percent of the box that follows; it
# is kept in $shot and the share in $c.
box_changed() {
    local more=$1
    shift
    shot=$(screenshot "$r")
    c=$(bmp_changed "$base" "$shot" "$@")
    if [ "$more" -ge 0 ]; then [ "$c" -gt "$more" ]; else [ "$c" -lt $((-more)) ]; fi
}

# key, name, how many Escapes lead back to play, box the window covers
check_window() {
    local key=$1 name=$2 escapes=$3
    shift 3
    # The game reads its keys as they are let go: the control key stays
    # down until the letter is up.
    xdotool keydown ctrl key "$key" keyup ctrl
    # The windows' white panels lie on a sky near white: well over a third
    # of the box changes when one is drawn, next to nothing once it closed.
    local shot c
    wait_until 20 "$name to be drawn at $*" box_changed 40 "$@"
    cp "$shot" "$work/$name.bmp"
    [ -n "${KV_KEEP_SHOTS:-}" ] && cp "$shot" "$base" "$KV_KEEP_SHOTS/"
    echo "$name: $c% of its corner changed"
    for _ in $(seq 1 "$escapes"); do
        xdotool key Escape
        keys_handled "$r"
    done
    wait_until 20 "$name to go after Escape" box_changed -20 "$@"
    [ -n "${KV_KEEP_SHOTS:-}" ] && cp "$work/$name.bmp" "$KV_KEEP_SHOTS/"
    return 0
}
# Ctrl+L shows the editor beside the display of play: the menu key opens
# the main panel, and again returns to play.
check_window l flame_editor 2 10 30 300 200
check_window j flame_browser 1 80 60 120 225
check_window o hair_editor 1 10 30 340 400

stop_run
if grep -q "no such display" "$r/stderr.txt"; then
    fail "a display unknown to the GUI root: $(grep 'no such display' "$r/stderr.txt")"
fi
echo "item_editors: ok"
