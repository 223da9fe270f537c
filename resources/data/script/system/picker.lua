-- A list window shared by the game's pickers (worlds, world shaders,
-- flames, game rules). Load it with
--   local picker = dofile("system/picker.lua")
--   picker.open{set = ..., title = ..., rows = {{text = ..., color = {r, g, b}}, ...},
--               pick = function(row) ... return status text end,
--               edit = function(row) return starting text end,      -- optional
--               commit = function(row, text) ... return status end}  -- optional
--
--   Up, Down, Page Up, Page Down, or the mouse: pick a row
--   Return or a second click: run the row (or, with edit, type its value
--                             and Return again to set it)
--   Escape or Close: close (while typing: stop typing)

local panel = dofile("system/panel.lua")
local picker = {}

local KEY_RETURN, KEY_KP_ENTER, KEY_BACKSPACE, KEY_ESCAPE = 13, 271, 8, 27
local KEY_UP, KEY_DOWN, KEY_PAGEUP, KEY_PAGEDOWN = 273, 274, 280, 281

function picker.open(p)
    local state = {pick = 1, first = 1, status = p.status or "", editing = nil, open = true}
    p.state = state
    local box, close_button, rows_shown, row_h = nil, nil, 1, panel.line_height(FONTS.SMALL) + 4

    local function close(by_key)
        state.open = false
        remove_hooks(p.set)
        panel.release_chat(p.set, by_key)
        if p.closed then
            p.closed()
        end
    end
    state.close = close

    local function keep_in_view()
        if state.pick < state.first then
            state.first = state.pick
        elseif state.pick >= state.first + rows_shown then
            state.first = state.pick - rows_shown + 1
        end
    end

    local function move(by)
        if #p.rows == 0 then
            return
        end
        state.pick = math.min(math.max(state.pick + by, 1), #p.rows)
        keep_in_view()
    end

    local function run()
        local row = p.rows[state.pick]
        if not row then
            return
        end
        if p.edit then
            state.editing = p.edit(row) or ""
            return
        end
        state.status = p.pick(row, state) or ""
    end
    state.run = function(i)
        state.pick = i
        run()
    end

    local function commit()
        local row = p.rows[state.pick]
        state.status = p.commit(row, state.editing) or ""
        state.editing = nil
    end

    local function layout()
        local sw, sh = get_window_size()
        local w = math.min(p.width or 480, sw - 40)
        local h = math.min(sh - 80, 640)
        box = {x = 40, y = math.max(20, math.floor((sh - h) / 2)), w = w, h = h}
        close_button = panel.button("Close", 0, box.y + box.h - 48, FONTS.SMALL)
        close_button.x = box.x + box.w - 20 - close_button.w
        local list_h = box.h - 56 - 80
        rows_shown = math.max(1, math.floor(list_h / row_h))
    end

    local function row_at(x, y)
        if not box or x < box.x + 16 or x > box.x + box.w - 16 then
            return nil
        end
        local top = box.y + 56
        if y < top then
            return nil
        end
        local i = state.first + math.floor((y - top) / row_h)
        if i >= state.first + rows_shown or i > #p.rows then
            return nil
        end
        return i
    end

    add_hook("draw2d", p.set, function()
        layout()
        keep_in_view()
        panel.frame(box)
        local inner = box.w - 40
        set_color(1, 1, 1, 1)
        draw_text(panel.fit(p.title, FONTS.MEDIUM, inner), box.x + 20, box.y + 14, FONTS.MEDIUM)
        if #p.rows == 0 then
            draw_text(panel.fit(p.empty or "(nothing to pick)", FONTS.SMALL, inner), box.x + 20, box.y + 56, FONTS.SMALL)
        end
        for i = state.first, math.min(#p.rows, state.first + rows_shown - 1) do
            local row = p.rows[i]
            local y = box.y + 56 + (i - state.first) * row_h
            if i == state.pick then
                set_color(0.6, 0.12, 0.1, 1)
                draw_quad(box.x + 16, y - 2, inner + 8, row_h)
            end
            local x = box.x + 20
            if row.color then
                set_color(row.color[1], row.color[2], row.color[3], 1)
                draw_quad(x, y + 2, row_h - 8, row_h - 8)
                x = x + row_h
            end
            set_color(1, 1, 1, 1)
            local text = row.text
            if i == state.pick and state.editing then
                text = row.label .. ": " .. state.editing .. "_"
            end
            draw_text(panel.fit(text, FONTS.SMALL, box.x + 20 + inner - x), x, y, FONTS.SMALL)
        end
        if #p.rows > rows_shown then
            set_color(0.7, 0.7, 0.7, 1)
            local more = string.format("%d-%d of %d", state.first, math.min(#p.rows, state.first + rows_shown - 1), #p.rows)
            draw_text(more, box.x + 20, box.y + box.h - 78, FONTS.SMALL)
        end
        if state.status ~= "" then
            set_color(1, 0.78, 0.3, 1)
            draw_text(panel.fit(state.status, FONTS.SMALL, inner - close_button.w - 10), box.x + 20, box.y + box.h - 44, FONTS.SMALL)
        end
        panel.draw_button(close_button)
    end)

    add_hook("key_down", p.set, function(key)
        if state.editing then
            if key == KEY_RETURN or key == KEY_KP_ENTER then
                commit()
            elseif key == KEY_ESCAPE then
                state.editing = nil
            elseif key == KEY_BACKSPACE then
                state.editing = state.editing:sub(1, -2)
            elseif key >= 32 and key <= 126 and #state.editing < 40 then
                state.editing = state.editing .. string.char(key)
            end
            return 1
        end
        if key == KEY_UP then
            move(-1)
        elseif key == KEY_DOWN then
            move(1)
        elseif key == KEY_PAGEUP then
            move(-rows_shown)
        elseif key == KEY_PAGEDOWN then
            move(rows_shown)
        elseif key == KEY_RETURN or key == KEY_KP_ENTER then
            run()
        elseif key == KEY_ESCAPE then
            close(true)
        else
            return nil
        end
        return 1
    end)

    -- The releases of the keys the window takes do not reach the game.
    add_hook("key_up", p.set, function(key)
        if state.editing or key == KEY_UP or key == KEY_DOWN or key == KEY_RETURN or
            key == KEY_KP_ENTER or key == KEY_PAGEUP or key == KEY_PAGEDOWN then
            return 1
        end
        return nil
    end)
    panel.hold_chat()

    add_hook("mouse_button_down", p.set, function(button, x, y)
        if not box or not panel.inside(box, x, y) then
            return nil
        end
        if button == 1 and panel.inside(close_button, x, y) then
            close()
            return 1
        end
        local i = row_at(x, y)
        if button == 1 and i then
            if i == state.pick and not state.editing then
                run()
            else
                state.pick = i
                state.editing = nil
            end
        elseif button == 4 then
            state.first = math.max(1, state.first - 1)
        elseif button == 5 then
            state.first = math.min(math.max(1, #p.rows - rows_shown + 1), state.first + 1)
        end
        return 1
    end)
    return state
end

return picker
