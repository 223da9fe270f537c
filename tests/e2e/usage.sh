#!/usr/bin/env bash
# "-h" prints the usage with every option and its current value, and exits 1.
set -euo pipefail
bin=$1
res=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$res" "$work/res"
export KAVOSLAM_ROOT="$work/res" XDG_DATA_HOME="$work/xdg"

fail() { echo "FAIL: $*" >&2; exit 1; }

run_usage() {
    set +e
    "$bin" "$@" > "$work/out"
    rc=$?
    set -e
    [ "$rc" -eq 1 ] || fail "exit code $rc for $*"
}

run_usage -h
out="$work/out"
[ "$(sed -n 1p "$out")" = "5.55" ] || fail "first line: $(sed -n 1p "$out")"
[ -n "$(sed -n 2p "$out")" ] || fail "no contact line"
[ -z "$(sed -n 3p "$out")" ] || fail "third line not empty"
[ "$(sed -n 4p "$out")" = "Usage: kavoslam [options] [<replay.rpl>]" ] || fail "usage line"
[ -z "$(sed -n 5p "$out")" ] || fail "fifth line not empty"
[ "$(sed -n 6p "$out")" = "Options:" ] || fail "options line"
[ "$(grep -c '^   -' "$out")" -eq 126 ] || fail "$(grep -c '^   -' "$out") option lines"
[ "$(wc -l < "$out")" -eq 132 ] || fail "$(wc -l < "$out") lines in all"
[ "$(sed -n 7p "$out")" = "   -altimeter 0" ] || fail "first option: $(sed -n 7p "$out")"
[ "$(sed -n 132p "$out")" = "   -systemcursor 0" ] || fail "last option"
grep -qx '   -width 1280' "$out" || fail "width default"
# The five flag options have no value.
for flag in depthoffield anaglyphic noreload raytracing blur; do
    grep -qx "   -$flag" "$out" || fail "flag $flag"
done
[ "$(grep -cx '   -[a-z0-9]*' "$out")" -eq 5 ] || fail "flags without a value"

# Arguments before -h change the values shown; names are case-sensitive;
# +connect skips its argument; the flags count their occurrences.
run_usage -width 800 -Height 600 +connect -height 300 -depthoffield -depthoffield -h -width 1
grep -qx '   -width 800' "$work/out" || fail "width 800 not shown"
grep -qx '   -height 720' "$work/out" || fail "height changed"
grep -qx '   -depthoffield' "$work/out" || fail "a flag shows no value"

run_usage -help
[ "$(grep -c '^   -' "$work/out")" -eq 126 ] || fail "-help"
echo "usage: ok"
