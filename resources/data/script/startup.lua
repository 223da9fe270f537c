-- Runs before every script that is loaded on its own. Scripts register
-- their hooks in named sets, so that several scripts can share one event
-- and each can take its own hooks away again:
--   add_hook(event, set_name, fn)   adds fn to the event under set_name
--   remove_hooks(set_name)          takes every hook of that set away
-- An event's functions run in the order their sets were added; the first
-- result that is not nil is the event's result.

local sets = {} -- event name -> list of {name = set name, fn = function}
-- Tells the game which set runs, so that a set whose call runs past the
-- scripts' limits loses its hooks and no other set does.
local hook_set_running = hook_set_running or function() end

local function dispatcher(event)
    return function(...)
        local result = nil
        -- A copy: a function may add or remove hooks while it runs.
        local list = {}
        for i, entry in ipairs(sets[event] or {}) do
            list[i] = entry
        end
        for _, entry in ipairs(list) do
            local outer = hook_set_running(entry.name)
            local r = entry.fn(...)
            hook_set_running(outer)
            if result == nil and r ~= nil then
                result = r
            end
        end
        return result
    end
end

function add_hook(event, set_name, fn)
    if type(event) ~= "string" or type(fn) ~= "function" then
        return
    end
    set_name = tostring(set_name)
    local list = sets[event]
    if list == nil then
        list = {}
        sets[event] = list
    end
    for _, entry in ipairs(list) do
        if entry.name == set_name then
            entry.fn = fn
            return
        end
    end
    list[#list + 1] = {name = set_name, fn = fn}
    set_event_hook(event, dispatcher(event))
end

function remove_hooks(set_name)
    set_name = tostring(set_name)
    for event, list in pairs(sets) do
        for i = #list, 1, -1 do
            if list[i].name == set_name then
                table.remove(list, i)
            end
        end
        if #list == 0 then
            sets[event] = nil
            pcall(set_event_hook, event, nil)
        end
    end
end
