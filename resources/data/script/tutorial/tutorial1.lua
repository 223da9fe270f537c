-- Lesson 1: one turn, step by step. The player selects a joint, changes
-- its state with the keys, grips with a hand, watches the ghost, commits
-- the turn with Space and then wins the fight. Each step waits for the
-- player; a wrong key gets a hint instead of doing something unexpected.
-- The post-tutorial window opens at the end.

local SET = "tutorial1"
local panel = dofile("system/panel.lua")
local KEY_SPACE, KEY_ESCAPE = 32, 27
local KEY_Z, KEY_X, KEY_L, KEY_B = string.byte("z"), string.byte("x"), string.byte("l"), string.byte("b")
local RIGHT_HAND, LEFT_HAND = 11, 12
local WRIST_R, WRIST_L = 10, 11
local FIGHTER, UKE = 0, 1

TUTORIAL1 = {step = 0, hint = "", done = false}
local T = TUTORIAL1
local ghost_at_open = get_ghost()
local snapshot = {}
local lost = false

local function joint_states()
    local out = {}
    for j = 0, 19 do
        out[j] = get_joint_info(FIGHTER, j).state
    end
    return out
end

local function changed_to(a, b)
    local now = joint_states()
    for j = 0, 19 do
        if now[j] ~= snapshot[j] and (now[j] == a or now[j] == b) then
            return true
        end
    end
    return false
end

local function gripping()
    return get_grip_info(FIGHTER, RIGHT_HAND) ~= 0 or get_grip_info(FIGHTER, LEFT_HAND) ~= 0
end

local steps = {
    {
        title = "Select a joint",
        text = "Your fighter stands on the left. Move the mouse over one of its joints, the round balls between the body parts: the joint under the mouse is selected and its name is shown.",
    },
    {
        title = "Extend or contract",
        text = "Press Z: the selected joint extends or contracts. Press it again to turn it the other way.",
        poll = function() return changed_to(1, 2) end,
        keys = {[KEY_X] = "X holds or relaxes a joint. For this step press Z, which extends or contracts it."},
    },
    {
        title = "Hold or relax",
        text = "Press X: the joint holds its angle, or relaxes and goes limp. Holding keeps a limb where it is; relaxing lets it fall.",
        poll = function() return changed_to(3, 4) end,
        keys = {[KEY_Z] = "Z extends or contracts. For this step press X, which holds or relaxes the joint."},
    },
    {
        title = "Grip",
        text = "Move the mouse over one of your fighter's hands and press L (or click the hand): the hand will grip whatever it touches.",
        poll = gripping,
    },
    {
        title = "Watch the ghost",
        text = "Press B to show the ghost: a see-through fighter that plays out the move you set before you commit it.",
        poll = function() return get_ghost() ~= 0 end,
    },
    {
        title = "Commit the turn",
        text = "Press Space: your move is committed and the turn plays out. The fight stops again when the turn is over.",
    },
    {
        title = "Win the fight",
        text = "Set your joints and press Space, turn after turn. You win by taking a limb off uke or by having more points when time runs out.",
    },
}
local COMMIT, WIN = 6, 7

local function start_step(n)
    T.step = n
    T.hint = ""
    snapshot = joint_states()
    if steps[n].title == "Watch the ghost" and get_ghost() ~= 0 then
        set_ghost(0)
    end
end

local function next_step()
    if T.step < #steps then
        start_step(T.step + 1)
    end
end

local function close()
    remove_hooks(SET)
    set_ghost(ghost_at_open)
end

local function finish()
    T.done = true
    close()
    open_post_tutorial_menu()
end

local function hand_selected()
    local ws = get_world_state()
    return ws.selected_player == FIGHTER and
        (ws.selected_joint == WRIST_R or ws.selected_joint == WRIST_L or
         ws.selected_body == RIGHT_HAND or ws.selected_body == LEFT_HAND)
end

add_hook("joint_select", SET, function(player, joint)
    if T.step ~= 1 or joint < 0 then
        return nil
    end
    if player == FIGHTER then
        next_step()
    else
        T.hint = "That joint is uke's, the fighter on the right. Select one of your own fighter's joints."
    end
    return nil
end)

add_hook("key_up", SET, function(key)
    if key == KEY_ESCAPE then
        close()
        return nil
    end
    local s = steps[T.step]
    if key == KEY_SPACE then
        if T.step == WIN and lost then
            lost = false
            T.hint = ""
            start_new_game()
            return 1
        end
        if T.step < COMMIT then
            T.hint = "Not yet: first " .. s.title:lower() .. ". " .. s.text
            return 1
        end
        return nil
    end
    if s.keys and s.keys[key] then
        T.hint = s.keys[key]
        return 1
    end
    if T.step == 4 and key == KEY_L and not hand_selected() then
        T.hint = "L grips with the selected hand. Move the mouse over a hand first, then press L."
        return 1
    end
    return nil
end)

add_hook("exit_freeze", SET, function()
    if T.step == COMMIT then
        next_step()
    end
end)

add_hook("end_game", SET, function()
    if T.step ~= WIN then
        return
    end
    if get_world_state().winner == FIGHTER then
        finish()
    else
        lost = true
        T.hint = "Uke held out this time. Reach uke with your arms or legs and hit hard. Press Space to fight again."
    end
end)

add_hook("draw2d", SET, function()
    local s = steps[T.step]
    if s == nil then
        return
    end
    if s.poll and s.poll() then
        next_step()
        s = steps[T.step]
    end
    local sw, sh = get_window_size()
    local w = math.min(640, sw - 40)
    local inner = w - 32
    local body = panel.wrap(s.text, FONTS.SMALL, inner)
    local hint = T.hint ~= "" and panel.wrap(T.hint, FONTS.SMALL, inner) or {}
    local lh = panel.line_height(FONTS.SMALL)
    local h = 20 + panel.line_height(FONTS.MEDIUM) + 8 + #body * lh + (#hint > 0 and (#hint * lh + 10) or 0) + 16
    local box = {x = math.floor((sw - w) / 2), y = sh - h - 20, w = w, h = h}
    panel.frame(box)
    set_color(1, 1, 1, 1)
    local title = string.format("Step %d of %d: %s", T.step, #steps, s.title)
    draw_text(panel.fit(title, FONTS.MEDIUM, inner), box.x + 16, box.y + 16, FONTS.MEDIUM)
    local y = panel.draw_lines(body, box.x + 16, box.y + 20 + panel.line_height(FONTS.MEDIUM) + 8, FONTS.SMALL)
    if #hint > 0 then
        set_color(1, 0.78, 0.3, 1)
        panel.draw_lines(hint, box.x + 16, y + 10, FONTS.SMALL)
    end
end)

add_hook("new_game", SET, function()
    lost = false
    set_gamerule("matchframes", "300")
    select_player(FIGHTER)
end)

run_cmd("lm system/tutorial/tutorial1.kvm")
select_player(FIGHTER)
start_step(1)
