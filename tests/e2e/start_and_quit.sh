#!/usr/bin/env bash
# A first start in an empty copy of the resources: the settings and the log
# are written, the window opens with its title, frames are paced by the
# "framerate" option, nothing is asked of web services whose host is not
# set, and SIGTERM ends the program in its own order with
# the settings saved where the "personal" option says.
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work

# Starts a run in a fresh resources copy and a fresh save-games folder.
start_run() {
    fresh_copy "$1"
    launch "$@"
}

# Waits for the frame-rate title and prints its number.
read_fps() {
    local id=$1 title=""
    for _ in $(seq 1 240); do
        title=$(xdotool getwindowname "$id" 2>/dev/null || true)
        case "$title" in
        "KAVOSLAM 5.55 fps:inf"*) fail "title divides by zero: $title" ;;
        "KAVOSLAM 5.55 fps:"*) echo "${title#KAVOSLAM 5.55 fps:}"; return ;;
        "KAVOSLAM 5.55") ;;
        *) fail "unexpected title: $title" ;;
        esac
        sleep 0.25
    done
    fail "no frame-rate title"
}

# ---- first start, personal folders on (the default), 60 frames a second
start_run first
r="$work/first/res"
win=$(find_window)
[ -f "$r/default.cfg" ] || fail "default.cfg not written"
[ -f "$r/stderr.txt" ] || fail "stderr.txt not in the resources folder"
# Sound is still off when default.cfg is written; its volume must not be 0.
grep -qx 'volume "128"' "$r/default.cfg" || fail "default.cfg mutes the sound: $(grep volume "$r/default.cfg")"
grep -qx 'framerate "60"' "$r/default.cfg" || fail "framerate in default.cfg"
fps=$(read_fps "$win")
[ "$fps" -le 63 ] || fail "$fps frames a second at framerate 60"
grep -q 'Initiated with OpenGL version' "$r/stderr.txt" || fail "no OpenGL line in stderr.txt"
stop_run
# No web host is set by default: nothing is asked, and that is said once.
! grep -q 'curl' "$r/stderr.txt" || fail "a curl error with no web host set: $(grep curl "$r/stderr.txt")"
[ "$(grep -c 'setting "webhost"' "$r/stderr.txt")" = 1 ] || fail "the empty webhost is not said once"
saved="$work/first/xdg/Kavoslam/custom.cfg"
[ -f "$saved" ] || fail "custom.cfg not in the save-games folder"
[ ! -f "$r/custom.cfg" ] || fail "custom.cfg also in the resources folder"
head -n 1 "$saved" | grep -qx "#Automatically generated from Setup. Don't edit" || fail "custom.cfg header"
grep -qx 'volume "128"' "$saved" || fail "custom.cfg mutes the sound"
grep -qx 'newshopitem "1"' "$r/data/script/rorazuzu/rorazuzu.cfg" || fail "shop settings"

# ---- personal folders off and 30 frames a second from the command line
start_run second -personal 0 -framerate 30
r="$work/second/res"
win=$(find_window)
grep -qx 'framerate "30"' "$r/default.cfg" || fail "framerate 30 in default.cfg"
fps=$(read_fps "$win")
[ "$fps" -le 32 ] || fail "$fps frames a second at framerate 30"
stop_run
[ -f "$r/custom.cfg" ] || fail "custom.cfg not in the resources folder"
[ ! -e "$work/second/xdg/Kavoslam/custom.cfg" ] || fail "custom.cfg in the save-games folder"
grep -qx 'personal "0"' "$r/custom.cfg" || fail "personal in custom.cfg"
echo "start_and_quit: ok"
