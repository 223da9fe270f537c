#!/usr/bin/env bash
# The fonts open when the renderer starts: with all six font files the
# program runs and reports no font; with any one of them missing it ends
# with status 1, naming the first font-table row that uses the file.
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work

# ---- all six files: the fonts open and the program runs until SIGTERM
fresh_copy complete
r="$work/complete/res"
for f in kavoslam ascii misc locale kanji chinese; do
    [ -f "$r/data/fonts/$f.ttf" ] || fail "build/resources lacks data/fonts/$f.ttf"
done
launch complete
# Frames drawn: the fonts are loaded by then.
find_drawing_window >/dev/null
kill -0 "$pid" 2>/dev/null || fail "the program ended after opening its window"
stop_run
! grep -q 'init_font_ttf' "$r/stderr.txt" || fail "a font failed with all files present"
! grep -q 'Failed to load fonts' "$r/stderr.txt" || fail "fonts reported failing"

# ---- one file missing: the first row that uses it fails, the program ends
while read -r file row; do
    fresh_copy "$file"
    r="$work/$file/res"
    rm "$r/data/fonts/$file.ttf"
    rc=0
    KAVOSLAM_ROOT="$r" XDG_DATA_HOME="$work/$file/xdg" timeout 120 "$bin" || rc=$?
    [ "$rc" -eq 1 ] || fail "exit code $rc without $file.ttf"
    grep -qx "init_font_ttf: Error with loading font $row" "$r/stderr.txt" ||
        fail "no message for row $row without $file.ttf"
    grep -qx 'Failed to load fonts' "$r/stderr.txt" || fail "no 'Failed to load fonts' without $file.ttf"
    [ "$(grep -c 'init_font_ttf' "$r/stderr.txt")" -eq 1 ] || fail "more than one font reported"
done <<'ROWS'
kavoslam 0
ascii 1
misc 3
locale 4
kanji 5
chinese 7
ROWS
echo "fonts_missing: ok"
