-- Combination practice: three turns, each with its own move, that make a
-- combination (guard, step in, strike). Before each Space the joints named
-- must be set as the step says; a turn with a joint set otherwise is not
-- let through and the hint names the joint. Once the combination has
-- been played the panel says the lesson is done.

local lesson = dofile("tutorial/lesson.lua")
local FIGHTER = lesson.FIGHTER
local FORWARD, BACK, HOLD, RELAX = 1, 2, 3, 4
local STATE_KEY = {[FORWARD] = "extend (Z)", [BACK] = "contract (Z twice)", [HOLD] = "hold (X)", [RELAX] = "relax (X twice)"}

CBPRACTICE = {}
local T = CBPRACTICE

-- Each move: joint -> the state it must be in.
local combination = {
    {title = "Guard", move = {[5] = BACK, [8] = BACK}},
    {title = "Step in", move = {[14] = FORWARD, [17] = BACK}},
    {title = "Strike", move = {[6] = FORWARD, [1] = FORWARD}},
}

local function joint_name(j)
    local info = get_joint_info(FIGHTER, j)
    return info and info.name or ("joint " .. j)
end

-- The joints of a move in their order.
local function joints_of(move)
    local order = {}
    for j in pairs(move) do
        order[#order + 1] = j
    end
    table.sort(order)
    return order
end

local function describe(move)
    local parts = {}
    for _, j in ipairs(joints_of(move)) do
        parts[#parts + 1] = STATE_KEY[move[j]] .. " the " .. joint_name(j):lower()
    end
    return table.concat(parts, ", ")
end

-- The first joint of the move not set as it should be, or nil.
local function wrong_joint(move)
    for _, j in ipairs(joints_of(move)) do
        if get_joint_info(FIGHTER, j).state ~= move[j] then
            return j
        end
    end
    return nil
end

local steps = {}
for i, c in ipairs(combination) do
    steps[i] = {
        title = c.title,
        text = "",
        commit = true,
        start = function()
            steps[i].text = "Move " .. i .. " of " .. #combination .. ": " .. describe(c.move) .. ". Then press Space."
        end,
        space = function()
            local j = wrong_joint(c.move)
            if j then
                return "The " .. joint_name(j):lower() .. " is not set yet: " .. STATE_KEY[c.move[j]] .. "."
            end
            return nil
        end,
    }
end

lesson.run{set = "cbpractice", name = "Comeback Practice",
    next = "That was the last lesson of Fight School: play a match of your own, or go online with Multi Player.",
    state = T, world = "system/tutorial/combo.kvm", steps = steps}
