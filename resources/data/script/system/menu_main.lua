-- The main menu. Opening and closing the menu each run this script: a run
-- shows the menu when it is hidden and hides it when it is shown. A run
-- with an argument always shows it.

local SET = "menu_main"

-- Caption and menu number (open_menu) of each button, top to bottom.
local entries = {
    {"Free Play", 1},
    {"Multi Player", 2},
    {"Setup", 3},
    {"Replays", 6},
    {"Mods", 7},
    {"Scripts", 8},
    {"Quit", 4},
}

local TITLE = "KAVOSLAM"
local PANEL_X, PANEL_Y = 40, 110
local BUTTON_X, BUTTON_H, GAP, PAD = 60, 40, 6, 16
local FIRST_Y = PANEL_Y + 60
local PANEL_H = (FIRST_Y - PANEL_Y) + #entries * (BUTTON_H + GAP) + 14
-- The panel and its buttons are as wide as their texts need, measured in
-- the fonts they are drawn in, and never narrower than 280 and 240.
local BUTTON_W, PANEL_W = 240, 280
local function fit_to_texts()
    local widest = 0
    for _, entry in ipairs(entries) do
        widest = math.max(widest, get_string_length(entry[1], FONTS.MEDIUM))
    end
    BUTTON_W = math.max(240, widest + 2 * PAD)
    PANEL_W = math.max(280, BUTTON_W + 2 * (BUTTON_X - PANEL_X),
                       get_string_length(TITLE, FONTS.BIG) + 40)
end

local hover = nil

local function button_at(x, y)
    if x < BUTTON_X or x > BUTTON_X + BUTTON_W then
        return nil
    end
    for i = 1, #entries do
        local top = FIRST_Y + (i - 1) * (BUTTON_H + GAP)
        if y >= top and y <= top + BUTTON_H then
            return i
        end
    end
    return nil
end

local function inside_panel(x, y)
    return x >= PANEL_X and x <= PANEL_X + PANEL_W and y >= PANEL_Y and y <= PANEL_Y + PANEL_H
end

local function draw()
    set_color(0.08, 0.08, 0.1, 0.88)
    draw_quad(PANEL_X, PANEL_Y, PANEL_W, PANEL_H)
    set_color(1, 1, 1, 1)
    draw_text(TITLE, PANEL_X + (PANEL_W - get_string_length(TITLE, FONTS.BIG)) / 2, PANEL_Y + 14,
              FONTS.BIG)
    for i, entry in ipairs(entries) do
        local top = FIRST_Y + (i - 1) * (BUTTON_H + GAP)
        if hover == i then
            set_color(0.9, 0.35, 0.2, 1)
        else
            set_color(0.72, 0.18, 0.12, 1)
        end
        draw_quad(BUTTON_X, top, BUTTON_W, BUTTON_H)
        set_color(1, 1, 1, 1)
        draw_text(entry[1], BUTTON_X + PAD, top + 10, FONTS.MEDIUM)
    end
end

local function mouse_down(button, x, y)
    if button ~= 1 or not inside_panel(x, y) then
        return nil
    end
    local i = button_at(x, y)
    if i ~= nil then
        -- The display the button opens closes the menu, which runs this
        -- script again and hides it.
        open_menu(entries[i][2])
    end
    return 1
end

local function mouse_move(x, y)
    hover = button_at(x, y)
    return nil
end

local function show()
    MENU_MAIN_SHOWN = true
    hover = nil
    fit_to_texts()
    add_hook("draw2d", SET, draw)
    add_hook("mouse_button_down", SET, mouse_down)
    add_hook("mouse_move", SET, mouse_move)
end

local function hide()
    MENU_MAIN_SHOWN = false
    remove_hooks(SET)
end

local arg = ARG or ""
-- "clans <player>" (Get Clan Info in a player list): the clan window over
-- the shown menu. The player's name is handed on as the argument.
local clan_of = arg:match("^clans%s+(.+)$")
if arg == "15" then
    -- The buy-credits button: the purchase window over the menu.
    show()
    dofile("system/kc_purchase.lua")
elseif clan_of then
    show()
    ARG = clan_of
    dofile("system/clans.lua")
    ARG = arg
elseif arg ~= "" or not MENU_MAIN_SHOWN then
    show()
else
    hide()
end
