-- Camera tour: the camera circles the fighters once, rising and dipping as
-- it goes, with every fighter's name floating over its head; then the
-- game's own camera takes over again where the tour began.
--
-- Start it from the chat with   /ls camera_tour.lua [seconds]
-- (one turn takes 12 seconds unless given). Escape ends it early.

local SET = "camera_tour"
local seconds = tonumber(ARG) or 12
if seconds < 2 then
    seconds = 2
end

-- Where the tour began, to return there.
local start = get_camera_info()
-- The turn follows the frame clock (milliseconds), whatever the frame rate.
local began = get_world_state().frame_tick

-- The middle of the fighters' chests and how far apart they stand.
local function middle()
    local n = get_world_state().num_players
    local x, y, z = 0, 0, 0
    for p = 0, n - 1 do
        local pos = get_body_info(p, BODYPARTS.CHEST).pos
        x, y, z = x + pos.x, y + pos.y, z + pos.z
    end
    if n == 0 then
        return 0, 0, 1, 0
    end
    x, y, z = x / n, y / n, z / n
    local spread = 0
    for p = 0, n - 1 do
        local pos = get_body_info(p, BODYPARTS.CHEST).pos
        spread = math.max(spread, math.sqrt((pos.x - x) ^ 2 + (pos.y - y) ^ 2))
    end
    return x, y, z, spread
end

local function stop()
    remove_hooks(SET)
    enable_camera_movement()
    enable_mouse_camera_movement()
    set_camera_angle(start.other.angle)
    set_camera_lookat(start.lookat.x, start.lookat.y, start.lookat.z)
    set_camera_pos(start.pos.x, start.pos.y, start.pos.z)
    set_camera_mode(0)
    echo("Camera tour ended")
end

add_hook("camera", SET, function()
    local x, y, z, spread = middle()
    local r = 3 + spread
    local turned = 360 * (get_world_state().frame_tick - began) / (seconds * 1000)
    if turned >= 360 then
        stop()
        return nil
    end
    local a = math.rad(start.other.angle + turned)
    local height = z + 1 + 0.8 * math.sin(2 * a)
    set_camera_lookat(x, y, z)
    set_camera_pos(x + r * math.cos(a), y + r * math.sin(a), height)
    return 1
end)

-- The fighters' names over their heads.
add_hook("draw2d", SET, function()
    for p = 0, get_world_state().num_players - 1 do
        local sx, sy, depth = get_body_screen_pos(p, BODYPARTS.HEAD)
        if depth > 0 and depth < 1 then
            -- Screen positions are window pixels; drawing takes script
            -- pixels.
            local w, _, raw_w = get_window_size()
            local k = w / raw_w
            local name = get_player_info(p).name
            set_color(1, 1, 1, 0.9)
            draw_text(name, sx * k - get_string_length(name, FONTS.MEDIUM) / 2, sy * k - 40,
                      FONTS.MEDIUM)
        end
    end
end)

add_hook("key_down", SET, function(key)
    if key == 27 then
        stop()
        return 1
    end
end)

disable_camera_movement()
disable_mouse_camera_movement()
echo(string.format("Camera tour: one turn in %d seconds; Escape ends it", seconds))
