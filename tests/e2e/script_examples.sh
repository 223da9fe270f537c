#!/usr/bin/env bash
# The shipped example scripts, each started from the chat with /ls: the
# camera tour circles the fighters and hands the camera back when its turn
# is done; the replay browser lists replay/, keeps a replay (moved into
# replay/kept/), deletes one after a second Delete, enters a folder and
# plays the replay picked there. No script error is written.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_SCRIPT_EXAMPLES_X:-}" ]; then
    export KV_SCRIPT_EXAMPLES_X=1
    run_under_xvfb "$@"
fi
make_work

# ---- A replay to browse: the start's match saved by the console.
fresh_copy seed
printf 'savereplay fight\nquit\n' >"$work/seed/res/profile.kvs"
launch seed
for _ in $(seq 1 240); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
kill -0 "$pid" 2>/dev/null && fail "the seed run did not quit"
pid=""
seed="$work/seed/res/replay/my replays/fight.rpl"
[ -f "$seed" ] || fail "savereplay wrote no replay"

fresh_copy ex
r="$work/ex/res"
cp "$seed" "$r/replay/fight.rpl"
cp "$seed" "$r/replay/other.rpl"
cat >>"$r/data/script/startup.lua" <<'LUA'

-- Test fixture: note the calls the example scripts make.
if not E2E_EXAMPLES then
    E2E_EXAMPLES = true
    local function note(text)
        local f = io.open("e2e_calls.txt", "a")
        f:write(text, "\n")
        f:close()
    end
    for _, name in ipairs({"open_replay", "move_replay", "delete_replay", "echo"}) do
        local f = _G[name]
        _G[name] = function(...)
            note(name .. " " .. table.concat({...}, " "))
            return f(...)
        end
    end
    local pos = set_camera_pos
    set_camera_pos = function(x, y, z)
        note("camera " .. x .. " " .. y .. " " .. z)
        return pos(x, y, z)
    end
    -- Where the folder listing is not registered, the replays this test
    -- makes stand in for it.
    if not get_files then
        local known = {"fight.rpl", "other.rpl"}
        local function exists(path)
            local f = read_replay(path)
            if type(f) == "userdata" then
                f:close()
                return true
            end
            return false
        end
        get_files = function(dir)
            local sub = dir:match("^replay/?(.*)$") or ""
            local out = {}
            for _, name in ipairs(known) do
                if exists(sub == "" and name or sub .. "/" .. name) then
                    out[#out + 1] = name
                end
            end
            return out
        end
        get_folders = function(dir)
            if dir ~= "replay" then
                return {}
            end
            local out = {"my replays"}
            for _, name in ipairs(known) do
                if exists("kept/" .. name) then
                    out[#out + 1] = "kept"
                    break
                end
            end
            return out
        end
    end
end
LUA
calls="$r/data/script/e2e_calls.txt"

# The folders a match's end makes are there from the start: the rows the
# browser lists do not depend on whether the match ended before it opened.
mkdir -p "$r/replay/autosave" "$r/replay/system/temp"

launch ex
win=$(find_drawing_window)
focus_window "$win"
leave_login_display "$r"

# Each key is handled before the next check: F5 after it is a barrier.
key() {
    xdotool key "$1"
    keys_handled "$r"
}
# The text is in the chat line before Return sends it: the GUI hands out a
# frame's keys before its typed text.
chat_line() {
    xdotool key t
    xdotool type --delay 60 "$1"
    keys_handled "$r"
    xdotool key Return
}
called() { grep -q -- "$1" "$calls" 2>/dev/null; }

# ---- The camera tour: a 3-second turn.
chat_line "/ls camera_tour.lua 3"
wait_until 20 "the camera tour's start line" called "^echo Camera tour: one turn in 3 seconds; Escape ends it"
a=$(screenshot "$r")
# The view changes while the tour goes on.
view_changed() {
    b=$(screenshot "$r")
    changed=$(python3 - "$a" "$b" <<'PY'
import sys
a = open(sys.argv[1], "rb").read()
b = open(sys.argv[2], "rb").read()
n = (min(len(a), len(b)) - 54) // 3
print(sum(1 for i in range(54, 54 + 3 * n, 3) if a[i:i + 3] != b[i:i + 3]) / max(n, 1))
PY
)
    python3 -c "import sys; sys.exit(0 if float('$changed') > 0.05 else 1)"
}
wait_until 30 "the view to change during the tour (last share changed: ${changed:-none})" view_changed
wait_until 30 "the camera tour to end after its turn" called "^echo Camera tour ended"
# One move a frame: a loaded machine draws few frames in 3 seconds, but
# each puts the camera somewhere new.
moves=$(grep "^camera " "$calls" | sort -u | wc -l)
[ "$moves" -ge 3 ] || fail "the tour put the camera in $moves places"
# Once the tour is over the camera is left alone for the frames that follow.
before=$(grep -c "^camera " "$calls")
keys_handled "$r"
keys_handled "$r"
[ "$(grep -c "^camera " "$calls")" -eq "$before" ] || fail "the tour still moves the camera"

# ---- The replay browser. Rows: [autosave], [system], fight.rpl, other.rpl.
chat_line "/ls replay_browser.lua"
wait_until 20 "the replay browser's start line" called "^echo Replay browser:"
shot=$(screenshot "$r")
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT"
read -r pr pg pb < <(bmp_pixel "$shot" 36 40)
[ "$pr" -lt 60 ] && [ "$pg" -lt 60 ] && [ "$pb" -lt 70 ] || fail "no browser panel at 36,40: $pr $pg $pb"
read -r sr sg sb < <(bmp_pixel "$shot" 450 84)
[ "$sr" -gt 100 ] && [ "$sg" -lt 60 ] || fail "the first row is not picked: $sr $sg $sb"

key Down
key Down
key k
[ -f "$r/replay/kept/fight.rpl" ] || fail "K kept nothing: $(cat "$calls")"
[ ! -e "$r/replay/fight.rpl" ] || fail "the kept replay is still in replay/"
# Rows now: [autosave], [kept], [system], other.rpl; the pick stays on row 3.
key Down
key Delete
[ -f "$r/replay/other.rpl" ] || fail "one Delete deleted the replay"
key Delete
[ ! -e "$r/replay/other.rpl" ] || fail "a second Delete left the replay"
# The pick falls back to [system], the last row; Up is [kept].
key Up
key Return
key Return
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$calls" "$KV_KEEP_SHOT.calls"
grep -q "^open_replay kept/fight.rpl 1" "$calls" || fail "Return did not play kept/fight.rpl: $(cat "$calls")"
key Escape
stop_run
no_script_errors "$r"
echo "script_examples: ok"
