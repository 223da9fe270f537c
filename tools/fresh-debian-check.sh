#!/usr/bin/env bash
# Tries both README commands as a new user would: on a fresh Debian 12
# minbase system, as root, with nothing installed by hand. Builds that
# system with debootstrap in a scratch folder, copies the working tree in,
# runs tools/test.sh (must end in "100% tests passed"), then tools/play.sh
# under a virtual X server until the game has written default.cfg and
# stderr.txt, and ends it with SIGTERM.
#
# Not run by CI: it needs root and the Debian mirror, and takes a while.
#   sudo bash tools/fresh-debian-check.sh [scratch-folder]
# The mirror is the one this machine's apt uses. KEEP=1 leaves the scratch
# folder in place for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

[ "$(id -u)" -eq 0 ] || { echo "fresh-debian-check: run as root" >&2; exit 2; }

# The mirror of the first "deb" source of the machine's apt set-up.
mirror_of_host() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '/^URIs:/ { print $2; exit }' "$f"
        return
    done
    awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null
}
mirror=$(mirror_of_host)
[ -n "$mirror" ] || { echo "fresh-debian-check: no apt mirror configured" >&2; exit 2; }

if ! command -v debootstrap >/dev/null; then
    # A machine whose package lists were never fetched knows no debootstrap.
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap 2>/dev/null || {
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
    }
fi

# A folder given is kept (and its system reused by the next run); a
# scratch folder of our own goes at the end unless KEEP=1.
own_scratch=0
if [ -n "${1:-}" ]; then
    scratch=$1
else
    scratch=$(mktemp -d /var/tmp/kv-fresh.XXXXXX)
    own_scratch=1
fi
root=$scratch/root
mkdir -p "$root"
log=$scratch/log
mkdir -p "$log"
mounted=()
play_pid=""

cleanup() {
    local rc=$?
    if [ -n "$play_pid" ]; then kill -TERM "$play_pid" 2>/dev/null || true; fi
    local i
    for (( i=${#mounted[@]}-1; i>=0; i-- )); do
        umount -l "${mounted[$i]}" 2>/dev/null || true
    done
    local still=0
    for m in "${mounted[@]}"; do mountpoint -q "$m" 2>/dev/null && still=1; done
    if [ "$own_scratch" = 1 ] && [ "${KEEP:-0}" != 1 ] && [ "$still" = 0 ]; then
        rm -rf --one-file-system "$scratch"
    else
        echo "fresh-debian-check: logs and system kept in $scratch"
    fi
    exit $rc
}
trap cleanup EXIT

step() { echo "== $*"; }

step "debootstrap bookworm (minbase) from $mirror"
made_now=0
if [ ! -x "$root/bin/bash" ]; then
    made_now=1
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log/debootstrap.txt" 2>&1 ||
        { tail -n 30 "$log/debootstrap.txt" >&2; exit 1; }
fi
# The same sources as this machine (updates and security included).
if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/"
    : >"$root/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The name server is all the system gets from this machine: debootstrap
# writes no /etc/hosts and neither does this check, so a test that needs
# "localhost" in it fails here as it would for a new user.
if [ "$made_now" = 1 ] && [ -e "$root/etc/hosts" ]; then
    echo "fresh-debian-check: the new system has an /etc/hosts; it would hide missing names" >&2
    exit 1
fi

# X, the build and the tests need the kernel's file systems.
for m in proc sys dev dev/pts; do
    mkdir -p "$root/$m"
    case $m in
        proc) mount -t proc proc "$root/proc" ;;
        sys) mount -t sysfs sysfs "$root/sys" ;;
        dev) mount --bind /dev "$root/dev" ;;
        dev/pts) mount --bind /dev/pts "$root/dev/pts" ;;
    esac
    mounted+=("$root/$m")
done
mkdir -p "$root/dev/shm" 2>/dev/null || true

step "copying the working tree"
dest=/root/kavoslam
rm -rf "${root:?}$dest"
mkdir -p "$root$dest"
git -C "$repo" ls-files -co --exclude-standard -z |
    grep -zv '^build/' |
    tar -C "$repo" --null -T - -cf - | tar -C "$root$dest" -xf -

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        "$@"
}

step "README test command: bash tools/test.sh (log: $log/test.txt)"
rc=0
in_root bash -c "cd $dest && bash tools/test.sh" >"$log/test.txt" 2>&1 || rc=$?
grep -E 'tests passed|tests failed' "$log/test.txt" | tail -n 1 || true
if [ "$rc" -ne 0 ] || ! grep -q '100% tests passed' "$log/test.txt"; then
    tail -n 60 "$log/test.txt" >&2
    echo "FAIL: the test command (exit $rc)" >&2
    exit 1
fi

step "README run command: bash tools/play.sh (log: $log/play.txt)"
res=$root$dest/build/resources
rm -f "$res/default.cfg" "$res/stderr.txt"
# play.sh ends in exec, so the pid it leaves becomes the game's.
in_root xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    "cd $dest && SDL_AUDIODRIVER=dummy bash tools/play.sh & echo \$! >/tmp/play.pid; wait" \
    >"$log/play.txt" 2>&1 &
runner=$!
ok=0
for _ in $(seq 1 600); do
    if [ -f "$res/default.cfg" ] && [ -f "$res/stderr.txt" ]; then ok=1; break; fi
    kill -0 "$runner" 2>/dev/null || break
    sleep 1
done
if [ -f "$root/tmp/play.pid" ]; then play_pid=$(cat "$root/tmp/play.pid"); fi
if [ "$ok" -ne 1 ]; then
    tail -n 40 "$log/play.txt" >&2
    echo "FAIL: the game did not write default.cfg and stderr.txt" >&2
    exit 1
fi
# Let it run a moment: a game that starts and dies at once is a failure.
sleep 3
kill -0 "$play_pid" 2>/dev/null || { tail -n 40 "$log/play.txt" >&2; echo "FAIL: the game ended by itself" >&2; exit 1; }
kill -TERM "$play_pid"
rc=0
wait "$runner" || rc=$?
play_pid=""
echo "--- stderr.txt"
cat "$res/stderr.txt"
[ "$rc" -eq 0 ] || { echo "FAIL: the game ended with status $rc after SIGTERM" >&2; exit 1; }
echo "fresh-debian-check: both README commands pass"
