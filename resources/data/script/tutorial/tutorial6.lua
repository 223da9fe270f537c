-- Lesson: grips and throws. The fighter grips with both hands, reaches
-- uke and holds on, then pulls or turns until uke is off his feet. A
-- missed reach gets a hint after each turn. At the end the panel says
-- the lesson is done and names the next one.

local lesson = dofile("tutorial/lesson.lua")
local KEY_L = string.byte("l")
local RIGHT_HAND, LEFT_HAND = 11, 12
local FIGHTER, UKE = lesson.FIGHTER, lesson.UKE
local DOWN_HEIGHT = 0.6 -- uke's head below this is a throw

TUTORIAL6 = {}
local T = TUTORIAL6

local function grips_set()
    return get_grip_info(FIGHTER, RIGHT_HAND) ~= 0 and get_grip_info(FIGHTER, LEFT_HAND) ~= 0
end

local function holding()
    return get_grip_lock(FIGHTER, RIGHT_HAND) ~= -1 or get_grip_lock(FIGHTER, LEFT_HAND) ~= -1
end

local function uke_down()
    local head = get_body_info(UKE, 0)
    return head and head.pos and head.pos[3] < DOWN_HEIGHT
end

local steps = {
    {
        title = "Grip with both hands",
        text = "Move the mouse over each of your fighter's hands and press L (or click the hand). Both hands will grip whatever they touch.",
        poll = grips_set,
        key = function(key)
            if key == KEY_L and not lesson.hand_selected() then
                return "L grips with the selected hand. Move the mouse over a hand first."
            end
        end,
    },
    {
        title = "Reach uke",
        text = "Extend your shoulders and elbows with Z so the hands reach uke, then press Space. Turn after turn, until a hand holds on to uke.",
        turns = true,
        poll = holding,
        freeze = function(t)
            if not holding() then
                t.hint = "No hand holds uke yet. Reach further: extend the shoulders and elbows, and keep both grips on."
            end
        end,
    },
    {
        title = "Throw",
        text = "Now that you hold uke, pull: contract the elbows, turn the chest and abs, or step in with a hip, then Space. Take uke off his feet.",
        turns = true,
        poll = uke_down,
        freeze = function(t)
            if not holding() then
                t.hint = "You let go of uke. Keep the grips on while you pull."
            end
        end,
        fight = true,
        lost = "Time ran out before the throw. Press Space for a new match, grip again and reach uke.",
    },
}

lesson.run{set = "tutorial6", name = "Kavoslam Tutorial",
    next = "Next: \"Basic Training\" in Fight School in the main menu, on replays and the camera.",
    state = T, world = "system/tutorial/grips.kvm", steps = steps}
