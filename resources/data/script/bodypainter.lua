-- Body painter: recolours every fighter of the match in two colours of
-- the palette, and keeps doing so at every new game.
--
--   /ls bodypainter.lua [primary] [secondary]
--
-- Colours are palette ids (0..139) or names ("hotpink", "neptune"; the
-- shop names work too). Without them the painter uses green and blue.
-- While it runs, [ and ] step the primary colour, - and = the secondary;
-- /ls bodypainter.lua off takes it away again.

local PANEL_X, PANEL_Y, PANEL_W, PANEL_H = 10, 150, 230, 86
local SWATCH = 24
local KEY_PRIMARY_DOWN, KEY_PRIMARY_UP = 91, 93 -- [ and ]
local KEY_SECONDARY_DOWN, KEY_SECONDARY_UP = 45, 61 -- - and =
-- The palette rows players choose from; the interface colours follow.
local FIRST, LAST = 1, 76

remove_hooks("bodypainter")

-- A palette id from an argument word: a number, or a row's name.
local function colour_of(word)
    if not word then
        return nil
    end
    local n = tonumber(word)
    if n then
        n = math.floor(n)
        if n >= 0 and n <= 139 then
            return n
        end
        return nil
    end
    word = string.lower(word)
    for id = 0, 139 do
        local row = get_color_info(id)
        if row.name == word or string.lower(row.game_name) == word then
            return id
        end
    end
    return nil
end

local words = {}
for w in string.gmatch(ARG or "", "%S+") do
    words[#words + 1] = w
end

if words[1] == "off" then
    echo("Body painter: off")
    return
end

local primary = colour_of(words[1]) or 10
local secondary = colour_of(words[2]) or 4
if words[1] and not colour_of(words[1]) then
    echo("Body painter: no colour named " .. words[1] .. ", using " .. get_color_info(primary).name)
end
if words[2] and not colour_of(words[2]) then
    echo("Body painter: no colour named " .. words[2] .. ", using " .. get_color_info(secondary).name)
end

local function paint()
    local players = get_world_state().num_players
    for p = 0, players - 1 do
        set_torso_color(p, primary)
        set_gradient_color(p, primary, secondary)
        set_body_color(p, BODYPARTS.HEAD, secondary)
        set_body_color(p, BODYPARTS.R_HAND, primary)
        set_body_color(p, BODYPARTS.L_HAND, primary)
        set_joint_color(p, primary, secondary)
        set_blood_color(p, secondary)
        set_ghost_color(p, primary)
        set_ground_impact_color(p, secondary)
        set_timex_color(p, primary)
        set_trail_color(p, secondary)
    end
end

local function step(id, by)
    id = id + by
    if id > LAST then
        id = FIRST
    elseif id < FIRST then
        id = LAST
    end
    return id
end

local function describe()
    return get_color_info(primary).name .. " and " .. get_color_info(secondary).name
end

-- Over-bright palette colours show at full strength.
local function set_palette_colour(id)
    local c = get_color_info(id)
    set_color(math.min(c.r, 1), math.min(c.g, 1), math.min(c.b, 1), 1)
end

add_hook("new_game", "bodypainter", paint)

add_hook("key_down", "bodypainter", function(key)
    local p, s = primary, secondary
    if key == KEY_PRIMARY_UP then
        p = step(p, 1)
    elseif key == KEY_PRIMARY_DOWN then
        p = step(p, -1)
    elseif key == KEY_SECONDARY_UP then
        s = step(s, 1)
    elseif key == KEY_SECONDARY_DOWN then
        s = step(s, -1)
    else
        return nil
    end
    primary, secondary = p, s
    paint()
    return 1
end)

add_hook("draw2d", "bodypainter", function()
    set_color(0.08, 0.08, 0.1, 0.85)
    draw_quad(PANEL_X, PANEL_Y, PANEL_W, PANEL_H)
    set_color(1, 1, 1, 1)
    draw_text("Body painter", PANEL_X + 10, PANEL_Y + 6, FONTS.SMALL)
    set_palette_colour(primary)
    draw_quad(PANEL_X + 10, PANEL_Y + 30, SWATCH, SWATCH)
    set_palette_colour(secondary)
    draw_quad(PANEL_X + 10 + SWATCH + 8, PANEL_Y + 30, SWATCH, SWATCH)
    set_color(1, 1, 1, 1)
    draw_text(get_color_info(primary).name, PANEL_X + 76, PANEL_Y + 30, FONTS.SMALL)
    draw_text(get_color_info(secondary).name, PANEL_X + 76, PANEL_Y + 46, FONTS.SMALL)
    draw_text("[ ] and - = change", PANEL_X + 10, PANEL_Y + 64, FONTS.SMALL)
end)

paint()
echo("Body painter: " .. describe())
