#!/usr/bin/env bash
# With no display and no video driver chosen the program says in one line
# that no display was found and how to get one, and ends with status 1
# without writing settings; the same goes for tools/play.sh. A video
# driver chosen on purpose is used as it stands.
set -euo pipefail
bin=$1
res=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$res" "$work/res"
rm -f "$work/res/default.cfg"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the command with the display variables the case names removed;
# its exit code goes to $rc, its terminal output to $work/out.
run_bare() {
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        KAVOSLAM_ROOT="$work/res" XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy \
        timeout 60 "$@" >"$work/out" 2>&1
    rc=$?
    set -e
}

want="kavoslam: no display found; start it in a desktop session, or under a virtual one: xvfb-run -a bash tools/play.sh"

run_bare "$bin"
[ "$rc" -eq 1 ] || fail "exit code $rc without a display (124: still running after 60 s): $(tail -n 3 "$work/out")"
[ "$(cat "$work/out")" = "$want" ] || fail "the terminal got: $(cat "$work/out")"
grep -qxF "$want" "$work/res/stderr.txt" || fail "the log lacks the line: $(cat "$work/res/stderr.txt")"
[ ! -e "$work/res/default.cfg" ] || fail "settings were written without a window"

# The usage needs no display.
run_bare "$bin" -h
[ "$rc" -eq 1 ] && grep -q "^Usage: kavoslam" "$work/out" || fail "-h without a display: $rc $(cat "$work/out")"

# The play command says it before building anything (its packages are
# all in here, so the install step only checks them).
repo=$(cd "$(dirname "$0")/../.." && pwd)
run_bare bash "$repo/tools/play.sh"
[ "$rc" -eq 1 ] || fail "play.sh exit code $rc without a display: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "$want" ] || fail "play.sh said: $(cat "$work/out")"
! grep -q "Configuring\|Building\|Linking" "$work/out" || fail "play.sh built without a display: $(cat "$work/out")"

# A driver chosen on purpose is handed to SDL as it stands: the X one,
# with no X display to reach, fails in SDL's own words.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    KAVOSLAM_ROOT="$work/res" XDG_DATA_HOME="$work/xdg" timeout 120 "$bin" >"$work/out" 2>&1
rc=$?
set -e
[ "$rc" -ne 124 ] || fail "the run with the X driver chosen did not end"
grep -q "^Unable to initialize SDL" "$work/res/stderr.txt" ||
    fail "a chosen driver did not reach SDL: $(cat "$work/out" "$work/res/stderr.txt")"
! grep -q "no display found" "$work/out" "$work/res/stderr.txt" || fail "a chosen driver was refused"
echo "no display: ok"
