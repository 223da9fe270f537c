#!/usr/bin/env bash
# Console lines from profile.kvs and worlds named on the command line: a
# help listing redirected into a file, a world loaded by /loadmod and seen
# in a screenshot, a world file given as the program's argument (a path
# from the start folder, or a name under data/mod/) played at once, and a
# "quit" line that ends the program in its own order.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_CONSOLE_WORLDS_X:-}" ]; then
    export KV_CONSOLE_WORLDS_X=1
    run_under_xvfb "$@"
fi
make_work

# Sends keys to the window, then saves a screenshot (F5) and prints its
# path. The first frames fade in from white: it waits for 20 drawn frames.
shot_after() {
    local name=$1 win=$2
    shift 2
    xdotool windowactivate --sync "$win" 2>/dev/null || true
    for k in "$@"; do
        xdotool key --clearmodifiers "$k"
        frames_pass
    done
    frames_pass 20
    screenshot "$work/$name/res"
}

# The share of pixels in which two screenshots of one size differ.
differ() {
    python3 - "$1" "$2" <<'PY'
import sys
a = open(sys.argv[1], "rb").read()
b = open(sys.argv[2], "rb").read()
if len(a) != len(b):
    print(1.0)
else:
    n = (len(a) - 54) // 3
    d = sum(1 for i in range(54, len(a) - 2, 3) if a[i:i + 3] != b[i:i + 3])
    print(d / max(n, 1))
PY
}

# ---- profile.kvs: a listing into out.txt, then the pillars world
fresh_copy pillars
watch_frames "$work/pillars/res"
printf 'help > out.txt\nloadmod pillars\n' >"$work/pillars/res/profile.kvs"
launch pillars
win=$(find_drawn_window "$work/pillars/res" 160)
pillars_shot=$(shot_after pillars "$win" Escape)
stop_run
out="$work/pillars/res/out.txt"
[ -f "$out" ] || fail "help > out.txt wrote no file"
grep -qx '/loadmod\[/lm\]  <modname.kvm>' "$out" || fail "out.txt lacks the listing: $(cat "$out")"
grep -q 'Unable to load mod' "$work/pillars/res/stderr.txt" && fail "pillars did not load"

# ---- a world file by its path from the start folder: an empty world,
# which shows what the built-in one does
fresh_copy argpath
watch_frames "$work/argpath/res"
mkdir -p "$work/start/mine"
printf '# nothing but the dojo\nversion 13\n' >"$work/start/mine/arena.kvm"
cd "$work/start"
launch argpath mine/arena.kvm
win=$(find_drawn_window "$work/argpath/res" 160)
classic_shot=$(shot_after argpath "$win")
stop_run
grep -q 'Unable to open mod' "$work/argpath/res/stderr.txt" && fail "mine/arena.kvm not found"
share=$(differ "$pillars_shot" "$classic_shot")
awk -v s="$share" 'BEGIN { exit !(s > 0.002) }' || fail "the pillars are not in the screenshot ($share of the pixels differ)"

# ---- kavoslam pillars.kvm: that world at once, no menu over it
fresh_copy argname
watch_frames "$work/argname/res"
launch argname pillars.kvm
win=$(find_drawn_window "$work/argname/res" 160)
arg_shot=$(shot_after argname "$win")
stop_run
share=$(differ "$arg_shot" "$classic_shot")
awk -v s="$share" 'BEGIN { exit !(s > 0.002) }' || fail "pillars.kvm on the command line shows no pillars"
grep -q 'Unable to open mod' "$work/argname/res/stderr.txt" && fail "pillars.kvm not found"

cd /

# ---- "quit" in profile.kvs ends the program in its own order
fresh_copy quit
printf '# leave at once\nquit\n' >"$work/quit/res/profile.kvs"
launch quit
rc=0
for _ in $(seq 1 240); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
kill -0 "$pid" 2>/dev/null && fail "quit in profile.kvs did not end the program"
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after quit"
[ -f "$work/quit/xdg/Kavoslam/custom.cfg" ] || fail "the settings were not saved at quit"
echo "console_worlds: ok"
