-- Lesson 1: one turn, step by step. The player selects a joint, changes
-- its state with the keys, grips with a hand, watches the ghost, commits
-- the turn with Space and then wins the fight. Each step waits for the
-- player; a wrong key gets a hint instead of doing something unexpected.
-- At the end the panel says the lesson is done and names the next one.

local lesson = dofile("tutorial/lesson.lua")
local KEY_Z, KEY_X, KEY_L = string.byte("z"), string.byte("x"), string.byte("l")
local RIGHT_HAND, LEFT_HAND = 11, 12
local FIGHTER, UKE = lesson.FIGHTER, lesson.UKE

local RULES = {
    {"matchframes", "150"}, {"turnframes", "50"}, {"disqualification", "1"}, {"dqtimeout", "10"},
    {"dismemberment", "1"}, {"dismemberthreshold", "20"},
}

TUTORIAL1 = {}
local T = TUTORIAL1
local snapshot = {}

-- Uke stands limp in this lesson: a good push takes him down.
local function relax_uke()
    for j = 0, 19 do
        set_joint_state(UKE, j, 4)
    end
end

-- In the fight uke is off balance as well: for the first frames of each
-- turn he is pushed towards the fighter's side and goes down unless held.
local PUSH_FRAMES, PUSH = 12, 400
local push_left = 0
add_hook("enter_frame", "tutorial1_push", function()
    if T.done or T.step == 0 then
        remove_hooks("tutorial1_push")
        return
    end
    if push_left > 0 then
        push_left = push_left - 1
        set_body_force(UKE, 0, PUSH, 0, 0)
        set_body_force(UKE, 1, PUSH, 0, 0)
    end
end)

local function take_snapshot()
    snapshot = lesson.joint_states(FIGHTER)
end

-- Whether one of the fighter's joints went into state a or b since the
-- step began.
local function changed_to(a, b)
    local now = lesson.joint_states(FIGHTER)
    for j = 0, 19 do
        if now[j] ~= snapshot[j] and (now[j] == a or now[j] == b) then
            return true
        end
    end
    return false
end

local steps = {
    {
        title = "Select a joint",
        text = "Your fighter is the one named at the top right; uke's name is at the top left. Move the mouse over one of its joints, the round balls between the body parts: the joint under the mouse is selected and its name is shown.",
        select = function(player, joint)
            if player == FIGHTER then
                return true
            end
            return "That joint is uke's, the fighter named at the top left. Select one of your own fighter's joints."
        end,
    },
    {
        title = "Extend or contract",
        text = "Press Z: the selected joint extends or contracts. Press it again to turn it the other way.",
        start = take_snapshot,
        poll = function() return changed_to(1, 2) end,
        keys = {[KEY_X] = "X holds or relaxes a joint. For this step press Z, which extends or contracts it."},
    },
    {
        title = "Hold or relax",
        text = "Press X: the joint holds its angle, or relaxes and goes limp. Holding keeps a limb where it is; relaxing lets it fall.",
        start = take_snapshot,
        poll = function() return changed_to(3, 4) end,
        keys = {[KEY_Z] = "Z extends or contracts. For this step press X, which holds or relaxes the joint."},
    },
    {
        title = "Grip",
        text = "Move the mouse over one of your fighter's hands: the game names it by its wrist, RIGHT WRIST or LEFT WRIST. Press L (or click there): the hand will grip whatever it touches.",
        poll = function()
            return get_grip_info(FIGHTER, RIGHT_HAND) ~= 0 or get_grip_info(FIGHTER, LEFT_HAND) ~= 0
        end,
        key = function(key)
            if key == KEY_L and not lesson.hand_selected() then
                return "L grips with the selected hand. Move the mouse over a hand first (RIGHT WRIST or LEFT WRIST is shown), then press L."
            end
        end,
    },
    {
        title = "Watch the ghost",
        text = "Press B to show the ghost: a see-through fighter that plays out the move you set before you commit it.",
        start = function()
            if get_ghost() ~= 0 then
                set_ghost(0)
            end
        end,
        poll = function() return get_ghost() ~= 0 end,
    },
    {
        title = "Commit the turn",
        text = "Press Space: your move is committed and the turn plays out. The fight stops again when the turn is over.",
        commit = true,
    },
    {
        title = "Win the fight",
        text = "Set your joints and press Space, turn after turn. You win by taking a limb off uke or by having more points when time runs out. Uke is limp today: if he falls on anything but his hands and feet, he is disqualified.",
        fight = true,
        start = relax_uke,
        freeze = relax_uke,
        turn = function()
            relax_uke()
            push_left = PUSH_FRAMES
        end,
        poll = lesson.uke_dismembered,
        lost = "Uke held out this time. Reach uke with your arms or legs and hit hard. Press Space to fight again.",
    },
}

lesson.run{
    set = "tutorial1",
    name = "the first lesson",
    next = "Next: \"Kavoslam Tutorial\" in Fight School in the main menu, on grips and throws.",
    state = T,
    world = "system/tutorial/tutorial1.kvm",
    steps = steps,
    -- The lesson's rules hold whatever the player's own rules are.
    new_game = function()
        for _, rule in ipairs(RULES) do
            set_gamerule(rule[1], rule[2])
        end
        relax_uke()
    end,
}
