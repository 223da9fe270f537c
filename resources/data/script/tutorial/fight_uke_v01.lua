-- Challenge uke: a whole fight against an uke who fights back. Uke plays
-- a set series of moves, one each turn: he guards, kicks and punches.
-- Win by taking a limb off him or by points; a lost fight can be fought
-- again with Space. After a win the panel says the
-- lesson is done and names the next one.

local lesson = dofile("tutorial/lesson.lua")
local UKE = lesson.UKE
local FORWARD, BACK, HOLD, RELAX = 1, 2, 3, 4

FIGHT_UKE = {turn = 0}
local T = FIGHT_UKE

-- Uke's moves: joint -> state, one table a turn, played round again.
local moves = {
    {[5] = BACK, [8] = BACK, [6] = FORWARD, [9] = FORWARD},          -- guard up
    {[14] = FORWARD, [16] = BACK, [12] = FORWARD},                    -- right kick
    {[5] = FORWARD, [6] = BACK, [1] = FORWARD, [3] = FORWARD},        -- right punch
    {[15] = FORWARD, [17] = BACK, [13] = FORWARD, [2] = BACK},        -- left kick
    {[8] = FORWARD, [9] = BACK, [1] = BACK, [3] = BACK},              -- left punch
}

local function play_uke_move()
    for j = 0, 19 do
        set_joint_state(UKE, j, HOLD)
    end
    local move = moves[T.turn % #moves + 1]
    for j, state in pairs(move) do
        set_joint_state(UKE, j, state)
    end
    T.turn = T.turn + 1
end

local steps = {
    {
        title = "Uke fights back",
        text = "This uke moves too: each turn he guards, kicks or punches. Watch his ghost, set your move and press Space.",
        commit = true,
        freeze = play_uke_move,
    },
    {
        title = "Beat uke",
        text = "Turn after turn: take a limb off uke or have more points when time runs out. Keep your guard up when he punches.",
        fight = true,
        freeze = play_uke_move,
        poll = lesson.uke_dismembered,
        lost = "Uke won this one. Keep a guard up and strike when he kicks. Press Space to fight again.",
    },
}

lesson.run{
    set = "fight_uke",
    name = "Challenge Uke",
    next = "Next: \"Comeback Practice\" in Fight School in the main menu, a combination of three turns.",
    state = T,
    world = "system/tutorial/uke_fight.kvm",
    steps = steps,
    new_game = function()
        T.turn = 0
        play_uke_move()
    end,
}
