#!/usr/bin/env bash
# Tries both README commands as a new user would: on a fresh Debian 12
# minbase system, as root, with nothing installed by hand, no /etc/hosts,
# /tmp on a tmpfs and two cores (taskset -c 0-1). Builds that system with
# debootstrap in a scratch folder and copies the working tree in. Then:
#   - times each phase of a first set-up: install, configure, build;
#   - runs tools/test.sh RUNS times in a row (3 unless given), each must
#     end in "100% tests passed", and times each run;
#   - runs tools/play.sh with no display: it must exit non-zero saying no
#     display was found;
#   - runs tools/play.sh under a virtual X server this check starts, until
#     the game's window is up and it has written default.cfg and
#     stderr.txt, and ends it with SIGTERM;
#   - prints the disk each stage used.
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
if [ -e "$root/etc/hosts" ]; then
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
# /tmp on a tmpfs, as many systems have it: listings come in another order
# there than on ext4.
mkdir -p "$root/tmp"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mounted+=("$root/tmp")

step "copying the working tree"
dest=/root/kavoslam
rm -rf "${root:?}$dest"
mkdir -p "$root$dest"
git -C "$repo" ls-files -co --exclude-standard -z |
    grep -zv '^build/' |
    tar -C "$repo" --null -T - -cf - | tar -C "$root$dest" -xf -

# Two cores, as a small machine has: nproc inside says 2, so the build and
# ctest run two at a time.
in_root() {
    taskset -c 0-1 chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        "$@"
}

# The tests and the game get a network of their own, with only the
# loopback up: the X servers they start cannot meet those of this machine
# (abstract sockets are per network, and the new system's /tmp shows none
# of this machine's lock files), and nothing reaches outside, as on a
# machine of their own. The install alone needs the real network.
in_root_alone() {
    unshare -n sh -c 'ip link set lo up && exec "$@"' sh \
        taskset -c 0-1 chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        "$@"
}

disk() { du -sh --one-file-system "$1" 2>/dev/null | cut -f1; }
# Runs "$@" in the new system with output to $log/$name.txt; prints the
# seconds it took.
timed() {
    local name=$1 start rc=0 run=in_root
    shift
    case $name in test-*) run=in_root_alone ;; esac
    start=$(date +%s)
    $run "$@" >"$log/$name.txt" 2>&1 || rc=$?
    echo "   $name: $(( $(date +%s) - start )) s (exit $rc)"
    return $rc
}

step "system before the set-up: $(disk "$root")"
step "first set-up, phase by phase (logs in $log)"
timed install bash -c "cd $dest && bash tools/install-deps.sh" ||
    { tail -n 30 "$log/install.txt" >&2; exit 1; }
echo "   system after the install: $(disk "$root")"
timed configure bash -c "cd $dest && cmake -S . -B build -G Ninja" ||
    { tail -n 30 "$log/configure.txt" >&2; exit 1; }
timed build bash -c "cd $dest && cmake --build build -j \$(nproc)" ||
    { tail -n 30 "$log/build.txt" >&2; exit 1; }
echo "   build folder: $(disk "$root$dest/build"), whole system: $(disk "$root")"

runs=${RUNS:-3}
passed=0
for (( run=1; run<=runs; run++ )); do
    step "README test command, run $run of $runs: bash tools/test.sh (log: $log/test-$run.txt)"
    rc=0
    timed "test-$run" bash -c "cd $dest && bash tools/test.sh" || rc=$?
    grep -E 'tests passed|tests failed' "$log/test-$run.txt" | tail -n 1 || true
    if [ "$rc" -ne 0 ] || ! grep -q '100% tests passed' "$log/test-$run.txt"; then
        grep -A 40 'The following tests FAILED' "$log/test-$run.txt" >&2 || tail -n 60 "$log/test-$run.txt" >&2
        echo "FAIL: the test command, run $run (exit $rc); $passed run(s) passed before it" >&2
        exit 1
    fi
    passed=$run
done
echo "   disk after the tests: $(disk "$root"), tmpfs /tmp: $(df -h --output=used "$root/tmp" | tail -n 1)"

step "README run command without a display: bash tools/play.sh (log: $log/play-nodisplay.txt)"
rc=0
in_root_alone bash -c "cd $dest && timeout 600 bash tools/play.sh" >"$log/play-nodisplay.txt" 2>&1 || rc=$?
cat "$log/play-nodisplay.txt"
if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ] || ! grep -q "no display found" "$log/play-nodisplay.txt"; then
    echo "FAIL: without a display the run command ended with $rc and did not say so" >&2
    exit 1
fi

step "README run command: bash tools/play.sh under Xvfb (log: $log/play.txt)"
res=$root$dest/build/resources
rm -f "$res/default.cfg" "$res/stderr.txt" "$root/tmp/play.pid" "$root/tmp/play.display"
# play.sh ends in exec, so the pid it leaves becomes the game's.
in_root_alone xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    "cd $dest && echo \$DISPLAY \$XAUTHORITY >/tmp/play.display && SDL_AUDIODRIVER=dummy bash tools/play.sh & echo \$! >/tmp/play.pid; wait" \
    >"$log/play.txt" 2>&1 &
runner=$!
# Up: the window is drawing frames (its title shows them) and the settings
# and the log are written.
ok=0
deadline=$(( $(date +%s) + 900 ))
while [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$runner" 2>/dev/null || break
    if [ -f "$res/default.cfg" ] && [ -f "$res/stderr.txt" ] && [ -f "$root/tmp/play.display" ]; then
        read -r d auth <"$root/tmp/play.display"
        if in_root_alone env DISPLAY="$d" XAUTHORITY="$auth" xdotool search --name '^KAVOSLAM .* fps:' >/dev/null 2>&1; then
            ok=1
            break
        fi
    fi
    sleep 1
done
if [ -f "$root/tmp/play.pid" ]; then play_pid=$(cat "$root/tmp/play.pid"); fi
if [ "$ok" -ne 1 ]; then
    tail -n 40 "$log/play.txt" >&2
    echo "FAIL: within 900 s the game showed no window drawing frames, or wrote no default.cfg and stderr.txt" >&2
    exit 1
fi
# A game that draws and then dies at once is a failure: it must still be
# there once it has drawn for a while.
kill -0 "$play_pid" 2>/dev/null || { tail -n 40 "$log/play.txt" >&2; echo "FAIL: the game ended by itself" >&2; exit 1; }
kill -TERM "$play_pid"
rc=0
wait "$runner" || rc=$?
play_pid=""
echo "--- stderr.txt"
cat "$res/stderr.txt"
[ "$rc" -eq 0 ] || { echo "FAIL: the game ended with status $rc after SIGTERM" >&2; exit 1; }
echo "fresh-debian-check: both README commands pass ($passed test run(s) in a row)"
