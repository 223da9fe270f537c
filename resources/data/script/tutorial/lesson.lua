-- The lessons' shared runner: a panel at the left with the step, its text
-- and the hint for a wrong action; steps wait for the player. Load it with
--   local lesson = dofile("tutorial/lesson.lua")
--   lesson.run{set = ..., state = <table the lesson's state is kept in>,
--              world = <world file under data/mod, optional>, steps = {...}}
--
-- A step: title, text, and what ends it:
--   poll()                true once the player has done it (checked each frame)
--   select(player, joint) on a joint selection: true to go on, or a hint
--   commit = true         the step ends when the turn starts (Space)
--   fight = true          the step ends when the match is won; a lost or
--                         drawn match gets a hint and Space fights again
--   ended = true          the step ends when the match ends
--   turns = true          Space plays turns during the step
--   space(state)          on Space: a hint refuses the turn, nil lets it run
-- and what counts as wrong: keys = {[key code] = hint}, key(key) returning
-- a hint, or Space before a commit or fight step (always a hint).
-- start() runs when the step begins; new_game() (on the lesson) on each new
-- match. The lesson names itself (name) and the lesson after it (next):
-- once the last step is done the panel says the lesson is done and what
-- comes next, until Escape or the next match.

local panel = dofile("system/panel.lua")
local lesson = {}

local KEY_SPACE, KEY_ESCAPE = 32, 27
lesson.FIGHTER, lesson.UKE = 0, 1

function lesson.joint_states(player)
    local out = {}
    for j = 0, 19 do
        out[j] = get_joint_info(player, j).state
    end
    return out
end

-- Whether the fighter's hand (or its wrist) is selected.
function lesson.hand_selected()
    local ws = get_world_state()
    return ws.selected_player == lesson.FIGHTER and
        (ws.selected_joint == 10 or ws.selected_joint == 11 or
         ws.selected_body == 11 or ws.selected_body == 12)
end

function lesson.uke_dismembered()
    for j = 0, 19 do
        if get_joint_dismember(lesson.UKE, j) then
            return true
        end
    end
    return false
end

-- The lesson's panel: a title, its text and a hint (may be empty).
function lesson.draw_panel(title, text, hint_text)
    local sw = get_window_size()
    local w = math.min(460, math.floor(sw * 0.36))
    local inner = w - 32
    local body = panel.wrap(text, FONTS.SMALL, inner)
    local hint = hint_text ~= "" and panel.wrap(hint_text, FONTS.SMALL, inner) or {}
    local lh = panel.line_height(FONTS.SMALL)
    local mh = panel.line_height(FONTS.MEDIUM)
    local h = 20 + mh + 8 + #body * lh + (#hint > 0 and (#hint * lh + 10) or 0) + 16
    -- At the left, clear of the fighters, the timer and the game's own
    -- prompts at the bottom.
    local box = {x = 20, y = 100, w = w, h = h}
    panel.frame(box)
    set_color(1, 1, 1, 1)
    draw_text(panel.fit(title, FONTS.MEDIUM, inner), box.x + 16, box.y + 16, FONTS.MEDIUM)
    local y = panel.draw_lines(body, box.x + 16, box.y + 20 + mh + 8, FONTS.SMALL)
    if #hint > 0 then
        set_color(1, 0.78, 0.3, 1)
        panel.draw_lines(hint, box.x + 16, y + 10, FONTS.SMALL)
    end
end

function lesson.run(L)
    lesson.started = true
    local T = L.state
    T.step, T.hint, T.done, T.lost, T.closed = 0, "", false, false, false
    local steps = L.steps
    local ghost_at_open = get_ghost()

    local function start_step(n)
        T.step = n
        T.hint = ""
        local s = steps[n]
        if s and s.start then
            s.start(T)
        end
    end

    local function close()
        T.closed = true
        remove_hooks(L.set)
        set_ghost(ghost_at_open)
    end
    T.close = close

    local done_set = L.set .. "_done"
    local function show_done()
        local text = "You have finished " .. (L.name or "this lesson") .. ". " ..
            (L.next or "That was the last lesson.") .. " Press Escape for the menu."
        add_hook("draw2d", done_set, function()
            lesson.draw_panel("Lesson done", text, "")
        end)
        local function leave()
            remove_hooks(done_set)
            return nil
        end
        add_hook("key_down", done_set, function(key)
            if key == KEY_ESCAPE then
                leave()
            end
            return nil
        end)
        add_hook("new_game", done_set, leave)
    end

    local function next_step()
        if T.step >= #steps then
            T.done = true
            close()
            show_done()
            return
        end
        start_step(T.step + 1)
    end
    T.next_step = next_step

    -- Whether Space may commit now: from the first step that commits or
    -- fights on.
    local function space_allowed()
        for i = 1, T.step do
            if steps[i].commit or steps[i].fight or steps[i].turns or steps[i].ended then
                return true
            end
        end
        return false
    end

    add_hook("joint_select", L.set, function(player, joint)
        local s = steps[T.step]
        if s and s.select and joint >= 0 then
            local r = s.select(player, joint)
            if r == true then
                next_step()
            elseif type(r) == "string" then
                T.hint = r
            end
        end
        return nil
    end)

    -- Escape leaves the lesson (its release opens the menu, as always).
    add_hook("key_down", L.set, function(key)
        if key == KEY_ESCAPE then
            close()
        end
        return nil
    end)

    add_hook("key_up", L.set, function(key)
        local s = steps[T.step]
        if not s then
            return nil
        end
        if key == KEY_SPACE then
            if s.fight and T.lost then
                T.lost = false
                T.hint = ""
                start_new_game()
                return 1
            end
            if not space_allowed() then
                T.hint = "Not yet: first " .. s.title:lower() .. ". " .. s.text
                return 1
            end
            local refused = s.space and s.space(T)
            if refused then
                T.hint = refused
                return 1
            end
            return nil
        end
        local hint = (s.keys and s.keys[key]) or (s.key and s.key(key))
        if hint then
            T.hint = hint
            return 1
        end
        return nil
    end)

    add_hook("exit_freeze", L.set, function()
        local s = steps[T.step]
        if s and s.commit then
            next_step()
        elseif s and s.turn then
            s.turn(T)
        end
    end)

    add_hook("enter_freeze", L.set, function()
        local s = steps[T.step]
        if s and s.freeze then
            s.freeze(T)
        end
    end)

    add_hook("end_game", L.set, function()
        local s = steps[T.step]
        if s and s.ended then
            next_step()
            return
        end
        if not s or not s.fight then
            return
        end
        if get_world_state().winner == lesson.FIGHTER or lesson.uke_dismembered() then
            T.won = true
            next_step()
        else
            T.lost = true
            T.hint = s.lost or "Uke held out this time. Press Space to fight again."
        end
    end)

    add_hook("new_game", L.set, function()
        T.lost = false
        select_player(lesson.FIGHTER)
        if L.new_game then
            L.new_game(T)
        end
        -- A new match resets the fighters: the step looks at them afresh.
        local s = steps[T.step]
        if s and s.start then
            s.start(T)
        end
    end)

    add_hook("draw2d", L.set, function()
        local s = steps[T.step]
        if not s then
            return
        end
        if s.poll and s.poll(T) then
            next_step()
            s = steps[T.step]
            if not s or T.done then
                return
            end
        end
        lesson.draw_panel(string.format("%d/%d  %s", T.step, #steps, s.title), s.text, T.hint)
    end)

    if L.world then
        run_cmd("lm " .. L.world)
    end
    select_player(lesson.FIGHTER)
    if L.new_game then
        L.new_game(T)
    end
    start_step(1)
end

-- Loaded on its own (from the Scripts window, say) the runner plays
-- nothing: one frame later, when no lesson has started it, it says what it
-- is and where the lessons are.
add_hook("draw2d", "lesson_runner_alone", function()
    remove_hooks("lesson_runner_alone")
    if not lesson.started then
        echo("tutorial/lesson.lua is the lessons' shared runner and plays nothing by itself. " ..
            "Start a lesson from Fight School in the main menu, or load tutorial/tutorial1.lua " ..
            "for the first one.")
    end
end)

return lesson
