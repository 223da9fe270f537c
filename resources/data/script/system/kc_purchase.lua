-- KavoCredits: the packs on sale. Picking one sends the purchase to the
-- game's web service; its answer names the payment page, which opens in
-- the browser. Escape or Close leaves the window.

local SET = "kc_purchase"
local panel = dofile("system/panel.lua")
local KEY_ESCAPE = 27

local packs = {
    {credits = 1000, price = "1.99", id = "kc1000"},
    {credits = 5000, price = "8.99", id = "kc5000"},
    {credits = 12000, price = "19.99", id = "kc12000"},
    {credits = 30000, price = "44.99", id = "kc30000"},
}

KC_PURCHASE = {status = "", waiting = false, opened = nil}
local K = KC_PURCHASE
local rows, close_button, box = {}, nil, nil
local hover = nil

local function close(by_key)
    if not K.close then
        return
    end
    K.close = nil
    remove_hooks(SET)
    disable_menu_keyboard()
    panel.release_chat(SET, by_key)
end
-- The menu under the window takes it away when it goes (once: the window
-- may have closed itself before).
K.close = function() close(false) end

local function buy(pack)
    if K.waiting then
        return
    end
    if buy_kc("item=" .. pack.id) then
        K.waiting = true
        K.status = "Asking the web service for the payment page..."
    else
        K.status = "The purchase cannot start now: no web service is set, or another request runs."
    end
end
K.buy = function(i) buy(packs[i]) end

-- The payment page named in the web service's answer, if any.
local function payment_page(reply)
    return reply:match("(https?://[%w%.%-_:/%?=&%%]+)")
end

local function poll()
    if not K.waiting or get_network_task() ~= 0 then
        return
    end
    K.waiting = false
    local err = get_network_error()
    if err and err ~= "" then
        K.status = "The purchase failed: " .. err
        return
    end
    local url = payment_page(get_network_response() or "")
    if url then
        K.opened = url
        open_url(url)
        K.status = "The payment page opens in your browser. Your credits arrive once it is paid."
    else
        K.status = "The web service named no payment page."
    end
end

local function layout()
    local lh = panel.line_height(FONTS.MEDIUM) + 16
    box = panel.centre(520, 90 + #packs * (lh + 8) + 80)
    rows = {}
    local y = box.y + 70
    for i, p in ipairs(packs) do
        rows[i] = {x = box.x + 20, y = y, w = box.w - 40, h = lh, pack = p}
        y = y + lh + 8
    end
    close_button = panel.button("Close", 0, box.y + box.h - 52)
    close_button.x = box.x + box.w - 20 - close_button.w
end

add_hook("draw2d", SET, function()
    poll()
    layout()
    panel.frame(box)
    set_color(1, 1, 1, 1)
    draw_text("Buy KavoCredits", box.x + 20, box.y + 16, FONTS.MEDIUM)
    for i, r in ipairs(rows) do
        if hover == i then
            set_color(0.9, 0.35, 0.2, 1)
        else
            set_color(0.2, 0.2, 0.24, 1)
        end
        draw_quad(r.x, r.y, r.w, r.h)
        set_color(1, 1, 1, 1)
        draw_text(r.pack.credits .. " KavoCredits", r.x + 12, r.y + 8, FONTS.MEDIUM)
        local price = "$" .. r.pack.price
        draw_text(price, r.x + r.w - 12 - panel.width(price, FONTS.MEDIUM), r.y + 8, FONTS.MEDIUM)
    end
    if K.status ~= "" then
        set_color(1, 0.78, 0.3, 1)
        panel.draw_lines(panel.wrap(K.status, FONTS.SMALL, box.w - 60 - close_button.w), box.x + 20, box.y + box.h - 60, FONTS.SMALL)
    end
    panel.draw_button(close_button)
end)

add_hook("mouse_move", SET, function(x, y)
    hover = nil
    for i, r in ipairs(rows) do
        if panel.inside(r, x, y) then
            hover = i
        end
    end
end)

panel.on_clicks(SET, function()
    local list = {{close_button, close}}
    for _, r in ipairs(rows) do
        list[#list + 1] = {r, function() buy(r.pack) end}
    end
    return box, list
end)

add_hook("key_down", SET, function(key)
    if key == KEY_ESCAPE then
        close(true)
        return 1
    end
end)

panel.hold_chat()
-- The window stands over the menu, a display of its own: the game hands
-- the keys to the scripts first only so, and Escape closes this window
-- rather than the menu.
enable_menu_keyboard()
