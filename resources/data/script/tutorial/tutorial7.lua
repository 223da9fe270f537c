-- Lesson: replays and the camera. The player fights one short match,
-- watches its replay, slows it down with the replay controls and moves
-- the camera around the fighters. At the end the panel says the
-- lesson is done and names the next one.

local lesson = dofile("tutorial/lesson.lua")

TUTORIAL7 = {}
local T = TUTORIAL7
local camera_from = nil

local function camera_pos()
    local c = get_camera_info()
    return c and c.pos
end

local function camera_moved()
    local p = camera_pos()
    if not p or not camera_from then
        return false
    end
    local d = 0
    for i = 1, 3 do
        d = d + (p[i] - camera_from[i]) ^ 2
    end
    return math.sqrt(d) > 0.5
end

local function replaying()
    return get_world_state().replay_mode ~= 0
end

local steps = {
    {
        title = "Fight a short match",
        text = "Set a move and press Space, turn after turn, until the match is over. Every match is recorded as you play.",
        ended = true,
    },
    {
        title = "Watch the replay",
        text = "The match is over. Press Space to watch its replay from the start.",
        turns = true,
        poll = replaying,
    },
    {
        title = "Slow it down",
        text = "Press Tab for the replay controls, then click << to play the replay at half speed (or Pause to stop it).",
        poll = function() return replaying() and get_replay_speed() < 1 end,
        key = function()
            if not replaying() then
                return "The replay has ended. Press Space to watch it again."
            end
        end,
    },
    {
        title = "Move the camera",
        text = "Hold the right mouse button and drag, or use the camera keys (W, A, S and D), to look at the fight from another side.",
        start = function() camera_from = camera_pos() end,
        poll = camera_moved,
    },
}

lesson.run{
    set = "tutorial7",
    name = "Basic Training",
    next = "Next: \"Challenge Uke\" in Fight School in the main menu, a whole fight.",
    state = T,
    steps = steps,
    new_game = function()
        set_gamerule("matchframes", "150")
    end,
}
