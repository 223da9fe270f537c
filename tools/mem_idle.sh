#!/usr/bin/env bash
# Resident memory of the game idle in a default match, read from /proc.
#
#   tools/mem_idle.sh [BUILD_DIR]      (default: build)
#
# Runs the built program under an X server of its own on a fresh copy of
# BUILD_DIR/resources three times: idle in the default match with
# "replaycache" 0 and 1, and with "replaycache" 1 after a replay of a
# 500-frame match was pre-simulated into the replay cache. For each run it
# prints the resident set, what the history and the replay caches hold
# (their mappings are named "[anon:kv ...]") against the bytes of the
# frames the match used, and what the rest of the resident set is made of.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin=$build/kavoslam
res=$build/resources
[ -x "$bin" ] || { echo "no program at $bin" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# A 500-frame match in the replay format: turns of 10, joint changes in the
# first turns.
write_replay() {
    cat >"$1" <<'EOF'
#!/usr/bin/kavoslam
VERSION 13;
FIGHTNAME 0; memory
BOUT 0; alice
BOUT 1; bob
AUTHOR 0; tools
NEWGAME 0;500 10 15 0 0 2 100 0 0 classic 0 0 100 0 0 0 1 0 2 0 0 0 0 0 0 0.000000 0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0
FRAME 0; 0 0 0 0
JOINT 0; 4 1 7 1 1 2
JOINT 1; 4 2 7 2
FRAME 10; 0 0 0 0
JOINT 0; 4 2 7 2
JOINT 1; 14 1 15 1
EOF
}

# Rss in kB of the mappings whose name matches $2 in smaps file $1.
rss_of() {
    awk -v pat="$2" '
        /^[0-9a-f]+-[0-9a-f]+ / { name = $6; for (i = 7; i <= NF; i++) name = name " " $i; hit = name ~ pat }
        /^Rss:/ && hit { sum += $2 }
        END { print sum + 0 }' "$1"
}

# Size in kB of the mapping named $2.
size_of() {
    awk -v pat="$2" '
        /^[0-9a-f]+-[0-9a-f]+ / { name = $6; for (i = 7; i <= NF; i++) name = name " " $i; hit = name ~ pat }
        /^Size:/ && hit { sum += $2 }
        END { print sum + 0 }' "$1"
}

# Waits for the program's window, then $1 more seconds.
wait_idle() {
    for _ in $(seq 1 240); do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; cat "$dir/res/stderr.txt" >&2 || true; exit 1; }
        if xdotool search --all --pid "$pid" --name '^KAVOSLAM' >/dev/null 2>&1; then
            sleep "$1"
            return
        fi
        sleep 0.25
    done
    echo "no window" >&2
    exit 1
}

# Frames of the history and of the replay cache the default "memsize" gives.
HISTORY_FRAMES=4096
CACHE_FRAMES=4198

measure() {
    local name=$1 frames_used=$2 records_used=$3 wait=$4
    shift 4
    dir=$work/$name
    mkdir -p "$dir/xdg"
    cp -r "$res" "$dir/res"
    mkdir -p "$dir/res/replay"
    write_replay "$dir/res/replay/mem500.rpl"
    KAVOSLAM_ROOT="$dir/res" XDG_DATA_HOME="$dir/xdg" "$bin" "$@" 2>"$dir/stderr.txt" &
    pid=$!
    wait_idle "$wait"
    local smaps=$dir/smaps
    cp "/proc/$pid/smaps" "$smaps"
    local total history cache sound emote
    total=$(awk '/^Rss:/ { s += $2 } END { print s }' "$smaps")
    history=$(rss_of "$smaps" "anon:kv history")
    cache=$(rss_of "$smaps" "anon:kv replay cache")
    sound=$(rss_of "$smaps" "anon:kv sound cache")
    emote=$(rss_of "$smaps" "anon:kv emote cache")
    # Bytes of one record and one cache frame, from the mappings' sizes
    # (each has one page of its own before the records).
    local hsize csize record frame
    hsize=$(size_of "$smaps" "anon:kv history")
    csize=$(size_of "$smaps" "anon:kv replay cache")
    record=$(( (hsize - 4) * 1024 / HISTORY_FRAMES ))
    frame=0
    [ "$csize" -gt 0 ] && frame=$(( (csize - 4) * 1024 / CACHE_FRAMES ))
    local used=$(( (records_used * record + frames_used * frame) / 1024 ))
    [ "$used" -gt 0 ] || used=1
    local held=$(( history + cache ))
    echo "== $name ($*)"
    echo "resident set: $((total / 1024)) MB"
    printf "history %d kB of %d kB allocated, replay cache %d kB of %d kB, sound cache %d kB, emote cache %d kB\n" \
        "$history" "$hsize" "$cache" "$csize" "$sound" "$emote"
    printf "the frames the match used: %d records of %d B, %d cache frames of %d B = %d kB; held %.2fx of that\n" \
        "$records_used" "$record" "$frames_used" "$frame" "$used" "$(awk -v a="$held" -v b="$used" 'BEGIN { print a / b }')"
    echo "the rest of the resident set, by mapping (kB):"
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / {
            name = $6; for (i = 7; i <= NF; i++) name = name " " $i
            if (name == "") name = "[anon]"
            if (name ~ /kv (history|replay cache|sound cache|emote cache)/) kind = ""
            else if (name ~ /(libLLVM|dri|libGL|libEGL|libgallium|swrast|libglapi|libGLX|libGLdispatch|libdrm)/) kind = "graphics driver"
            else if (name ~ /\.(ttf|ttc|otf)$/) kind = "fonts (mapped files)"
            else if (name ~ /^\[heap\]$/) kind = "heap (sounds, textures, fonts, worlds)"
            else if (name ~ /^\[anon\]$/) kind = "anonymous (large allocations: sounds, textures, driver buffers)"
            else if (name ~ /^\[stack/) kind = "stacks"
            else if (name ~ /^\/dev\/|memfd|SYSV|drm mm object/) kind = "shared buffers (X, driver)"
            else if (name ~ /\.so/ || name ~ /kavoslam$/) kind = "program and other libraries"
            else kind = "other"
        }
        /^Rss:/ && kind != "" { by[kind] += $2 }
        END { for (k in by) printf "  %8d  %s\n", by[k], k }' "$smaps" | sort -rn
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    eval "total_$name=$total cache_$name=$((cache + sound + emote))"
}

# An idle default match has used its first frame.
measure idle 1 1 5 -replaycache 0
measure idle_cache 1 1 5 -replaycache 1
# The replay plays from the cache once its 500 frames and 100 after them are
# pre-simulated; its records are the FRAME lines above.
measure replay500 601 2 8 -replaycache 1 replay/mem500.rpl
echo "== \"replaycache\" 1 after a 500-frame match adds $(( (total_replay500 - total_idle) / 1024 )) MB" \
    "to the idle resident set ($(( (cache_replay500) / 1024 )) MB in the caches)"
