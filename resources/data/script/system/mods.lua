-- Worlds: a picker over the world files (.kvm) in data/mod and its
-- folders. Return on a folder opens it ("..", the row at the top, goes
-- back); on a world it loads the world, as /loadmod does, and closes. Ctrl + M
-- opens it.

local picker = dofile("system/picker.lua")
local ROOT = "data/mod"

MODS_PICKER = {folder = ""}
local M = MODS_PICKER
local view = {set = "mods", title = "Worlds", width = 460, rows = {}, empty = "(no worlds here)"}

local function list()
    local rows = {}
    if M.folder ~= "" then
        rows[#rows + 1] = {text = "[..]", up = true}
    end
    local dir = ROOT .. (M.folder ~= "" and "/" .. M.folder or "")
    local folders = get_folders(dir)
    local names = {}
    if type(folders) == "table" then
        for _, name in ipairs(folders) do
            if name ~= "." and name ~= ".." then
                names[#names + 1] = name
            end
        end
    end
    table.sort(names, function(a, b) return a:lower() < b:lower() end)
    for _, name in ipairs(names) do
        rows[#rows + 1] = {text = "[" .. name .. "]", folder = name}
    end
    local files = get_files(dir, "kvm")
    local worlds = {}
    if type(files) == "table" then
        for _, name in ipairs(files) do
            worlds[#worlds + 1] = name
        end
    end
    table.sort(worlds, function(a, b) return a:lower() < b:lower() end)
    for _, name in ipairs(worlds) do
        rows[#rows + 1] = {text = name, world = name}
    end
    view.rows = rows
    view.title = "Worlds in " .. dir
    if view.state then
        view.state.pick, view.state.first = 1, 1
    end
end

view.pick = function(row)
    if row.up then
        M.folder = M.folder:match("^(.*)/[^/]*$") or ""
        list()
        return ""
    elseif row.folder then
        M.folder = M.folder ~= "" and (M.folder .. "/" .. row.folder) or row.folder
        list()
        return ""
    end
    local path = M.folder ~= "" and (M.folder .. "/" .. row.world) or row.world
    M.loaded = path
    -- The new world starts a new game: the picker has done its job.
    M.state.close(true)
    run_cmd("lm " .. path)
    return "Loaded " .. path
end

list()
M.view = view
M.state = picker.open(view)
