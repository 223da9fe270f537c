#!/usr/bin/env bash
# tools/check-deps.sh passes with tools/install-deps.sh's list as it is, and
# fails, naming the file, once a package that provides a file the build
# copies or links is taken out of the list.
set -euo pipefail
bin=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
export KV_BUILD_DIR
KV_BUILD_DIR=$(dirname "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$root/tools/check-deps.sh" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "the list as it is was refused"; }

# package taken out | a file the check must name
while read -r package file; do
    sed -E "s/(^|[[:space:]])$package([[:space:]]|$)/\1\2/" "$root/tools/install-deps.sh" >"$work/deps.sh"
    ! grep -qw -- "$package" <(bash "$work/deps.sh" --list) || fail "$package is still listed"
    rc=0
    bash "$root/tools/check-deps.sh" "$work/deps.sh" >"$work/out" 2>&1 || rc=$?
    [ "$rc" -eq 1 ] || fail "exit code $rc without $package"
    grep -q -- "$file" "$work/out" || { cat "$work/out" >&2; fail "no message naming $file without $package"; }
done <<'CASES'
fonts-crosextra-carlito /usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf
fonts-freefont-ttf /usr/share/fonts/truetype/freefont/FreeSans.ttf
fonts-wqy-microhei /usr/share/fonts/truetype/wqy/wqy-microhei.ttc
libguichan-dev libguichan.so
CASES
echo "check_deps: ok"
