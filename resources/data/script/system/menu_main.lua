-- The main menu. Opening and closing the menu each run this script: a run
-- shows the menu when it is hidden and hides it when it is shown. A run
-- with an argument always shows it.
--
-- The menu has four pages, as the classic menu has four panels: the main
-- page, Setup, Fight School and Utils. A page button turns the page; every
-- other button opens what the classic menu's button opens.

local SET = "menu_main"

-- Each button: its English caption, the key of its text in the language
-- files, and what it does: menu = the open_menu number, lesson = the
-- Fight School lesson, page = the page it turns to.
local pages = {
    main = {
        title = {"KAVOSLAM"},
        {"Free Play", "FreePlay", menu = 1},
        {"Multi Player", "Multiplayer", menu = 2},
        {"Fight School", "FightSchool", page = "school"},
        {"RoraZuzu", "RoraZuzu", menu = 12},
        {"Setup", "Setup", page = "setup"},
        {"Buy KavoCredits", "BuyKavoCredits", menu = 15},
        {"Kavoslam Discord", "KavoslamDiscord", menu = 24},
        {"Quit", "Quit", menu = 4},
    },
    setup = {
        title = {"Setup", "Setup"},
        {"Options", "Options", menu = 3},
        {"Mods", "Mods", menu = 7},
        {"Utils", "Utils", page = "utils"},
        {"Replays", "Replays", menu = 6},
        {"MatchMaking", "Matchmaking", menu = 23},
        {"Game Rules", "GameRules", menu = 5},
        {"Login", "Login", menu = 18},
        {"Back", "Back", page = "main"},
    },
    school = {
        title = {"Fight School", "FightSchool"},
        {"Kavoslam Tutorial", "KavoslamTutorial", lesson = 1},
        {"Basic Training", "BasicTraining", lesson = 2},
        {"Challenge Uke", "ChallengeUke", lesson = 3},
        {"Comeback Practice", "ComebackPractice", lesson = 4},
        {"Back", "Back", page = "main"},
    },
    utils = {
        title = {"Utils", "Utils"},
        {"Shaders", "Shaders", menu = 9},
        {"Flame Forge", "FlameForge", menu = 20},
        {"Flame Browser", "FlameBrowser", menu = 21},
        {"Mod Maker", "ModMaker", menu = 17},
        {"Scripts", "Scripts", menu = 8},
        {"Sounds", "Sounds", menu = 16},
        {"Credits", "Credits", menu = 22},
        {"Back", "Back", page = "setup"},
    },
}

-- The texts of the chosen language, by key; none for the built-in English.
local texts = {}
local function load_texts()
    texts = {}
    local language = get_language()
    if language == nil or language == "English" then
        return
    end
    local file = read_file("data/language/" .. language .. ".txt", "r", true)
    if type(file) ~= "string" then
        return
    end
    for line in file:gmatch("[^\r\n]+") do
        if line:sub(1, 1) ~= "#" then
            local key, text = line:match("^[ \t]*(%S+)[ \t]+(.-)[ \t]*$")
            if key and text ~= "" then
                texts[key] = text
            end
        end
    end
end

local function caption(entry)
    return (entry[2] and texts[entry[2]]) or entry[1]
end

local page = pages.main

local PANEL_X, PANEL_Y = 40, 110
local BUTTON_X, BUTTON_H, GAP, PAD = 60, 40, 6, 16
-- Below the title with room for its descenders.
local FIRST_Y = PANEL_Y + 66
-- The panel holds the longest page; it and its buttons are as wide as the
-- widest text of any page needs, measured in the fonts they are drawn in,
-- and never narrower than 280 and 240. Every page has the same size, so a
-- page turn does not move the buttons under the pointer.
local ROWS = 0
for _, p in pairs(pages) do
    ROWS = math.max(ROWS, #p)
end
local PANEL_H = (FIRST_Y - PANEL_Y) + ROWS * (BUTTON_H + GAP) + 14
local BUTTON_W, PANEL_W = 240, 280
local function fit_to_texts()
    local widest, title = 0, 0
    for _, p in pairs(pages) do
        for _, entry in ipairs(p) do
            widest = math.max(widest, get_string_length(caption(entry), FONTS.MEDIUM))
        end
        title = math.max(title, get_string_length(caption(p.title), FONTS.BIG))
    end
    BUTTON_W = math.max(240, widest + 2 * PAD)
    PANEL_W = math.max(280, BUTTON_W + 2 * (BUTTON_X - PANEL_X), title + 40)
end

local hover = nil

local function button_at(x, y)
    if x < BUTTON_X or x > BUTTON_X + BUTTON_W then
        return nil
    end
    for i = 1, #page do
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
    local title = caption(page.title)
    draw_text(title, PANEL_X + (PANEL_W - get_string_length(title, FONTS.BIG)) / 2, PANEL_Y + 6,
              FONTS.BIG)
    for i, entry in ipairs(page) do
        local top = FIRST_Y + (i - 1) * (BUTTON_H + GAP)
        if hover == i then
            set_color(0.9, 0.35, 0.2, 1)
        else
            set_color(0.72, 0.18, 0.12, 1)
        end
        draw_quad(BUTTON_X, top, BUTTON_W, BUTTON_H)
        set_color(1, 1, 1, 1)
        draw_text(caption(entry), BUTTON_X + PAD, top + 10, FONTS.MEDIUM)
    end
end

local function press(entry)
    if entry.page then
        page = pages[entry.page]
        hover = nil
    elseif entry.lesson then
        -- The lesson takes the screen: the menu closes first.
        close_menu()
        run_tutorial(entry.lesson)
    else
        -- As the classic menu's panel closes when its button opens a
        -- window: the menu closes first (which runs this script again and
        -- hides it), so that no window stands over the menu's buttons and
        -- Escape in the window goes where it goes from the classic panel.
        -- The purchase window opens the menu again under it, as the game
        -- opens it from anywhere.
        close_menu()
        open_menu(entry.menu)
    end
end

local function mouse_down(button, x, y)
    if button ~= 1 or not inside_panel(x, y) then
        return nil
    end
    local i = button_at(x, y)
    if i ~= nil then
        press(page[i])
    end
    return 1
end

local function mouse_move(x, y)
    hover = button_at(x, y)
    return nil
end

local function show()
    MENU_MAIN_SHOWN = true
    page = pages.main
    hover = nil
    load_texts()
    fit_to_texts()
    add_hook("draw2d", SET, draw)
    add_hook("mouse_button_down", SET, mouse_down)
    add_hook("mouse_move", SET, mouse_move)
end

local function hide()
    MENU_MAIN_SHOWN = false
    remove_hooks(SET)
    -- The purchase window stands over the menu: it goes with it.
    if KC_PURCHASE and KC_PURCHASE.close then
        KC_PURCHASE.close()
    end
end

local arg = ARG or ""
-- "clans <player>" (Get Clan Info in a player list): the clan window over
-- the shown menu. The player's name is handed on as the argument.
local clan_of = arg:match("^clans%s+(.+)$")
if arg == "15" then
    -- The buy-credits button: the purchase window over the menu.
    show()
    dofile("system/kc_purchase.lua")
elseif arg == "settings_sounds" then
    -- Ctrl + Y: the sounds window over the menu.
    show()
    open_menu(16)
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
