-- Flames: a picker over the flames the game knows (data/flames.dat), each
-- with its colour. Return puts the picked flame on your fighter, as
-- /loadflame does. Ctrl + L opens it.

local picker = dofile("system/picker.lua")

FLAMES_PICKER = {}
local F = FLAMES_PICKER
local rows = {}
local text = read_file("data/flames.dat", "r", true)
if type(text) == "string" then
    for line in text:gmatch("[^\n]+") do
        -- FLAME<n> <player>; <id> <settings...>: the first colour is the
        -- 5th to 7th setting.
        local rest = line:match("^FLAME%d+ %d+; (.*)$")
        if rest then
            local v = {}
            for n in rest:gmatch("%S+") do
                v[#v + 1] = tonumber(n) or 0
            end
            local id = v[1]
            if id and id >= 1 then
                rows[#rows + 1] = {text = "Flame " .. id, id = id,
                                   color = {(v[6] or 255) / 255, (v[7] or 255) / 255, (v[8] or 255) / 255}}
            end
        end
    end
end

local view = {
    set = "flames",
    title = "Flames",
    width = 360,
    rows = rows,
    empty = "(no flames: data/flames.dat is missing)",
    pick = function(row)
        F.loaded = row.id
        run_cmd("loadflame 0 " .. row.id)
        return "Flame " .. row.id .. " is on your fighter"
    end,
}
F.view = view
F.state = picker.open(view)
