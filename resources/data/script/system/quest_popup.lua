-- Quest popup: the game server's quest text in a box in the middle of the
-- window until the player closes it (OK, Return or Escape). The text is
-- shown as it came and never run; a second quest line while one is shown
-- waits behind it.

local SET = "quest_popup"
local panel = dofile("system/panel.lua")

QUEST_POPUP = QUEST_POPUP or {queue = {}}
local Q = QUEST_POPUP
local text = ARG and ARG:match("^%s*(.-)%s*$") or ""
if text ~= "" then
    Q.queue[#Q.queue + 1] = text
end

local ok_button, box

local function close_one(by_key)
    table.remove(Q.queue, 1)
    if #Q.queue == 0 then
        remove_hooks(SET)
        Q.hooked = false
        panel.release_chat(SET, by_key)
    end
end

local function layout(lines)
    local lh = panel.line_height(FONTS.SMALL)
    local h = 16 + panel.line_height(FONTS.MEDIUM) + 10 + #lines * lh + 16 + panel.line_height(FONTS.MEDIUM) + 12 + 16
    box = panel.centre(520, h)
    ok_button = panel.button("OK", 0, box.y + box.h - 16 - panel.line_height(FONTS.MEDIUM) - 12)
    ok_button.x = box.x + math.floor((box.w - ok_button.w) / 2)
end

if not Q.hooked and #Q.queue > 0 then
    Q.hooked = true
    panel.hold_chat()
    add_hook("draw2d", SET, function()
        local current = Q.queue[1]
        if not current then
            return
        end
        local sw = get_window_size()
        local lines = panel.wrap(current, FONTS.SMALL, math.min(520, sw - 20) - 40)
        -- A very long text keeps to the window's height.
        local _, sh = get_window_size()
        local most = math.max(1, math.floor((sh - 200) / panel.line_height(FONTS.SMALL)))
        while #lines > most do
            table.remove(lines)
            lines[#lines] = lines[#lines] .. " ..."
        end
        layout(lines)
        panel.frame(box)
        set_color(1, 1, 1, 1)
        local title = #Q.queue > 1 and string.format("Quest (1 of %d)", #Q.queue) or "Quest"
        draw_text(title, box.x + 20, box.y + 16, FONTS.MEDIUM)
        panel.draw_lines(lines, box.x + 20, box.y + 16 + panel.line_height(FONTS.MEDIUM) + 10, FONTS.SMALL)
        panel.draw_button(ok_button)
    end)
    panel.on_clicks(SET, function() return box, {{ok_button, close_one}} end)
    panel.on_close_keys(SET, close_one)
end
