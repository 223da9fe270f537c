-- Replay browser: a panel that lists the folders and replays under
-- replay/, shows the fight name, the fighters and the author of the replay
-- picked, and plays it.
--
-- Start it from the chat with   /ls replay_browser.lua [folder]
--
--   Up, Down        pick a row (or click it)
--   Return          open the folder, or play the replay
--   Backspace       back to the folder above
--   K               keep the replay: move it into the folder "kept"
--   Delete          delete the replay (press twice)
--   Escape          close the browser
--
-- While the browser is open Return belongs to it: the chat line opens
-- again once the browser is closed.

local SET = "replay_browser"
local KEEP = "kept"
local KEY_RETURN, KEY_BACKSPACE, KEY_ESCAPE, KEY_DELETE = 13, 8, 27, 127
local KEY_UP, KEY_DOWN, KEY_K = 273, 274, string.byte("k")
local ROW, TOP, LEFT, WIDTH, ROWS = 20, 80, 40, 420, 20

local folder = ARG and ARG:match("^%s*(.-)%s*$") or ""
local rows = {}   -- {name = ..., folder = true/false}
local pick = 1
local first = 1
local info = nil  -- fight name, author and fighters of the picked replay
local status = ""
local confirm_delete = false

local function path_of(name)
    if folder == "" then
        return name
    end
    return folder .. "/" .. name
end

-- The header lines of a replay: its fight name, the fighters and the
-- author.
local function read_info(name)
    local f = read_replay(path_of(name))
    if type(f) ~= "userdata" then
        return nil
    end
    local out = {fighters = {}}
    for line in f:lines() do
        local key, rest = line:match("^(%u+) %d+; (.*)$")
        if key == "FIGHTNAME" then
            out.name = rest
        elseif key == "BOUT" then
            out.fighters[#out.fighters + 1] = rest
        elseif key == "AUTHOR" then
            out.author = rest
        elseif key == "NEWGAME" or key == "FRAME" then
            break
        end
    end
    f:close()
    return out
end

local function picked()
    return rows[pick]
end

local function refresh_info()
    local r = picked()
    info = r and not r.folder and read_info(r.name) or nil
end

local function list()
    rows = {}
    local dir = "replay" .. (folder ~= "" and "/" .. folder or "")
    local folders = get_folders(dir)
    if type(folders) == "table" then
        for _, name in ipairs(folders) do
            rows[#rows + 1] = {name = name, folder = true}
        end
    end
    local files = get_files(dir, "rpl")
    if type(files) == "table" then
        for _, name in ipairs(files) do
            rows[#rows + 1] = {name = name, folder = false}
        end
    end
    table.sort(rows, function(a, b)
        if a.folder ~= b.folder then
            return a.folder
        end
        return a.name:lower() < b.name:lower()
    end)
    pick = math.min(math.max(pick, 1), math.max(#rows, 1))
    first = 1
    confirm_delete = false
    refresh_info()
end

local function move(by)
    if #rows == 0 then
        return
    end
    pick = (pick - 1 + by) % #rows + 1
    if pick < first then
        first = pick
    elseif pick >= first + ROWS then
        first = pick - ROWS + 1
    end
    confirm_delete = false
    refresh_info()
end

local function close()
    remove_hooks(SET)
    chat_input_activate()
end

local function open_picked()
    local r = picked()
    if not r then
        return
    end
    if r.folder then
        folder = path_of(r.name)
        pick = 1
        list()
        return
    end
    local err = open_replay(path_of(r.name), 1)
    status = err and ("Cannot play " .. r.name .. ": " .. err) or ("Playing " .. r.name)
end

local function up()
    if folder == "" then
        return
    end
    folder = folder:match("^(.*)/[^/]*$") or ""
    pick = 1
    list()
end

local function keep_picked()
    local r = picked()
    if not r or r.folder or folder == KEEP then
        return
    end
    add_replay_subfolder(KEEP)
    local err = move_replay(path_of(r.name), KEEP .. "/" .. r.name)
    status = err and ("Cannot keep " .. r.name .. ": " .. err) or ("Kept " .. r.name)
    list()
end

local function delete_picked()
    local r = picked()
    if not r or r.folder then
        return
    end
    if not confirm_delete then
        confirm_delete = true
        status = "Press Delete again to delete " .. r.name
        return
    end
    local err = delete_replay(path_of(r.name))
    status = err and ("Cannot delete " .. r.name .. ": " .. err) or ("Deleted " .. r.name)
    list()
end

add_hook("key_down", SET, function(key)
    if key == KEY_UP then
        move(-1)
    elseif key == KEY_DOWN then
        move(1)
    elseif key == KEY_RETURN then
        open_picked()
    elseif key == KEY_BACKSPACE then
        up()
    elseif key == KEY_K then
        keep_picked()
    elseif key == KEY_DELETE then
        delete_picked()
    elseif key == KEY_ESCAPE then
        close()
    else
        return nil
    end
    return 1
end)

add_hook("mouse_button_down", SET, function(button, x, y)
    if button ~= 1 or x < LEFT or x > LEFT + WIDTH or y < TOP then
        return nil
    end
    local row = first + math.floor((y - TOP) / ROW)
    if row > #rows or row >= first + ROWS then
        return nil
    end
    if row == pick then
        open_picked()
    else
        pick = row
        confirm_delete = false
        refresh_info()
    end
    return 1
end)

add_hook("draw2d", SET, function()
    local shown = math.min(#rows - first + 1, ROWS)
    set_color(0.05, 0.05, 0.08, 0.85)
    draw_quad(LEFT - 10, TOP - 50, WIDTH + 20, math.max(shown, 1) * ROW + 150)
    set_color(1, 1, 1, 1)
    draw_text("Replays in replay/" .. folder, LEFT, TOP - 40, FONTS.MEDIUM)
    if #rows == 0 then
        draw_text("(no replays here)", LEFT, TOP, FONTS.SMALL)
    end
    for i = first, first + shown - 1 do
        local r = rows[i]
        local y = TOP + (i - first) * ROW
        if i == pick then
            set_color(0.6, 0.1, 0.1, 1)
            draw_quad(LEFT - 4, y - 2, WIDTH + 8, ROW)
        end
        set_color(1, 1, 1, 1)
        draw_text(r.folder and ("[" .. r.name .. "]") or r.name, LEFT, y, FONTS.SMALL)
    end
    local y = TOP + math.max(shown, 1) * ROW + 10
    if info then
        draw_text("Fight: " .. (info.name or "?"), LEFT, y, FONTS.SMALL)
        draw_text("Fighters: " .. table.concat(info.fighters, ", "), LEFT, y + 18, FONTS.SMALL)
        draw_text("Author: " .. (info.author or "?"), LEFT, y + 36, FONTS.SMALL)
    end
    set_color(0.8, 0.8, 0.8, 1)
    draw_text(status, LEFT, y + 60, FONTS.SMALL)
end)

chat_input_deactivate()
list()
echo("Replay browser: Up/Down pick, Return plays, K keeps, Delete deletes, Escape closes")
