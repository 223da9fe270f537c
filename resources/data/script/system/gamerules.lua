-- Game rules: every rule of the match with its value. Return on a rule
-- lets you type a new value; Return again sets it (it holds from the next
-- new game), Escape leaves it as it was. Ctrl + G opens it.

local picker = dofile("system/picker.lua")

GAMERULES_PICKER = {pending = {}}
local G = GAMERULES_PICKER
local order = {"mod", "matchframes", "turnframes", "flags", "grip", "dismemberment", "fracture",
    "disqualification", "dqtimeout", "dqflag", "dismemberthreshold", "fracturethreshold",
    "pointthreshold", "winpoint", "dojotype", "dojosize", "engagedistance", "engageheight",
    "engagerotation", "engagespace", "engageplayerpos", "engageplayerrot", "damage", "gravity",
    "sumo", "reactiontime", "drawwinner", "maxcontacts", "ghostlength", "ghostspeed",
    "ghostcustom", "grabmode", "tearthreshold", "numplayers"}

local view = {set = "gamerules", title = "Game rules", width = 520, rows = {}}

-- A rule set here holds from the next new game: until then its row
-- shows both values.
local function row_text(name, value)
    local pending = G.pending[name]
    if pending and pending ~= tostring(value) then
        return name .. ": " .. tostring(value) .. " (next game: " .. pending .. ")"
    end
    return name .. ": " .. tostring(value)
end

local function list()
    local rules = get_game_rules()
    local rows = {}
    local seen = {}
    for _, name in ipairs(order) do
        if rules[name] ~= nil then
            rows[#rows + 1] = {label = name, text = row_text(name, rules[name])}
            seen[name] = true
        end
    end
    for name, value in pairs(rules) do
        if not seen[name] then
            rows[#rows + 1] = {label = name, text = row_text(name, value)}
        end
    end
    view.rows = rows
end

view.edit = function(row)
    return tostring(get_game_rules()[row.label] or "")
end

view.commit = function(row, text)
    text = text:match("^%s*(.-)%s*$")
    if text == "" then
        return "A rule needs a value."
    end
    set_gamerule(row.label, text)
    G.pending[row.label] = text
    list()
    G.set = row.label .. " " .. text
    return row.label .. " is " .. text .. " from the next new game (Ctrl + N)"
end

list()
G.view = view
G.state = picker.open(view)
