-- Save replay: the player names the replay of the match on screen, and it
-- is saved into replay/my replays/ through the game's own replay saving.
-- F opens this window.
--
--   typing          the name (letters, digits, blanks and punctuation)
--   Backspace       deletes the last character
--   Return / Save   saves, then says where the replay went
--   Escape / Close  closes without saving

local SET = "replay_save"
local panel = dofile("system/panel.lua")
local KEY_RETURN, KEY_KP_ENTER, KEY_BACKSPACE, KEY_ESCAPE = 13, 271, 8, 27
local MAX_NAME = 60
local FOLDER = "my replays"

REPLAY_SAVE = REPLAY_SAVE or {}
local S = REPLAY_SAVE
S.open = true
S.status = ""
S.saved = nil

local function default_name()
    if os and os.date then
        return "replay " .. os.date("%Y-%m-%d %H-%M")
    end
    return "my replay"
end
S.name = default_name()

-- The rule the game saves by: one file name, no folders, no "." or "..",
-- no control characters.
local function name_problem(name)
    if name == "" then
        return "Give the replay a name."
    end
    if name:find("[/\\]") or name == "." or name == ".." then
        return "A replay name cannot hold folders: leave out / and \\."
    end
    if name:find("[%c]") then
        return "A replay name cannot hold control characters."
    end
    local f = read_replay(FOLDER .. "/" .. name .. ".rpl")
    if type(f) == "userdata" then
        f:close()
        return "replay/" .. FOLDER .. "/" .. name .. ".rpl exists already: give another name."
    end
    return nil
end

local save_button, close_button, box

local function layout()
    local w = 560
    box = panel.centre(w, 200)
    local by = box.y + box.h - 56
    save_button = panel.button("Save", box.x + 20, by)
    close_button = panel.button("Close", 0, by)
    close_button.x = box.x + box.w - 20 - close_button.w
end

local function close(by_key)
    S.open = false
    remove_hooks(SET)
    panel.release_chat(SET, by_key)

end

local function save(by_key)
    local name = S.name:match("^%s*(.-)%s*$")
    local problem = name_problem(name)
    if problem then
        S.status = problem
        return
    end
    run_cmd("savereplay " .. name)
    local f = read_replay(FOLDER .. "/" .. name .. ".rpl")
    if type(f) == "userdata" then
        f:close()
        S.saved = "replay/" .. FOLDER .. "/" .. name .. ".rpl"
        echo("Replay saved to " .. S.saved)
        close(by_key)
    else
        S.status = "The replay could not be saved."
    end
end

local function typed(key)
    if key < 32 or key > 126 then
        return false
    end
    local c = string.char(key)
    if get_shift_key_state() ~= 0 then
        local shifted = {["-"] = "_", ["1"] = "!", ["9"] = "(", ["0"] = ")", ["="] = "+", ["'"] = "\""}
        c = shifted[c] or c:upper()
    end
    if #S.name < MAX_NAME then
        S.name = S.name .. c
    end
    S.status = ""
    return true
end

add_hook("key_down", SET, function(key)
    if key == KEY_RETURN or key == KEY_KP_ENTER then
        save(true)
    elseif key == KEY_ESCAPE then
        close(true)
    elseif key == KEY_BACKSPACE then
        -- One character back, with any UTF-8 continuation bytes.
        S.name = S.name:gsub("[%z\1-\127\194-\244][\128-\191]*$", "")
        S.status = ""
    else
        typed(key)
    end
    return 1
end)

-- Key releases stay here too, so no game key acts while the name is typed.
add_hook("key_up", SET, function()
    return 1
end)

add_hook("mouse_button_down", SET, function(button, x, y)
    if button ~= 1 or not box then
        return nil
    end
    if panel.inside(save_button, x, y) then
        save()
    elseif panel.inside(close_button, x, y) then
        close()
    end
    return panel.inside(box, x, y) and 1 or nil
end)

add_hook("draw2d", SET, function()
    layout()
    panel.frame(box)
    local inner = box.w - 40
    set_color(1, 1, 1, 1)
    draw_text("Save replay", box.x + 20, box.y + 14, FONTS.MEDIUM)
    draw_text(panel.fit("Into replay/" .. FOLDER .. "/ as:", FONTS.SMALL, inner), box.x + 20, box.y + 52, FONTS.SMALL)
    set_color(0.15, 0.15, 0.18, 1)
    draw_quad(box.x + 20, box.y + 76, inner, 30)
    set_color(1, 1, 1, 1)
    local shown = S.name .. "_"
    -- The end of a long name stays in sight.
    while #shown > 1 and panel.width(shown, FONTS.SMALL) > inner - 12 do
        shown = shown:sub(2)
    end
    draw_text(shown, box.x + 26, box.y + 82, FONTS.SMALL)
    if S.status ~= "" then
        set_color(1, 0.78, 0.3, 1)
        draw_text(panel.fit(S.status, FONTS.SMALL, inner), box.x + 20, box.y + 114, FONTS.SMALL)
    end
    panel.draw_button(save_button)
    panel.draw_button(close_button)
end)

panel.hold_chat()
