-- Replay controls: a bar along the bottom of the window while a replay
-- plays. The replay-controls key opens it and closes it again.
--
--   Play / Pause    runs or stops the replay
--   << and >>       halve or double the speed (1/8 to 8 times)
--   Step            one frame on, paused
--   the timeline    a click jumps to that frame
--   Close           closes the bar

local SET = "replay_hud"
local panel = dofile("system/panel.lua")
local MIN_SPEED, MAX_SPEED = 0.125, 8

REPLAY_HUD = REPLAY_HUD or {}
local H = REPLAY_HUD

if H.shown then
    -- Opened a second time: the key closes the bar.
    H.close()
    return
end

H.shown = true
local resume_speed = get_replay_speed()
if resume_speed == 0 then
    resume_speed = 1
end
local buttons = {}
local timeline = nil
local hover = nil

-- With the replay cache on the replay plays at the replay speed; without
-- it the match is run again one frame at a time, and only freezing the
-- game holds it still.
local function cached()
    return get_option("replaycache") == 1
end

local function speed()
    if H.seeking then
        return H.seeking.speed
    end
    if not cached() and get_world_state().game_paused ~= 0 then
        return 0
    end
    return get_replay_speed()
end

-- Runs the replay at the speed given (0: holds it still).
local function set_speed(s)
    if cached() then
        set_replay_speed(s)
    elseif s == 0 then
        freeze_game()
    else
        set_replay_speed(s)
        unfreeze_game()
    end
end

-- A replay runs on a little past the match's last frame.
local function last_frame()
    local ws = get_world_state()
    return math.max(ws.game_frame or 0, ws.match_frame or 0, 1)
end

function H.close()
    if H.seeking then
        set_speed(H.seeking.speed)
        H.seeking = nil
    end
    H.shown = false
    remove_hooks(SET)
end

local function play_pause()
    H.seeking = nil
    if speed() == 0 then
        set_speed(resume_speed)
    else
        resume_speed = speed()
        set_speed(0)
    end
end

local function change_speed(factor)
    local s = speed()
    if s == 0 then
        resume_speed = math.min(math.max(resume_speed * factor, MIN_SPEED), MAX_SPEED)
        return
    end
    local new = math.min(math.max(s * factor, MIN_SPEED), MAX_SPEED)
    if H.seeking then
        H.seeking.speed = new
    else
        set_speed(new)
    end
end

-- Moves the replay to a frame and leaves it at the speed given. With the
-- replay cache on the cache goes there at once; without it the replay
-- starts again when the frame is behind and runs up to the frame, where
-- it takes the speed (a frame's step that reaches the frame is the last
-- one run before a pause).
local function seek(frame, speed_after)
    frame = math.floor(math.min(math.max(frame, 0), last_frame()))
    H.jumped = frame
    if cached() then
        rewind_replay_to_frame(frame)
        set_replay_speed(speed_after)
        return
    end
    if frame < get_world_state().match_frame then
        rewind_replay()
    end
    H.seeking = nil
    if get_world_state().match_frame >= frame then
        set_speed(speed_after)
        return
    end
    H.seeking = {frame = frame, speed = speed_after}
    unfreeze_game()
end

local function step()
    seek(get_world_state().match_frame + 1, 0)
end

local function jump(frame)
    seek(frame, speed())
end

H.play_pause, H.change_speed, H.step, H.jump = play_pause, change_speed, step, jump

local function layout()
    local sw, sh = get_window_size()
    local y = sh - 64
    buttons = {}
    local x = 20
    local specs = {
        {speed() == 0 and "Play" or "Pause", play_pause},
        {"<<", function() change_speed(0.5) end},
        {">>", function() change_speed(2) end},
        {"Step", step},
    }
    for _, s in ipairs(specs) do
        local b = panel.button(s[1], x, y, FONTS.SMALL)
        b.run = s[2]
        buttons[#buttons + 1] = b
        x = x + b.w + 8
    end
    local close = panel.button("Close", 0, y, FONTS.SMALL)
    close.x = sw - 20 - close.w
    close.run = H.close
    buttons[#buttons + 1] = close
    local label_w = panel.width("Frame 00000 / 00000  x8.000", FONTS.SMALL) + 16
    timeline = {x = x + 8 + label_w, y = y + 8, w = close.x - 16 - (x + 8 + label_w), h = close.h - 16, label_x = x + 8}
    return sw, sh
end

add_hook("mouse_button_down", SET, function(button, x, y)
    if button ~= 1 then
        return nil
    end
    for _, b in ipairs(buttons) do
        if panel.inside(b, x, y) then
            b.run()
            return 1
        end
    end
    if timeline and timeline.w > 0 and x >= timeline.x and x <= timeline.x + timeline.w and
        y >= timeline.y - 6 and y <= timeline.y + timeline.h + 6 then
        jump((x - timeline.x) / timeline.w * last_frame())
        return 1
    end
    return nil
end)

add_hook("mouse_move", SET, function(x, y)
    hover = nil
    for i, b in ipairs(buttons) do
        if panel.inside(b, x, y) then
            hover = i
        end
    end
    return nil
end)

-- A seek ends on the frame asked for. The frame hook runs at the start of
-- a frame's step, which takes the replay one frame on; the frames of a
-- finished match fire no hook, so the drawing checks them.
local function seek_done(ahead)
    local seeking = H.seeking
    if seeking and get_world_state().match_frame + ahead >= seeking.frame then
        H.seeking = nil
        set_speed(seeking.speed)
    end
end
add_hook("enter_frame", SET, function() seek_done(1) end)

add_hook("draw2d", SET, function()
    if get_world_state().replay_mode == 0 then
        -- The replay is over and a match runs: the bar has nothing to do.
        H.close()
        return
    end
    seek_done(0)
    local sw, sh = layout()
    set_color(0.06, 0.06, 0.08, 0.85)
    draw_quad(0, sh - 76, sw, 76)
    for i, b in ipairs(buttons) do
        panel.draw_button(b, hover == i)
    end
    local ws = get_world_state()
    local total = last_frame()
    set_color(1, 1, 1, 1)
    local s = speed()
    local label = string.format("Frame %d / %d  %s", ws.match_frame, total, s == 0 and "paused" or ("x" .. s))
    draw_text(panel.fit(label, FONTS.SMALL, timeline.x - timeline.label_x - 8), timeline.label_x, timeline.y - 2, FONTS.SMALL)
    if timeline.w > 0 then
        set_color(0.25, 0.25, 0.3, 1)
        draw_quad(timeline.x, timeline.y, timeline.w, timeline.h)
        set_color(0.72, 0.18, 0.12, 1)
        draw_quad(timeline.x, timeline.y, timeline.w * math.min(ws.match_frame / total, 1), timeline.h)
    end
end)
