#!/usr/bin/env bash
# Checks that every file the build takes from the system by path (the
# fonts it copies, include folders it names) belongs to a Debian package
# that tools/install-deps.sh installs. A machine with extra packages
# installed by hand builds fine without them; a fresh one would not.
#   bash tools/check-deps.sh [install-deps script]
# Libraries and folders found by name (find_library, find_path) count too
# once a build folder has found them: their paths are read from
# build/CMakeCache.txt (another folder: KV_BUILD_DIR).
# Fails, naming each such file, when its package is not in the list or no
# installed package provides it. Run after tools/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

deps_script=${1:-tools/install-deps.sh}
cmake_file=CMakeLists.txt
cache=${KV_BUILD_DIR:-build}/CMakeCache.txt

mapfile -t packages < <(bash "$deps_script" --list)
[ ${#packages[@]} -gt 0 ] || { echo "check-deps: $deps_script --list gave no packages" >&2; exit 2; }
listed() {
    local p
    for p in "${packages[@]}"; do [ "$p" = "$1" ] && return 0; done
    return 1
}

# CMakeLists.txt without comments.
text=$(sed 's/#.*$//' "$cmake_file")

# Variables set to a system path: set(NAME /usr/...).
declare -A vars=()
while read -r name value; do
    vars[$name]=$value
done < <(printf '%s\n' "$text" |
    sed -nE 's/^[[:space:]]*set\(([A-Za-z0-9_]+)[[:space:]]+(\/(usr|etc|opt)\/[^[:space:])"]*)\).*/\1 \2/p')

# Every system path the build names, with those variables expanded.
paths=()
while read -r token; do
    if [[ $token =~ ^\$\{([A-Za-z0-9_]+)\}(.*)$ ]]; then
        name=${BASH_REMATCH[1]}
        if [ -n "${vars[$name]:-}" ]; then
            token=${vars[$name]}${BASH_REMATCH[2]}
        elif [ -f "$cache" ] && found=$(grep -m1 -E "^$name:(FILEPATH|PATH)=/" "$cache"); then
            token=${found#*=}${BASH_REMATCH[2]}
        else
            continue
        fi
    fi
    paths+=("$token")
done < <(printf '%s\n' "$text" |
    grep -oE '(\$\{[A-Za-z0-9_]+\}|/(usr|etc|opt)/)[^[:space:])"]*' | sort -u)

# Files a package writes while it is installed (dpkg does not list them as
# its own), with that package.
declare -A generated=(
    [/etc/ssl/certs/ca-certificates.crt]=ca-certificates
)

failed=0
checked=0
for path in $(printf '%s\n' "${paths[@]}" | sort -u); do
    checked=$((checked + 1))
    if [ -n "${generated[$path]:-}" ]; then
        owners=${generated[$path]}
    else
        owners=$(dpkg -S "$path" 2>/dev/null | grep -v '^diversion ' | sed -E 's/: \/.*$//' | tr ', ' '\n\n' |
            sed -E 's/:[a-z0-9]+$//' | grep -v '^$' | sort -u || true)
    fi
    if [ -z "$owners" ]; then
        echo "check-deps: $path: no installed package provides it" >&2
        failed=1
        continue
    fi
    ok=0
    for o in $owners; do
        if listed "$o"; then ok=1; break; fi
    done
    if [ "$ok" -eq 0 ]; then
        echo "check-deps: $path comes from $(echo $owners | tr ' ' ','), which $deps_script does not install" >&2
        failed=1
    fi
done

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "check-deps: the $checked system paths of the build come from listed packages"
