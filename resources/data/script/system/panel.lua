-- Drawing helpers shared by the game's own scripts: a panel placed against
-- the window size, text wrapped to a width with the fonts' own measure, and
-- buttons that answer clicks. Load it with
--   local panel = dofile("system/panel.lua")

local panel = {}

local LINE = {}
LINE[FONTS.SMALL] = 18
LINE[FONTS.MEDIUM] = 26
LINE[FONTS.BIG] = 44

function panel.line_height(font)
    return LINE[font] or 22
end

function panel.width(text, font)
    local w = get_string_length(text, font)
    return type(w) == "number" and w or 0
end

-- The lines of text that fit in width: words kept whole, a word wider than
-- the width cut where it must be. Line breaks in the text start new lines.
function panel.wrap(text, font, width)
    local lines = {}
    for para in (tostring(text) .. "\n"):gmatch("([^\n]*)\n") do
        local line = ""
        for word in para:gmatch("%S+") do
            local try = line == "" and word or (line .. " " .. word)
            if panel.width(try, font) <= width then
                line = try
            else
                if line ~= "" then
                    lines[#lines + 1] = line
                end
                -- A single word too wide for a line is cut by characters.
                while panel.width(word, font) > width and #word > 1 do
                    local n = #word - 1
                    while n > 1 and panel.width(word:sub(1, n), font) > width do
                        n = n - 1
                    end
                    lines[#lines + 1] = word:sub(1, n)
                    word = word:sub(n + 1)
                end
                line = word
            end
        end
        lines[#lines + 1] = line
    end
    return lines
end

-- Draws lines from x, y; returns the y under the last one.
function panel.draw_lines(lines, x, y, font)
    local h = panel.line_height(font)
    for _, line in ipairs(lines) do
        draw_text(line, x, y, font)
        y = y + h
    end
    return y
end

-- A box {x, y, w, h} of width w and height h centred in the window, kept
-- inside it with a margin.
function panel.centre(w, h)
    local sw, sh = get_window_size()
    w = math.min(w, sw - 20)
    h = math.min(h, sh - 20)
    return {x = math.floor((sw - w) / 2), y = math.floor((sh - h) / 2), w = w, h = h}
end

function panel.inside(box, x, y)
    return x >= box.x and x <= box.x + box.w and y >= box.y and y <= box.y + box.h
end

function panel.frame(box)
    set_color(0.06, 0.06, 0.08, 0.9)
    draw_quad(box.x, box.y, box.w, box.h)
    set_color(0.72, 0.18, 0.12, 1)
    draw_quad(box.x, box.y, box.w, 4)
end

-- A button: {x, y, w, h, text}. Its width grows to its caption.
function panel.button(text, x, y, font)
    font = font or FONTS.MEDIUM
    local h = panel.line_height(font) + 12
    return {x = x, y = y, w = panel.width(text, font) + 28, h = h, text = text, font = font}
end

function panel.draw_button(b, hover)
    if hover then
        set_color(0.9, 0.35, 0.2, 1)
    else
        set_color(0.72, 0.18, 0.12, 1)
    end
    draw_quad(b.x, b.y, b.w, b.h)
    set_color(1, 1, 1, 1)
    draw_text(b.text, b.x + 14, b.y + 6, b.font)
end

-- Shortens text with "..." to fit width.
function panel.fit(text, font, width)
    text = tostring(text)
    if panel.width(text, font) <= width then
        return text
    end
    local n = #text
    while n > 0 and panel.width(text:sub(1, n) .. "...", font) > width do
        n = n - 1
    end
    return text:sub(1, n) .. "..."
end

-- The left clicks of a window: targets() gives its box and a list of
-- {rect, function}; the first rect under the pointer runs its function,
-- and a click elsewhere in the box is the window's too.
function panel.on_clicks(set, targets)
    add_hook("mouse_button_down", set, function(button, x, y)
        local box, list = targets()
        if button ~= 1 or not box then
            return nil
        end
        for _, t in ipairs(list) do
            if t[1] and panel.inside(t[1], x, y) then
                t[2]()
                return 1
            end
        end
        return panel.inside(box, x, y) and 1 or nil
    end)
end

-- Return, keypad Enter and Escape close a message window: close(true).
function panel.on_close_keys(set, close)
    add_hook("key_down", set, function(key)
        if key == 13 or key == 271 or key == 27 then
            close(true)
            return 1
        end
        return nil
    end)
end

-- While a window takes Return, the chat line stays shut (the game opens it
-- when Return is let go). panel.release_chat gives it back: at once, or,
-- for a window closed by a key press, once that key is let go.
function panel.hold_chat()
    chat_input_deactivate()
end

function panel.release_chat(set, by_key)
    if not by_key then
        chat_input_activate()
        return
    end
    local name = set .. "_release"
    add_hook("key_up", name, function()
        remove_hooks(name)
        chat_input_activate()
    end)
end

return panel
