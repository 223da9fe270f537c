/*
 * Turns key and mouse events into actions on the match. Key events enter through client_command,
 * which offers them to the scripts, tracks held movement keys on presses, and on releases runs the
 * command table, whose rows lead to the hit_button functions and the camera modes. Mouse events
 * enter through pick, which filters by display and script hooks before mouse_pick casts a ray at
 * the figures and writes the hit into the selection in the game state. The joint keys and clicks
 * then act on that selection, so it has to be written before they run. The paths share
 * game_display, the replay speed with its kept copy for pauses, and ghost_cache_state, which is
 * set to 0 whenever the preview no longer fits.
 */
#include "game.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include <SDL.h>

#include "beatdown.h"
#include "camera.h"
#include "camera_keyframe.h"
#include "dirfiles.h"
#include "drawstuff.h"
#include "events.h"
#include "ghost.h"
#include "gui/coregui.h"
#include "hair.h"
#include "history.h"
#include "kv_chat.h"
#include "kv_comicfx.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_localize.h"
#include "kv_math.h"
#include "kv_network.h"
#include "kv_particle.h"
#include "kv_sound.h"
#include "kv_usagestats.h"
#include "lua_wrapper.h"
#include "menu.h"
#include "options.h"
#include "player_cache.h"
#include "protocol.h"
#include "render.h"
#include "replay.h"
#include "screenshot.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "struct.h"
#include "textinput.h"
#include "trail_emitter.h"
#include "world.h"

// Reset to 0 by mouse_pick before each ray test, then 1 when the ray meets a joint and 2 when the
// pick settles on a hand that can grip.
int mouse_on_player = 0;
// A click on this player reports to the scripts but changes no selection. The default of -1
// matches no fighter, since hits carry indices from 0 up.
int disable_player_pick = -1;
// While nonzero, presses in the match display set no movement bits and start no mouse look.
// Releases are still handled, so a key held when this is switched on does not stay stuck.
unsigned char disable_camera_input = 0;

// The display that close_menu goes back to.
static int old_game_display = 0;

// Player 0's trail lifetimes while the shop preview shows its own.
static int decayrate[4] = {0, 0, 0, 0};
static bool decayrate_saved = false;

// Localised texts of the camera keys.
enum {
    TEXT_KEYFRAMES_CLEARED = 83,
    TEXT_KEYFRAME_SAVED = 84,
    TEXT_DEFAULT_CAMERA = 85,
    TEXT_FREE_ORBITAL_CAMERA = 86,
    TEXT_FREE_CAMERA = 87,
    TEXT_KAVO_CAMERA = 88,
    TEXT_UKE_CAMERA = 89,
};

// Interface sounds of the selection: sound set 4 on channel 6.
enum { SOUND_SELECT_PLAYER = 32, SOUND_JOINT_OVER = 34 };

static void play_interface(int sound)
{
    dsPlay(4, 6, sound, 1, 0);
}

// A fighter of the running match, or null.
static player_t *fighter(int player)
{
    worldstate_t *w = get_worldstate();
    // The selected and own player are -1 when there is none, and scripts can set the selection
    // too, so callers pass the index unchecked and test for null instead.
    if (player < 0 || player >= w->num_players || player >= MAX_FIGHTERS)
        return nullptr;
    return get_player(player);
}

// Tells only the kind of game, not whether the connection still stands; multi_game_on adds that
// test.
static bool online()
{
    return get_gamestate()->game_type == 1;
}

// A game on a game server whose connection is up.
static bool multi_game_on()
{
    return online() && network && network->is_connected();
}

static bool grip_allowed()
{
    return (get_gamerules()->flags & RULE_FLAG_NOGRIP) == 0;
}

static bool gui_modal()
{
    return coregui && coregui->isModal();
}

static bool editor_testing()
{
    return coregui && coregui->isModmakerTesting();
}

static void chat_text(int id)
{
    push_chat_message(getText(id), 4);
}

static void step_hairs()
{
    if (!hairs)
        return;
    for (int i = 0; i < 4; i++)
        hairs[i].step(false);
}

// Stains exist only where something draws them.
static void clear_blood_stains()
{
    if (render)
        dsClearBloodStains();
}

static void send_ready()
{
    // READY goes out once per clearing of the flag. A missing network counts as a failed send, and
    // the flag is set whatever the result, so neither the message nor the error repeats while it
    // stays 1.
    net_gameinfo_t *gi = get_net_gameinfo();
    if (!gi->ready && (!network || network->send_buf("READY\n") == -1))
        net_error();
    gi->ready = 1;
}

// ---- Script keys

int sdl_to_lua_key(int key)
{
    struct KeyNumber {
        int key, number;
    };
    // SDL 2 numbers keys that have no character with bit 30 set, far above what scripts are given
    // here. The table maps them to small numbers: SDLK_UP becomes 273.
    static const KeyNumber table[] = {
        {SDLK_KP_0, 256},        {SDLK_KP_1, 257},       {SDLK_KP_2, 258},
        {SDLK_KP_3, 259},        {SDLK_KP_4, 260},       {SDLK_KP_5, 261},
        {SDLK_KP_6, 262},        {SDLK_KP_7, 263},       {SDLK_KP_8, 264},
        {SDLK_KP_9, 265},        {SDLK_KP_PERIOD, 266},  {SDLK_KP_DIVIDE, 267},
        {SDLK_KP_MULTIPLY, 268}, {SDLK_KP_MINUS, 269},   {SDLK_KP_PLUS, 270},
        {SDLK_KP_ENTER, 271},    {SDLK_KP_EQUALS, 272},  {SDLK_UP, 273},
        {SDLK_DOWN, 274},        {SDLK_RIGHT, 275},      {SDLK_LEFT, 276},
        {SDLK_INSERT, 277},      {SDLK_HOME, 278},       {SDLK_END, 279},
        {SDLK_PAGEUP, 280},      {SDLK_PAGEDOWN, 281},   {SDLK_F1, 282},
        {SDLK_F2, 283},          {SDLK_F3, 284},         {SDLK_F4, 285},
        {SDLK_F5, 286},          {SDLK_F6, 287},         {SDLK_F7, 288},
        {SDLK_F8, 289},          {SDLK_F9, 290},         {SDLK_F10, 291},
        {SDLK_F11, 292},         {SDLK_F12, 293},        {SDLK_F13, 294},
        {SDLK_F14, 295},         {SDLK_F15, 296},        {SDLK_NUMLOCKCLEAR, 300},
        {SDLK_CAPSLOCK, 301},    {SDLK_SCROLLLOCK, 302}, {SDLK_RSHIFT, 303},
        {SDLK_LSHIFT, 304},      {SDLK_RCTRL, 305},      {SDLK_LCTRL, 306},
        {SDLK_RALT, 307},        {SDLK_LALT, 308},       {SDLK_RGUI, 311},
        {SDLK_LGUI, 312},        {SDLK_MODE, 313},       {SDLK_HELP, 315},
        {SDLK_PRINTSCREEN, 316}, {SDLK_SYSREQ, 317},     {SDLK_PAUSE, 318},
        {SDLK_MENU, 319},        {SDLK_POWER, 320},      {SDLK_UNDO, 322},
    };
    for (const KeyNumber &k : table) {
        if (k.key == key)
            return k.number;
    }
    // Keys outside the table pass through, so the letter a reaches the scripts as its character
    // code 97.
    return key;
}

void handle_chat_scroll(int key)
{
    // Display 0 is the match view and 27 the open chat line; in other displays these keys do not
    // scroll the chat.
    int display = game_display;
    if (display != 0 && display != 27)
        return;
    KvMenu *list = get_chat_menu();
    if (!list)
        return;
    // In the chat line the keypad scrolls only with Num Lock on.
    bool keypad = display == 0 || (SDL_GetModState() & KMOD_NUM);
    // The key is not consumed here: the caller goes on with the same press, so scripts still see
    // it after the list has scrolled.
    if (key == SDLK_PAGEDOWN || (keypad && key == SDLK_KP_3))
        list->menu_key_down(0);
    else if (key == SDLK_PAGEUP || (keypad && key == SDLK_KP_9))
        list->menu_key_up(0);
    else if (key == SDLK_HOME || (keypad && key == SDLK_KP_7))
        list->menu_first();
    else if (key == SDLK_END || (keypad && key == SDLK_KP_1))
        list->menu_last();
}

// ---- Keys

// Bits of wasd_key; the same six shifted left by 6 mean held with Shift.
static int movement_bit(int scancode)
{
    // Scancodes name positions on the keyboard, so the movement block stays in place on other
    // layouts. A key without a bit gives 0, which changes nothing when it is or-ed into wasd_key.
    switch (scancode) {
    case SDL_SCANCODE_W:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8:
        return 0x1;
    case SDL_SCANCODE_S:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2:
        return 0x2;
    case SDL_SCANCODE_A:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4:
        return 0x4;
    case SDL_SCANCODE_D:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6:
        return 0x8;
    case SDL_SCANCODE_Q:
        return 0x10;
    case SDL_SCANCODE_E:
        return 0x20;
    default:
        return 0;
    }
}

static bool mouse_look_key(int scancode)
{
    return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_LGUI ||
           scancode == SDL_SCANCODE_RALT || scancode == SDL_SCANCODE_RGUI;
}

static bool live_shift()
{
    // Asks for the keyboard state at the moment of the call, while the modifiers argument of the
    // key functions is what the caller passed with the event; the two can differ.
    return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

// Speed keys write the kept speed while the world is paused.
static double *speed_target()
{
    // With the player cache on, a pause holds replay_speed at 0 and hit_button_pause copies
    // prev_replay_speed back on resuming. Writing replay_speed during a pause would therefore
    // start motion at once and be lost later.
    return get_worldstate()->game_paused ? &prev_replay_speed : &replay_speed;
}

static double snap_speed(double x)
{
    // Repeated steps of 0.01 leave a tiny remainder where zero is meant. Half a step is the
    // tolerance, so the tests for exactly 0.0 elsewhere, as in hit_button_newgame, still recognise
    // a stopped replay.
    return (x > -0.005 && x < 0.005) ? 0.0 : x;
}

// One step of comma (down) or period (up). The limits are not symmetric,
// so from 0.1 a step down gives 0.09 and a step up 0.2.
static double speed_step(double x, bool up)
{
    x = snap_speed(x);
    double step;
    // Steps are 0.01 near zero, 0.1 up to one and 1.0 beyond: going up, 0.05 gives 0.06, 0.5 gives
    // 0.6 and 1.0 gives 2.0, while going down, 2.0 gives 1.0 and 1.0 gives 0.9. The limits of
    // 0.099 and 0.99 lie just under the round values, so a sum that falls slightly short of 0.1 or
    // 1.0 still counts as having reached it.
    if (up)
        step = (x >= -0.1 && x < 0.099) ? 0.01 : (x < -1.0 || x >= 0.99) ? 1.0 : 0.1;
    else
        step = (x > -0.099 && x <= 0.1) ? -0.01 : (x <= -0.99 || x > 1.0) ? -1.0 : -0.1;
    return snap_speed(x + step);
}

static void replay_folder_step(worldstate_t *ws, int direction)
{
    // The index wraps within whichever list is current: with five replays, next from 4 gives 0 and
    // previous from 0 gives 4. The camera is set up after the load, for the replay that is now in
    // the world.
    int count = currentReplayFolder != 0 ? num_replays_custom : num_replays;
    if (direction > 0) {
        replay_auto_idx++;
        if (replay_auto_idx >= count)
            replay_auto_idx = 0;
    } else {
        if (replay_auto_idx <= 0)
            replay_auto_idx = count;
        replay_auto_idx--;
    }
    load_replay_idx(replay_auto_idx);
    init_camera(ws, 0);
}

static void leave_keyframe_playback()
{
    if (camera_cache_mode == 3)
        camera_cache_mode = 0;
}

// The camera in a figure's head, mode 1 or 2; nothing when it is on.
static void head_camera(int mode, int text)
{
    if (camera_mode == mode)
        return;
    camera_mode = mode;
    leave_keyframe_playback();
    dsSetFov(90.0f);
    chat_text(text);
}

static void watch_player(worldstate_t *ws, int player)
{
    camera_mode = 7;
    leave_keyframe_playback();
    dsSetFov(50.0f);
    // Clearing the selection first makes zoom_player see a change even when this player was
    // already selected, so its sound and cache reset also happen then.
    get_gamestate()->selected_player = -1;
    set_camera(ws, 0.97f);
    zoom_player(player);
    rewind_ghost(1);
}

static void space_key(worldstate_t *ws, int modifiers)
{
    // The states are tested in order and one of them takes the key: a replay on screen, a finished
    // match, a match with no turn running, and last a running turn, where the key matters only
    // online.
    gamestate_t *gs = get_gamestate();
    if (gs->replay_mode != 0) {
        int timeout = get_button_replay_timeout();
        // A timeout of 0 means no waiting. Space at the end of a match on tick 12000 sets it to
        // 15000, so further presses during the replay are ignored through tick 15000 instead of
        // throwing the replay away for a new game.
        if (timeout == 0 || gs->frame_tick > timeout)
            hit_button_newgame();
        return;
    }
    if (ws->game_over && ws->gameover_timelimit != -1) {
        if (!online())
            hit_button_replay(0);
        set_button_replay_timeout(gs->frame_tick + 3000);
        return;
    }
    if (!game_is_on()) {
        hit_button_step((modifiers & KMOD_SHIFT) ? 1 : 0);
        return;
    }
    if (online()) {
        net_send_rtghost(true);
        send_ready();
    }
}

static void joint_keys(int scancode, int modifiers)
{
    gamestate_t *gs = get_gamestate();
    if (gs->replay_mode != 0)
        return;
    if (online()) {
        // Someone who owns a fighter may edit that one only, and no longer once it is marked
        // ready.
        if (gs->own_player != -1 && gs->own_player != gs->selected_player)
            return;
        player_t *own = fighter(gs->own_player);
        if (own && own->ready == 1)
            return;
    }
    switch (scancode) {
    case SDL_SCANCODE_C:
        mussle_toggle_hold_all();
        break;
    case SDL_SCANCODE_B:
        ghost_toggle();
        break;
    case SDL_SCANCODE_Z:
        if (modifiers & KMOD_CTRL)
            mussle_undo();
        else
            mussle_toggle_force();
        break;
    case SDL_SCANCODE_L:
        mussle_toggle_grip();
        break;
    case SDL_SCANCODE_V:
        mussle_toggle_grips();
        break;
    case SDL_SCANCODE_X:
        mussle_toggle_hold();
        break;
    default:
        break;
    }
}

// The command table of key releases. Returns after the first row whose key
// and modifiers match, whether or not its condition holds; the keys that
// no row takes change joints.
static void command_table(worldstate_t *ws, int key, int scancode, int modifiers)
{
    gamestate_t *gs = get_gamestate();
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool newmenu = options[OPT_NEWMENU].value != 0;
    const bool menudebug = options[OPT_MENUDEBUG].value != 0;
    // Comma and period are recognised by position, the letters below by the character on the key.
    const bool comma = scancode == SDL_SCANCODE_COMMA;
    const bool period = scancode == SDL_SCANCODE_PERIOD;

    if (scancode == SDL_SCANCODE_SPACE) {
        space_key(ws, modifiers);
        return;
    }
    // A Ctrl combination without a case here goes on to the rows below, many of which do not look
    // at Ctrl; that is also how Ctrl+Z gets down to joint_keys for the undo.
    if (ctrl) {
        switch (key) {
        case SDLK_n:
            if (!multi_game_on()) {
                gs->game_type = 0;
                hit_button_newgame();
            }
            return;
        case SDLK_m:
            if (newmenu)
                load_script2("system/mods.lua");
            else
                open_display(3);
            return;
        case SDLK_h:
            if (newmenu)
                load_script2("system/atmo.lua");
            else
                open_display(4);
            return;
        case SDLK_g:
            if (newmenu)
                load_script2("system/gamerules.lua");
            else
                open_display(14);
            return;
        default:
            break;
        }
    }
    if (alt && key == SDLK_m) {
        open_display(35);
        return;
    }
    if (key == SDLK_e) {
        // E is also a movement key, bit 0x20 of wasd_key, so letting it go in the free cameras,
        // modes 3 to 5, must not start an edit. The row takes the key all the same.
        int mode = camera_mode;
        if (!multi_game_on() && mode != 3 && mode != 4 && mode != 5)
            hit_button_edit();
        return;
    }
    if (key == SDLK_g) {
        set_ghost_type(0);
        return;
    }
    if (key == SDLK_k) {
        if (live_shift()) {
            camera_keyframe_clear();
            camera_cache_mode = 0;
            // Modes 3 to 5 work from the global lookat and lookfrom, so these are handed to the
            // renderer again once the keyframes no longer steer the view.
            if (camera_mode >= 3 && camera_mode <= 5) {
                dsSetLookAtF(lookat);
                dsSetLookFromF(lookfrom);
            }
            chat_text(TEXT_KEYFRAMES_CLEARED);
        } else {
            // The first save also stores the same view for frame 0, so that the path covers the
            // start of the match: pressing K first at frame 300 gives keyframes at 0 and 300.
            if (!have_camera_keyframes())
                save_camera_keyframe(0, dsGetLookAt(), dsGetLookFrom());
            save_camera_keyframe(ws->match_frame, dsGetLookAt(), dsGetLookFrom());
            chat_text(TEXT_KEYFRAME_SAVED);
        }
        return;
    }
    if (key == SDLK_i) {
        camera_keyframe_clear();
        camera_cache_mode = 1;
        push_chat_message(get_camera_mode_str(), 4);
        chat_text(TEXT_KEYFRAMES_CLEARED);
        return;
    }
    if (key == SDLK_p) {
        if (shift) {
            if (gs->replay_mode != 0) {
                hit_button_pause(1);
                if (player_cache_state == 0)
                    step_hairs();
            } else {
                hit_button_step(1);
            }
        } else {
            hit_button_pause(0);
        }
        return;
    }
    if (key == SDLK_r) {
        if (!online()) {
            // A paused cached replay stands at speed 0. The kept speed has to come back before the
            // restart, or the replay would begin again without moving.
            if (player_cache_state && ws->game_paused)
                replay_speed = prev_replay_speed;
            hit_button_replay(0);
            clear_blood_stains();
            clear_comicfx();
            particle_update();
        }
        return;
    }
    // Ctrl sets full speed, backwards for comma and forwards for period; Alt stops; the plain key
    // takes one step. With Shift nothing is done on release, because client_command has already
    // changed the speed on the press.
    if (comma || period) {
        if (ctrl) {
            *speed_target() = comma ? -1.0 : 1.0;
            return;
        }
        if (alt) {
            *speed_target() = 0.0;
            return;
        }
        if (!shift && options[OPT_REPLAYCACHE].value) {
            double *x = speed_target();
            *x = speed_step(*x, period);
            return;
        }
    }
    if (ctrl) {
        // Brackets are accepted by character, with or without Shift, and by position, so the
        // shortcut also works on layouts that put other characters on those two keys.
        bool next = key == SDLK_RIGHTBRACKET || key == '}' || scancode == SDL_SCANCODE_RIGHTBRACKET;
        bool prev = key == SDLK_LEFTBRACKET || key == '{' || scancode == SDL_SCANCODE_LEFTBRACKET;
        if (next || prev) {
            if (!online())
                replay_folder_step(ws, next ? 1 : -1);
            return;
        }
        switch (key) {
        case SDLK_l:
            if (newmenu)
                load_script2("system/flames.lua");
            else
                disp_flame_open();
            return;
        case SDLK_j:
            if (!newmenu)
                open_display(5);
            return;
        case SDLK_y:
            if (newmenu)
                open_menu_arg("settings_sounds");
            else
                open_display(8);
            return;
        case SDLK_o:
            if (menudebug) {
                open_display(32);
                if (hairs)
                    hairs[0].startup(0, 5, 26);
                return;
            }
            break;
        case SDLK_b:
            if (newmenu)
                open_menu_arg("friendslist");
            return;
        case SDLK_q:
            if (menudebug) {
                if (render)
                    render->PrimitiveObjDump();
                return;
            }
            break;
        default:
            break;
        }
    }
    switch (key) {
    case SDLK_1:
        if (camera_mode != 0) {
            recalc_default_cam();
            camera_mode = 0;
            leave_keyframe_playback();
            dsSetFov(50.0f);
            set_camera(ws, 0.97f);
            chat_text(TEXT_DEFAULT_CAMERA);
        }
        return;
    case SDLK_2:
        // Shift+2 enters mode 4 from any other camera and then alternates between 4 and 5; plain 2
        // enters mode 3 and does nothing when already there.
        if (live_shift()) {
            if (camera_mode == 5) {
                camera_mode = 4;
            } else if (camera_mode == 4) {
                camera_mode = 5;
            } else {
                dsSetLookAtF(lookat);
                camera_mode = 4;
                dsSetFov(50.0f);
                chat_text(TEXT_FREE_ORBITAL_CAMERA);
            }
            leave_keyframe_playback();
        } else if (camera_mode != 3) {
            dsSetLookAtF(lookat);
            camera_mode = 3;
            leave_keyframe_playback();
            dsSetFov(50.0f);
            chat_text(TEXT_FREE_CAMERA);
        }
        return;
    case SDLK_3:
        head_camera(1, TEXT_KAVO_CAMERA);
        return;
    case SDLK_4:
        head_camera(2, TEXT_UKE_CAMERA);
        return;
    case SDLK_5:
        // The 5 key toggles playback of the keyframes. Starting it also drops to camera mode 0,
        // and that mode remains when playback is switched off again.
        if (camera_cache_mode != 3) {
            camera_cache_mode = 3;
            camera_mode = 0;
        } else {
            camera_cache_mode = 0;
        }
        dsSetFov(50.0f);
        push_chat_message(get_camera_mode_str(), 4);
        return;
    case SDLK_6:
        watch_player(ws, 0);
        return;
    case SDLK_7:
        watch_player(ws, 1);
        return;
    default:
        break;
    }
    joint_keys(scancode, modifiers);
}

int command(int key, int scancode, int modifiers, int down)
{
    // The same as client_command on the current world. The result is 1 only when a script hook
    // took a press; releases give 0.
    return client_command(get_worldstate(), key, scancode, modifiers, down);
}

int client_command(worldstate_t *ws, int key, int scancode, int modifiers, int down)
{
    static int last_key = 0, last_down = 0;
    // Keys whose press a script's key_down hook took: their release does
    // not also open the menu or the chat line.
    static std::set<int> taken_presses;
    // The display (and modal state) each held key was pressed in: Return
    // or Escape pressed in a window that its press closed must not open
    // the chat line or the menu with its release.
    static std::map<int, int> press_display;
    // A modal state is stored as a negative number, -1 for display 0 and -28 for display 27, so it
    // can never equal a plain display.
    const int display_now = get_modal() ? -1 - game_display : game_display;
    // A press counts as auto-repeat only when the last recorded event was a press of the same key.
    const bool repeat = down && key == last_key && last_down;
    bool foreign_release = false;
    if (down && !repeat) {
        press_display[key] = display_now;
    } else if (!down) {
        auto pressed = press_display.find(key);
        // A release is foreign when its press was never seen or came in another display. Escape
        // pressed in display 5 is stored as 5; if that press closes the window, the release
        // arrives in display 0 and must not open the menu.
        foreign_release = pressed == press_display.end() || pressed->second != display_now;
        if (pressed != press_display.end())
            press_display.erase(pressed);
    }
    DIRodAvoruvo *lw = get_lua_wrapper();
    const bool keyboard_on = lw && lw->get_keyboard_on();
    // While the world editor tests its mod, display 35 takes match keys as display 0 does.
    const bool editor_play = game_display == 35 && editor_testing();

    if (!live_shift())
        set_mouse_shift_drag_distance(-1.0f);
    // The record of presses above is kept up before this return, so a key pressed under a modal
    // window is still known when it is released.
    if (get_modal())
        return 0;

    if (down) {
        // Scrolling comes before the script hooks, so a script that takes the press cannot block
        // it, and it runs on auto-repeat as well.
        handle_chat_scroll(key);
        bool hooks = game_display == 0 || keyboard_on;
        if (!repeat) {
            if (hooks && lw && lw->key_event_callback(sdl_to_lua_key(key), 1, scancode)) {
                taken_presses.insert(key);
                return 1;
            }
            // A fresh press that no script took clears an older mark, which can be left over when
            // the release of an earlier press never arrived here.
            taken_presses.erase(key);
        }
        // Called for the first press as well as for each repeat. A script that takes it also stops
        // the movement and speed handling below.
        if (hooks && lw && lw->key_hold_event_callback(sdl_to_lua_key(key), scancode))
            return 1;
        if ((game_display == 0 && !disable_camera_input) || editor_play) {
            if (mouse_look_key(scancode)) {
                hide_mouse_cursor();
                mod_state = 1;
            } else {
                wasd_key |= movement_bit(scancode);
            }
        }
        // Shift with period or comma works on presses and repeats, so holding the key runs the
        // speed along. Steps are 0.01 between -1 and 1, which takes 0.50 to 0.51, and 1.0 outside,
        // which takes 1.0 to 2.0.
        if (live_shift() && !gui_modal() && options[OPT_REPLAYCACHE].value) {
            if (scancode == SDL_SCANCODE_PERIOD) {
                if (replay_speed >= -1.0 && replay_speed < 0.999)
                    replay_speed += 0.01;
                else
                    replay_speed += 1.0;
            } else if (scancode == SDL_SCANCODE_COMMA) {
                if (replay_speed > -0.999 && replay_speed <= 1.0)
                    replay_speed -= 0.01;
                else
                    replay_speed -= 1.0;
            }
        }
    }

    // Held movement keys follow Shift between their plain and shifted bits.
    int mask = wasd_key;
    // W is 0x1 plain and 0x40 with Shift; Q is 0x10 and 0x400. Since this runs on any key event,
    // pressing or releasing Shift alone is enough to move the bits of keys already held.
    for (int bit = 0x1; bit <= 0x20; bit <<= 1) {
        int shifted = bit << 6;
        if ((modifiers & KMOD_SHIFT) && (mask & bit))
            mask = (mask & ~bit) | shifted;
        else if (!(modifiers & KMOD_SHIFT) && (mask & shifted))
            mask = (mask & ~shifted) | bit;
    }
    if (mask != wasd_key)
        wasd_key = mask;

    last_key = key;
    last_down = down;
    // Everything below handles releases only, so a command runs once per keystroke however long
    // the key is held.
    if (down)
        return 0;

    // Placed before the display checks, so screenshots work in menus and windows too.
    if (key == SDLK_F5 || key == SDLK_F6 || key == SDLK_F7 || key == SDLK_F8) {
        dsWriteScreenshots();
        return 0;
    }
    // The scripts see the release of Return and Escape before the game
    // opens the chat line or the menu with it, so that a script window
    // closed by one of them does not leave the chat or the menu behind.
    const bool script_keys =
        (game_display == 0 || game_display == 10 || keyboard_on || editor_play) && !gui_modal();
    const bool opener = key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE;
    // Return and Escape are reported to the scripts early; this flag stops the general hook
    // further down from reporting the same release again.
    bool release_seen = false;
    if (opener) {
        // Worked out before the hook is called, because the hook may change the display. The
        // script still gets the release; only the game's own reaction is dropped.
        const bool taken = taken_presses.erase(key) > 0 || foreign_release;
        if (script_keys && lw) {
            release_seen = true;
            if (lw->key_event_callback(sdl_to_lua_key(key), 0, scancode))
                return 0;
        }
        if (taken)
            return 0;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        if (game_display == 0 && chatkey_enabled) {
            open_display(27);
        } else if (game_display == 27) {
            texteditevent_t *edit = texteditevent_get();
            if (edit->text[0] || edit->saved_start) {
                // Return ends the composition, it does not send the line.
                texteditevent_clear();
                edit->saved_start = 0;
            } else {
                disp_chat_commit();
                edit->inserted = 0;
            }
        }
    }
    if (key == SDLK_ESCAPE) {
        // Escape in the open chat line closes the line, nothing more: the
        // menu waits for the next press.
        if (game_display == 27) {
            disp_chat_cancel();
            return 0;
        }
        disp_menu_toggle();
    }

    // Alt + M closes the world editor from any of its fields, back to the
    // match. Opening display 35 again would close the window too, but leave
    // display 35 current (the editor returns to the display it was opened
    // in, 35 itself): every match key would then be ignored until Escape.
    if (game_display == 35 && key == SDLK_m && (modifiers & KMOD_ALT)) {
        disp_mod_maker_close();
        return 0;
    }
    // Past this point only the match view, display 10, a script that asked for the keyboard, or an
    // editor test may act on the key.
    if (game_display != 0 && game_display != 10 && !keyboard_on && !editor_play)
        return 0;
    if (gui_modal())
        return 0;

    int bit = movement_bit(scancode);
    // Both the plain and the shifted bit are cleared, since Shift may have changed while the key
    // was down and either one would keep the camera moving.
    if (bit)
        wasd_key &= ~(bit | (bit << 6));
    if (mouse_look_key(scancode)) {
        show_mouse_cursor();
        mod_state = 0;
    }

    if (!release_seen && lw && lw->key_event_callback(sdl_to_lua_key(key), 0, scancode))
        return 0;

    // More than 5 lines shrink to 5, anything else grows to 22. There is no return, so the same
    // key can still trigger a row of the command table.
    if (key == options[OPT_CHATTOGGLE].value && game_display == 0)
        set_chat_lines(get_cur_num_chats() > 5 ? 5 : 22);
    if (options[OPT_NEWMENU].value && key == options[OPT_REPLAYHUDTOGGLE].value &&
        get_gamestate()->replay_mode != 0)
        api_load_script2("system/replay_hud.lua");

    if (key == SDLK_SLASH && chatkey_enabled) {
        open_display(27);
        disp_chat_set("/");
        return 0;
    }
    if (key == SDLK_t && chatkey_enabled) {
        open_display(27);
        return 0;
    }
    if (key == SDLK_f) {
        open_display(6);
        return 0;
    }

    command_table(ws, key, scancode, modifiers);
    return 0;
}

// ---- Game buttons

void hit_button_newgame()
{
    // Pausing a cached replay can leave the speed at 0, and a new game started like that would
    // stand still. The kept speed is set as well, so the next resume does not bring an old value
    // back.
    if (replay_speed == 0.0) {
        replay_speed = 1.0;
        prev_replay_speed = 1.0;
    }
    reset_replay_count();
    if (!multi_game_on())
        new_client_game();
    else
        send_ready();
}

// Turns the replay on screen into a local game that goes on from the shown frame: it brings the
// simulation to that frame, pauses it, drops the recorded events from there on and leaves replay
// mode.
void hit_button_edit()
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    if (w->ghost_mode != 0 || w->game_over)
        return;

    if (player_cache_state) {
        // The end of a cached replay cannot be edited: with the last active frame at 1500, any
        // frame from 1401 on is refused.
        if (w->match_frame > get_last_active_frame() - 100)
            return;
        gs->replay_mode = 1;
        int volume = options[OPT_SOUNDVOLUME].value;
        dsSetVolume(0);
        player_cache_state = 0;
        fprintf(stderr, "replay cache disabled because editing replay\n");
        // The cached playback does not leave the simulation at the shown frame, so the replay
        // restarts without the cache and is stepped forward silently. The target must be read now,
        // because the restart rewinds match_frame.
        int frames = w->match_frame;
        hit_button_replay(0);
        clear_blood_stains();
        clear_comicfx();
        particle_update();
        for (int i = 0; i < frames; i++) {
            step_game(0);
            fade_out_limb_damage(w);
            step_hairs();
            if (render)
                dsClearStainVertex();
        }
        dsSetVolume(volume);
    }

    w->saved_frame = 0;
    // The call toggles, so it may be made only while the world is running; otherwise it would end
    // the pause that the edit needs.
    if (!w->game_paused)
        hit_button_pause(0);

    load_event_full(w->match_frame, false);
    refresh_grips();
    play_pause_sounds(w);
    play_freeze_enter();

    int r = get_replay_index();
    // With no event left after the shown frame there is nothing to cut, so the world just stays
    // paused in replay mode.
    if (r >= get_num_history())
        return;
    gs->game_type = 0;
    int cut = 0;
    if (r > 0 && w->match_frame != 0) {
        // An event on the shown frame itself belongs to the turn being redone and goes too. With
        // events at frames 0, 50 and 100 and two already played, stopping at 50 gives cut 1, while
        // stopping at 70 gives cut 2. Frame 0 gives cut 0.
        history_event *last = get_history(r - 1);
        cut = (last && last->frame == w->match_frame) ? r - 1 : r;
    }
    clear_history(cut);

    gs->replay_mode = 0;
    set_ghost_type(0);
    // The cached frames show the old course of the match, which the edit has just replaced. The
    // speeds go back to 1 because the pause may have left the current one at 0.
    clear_player_cache();
    replay_speed = 1.0;
    prev_replay_speed = 1.0;
    reset_replay_count();
    set_usage_event("fpeditgame");
}

// With step 0 it toggles the pause; with step 1 it advances one frame and ends paused. A live
// online match cannot be paused, only a replay of one.
void hit_button_pause(int step)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    if (online() && gs->replay_mode == 0)
        return;
    if (w->ghost_mode != 0)
        remove_ghost();

    bool cache = player_cache_state != 0;
    if (step == 1 && cache && options[OPT_REPLAYCACHE].value) {
        // The cached step moves at the kept speed, so a speed of 0 is replaced for the length of
        // the call. Afterwards the speed is kept again and zeroed to hold the picture. This path
        // returns without the freeze hooks.
        if (replay_speed == 0.0)
            replay_speed = prev_replay_speed;
        step_game_cache();
        prev_replay_speed = replay_speed;
        replay_speed = 0.0;
        w->game_paused = 1;
        return;
    }
    if (step == 1) {
        // The pause is lifted just for this one step and set again after it.
        w->game_paused = 0;
        step_game(0);
        particle_update();
        w->game_paused = 1;
    } else {
        w->game_paused = w->game_paused ? 0 : 1;
    }

    for (int i = 0; i < get_num_fighters(); i++)
        clear_step_session(i);

    DIRodAvoruvo *lw = get_lua_wrapper();
    if (w->game_paused == 0) {
        // Resuming brings back the speed that was set aside when the pause began, including any
        // change the speed keys made to it meanwhile.
        if (cache)
            replay_speed = prev_replay_speed;
        play_freeze_exit();
        if (lw)
            lw->exit_freeze_callback();
        return;
    }
    if (gs->replay_mode != 0 && cache) {
        // The speed has to be kept before it is zeroed; in the other order the resume would
        // restore 0.
        prev_replay_speed = replay_speed;
        replay_speed = 0.0;
    }
    load_event_full(w->match_frame, false);
    play_pause_sounds(w);
    hit_button_ghost();
    play_freeze_enter();
    if (lw)
        lw->enter_freeze_callback();
}

void hit_button_rewind()
{
    // Stains, comic effects and particles belong to the frames just left, so they are removed once
    // the replay is back at its start.
    hit_button_replay(0);
    clear_blood_stains();
    clear_comicfx();
    particle_update();
}

void hit_button_prev_replay()
{
    replay_folder_step(get_worldstate(), -1);
}

void set_prev_display(int id)
{
    old_game_display = id;
}

// Goes back to the display last given to set_prev_display, or to the match view when none was
// given.
int close_menu()
{
    game_display = old_game_display;
    dsEnableMotion();
    return 0;
}

// Must run before the preview changes the lifetimes. A second call before the reset would
// overwrite the kept values with those of the preview.
void save_rorazuzu_trail()
{
    for (int i = 0; i < 4; i++) {
        if (trail_emitters[i])
            decayrate[i] = trail_emitters[i]->lifetime;
    }
    decayrate_saved = true;
}

void reset_rorazuzu_trail()
{
    // Without a saved preview the trails keep their lifetimes: zero would
    // make every new segment expire at once.
    if (!decayrate_saved)
        return;
    for (int i = 0; i < 4; i++) {
        if (trail_emitters[i])
            trail_emitters[i]->lifetime = decayrate[i];
    }
    decayrate_saved = false;
}

// ---- Mouse

void pick(int shift, int button, double *from, double *to, int x, int y)
{
    if (get_mouse_modal())
        return;
    int newmenu = options[OPT_NEWMENU].value;
    if (newmenu != 0 && newmenu != 1)
        return;
    int d = game_display;
    // Display 16 gets picks only with newmenu at 1, and mouse_pick then ends before its sounds and
    // select callbacks.
    if (d != 0 && d != 10 && d != 27 && d != 35 && !(newmenu == 1 && d == 16))
        return;
    // The chat list learns the mouse position before any script can end the pick, because mouse()
    // later relies on its hover line.
    if (KvMenu *list = get_chat_menu())
        list->mouse(x, y);
    DIRodAvoruvo *lw = get_lua_wrapper();
    if (button == 1 || button == 2) {
        if (lw && lw->mouse_button_event_callback(1, 1, x, y))
            return;
    } else if (button == 0) {
        // Button 0 stands for a plain move. Scripts hear of moves only while the game window has
        // the mouse, and a nonzero answer ends the pick.
        bool focus = gameWindow && SDL_GetMouseFocus() == gameWindow;
        if (focus && lw && lw->mouse_move_callback(x, y))
            return;
    }
    // Tested after the hooks, so scripts keep getting mouse events while the editor is open but
    // the figures cannot be picked.
    if (d == 35 && !editor_testing())
        return;
    mouse_pick(shift, button, from, to, x, y);
}

static double ray_distance(dGeomID ray, dGeomID geom, const double *from)
{
    // Callers accept only distances above 0, so a missing geometry can never win a comparison.
    if (!geom)
        return -1;
    return get_ray_distance(ray, geom, from[0], from[1], from[2]);
}

static void click_action(int shift)
{
    switch (options[OPT_MOUSEBUTTONS].value) {
    case 1:
        if (shift)
            mussle_set_prev();
        else
            mussle_set_next();
        break;
    case 2:
        mussle_toggle_hold();
        break;
    default:
        mussle_toggle_force();
        break;
    }
    // The joint has changed, so the preview must be worked out anew.
    ghost_cache_state = 0;
}

// The game view takes the keys back after a new selection.
static void return_to_game()
{
    if (coregui)
        coregui->unFocus(0);
    // An editor test goes on in display 35; setting 0 here would leave the editor.
    if (!editor_testing())
        game_display = 0;
    dsEnableMotion();
}

static void hover(dGeomID ray, const double *from)
{
    gamestate_t *gs = get_gamestate();
    worldstate_t *w = get_worldstate();
    // Only the selected fighter reacts to hovering, and online only until the player's own fighter
    // is ready.
    player_t *p = fighter(gs->selected_player);
    if (!p)
        return;
    if (online()) {
        player_t *own = fighter(gs->own_player);
        if (!own || own->ready == 1)
            return;
    } else if (w->game_over) {
        return;
    }

    // The nearest distance carries through all three loops, so a hand wins only when it is closer
    // than every joint, and another body only when it is closer than both.
    double best = 1000000.0;
    for (int j = 0; j < NUM_JOINTS; j++) {
        double d = ray_distance(ray, p->joint_geoms[j], from);
        if (d > 0 && d < best) {
            mouse_on_player = 1;
            gs->selected_joint = j;
            gs->selected_body = -1;
            // Limb numbers are the body indices, with joints placed from 21 up: joint 3 is limb
            // 24.
            gs->hover_limb = j + 21;
            best = d;
        }
    }
    if (grip_allowed()) {
        for (int hand : {BODY_L_HAND, BODY_R_HAND}) {
            double d = ray_distance(ray, p->body_geoms[hand], from);
            if (d > 0 && d < best) {
                mouse_on_player = 2;
                gs->selected_joint = -1;
                gs->selected_body = hand;
                gs->hover_limb = hand;
                best = d;
            }
        }
    }
    gs->hover_body = -1;
    // This loop changes only the highlight. With a joint at 3.0 and a body at 2.0 in front of it,
    // the joint stays selected while hover_limb names the body, and hover_body follows below.
    for (int b = 0; b < NUM_BODIES; b++) {
        double d = ray_distance(ray, p->body_geoms[b], from);
        if (d > 0 && d < best) {
            gs->hover_limb = b;
            gs->hover_body = b;
            best = d;
        }
    }
    // Without a joint or a hand under the mouse the selection is dropped, though hover_body may
    // still name a plain body found above.
    if (mouse_on_player == 0) {
        gs->selected_joint = -1;
        gs->selected_body = -1;
        gs->hover_limb = -1;
    } else {
        gs->hover_body = gs->hover_limb;
    }
}

static bool player_clickable(int i)
{
    static const int options_of_players[MAX_FIGHTERS] = {OPT_KAVO, OPT_UKE, OPT_P3, OPT_P4};
    gamestate_t *gs = get_gamestate();
    // A fighter whose display option is off cannot be clicked. Online, a player reaches only the
    // own fighter, while a spectator reaches them all, even one with dq set.
    if (!options[options_of_players[i]].value)
        return false;
    bool spectator = online() && gs->own_player == -1;
    if (online() && !spectator && i != gs->own_player)
        return false;
    return get_player(i)->dq == 0 || spectator;
}

// After a hit one of joint and body is an index and the other is -1.
struct hit_t {
    int player, joint, body;
};

// Ties keep the earlier hit: joints before bodies, lower indices and lower
// players first. Once anything is hit, only the hands still count among
// the bodies.
static bool click_hit(dGeomID ray, const double *from, hit_t *hit)
{
    gamestate_t *gs = get_gamestate();
    double best = 100000.0;
    bool found = false;
    *hit = {-1, -1, -1};
    for (int i = 0; i < get_num_fighters(); i++) {
        if (!player_clickable(i))
            continue;
        player_t *p = get_player(i);
        for (int j = 0; j < NUM_JOINTS; j++) {
            double d = ray_distance(ray, p->joint_geoms[j], from);
            if (d > 0 && d < best) {
                *hit = {i, j, -1};
                found = true;
                mouse_on_player = 1;
                gs->hover_target = j + 21;
                best = d;
            }
        }
        for (int b = 0; b < NUM_BODIES; b++) {
            // The flag carries over to later players: after a joint of player 0 at 4.0, a torso of
            // player 1 at 2.0 is passed over, but a joint of player 1 at 3.0 still wins.
            if (found && b != BODY_L_HAND && b != BODY_R_HAND)
                continue;
            double d = ray_distance(ray, p->body_geoms[b], from);
            if (d > 0 && d < best) {
                *hit = {i, -1, b};
                found = true;
                gs->hover_target = b;
                best = d;
            }
        }
    }
    return found;
}

// What a click that hit a figure does; false when the pick ends here.
static bool click(int shift, const hit_t &hit, bool modal, int x, int y)
{
    gamestate_t *gs = get_gamestate();
    worldstate_t *w = get_worldstate();
    DIRodAvoruvo *lw = get_lua_wrapper();

    if (coregui)
        coregui->unFocus(0);
    // Offline replays have nothing to edit, so a click only moves the view to another player.
    if (!online() && gs->replay_mode != 0) {
        if (hit.player != gs->selected_player)
            zoom_player(hit.player);
        return false;
    }
    // A spectator's click places the name tag at the mouse and tells the scripts; the selection
    // stays as it is.
    if (online() && gs->own_player == -1) {
        player_t *p = get_player(hit.player);
        p->nametag_tick = gs->frame_tick;
        p->nametag_x = (float)x;
        p->nametag_y = (float)y;
        if (lw)
            lw->spec_select_player_callback(hit.player, hit.body, hit.joint);
        return false;
    }

    if (hit.player == gs->selected_player) {
        if (game_is_on() || modal) {
            if (!modal)
                ghost_cache_state = 0;
        } else {
            if (hit.body == BODY_L_HAND || hit.body == BODY_R_HAND) {
                if (mussle_toggle_grip())
                    ghost_cache_state = 0;
                mouse_on_player = 2;
            }
            // Hovering has normally selected the joint under the mouse already, so a click acts at
            // once. A joint that was not selected yet is only selected by the assignments below.
            if (hit.joint >= 0 && hit.joint == gs->selected_joint)
                click_action(shift);
        }
    } else {
        // The hook runs before the test, so a script can still set disable_player_pick from inside
        // it to refuse this very click.
        if (lw)
            lw->player_select_callback(hit.player);
        if (hit.player == disable_player_pick)
            return false;
        play_interface(SOUND_SELECT_PLAYER);
        // The preview follows the new player only between turns: shown
        // while a turn runs, it would take the turn's frames from the
        // match.
        if (!game_is_on() && !w->game_over) {
            if (w->ghost_mode == 2) {
                ghost_both_player();
            } else {
                // The single preview of the old player is removed before the new one is shown;
                // mode 2 shows both and is simply rebuilt.
                if (w->ghost_mode == 1)
                    remove_ghost();
                ghost_player(hit.player);
            }
        }
        // click_action passes no arguments on and works on the stored selection, so the new player
        // and joint must be in place before it is called.
        gs->selected_player = hit.player;
        gs->selected_joint = hit.joint;
        gs->selected_body = hit.body;
        if (!modal && hit.joint >= 0)
            click_action(shift);
        ghost_cache_state = 0;
    }
    gs->selected_player = hit.player;
    gs->selected_joint = hit.joint;
    gs->selected_body = hit.body;
    select_body(hit.player, hit.body);
    return true;
}

void mouse_pick(int shift, int button, double *from, double *to, int x, int y)
{
    gamestate_t *gs = get_gamestate();
    worldstate_t *w = get_worldstate();
    DIRodAvoruvo *lw = get_lua_wrapper();
    // Remembered so that the end of the function can tell whether this pick changed anything.
    int prev_joint = gs->selected_joint;
    int prev_body = gs->selected_body;
    if (online() && (gs->replay_mode != 0 || !have_opponent() || w->game_over))
        return;

    dGeomID ray = get_ray();
    if (!ray)
        return;
    double dir[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    double len = sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // A window point without a view direction picks nothing.
    if (!(len > 0) || !std::isfinite(len))
        return;
    dGeomRaySet(ray, from[0], from[1], from[2], dir[0] / len, dir[1] / len, dir[2] / len);
    // The direction has unit length, so figures farther than 100 units from the eye are out of
    // reach.
    dGeomRaySetLength(ray, 100);

    mouse_on_player = 0;
    bool modal = options[OPT_CHATFOCUS].value && gui_modal();

    if (button == 0) {
        hover(ray, from);
    } else {
        hit_t hit;
        if (click_hit(ray, from, &hit)) {
            if (!click(shift, hit, modal, x, y))
                return;
        } else {
            // A click into empty space changes nothing online. Offline it deselects the player if
            // the option asks for it.
            if (online())
                return;
            if (options[OPT_BACKGROUNDCLICK].value == 1) {
                gs->selected_player = -1;
                gs->selected_joint = -1;
            }
        }
    }

    // Behind a modal window only button 1 goes on to the sounds and callbacks; hovering has
    // updated the selection silently.
    if ((modal && button != 1) || game_display == 16)
        return;
    dGeomRaySetLength(ray, 0);
    // Comparing with the values at entry gives the scripts one callback per change instead of one
    // per mouse move. Moving off a figure is a change too and is reported with -1.
    bool body_changed = gs->selected_body != prev_body;
    bool joint_changed = gs->selected_joint != prev_joint;
    if (body_changed) {
        int b = gs->selected_body;
        if (!game_is_on() && (b == BODY_L_HAND || b == BODY_R_HAND) && grip_allowed())
            play_interface(SOUND_JOINT_OVER);
        if (lw)
            lw->body_select_callback(gs->selected_player, gs->selected_body);
        return_to_game();
    }
    if (joint_changed) {
        // The sound is played only for a joint that could be edited now, not in a replay, during a
        // turn or after the match.
        if (gs->selected_joint >= 0 && players_accept_input(false, false))
            play_interface(SOUND_JOINT_OVER);
        if (lw)
            lw->joint_select_callback(gs->selected_player, gs->selected_joint);
        return_to_game();
    }
    // A click that changes nothing still takes the keys back from a modal window.
    if (!body_changed && !joint_changed && button == 1 && modal)
        return_to_game();
}

void mouse(int type, int button, int x, int y)
{
    if (get_mouse_modal())
        return;
    // Presses reach the scripts through pick; this function adds the releases.
    if (type != SDL_MOUSEBUTTONUP)
        return;
    if (button == SDL_BUTTON_LEFT && game_display == 0) {
        KvMenu *list = get_chat_menu();
        // A line under the mouse gets the release first, and a result of 0 means that it used the
        // click, so the scripts do not see it.
        if (list && list->hover != -1 && disp_chat_click() == 0)
            return;
    }
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->mouse_button_event_callback(button, 0, x, y);
}

void mousewheel(int x, int y)
{
    if (get_mouse_modal())
        return;
    DIRodAvoruvo *lw = get_lua_wrapper();
    // The wheel is reported as button 4 for up and 5 for down. The selected joint's force changes
    // only when no script takes the event.
    if (y > 0) {
        if (!lw || !lw->mouse_button_event_callback(4, 1, x, y))
            mussle_set_force_forward();
    } else if (y < 0) {
        if (!lw || !lw->mouse_button_event_callback(5, 1, x, y))
            mussle_set_force_back();
    }
}

void mouse_move(int x, int y)
{
    (void)x;
    (void)y;
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    bool held = buttons & (SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_MIDDLE));
    // Relative mode hides the pointer and pins it in place, so it is ended as soon as a move
    // arrives with the left or middle button held.
    if (held && SDL_GetRelativeMouseMode())
        SDL_SetRelativeMouseMode(SDL_FALSE);
}

void mouse_drag(int buttons, int x, int y)
{
    (void)buttons;
    if (get_mouse_modal())
        return;
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->mouse_move_callback(x, y);
}

// ---- Selection

bool players_accept_input(bool no_joint_needed, bool ignore_joint_status)
{
    // All conditions for editing the selected fighter. The first argument lets the call pass
    // without a selected joint, the second accepts a joint whose status is not 0; a joint that is
    // selected has its status tested even when none is needed.
    gamestate_t *gs = get_gamestate();
    worldstate_t *w = get_worldstate();
    if (gs->replay_mode != 0)
        return false;
    int joint = gs->selected_joint;
    bool have_joint = joint >= 0 && joint < NUM_JOINTS;
    if (!have_joint && !no_joint_needed)
        return false;
    // The selection comes from picking and scripts: only a fighter of the
    // match has a row to edit.
    player_t *p = fighter(gs->selected_player);
    if (!p)
        return false;
    if (online() && gs->own_player == -1)
        return false;
    if (game_is_on() || w->game_over)
        return false;
    if (have_joint && p->joint_info[joint].status != 0 && !ignore_joint_status)
        return false;
    if (online() && !have_opponent())
        return false;
    return p->dq == 0;
}

void select_player(int player)
{
    // Unlike zoom_player this leaves the camera alone and shows the preview at once. The selection
    // is written before the calls that follow it.
    get_gamestate()->selected_player = player;
    play_interface(SOUND_SELECT_PLAYER);
    select_body(player, 0);
    ghost_player(player);
}

void zoom_player(int player)
{
    gamestate_t *gs = get_gamestate();
    // Must be read before the assignment below, which would make the comparison always equal.
    bool changed = gs->selected_player != player;
    gs->selected_player = player;
    select_body(player, 0);
    // Only the sound and the preview's cache follow while a turn runs: a
    // preview shown then would take the turn's frames from the match.
    if (changed && !online() && game_is_on()) {
        play_interface(SOUND_SELECT_PLAYER);
        ghost_cache_state = 0;
    }
    player_t *p = fighter(player);
    if (!p || !p->body_ids[0])
        return;
    const dReal *pos = dBodyGetPosition(p->body_ids[0]);
    const float *eye = dsGetLookFrom();
    double dx = pos[0] - eye[0], dy = pos[1] - eye[1], dz = pos[2] - eye[2];
    // The camera is drawn in only from farther away: a body offset by 4, 4 and 1 is about 5.7
    // units off and brings it to 5, while a nearer camera keeps its distance.
    if (sqrt(dx * dx + dy * dy + dz * dz) > 5.0)
        dsSetCameraHypSmooth(5.0f);
}
