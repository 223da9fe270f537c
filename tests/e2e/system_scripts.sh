#!/usr/bin/env bash
# The game's own scripts opened the way the game opens them, with the
# default options at 1280x720: Ctrl + M, Ctrl + G, Ctrl + L and Ctrl + H
# open the world, rule, flame and world-shader pickers (a row run, Escape
# closes them and opens no menu behind them); a QUEST line from the game server
# shows its text in the quest popup without running it; Get Clan Info's
# script says that no web service is set; the buy-credits argument of the
# scripted menu shows the packs. No script error is written.
source "$(dirname "$0")/lib.bash"
if [ -z "${KV_SYSTEM_SCRIPTS_X:-}" ]; then
    export KV_SYSTEM_SCRIPTS_X=1
    run_under_xvfb "$@"
fi
make_work
fresh_copy sys
r="$work/sys/res"
mkdir -p "$work/sys/xdg/Kavoslam"
# The world-shader files the picker lists: the shipped ones and one more
# (only listed, not loaded).
mkdir -p "$r/data/shader"
printf '# listed by the test\n' >"$r/data/shader/zz_test.inc"
shaders=$(find "$r/data/shader" -maxdepth 1 -name '*.inc' | wc -l)
printf 'width "1280"\nheight "720"\n' >"$work/sys/xdg/Kavoslam/custom.cfg"
cat >>"$r/data/script/startup.lua" <<'LUA'

-- Test fixture: the state the scripts keep, every few frames.
add_hook("draw2d", "e2e_system", function()
    E2E_TICK = (E2E_TICK or 0) + 1
    if E2E_TICK % 5 ~= 0 then return end
    local f = io.open("e2e_system.txt", "w")
    local function open(t) return t and t.state and tostring(t.state.open) or "nil" end
    f:write("mods ", open(MODS_PICKER), "\n", "mods_loaded ", tostring(MODS_PICKER and MODS_PICKER.loaded), "\n",
        "rules ", open(GAMERULES_PICKER), "\n", "matchframes ", tostring(get_game_rules().matchframes), "\n",
        "rule_set ", tostring(GAMERULES_PICKER and GAMERULES_PICKER.set), "\n",
        "flames ", open(FLAMES_PICKER), "\n", "flame ", tostring(FLAMES_PICKER and FLAMES_PICKER.loaded), "\n",
        "atmo ", open(ATMO_PICKER), "\n", "atmo_rows ", tostring(ATMO_PICKER and #ATMO_PICKER.view.rows), "\n",
        "menu ", tostring(MENU_MAIN_SHOWN), "\n",
        "quests ", tostring(QUEST_POPUP and #QUEST_POPUP.queue), "\n",
        "quest ", tostring(QUEST_POPUP and QUEST_POPUP.queue[1]), "\n",
        "clans ", tostring(CLANS and CLANS.state), "\n", "clan_who ", tostring(CLANS and CLANS.who), "\n",
        "kc ", tostring(KC_PURCHASE and KC_PURCHASE.status), "\n",
        "ran ", tostring(E2E_RAN), "\n", "chat ", tostring(chat_input_is_active()), "\n")
    f:close()
end)
LUA
state="$r/data/script/e2e_system.txt"
watch_frames "$r"
key() {
    xdotool key "$1"
    frames_pass
}
# The game reads its keys as they are let go: the control key stays down
# until the letter is up.
ctrl_key() {
    xdotool keydown ctrl key "$1" keyup ctrl
    frames_pass
}
# Escape closes the window named by the field $1, and the window keeps
# the key: the menu does not open.
escape_closes() {
    key Escape
    wait_field "$1" false "Escape did not close the $1 window"
    # The state is written every five frames: this reads one written after.
    frames_pass 6
    [ "$(field menu)" != true ] || fail "the Escape that closed the $1 window opened the menu"
}
dark_at() { # $1 shot, $2 x, $3 y, $4 what
    read -r pr pg pb < <(bmp_pixel "$1" "$2" "$3")
    [ "$pr" -lt 50 ] && [ "$pg" -lt 50 ] && [ "$pb" -lt 60 ] || fail "no $4 panel at $2,$3: $pr $pg $pb"
}
# True when a new screenshot is dark at ($1, $2); it is kept in $shot.
dark_now() {
    shot=$(screenshot "$r")
    read -r pr pg pb < <(bmp_pixel "$shot" "$1" "$2")
    [ "$pr" -lt 50 ] && [ "$pg" -lt 50 ] && [ "$pb" -lt 60 ]
}

launch sys
win=$(find_drawn_window "$r")
focus_window "$win"
leave_login_display "$r"

# ---- Worlds: rows [figures], [system], classic.kvm, ...
ctrl_key m
wait_field mods true "Ctrl + M opened no world picker"
shot=$(screenshot "$r")
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT.mods.bmp"
dark_at "$shot" 300 600 "world picker"
escape_closes mods
ctrl_key m
wait_field mods true "Ctrl + M did not open the world picker again"
key Down
key Down
key Return
wait_field mods_loaded classic.kvm "Return on classic.kvm loaded no world"
wait_field mods false "loading a world left the picker open"

# ---- Game rules: matchframes is the second row.
ctrl_key g
wait_field rules true "Ctrl + G opened no rules picker"
key Down
key Return
for _ in $(seq 1 8); do xdotool key BackSpace; done
xdotool type --delay 60 222
frames_pass
key Return
wait_field rule_set "matchframes 222" "the typed matchframes was not set"
escape_closes rules
ctrl_key n
wait_field matchframes 222 "the new game does not have the matchframes set"

# ---- Flames: the second flame onto the fighter.
ctrl_key l
wait_field flames true "Ctrl + L opened no flame picker"
key Down
key Return
wait_field flame 2 "Return did not load flame 2"
escape_closes flames

# ---- World shaders: every file listed.
ctrl_key h
wait_field atmo true "Ctrl + H opened no world-shader picker"
[ "$(field atmo_rows)" = "$shaders" ] || fail "the shader picker lists $(field atmo_rows) rows"
escape_closes atmo

# ---- The quest line: shown, not run; Return closes the popup.
# The game server, started when it is needed (it lives 60 s): its
# greeting, then a quest line whose text looks like a script.
cat >"$work/steps.json" <<'JSON'
[{"send": "KAVOSLAM 31;\n"}, {"expect": "VERSION", "timeout": 10}, {"send": "ID 1;\n"},
 {"sleep": 0.5},
 {"send": "QUEST 0;Win 3 fights; E2E_RAN = true\n"}, {"sleep": 30}]
JSON
start_game_peer --script "$work/steps.json" --lifetime 60
chat_until "/connect 127.0.0.1 $port" quests 1
wait_field quests 1 "the QUEST line opened no popup (the peer got: $(head -c 300 "$work/peer.log" 2>/dev/null))"
wait_field quest "Win 3 fights; E2E_RAN = true" "the quest text is not the server's"
[ "$(field ran)" = nil ] || fail "the quest text was run"
shot=$(screenshot "$r")
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT.quest.bmp"
dark_at "$shot" 640 360 "quest"
key Return
wait_field quests 0 "Return did not close the quest popup"
frames_pass 6
case "$(field chat)" in true | 1) fail "the Return that closed the popup opened the chat line" ;; esac

# ---- Get Clan Info's script (Modern Menu off), and the menu's argument.
key t
xdotool type --delay 50 "/ls2 system/clans.lua [KV]somebody"
frames_pass
key Return
wait_field clans none "the clan script did not say that no web service is set"
[ "$(field clan_who)" = "[KV]somebody" ] || fail "the clan script was handed $(field clan_who)"
dark_at "$(screenshot "$r")" 640 360 "clan"
key Escape
frames_pass 6
[ "$(field menu)" != true ] || fail "the Escape that closed the clan window opened the menu"
key t
xdotool type --delay 50 "/ls2 system/menu_main.lua 15"
frames_pass
key Return
wait_until 20 "the purchase panel at 640,200" dark_now 640 200
[ -n "${KV_KEEP_SHOT:-}" ] && cp "$shot" "$KV_KEEP_SHOT.kc.bmp"
[ "$(field kc)" = "" ] || fail "the purchase window starts with a status: $(field kc)"
stop_run
no_script_errors "$r"
echo "system_scripts: ok"
