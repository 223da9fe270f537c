/*
 * Runs one frame: it polls the online services, hands finished downloads and file lists to Lua,
 * handles server traffic, steps the match, ghost or replay, and then draws. The stepping part runs
 * only when the current display has a world, while polling and drawing run on every frame. World
 * and game state are shared through get_worldstate and get_gamestate, and ghost_cache_state
 * decides whether a ghost is simulated or played from its cache.
 */
#include "simloop.h"
#include "kv_browser.h"
#include "kv_console_online.h"
#include "kv_lobby.h"
#include "reward_client.h"
#include "kv_login.h"

#include <cmath>

#include <SDL.h>

#include "beatdown.h"
#include "camera.h"
#include "camera_keyframe.h"
#include "downloader.h"
#include "drawstuff.h"
#include "ghost.h"
#include "kv_browser.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_network.h"
#include "lua_network.h"
#include "lua_wrapper.h"
#include "matchmake_client.h"
#include "menu.h"
#include "options.h"
#include "player_cache.h"
#include "purchase.h"
#include "replay.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"

// A flag, not a count: after two locks a single unlock releases it.
static int step_lock = 0;

void lock_step()
{
    step_lock = 1;
}
void unlock_step()
{
    step_lock = 0;
}
int get_step_lock()
{
    return step_lock;
}

void browser_refresh()
{
    if (get_browser())
        get_browser()->refreshMaster();
}

void update_entropy()
{
    worldstate_t *w = get_worldstate();
    int now = (int)SDL_GetTicks();
    int delta = now - w->last_tick;
    // A gap of 16 ms is kept as 16; a gap of 0, a negative one or one of 350 becomes 200.
    w->frame_delta = (delta < 1 || delta > 200) ? 200 : delta;
    w->last_tick = now;
}

// The list cursor moves one row every 10 frames while a scroll flag is set.
static void scroll_menu(int *menu_check)
{
    if (!menu)
        return;
    // Both directions share one counter that keeps its value between scrolls, so the first move
    // comes 1 to 10 frames after the flag is set. The flag is cleared once the cursor reaches the
    // first or last row.
    if (menu->scroll_up) {
        ++*menu_check;
        if (*menu_check % 10 == 0) {
            trace_step("menu_up");
            menu->menu_up();
            if (menu->get_selected_menu() <= 0)
                menu->scroll_up = false;
        }
    }
    if (menu->scroll_down) {
        ++*menu_check;
        if (*menu_check % 10 == 0) {
            trace_step("menu_down");
            menu->menu_down();
            if (menu->get_selected_menu() >= menu->count - 1)
                menu->scroll_down = false;
        }
    }
}

// Exactly one of: the replay cache, the match, or the ghost preview.
static void advance(int pause)
{
    worldstate_t *w = get_worldstate();
    if (get_player_cache_state() && options[OPT_REPLAYCACHE].value) {
        trace_step("step_game_cache");
        step_game_cache();
        return;
    }
    if (w->ghost_mode == 0) {
        trace_step("step_game");
        step_game(pause);
        return;
    }
    if (ghost_cache_state == 0) {
        trace_step("step_game_ghost");
        step_game_ghost();
        return;
    }
    // Cached playback goes on only while the next frame is in the cache. With position 41.5, step
    // 1 and a last cached frame of 42, next is 43; if the ghost is longer than that, the state
    // drops to 0 and the frame is simulated instead.
    int next = (int)ceil(w->ghost_position + w->ghost_step);
    if (next > get_last_ghost_cache_frame() && next < w->ghost_length) {
        ghost_cache_state = 0;
        trace_step("step_game_ghost");
        step_game_ghost();
        return;
    }
    trace_step("step_game_ghost_cache");
    step_game_ghost_cache();
    // The cached step can itself end cached playback, so the state is read again and the ghost is
    // then simulated within the same frame.
    if (ghost_cache_state == 0) {
        trace_step("step_game_ghost");
        step_game_ghost();
    }
}

static bool display_has_world()
{
    const display_t *row = display_row(get_game_display());
    return row && row->world;
}

void simLoop(int pause)
{
    static int check = 0;
    static int menu_check = 0;
    gamestate_t *gs = get_gamestate();
    worldstate_t *w = get_worldstate();

    gs->frame_tick = (int)SDL_GetTicks();
    // Reset before the Lua callbacks below, so an override from an earlier frame does not carry
    // over.
    set_lua_cursor_override(-1);

    int n = check++;

    // Frames 0, 5, 10 and so on poll here, and odd frames run the callbacks below, so frame 5 does
    // both.
    if (n % 5 == 0) {
        trace_step("matchmake_poll");
        matchmake_poll();
        trace_step("purchase_update");
        purchase_update();
        trace_step("lua_network_update");
        lua_network_update();
    }

    if (n % 2 == 1) {
        DIRodAvoruvo *lua = get_lua_wrapper();
        trace_step("downloader_async_callback");
        if (lua)
            lua->downloader_async_callback();
        trace_step("downloader_complete_callback_async");
        downloader_complete_callback_async();
        trace_step("filebrowser_async_callback");
        if (lua)
            lua->filebrowser_async_callback();
    }

    trace_step("dsLoadAsyncGraphics");
    dsLoadAsyncGraphics();

    // Completions of account checks (not one of the traced frame steps).
    login_poll();

    if (get_game_display() != 0)
        scroll_menu(&menu_check);

    // A connection under way finishes here, never waiting.
    net_poll_connect();
    lobby_poll();
    browser_poll();
    reward_client_poll_main();
    console_online_poll();
    // Tested after net_poll_connect, so a connection completed in this frame can already be
    // served. The null test must come before is_connected.
    bool online = gs->game_type == 1 && network && network->is_connected();
    if (online) {
        trace_step("checkNetworkTraffic");
        checkNetworkTraffic();
        // Sends only when more than 1000 ms lie between rtghost_tick and this frame's tick, and
        // not while rtghost_force is set.
        if (w->rtghost_force == 0 && w->rtghost_tick + 1000 < gs->frame_tick) {
            trace_step("net_send_rtghost");
            net_send_rtghost(true);
        }
    }

    // Read once, so the stepping and the keyframe test below agree even if the display changes
    // during the frame.
    bool world = display_has_world();
    if (world) {
        trace_step("check_unfreeze");
        check_unfreeze();
        trace_step("check_freeze");
        check_freeze();
        trace_step("pre_draw_callback");
        if (get_lua_wrapper())
            get_lua_wrapper()->pre_draw_callback();
        advance(pause);
        if (gs->game_type == 1 && gs->num_bouts < w->num_players) {
            trace_step("set_turn_timeout");
            set_turn_timeout();
        }
    }

    trace_step("draw_all");
    draw_all(&game_rules, &net_gameinfo);
    trace_step("fade_out_limb_damage");
    fade_out_limb_damage(w);

    // Comes after draw_all, so the keyframe takes the camera as drawing left it, on match frames
    // 0, 10, 20 and so on.
    if (world && camera_cache_mode == 2 && w->match_frame % 10 == 0) {
        trace_step("save_camera_keyframe");
        save_camera_keyframe(w->match_frame, dsGetLookAt(), dsGetLookFrom());
    }
}
