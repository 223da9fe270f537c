#!/usr/bin/env bash
# The interface images load when the graphics start: each one is reported
# with its size and nothing fails; a missing logo is reported by the reader
# and by the texture record, and the program runs on without it.
source "$(dirname "$0")/lib.bash"
[ -n "${DISPLAY:-}" ] || run_under_xvfb "$@"
make_work

images="splatt1 logo background header indicator av_shadow postgamebg loginsplash flag0 flag1"

# Starts a run of the resources copy $1, waits for its first frames and ends it;
# its standard output lands in $work/$1/out.txt.
run_once() {
    launch "$1" >"$work/$1/out.txt"
    # The textures of the start load before its first frame.
    find_drawing_window >/dev/null
    stop_run
}

fresh_copy full
run_once full
out="$work/full/out.txt"
for name in $images; do
    f="$work/full/res/data/textures/$name.tga"
    [ -f "$f" ] || fail "data/textures/$name.tga is not shipped"
    # The size as the file's header gives it.
    size=$(python3 -c 'import struct,sys; h=open(sys.argv[1],"rb").read(18); print("%dx%d" % struct.unpack("<HH", h[12:16]))' "$f")
    grep -qxF "Texture loaded: data/textures/$name.tga $size" "$out" ||
        fail "no \"Texture loaded: data/textures/$name.tga $size\" in: $(cat "$out")"
done
if grep -q "failed to load texture" "$work/full/res/stderr.txt"; then
    fail "a texture failed: $(grep 'failed to load texture' "$work/full/res/stderr.txt")"
fi

fresh_copy nologo
rm "$work/nologo/res/data/textures/logo.tga"
run_once nologo
grep -qxF "Texture fail: data/textures/logo.tga" "$work/nologo/out.txt" ||
    fail "no \"Texture fail\" for the missing logo: $(cat "$work/nologo/out.txt")"
grep -qxF "failed to load texture data/textures/logo" "$work/nologo/res/stderr.txt" ||
    fail "no \"failed to load texture data/textures/logo\" in stderr.txt"
echo "textures_load: ok"
