-- World shaders: a picker over the shader files in data/shader. Return
-- loads the one picked, as /loadworldshader does. Ctrl + H opens it.

local picker = dofile("system/picker.lua")

ATMO_PICKER = {}
local A = ATMO_PICKER
local rows = {}
local files = get_files("data/shader", "inc")
if type(files) == "table" then
    for _, name in ipairs(files) do
        rows[#rows + 1] = {text = name, file = name}
    end
end
table.sort(rows, function(a, b) return a.text:lower() < b.text:lower() end)

local view = {
    set = "atmo",
    title = "World shaders",
    rows = rows,
    empty = "(no world shaders in data/shader)",
    pick = function(row)
        A.loaded = row.file
        run_cmd("lws " .. row.file)
        return "Loaded " .. row.file
    end,
}
A.view = view
A.state = picker.open(view)
