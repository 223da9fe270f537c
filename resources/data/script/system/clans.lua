-- Clan info: the clan of the player named in the argument (or the clan of
-- that name or tag), from the clan list the game's web service hands out.
-- Without a web service a message says so. Close, Return or Escape leaves.
--
-- The list, data/script/clans/clans.txt, has one clan a line, its fields
-- separated by tabs: id, name, tag, level, members (a number), leaders and
-- the roster (both comma-separated names). Lines starting with # are
-- comments.

local SET = "clans"
local panel = dofile("system/panel.lua")
local LIST = "clans/clans.txt"
local WAIT_MS = 15000

CLANS = {}
local C = CLANS
C.who = ARG and ARG:match("^%s*(.-)%s*$") or ""
C.state = "asking"   -- asking, shown, none (no web service), missing, failed
C.clan = nil

local function split(text, sep)
    local out = {}
    for part in (text .. sep):gmatch("(.-)" .. sep) do
        out[#out + 1] = part
    end
    return out
end

local function names(text)
    local out = {}
    for n in (text or ""):gmatch("[^,]+") do
        out[#out + 1] = n:match("^%s*(.-)%s*$")
    end
    return out
end

-- The clan a player belongs to, or the clan of that name or tag. A
-- "[TAG]" in front of the player's name counts as the tag.
local function find_clan(who)
    local low = who:lower()
    local tag = who:match("^%[([^%]]+)%]")
    local f = io.open(LIST, "r")
    if not f then
        return nil, false
    end
    local found = nil
    for line in f:lines() do
        if line:sub(1, 1) ~= "#" and line:find("\t", 1, true) then
            local clean = line:gsub("\r$", "")
            local v = split(clean, "\t")
            local clan = {id = tonumber(v[1]), name = v[2] or "", tag = v[3] or "", level = v[4] or "?",
                          members = v[5] or "?", leaders = names(v[6]), roster = names(v[7])}
            local hit = clan.name:lower() == low or clan.tag:lower() == low or
                (tag and clan.tag:lower() == tag:lower())
            for _, n in ipairs(clan.roster) do
                hit = hit or n:lower() == low
            end
            if hit then
                found = clan
                break
            end
        end
    end
    f:close()
    return found, true
end

local function show()
    local clan, have_list = find_clan(C.who)
    if clan then
        C.clan = clan
        C.state = "shown"
    elseif have_list then
        C.state = "missing"
    else
        C.state = "failed"
    end
end

local function close(by_key)
    remove_hooks(SET)
    panel.release_chat(SET, by_key)
end

local function message()
    local who = C.who ~= "" and C.who or "this player"
    if C.state == "asking" then
        return "Asking the web service for the clans..."
    elseif C.state == "none" then
        return "Clan information comes from the game's web service, and none is set (setting \"webhost\")."
    elseif C.state == "missing" then
        return who .. " is in no clan the web service knows."
    elseif C.state == "failed" then
        return "The web service sent no clan list."
    end
    return nil
end

local close_button, box

add_hook("draw2d", SET, function()
    if C.state == "asking" and get_world_state().frame_tick > C.deadline then
        C.state = "failed"
    end
    local lines = {}
    local text = message()
    local inner = math.min(520, (get_window_size())) - 40
    if text then
        lines = panel.wrap(text, FONTS.SMALL, inner)
    else
        local c = C.clan
        lines = {
            panel.fit(c.name .. (c.tag ~= "" and (" [" .. c.tag .. "]") or ""), FONTS.SMALL, inner),
            "Level " .. c.level .. ", " .. c.members .. " members",
        }
        for _, l in ipairs(panel.wrap("Leaders: " .. table.concat(c.leaders, ", "), FONTS.SMALL, inner)) do
            lines[#lines + 1] = l
        end
    end
    local lh = panel.line_height(FONTS.SMALL)
    box = panel.centre(520, 16 + panel.line_height(FONTS.MEDIUM) + 12 + #lines * lh + 16 + 50)
    close_button = panel.button("Close", 0, box.y + box.h - 50)
    close_button.x = box.x + box.w - 20 - close_button.w
    panel.frame(box)
    set_color(1, 1, 1, 1)
    draw_text(panel.fit("Clan of " .. (C.who ~= "" and C.who or "?"), FONTS.MEDIUM, inner), box.x + 20, box.y + 16, FONTS.MEDIUM)
    panel.draw_lines(lines, box.x + 20, box.y + 16 + panel.line_height(FONTS.MEDIUM) + 12, FONTS.SMALL)
    panel.draw_button(close_button)
end)

panel.on_clicks(SET, function() return box, {{close_button, close}} end)
panel.on_close_keys(SET, close)

add_hook("downloader_complete", SET, function(name)
    if C.state == "asking" and tostring(name):find("clans/clans.txt", 1, true) then
        show()
    end
end)

panel.hold_chat()

-- Nothing queued: no web service is set.
C.deadline = get_world_state().frame_tick + WAIT_MS
download_clan(1)
local queued = false
local list = get_downloads()
if type(list) == "table" then
    for _, path in pairs(list) do
        if tostring(path):find("clans/clans.txt", 1, true) then
            queued = true
        end
    end
end
if not queued then
    C.state = "none"
end
