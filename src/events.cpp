/*
 * Drains the SDL event queue once per main-loop pass and lets the game act on each event before
 * the GUI gets it. handle_event passes keys, buttons and the wheel to the callbacks in
 * dsFunctions, picks what lies under the pointer, and starts or ends the camera grab. Two shared
 * variables steer the camera: mod_state decides what mouse movement does, and wasd_key is used by
 * motion_update once the queue is empty. Mouse positions are multiplied by dpiScaleFactor before
 * use. The cursor functions keep three SDL cursors and remember which type was applied last.
 */
#include "events.h"

#include <cstdio>
#include <cstring>

#include "camera.h"
#include "camera_keyframe.h"
#include "drawstuff.h"
#include "game.h"
#include "gui/coregui.h"
#include "gui/gcnx/sdlinput.hpp"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "kv_game_camera.h"
#include "options.h"
#include "povray.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "textinput.h"

int mod_state = 0;
int cursor_type = 0;
// While this is 0, motion_update does not renew the pick under the pointer.
int do_motion = 1;
int wasd_key = 0;
SDL_Cursor *cursors[3] = {nullptr, nullptr, nullptr};
// The type dsSetCursor applied last; -1 makes its next call with focus apply the cursor even if
// the type is the same.
int system_cursor = -1;
unsigned char chatkey_enabled = 1;

// Fingers now on the screen, counted from the down and up events and kept from going below 0.
static int fingersPressed = 0;

// ---- cursors

// 32 x 32 images: "X" black, "." white, blank transparent; the last line is
// the hotspot.
const char *const arrow_cursor_image[] = {
    "    32    32        3            1",
    "X c #FF0000",
    ". c #ffffff",
    "  c None",
    "X                               ",
    "XX                              ",
    "XXX                             ",
    "XXXX                            ",
    "XX.XX                           ",
    "XX..XX                          ",
    "XX...XX                         ",
    "XX....XX                        ",
    "XX.....XX                       ",
    "XX......XX                      ",
    "XX.......XX                     ",
    "XX........XX                    ",
    "XX........XXX                   ",
    "XX......XXX                     ",
    "XX....XXX                       ",
    "XX..XXX                         ",
    "XXXXX                           ",
    "XXX                             ",
    "X                               ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "0,0",
};

const char *const hand_cursor_image[] = {
    "    32    32        3            1",
    "X c #FF0000",
    ". c #ffffff",
    "  c None",
    ".                               ",
    "..                              ",
    ".X.                             ",
    ".XX.                            ",
    ".XXX.                           ",
    ".XXXX.                          ",
    ".XXXXX.                         ",
    ".XXXXXX.                        ",
    ".XXXXXXX.                       ",
    ".XXXXXXXX.                      ",
    ".XXXXXXXXX.                     ",
    ".XXXXXXXXXX.                    ",
    ".XXXXXXXXXXX.                   ",
    ".XXXXXXXXX.                     ",
    ".XXXXXXX.                       ",
    ".XXXXX.                         ",
    ".XXX.                           ",
    ".X.                             ",
    ".                               ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "0,0",
};

// Skips the four header lines, so the colours written there have no effect. Each row takes 4 bytes
// with the leftmost pixel in the highest bit: row 2, column 10 is byte 2 * 4 + 1 = 9, bit 0x80 >>
// 2 = 0x20. A set mask bit makes the pixel opaque, and the data bit then chooses black over white.
void cursor_bits(const char *const *image, unsigned char data[128], unsigned char mask[128],
                 int *hot_x, int *hot_y)
{
    memset(data, 0, 128);
    memset(mask, 0, 128);
    for (int row = 0; row < 32; row++) {
        const char *line = image[4 + row];
        // The test for the terminator lets a row be shorter than 32 characters; the rest of it
        // stays transparent.
        for (int col = 0; col < 32 && line[col]; col++) {
            int byte = row * 4 + col / 8;
            unsigned char bit = (unsigned char)(0x80 >> (col % 8));
            if (line[col] == 'X') {
                data[byte] |= bit;
                mask[byte] |= bit;
            } else if (line[col] == '.') {
                mask[byte] |= bit;
            }
        }
    }
    *hot_x = 0;
    *hot_y = 0;
    // If only one number could be read, hot_x may already be changed, so both are put back to 0.
    if (sscanf(image[4 + 32], "%d,%d", hot_x, hot_y) != 2) {
        *hot_x = 0;
        *hot_y = 0;
    }
}

static SDL_Cursor *cursor_from_image(const char *const *image)
{
    unsigned char data[128], mask[128];
    int hx, hy;
    cursor_bits(image, data, mask, &hx, &hy);
    return SDL_CreateCursor(data, mask, 32, 32, hx, hy);
}

void freeCursors()
{
    // The loop variable is a reference so that the null reaches the table. Otherwise a second
    // call, such as the one in initCursors, would free the same cursors again.
    for (SDL_Cursor *&c : cursors) {
        if (c)
            SDL_FreeCursor(c);
        c = nullptr;
    }
}

void initCursors()
{
    freeCursors();
    if (options[OPT_SYSTEMCURSOR].value) {
        cursors[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursors[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        cursors[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
    } else {
        cursors[0] = cursor_from_image(arrow_cursor_image);
        cursors[1] = cursor_from_image(hand_cursor_image);
        // Types 1 and 2 look alike here but need a cursor each, because freeCursors frees every
        // slot separately.
        cursors[2] = cursor_from_image(hand_cursor_image);
    }
    if (cursors[0])
        SDL_SetCursor(cursors[0]);
    else
        fprintf(stderr, "Failed to create custom cursor\n");
}

void dsSetCursor(int type)
{
    bool focused = dsWindowHasFocus();
    // A repeated type costs nothing while the window has focus. Without focus the remembered type
    // is dropped: after type 1, a call in the background resets it to -1, and the next call with
    // type 1 after focus returns sets the cursor again.
    if (type == system_cursor) {
        if (focused)
            return;
        system_cursor = -1;
    }
    if (options[OPT_FULLSCREEN].value)
        return;
    if (!focused)
        return;
    system_cursor = type;
    // Types other than 1 and 2 fall back to the arrow, so the index stays within the three slots.
    SDL_Cursor *c = cursors[type == 2 ? 2 : type == 1 ? 1 : 0];
    if (c)
        SDL_SetCursor(c);
}

// ---- mouse grab and camera motion switches

void hide_mouse_cursor()
{
    // Relative mode hides the cursor and keeps reporting movement when the pointer would have
    // reached the window's edge, so the camera can turn without limit.
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
        fprintf(stderr, "Failed to set GrabInput to SDL_GRAB_ON\n");
}

void show_mouse_cursor()
{
    if (SDL_SetRelativeMouseMode(SDL_FALSE) != 0)
        fprintf(stderr, "Failed to unset GrabInput\n");
}

void dsSetMouseCursorPos(int x, int y)
{
    if (gameWindow)
        SDL_WarpMouseInWindow(gameWindow, x, y);
}

void dsDisableMotion()
{
    // Held movement keys are forgotten at each switch, so the camera does not run on from a key
    // pressed before it. The test makes a repeated call do nothing, which keeps the keys held at
    // that time.
    if (do_motion == 1) {
        wasd_key = 0;
        do_motion = 0;
    }
}

void dsEnableMotion()
{
    if (do_motion == 0) {
        wasd_key = 0;
        do_motion = 1;
    }
}

void set_chat_toggle_key(int key)
{
    options[OPT_CHATTOGGLE].value = key;
}
int get_chat_toggle_key()
{
    return options[OPT_CHATTOGGLE].value;
}
void set_chatkey_enable(bool enable)
{
    chatkey_enabled = enable ? 1 : 0;
}

// ---- events

static int scaled(float v)
{
    // The cast cuts towards zero: with a factor of 1.5, 3 becomes 4 and -1 stays -1.
    return (int)(v * dpiScaleFactor);
}

static void pointer_position(int *x, int *y)
{
    int mx, my;
    SDL_GetMouseState(&mx, &my);
    *x = scaled((float)mx);
    *y = scaled((float)my);
}

static void toggle_animation_export()
{
    // The same key starts and stops the export, and writeframes tells which is due. The count is
    // reported before the next start resets it to 0.
    if (writeframes) {
        push_chat_message(va("Wrote %i animation frames", animation_frame), 4);
        pov_close();
        writeframes = 0;
        return;
    }
    animation_frame = 0;
    if (pov_open("raytrace/animation.pov") == 0) {
        writeframes = 1;
        push_chat_message("Saving frames to raytrace/animation.pov. Hit ctrl-F7 to stop.", 4);
    } else {
        push_chat_message("Unable to open raytrace/animation.pov", 4);
    }
}

// Ctrl+Enter (either Ctrl alone, or the left one with Num Lock) switches
// fullscreen.
static bool is_fullscreen_key(const SDL_Keysym &key)
{
    // The modifiers are compared as a whole, so any further one, such as Shift or Caps Lock, keeps
    // the key from matching.
    Uint16 mod = key.mod;
    if (key.sym == SDLK_RETURN)
        return mod == KMOD_LCTRL || mod == KMOD_RCTRL || mod == (KMOD_LCTRL | KMOD_NUM);
    if (key.sym == SDLK_KP_ENTER)
        return mod == (KMOD_LCTRL | KMOD_NUM);
    return false;
}

static void turn_camera(int shift, int dx, int dy)
{
    // The cases are grouped as in motion_update, so that mouse and keys move the same kind of
    // camera. A mode not listed ignores the mouse.
    switch (camera_mode) {
    case 0:
    case 7:
        dsMotion(shift, dx, dy);
        break;
    case 3:
        dsMouseMotionF(dx, dy);
        break;
    case 4:
    case 5:
        dsMouseMotionFO(shift, dx, dy);
        break;
    case 6:
        dsMouseMotionTS(shift, dx, dy);
        break;
    default:
        break;
    }
}

static void mouse_motion(const SDL_MouseMotionEvent &m, dsFunctions *fns)
{
    int shift = (SDL_GetModState() & KMOD_SHIFT) ? 2 : 1;
    // If mouse camera input is disabled, a held right button does not end the function here, and
    // the movement is handled as that of a normal pointer.
    if (mod_state == 1 && !disable_mouse_camera_input) {
        turn_camera(shift, scaled((float)m.xrel), scaled((float)m.yrel));
        return;
    }
    if (mod_state == 2)
        return;
    if (SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE)
        SDL_ShowCursor(SDL_ENABLE);
    int x = scaled((float)m.x), y = scaled((float)m.y);
    // With a button down the movement is a drag, and nothing is picked until the buttons are up.
    if (m.state) {
        mouse_drag((int)m.state, x, y);
        return;
    }
    double start[3], far[3];
    dsWorldCoords((float)x, (float)y, start, far);
    if (fns->pick)
        fns->pick(0, 0, start, far, x, y);
    mouse_move(x, y);
}

void handle_event(const SDL_Event &event, dsFunctions *fns)
{
    switch (event.type) {
    case SDL_KEYDOWN: {
        const SDL_Keysym &k = event.key.keysym;
        // Without a command callback the key counts as unused. A callback that returns non-zero
        // keeps Ctrl+F7 from toggling the export.
        int used = fns->command ? fns->command(k.sym, k.scancode, k.mod, 1) : 0;
        if (used == 0 && k.sym == SDLK_F7 && (k.mod & KMOD_CTRL))
            toggle_animation_export();
        break;
    }
    case SDL_KEYUP: {
        const SDL_Keysym &k = event.key.keysym;
        // Switching on release means that key repeat cannot flip the mode back and forth. The
        // command callback does not get this release.
        if (is_fullscreen_key(k)) {
            options[OPT_FULLSCREEN].value ^= 1;
            dsResolutionDeferred(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
        } else if (fns->command) {
            const int display_before = game_display;
            fns->command(k.sym, k.scancode, k.mod, 0);
            // A key that opened a window ("t", "f", "/") was typed too:
            // its text waits in the GUI's queue and must not land in the
            // field the window focuses.
            if (coregui && game_display != display_before && game_display != 0)
                while (!coregui->getInput()->isTextQueueEmpty())
                    coregui->getInput()->dequeueTextInput();
        }
        break;
    }
    case SDL_TEXTEDITING:
        if (coregui && coregui->isModal()) {
            texteditevent_set_edit(true);
            // An empty composition or one starting at 0 leaves the saved start as it was.
            if (event.edit.text[0] && event.edit.start > 0)
                texteditevent_save_start(event.edit.start);
            texteditevent_update(event.edit.timestamp, event.edit.windowID, event.edit.text,
                                 event.edit.start);
        } else {
            texteditevent_set_edit(false);
            // No modal window is there to take the composed text, so text input is switched off.
            SDL_StopTextInput();
        }
        break;
    case SDL_TEXTINPUT:
        texteditevent_set_edit(false);
        break;
    case SDL_MOUSEMOTION:
        mouse_motion(event.motion, fns);
        break;
    case SDL_MOUSEBUTTONDOWN: {
        int x = scaled((float)event.button.x), y = scaled((float)event.button.y);
        if (event.button.button == SDL_BUTTON_RIGHT) {
            mod_state = 1;
            hide_mouse_cursor();
        } else if (event.button.button == SDL_BUTTON_LEFT) {
            double start[3], far[3];
            dsWorldCoords((float)x, (float)y, start, far);
            // The first argument holds the raw Shift bits, 0 if no Shift key is down, unlike the 1
            // or 2 that mouse_motion passes to the camera. The second is 1 for a click and 0 for
            // hovering.
            if (fns->pick)
                fns->pick(SDL_GetModState() & KMOD_SHIFT, 1, start, far, x, y);
        }
        if (fns->mouse)
            fns->mouse(SDL_MOUSEBUTTONDOWN, event.button.button, x, y);
        break;
    }
    case SDL_MOUSEBUTTONUP: {
        int x = scaled((float)event.button.x), y = scaled((float)event.button.y);
        // The callback runs before the grab is released, so it still sees mod_state as it was
        // during the press.
        if (fns->mouse)
            fns->mouse(SDL_MOUSEBUTTONUP, event.button.button, x, y);
        if (mod_state && (event.button.button == SDL_BUTTON_RIGHT || x > 0)) {
            show_mouse_cursor();
            mod_state = 0;
        }
        break;
    }
    case SDL_MOUSEWHEEL:
        if (fns->mousewheel)
            fns->mousewheel(event.wheel.x, event.wheel.y);
        break;
    case SDL_FINGERDOWN:
        // The first finger starts turning the camera; a further one stops it, so gestures with
        // several fingers do not turn the view.
        mod_state = fingersPressed == 0 ? 1 : 0;
        fingersPressed++;
        break;
    case SDL_FINGERUP:
        mod_state = 0;
        // The count still includes the finger being lifted. With two fingers down, the first lift
        // finds 2 and sends the space key command, and the second finds 1 and becomes a click.
        if (fingersPressed == 3)
            disp_menu_toggle();
        if (fingersPressed == 2)
            client_command(get_worldstate(), 0, SDL_SCANCODE_SPACE, 0, 0);
        else if (fns->mouse)
            // SDL gives the finger position as 0..1 of the window: the
            // click lands at the same pixels as a mouse button there would.
            fns->mouse(SDL_MOUSEBUTTONUP, 1, (int)(event.tfinger.x * options[OPT_WIDTH].value),
                       (int)(event.tfinger.y * options[OPT_HEIGHT].value));
        fingersPressed--;
        // A lift can arrive without its touch having been counted; a negative count would make the
        // next touches start from the wrong number.
        if (fingersPressed < 0)
            fingersPressed = 0;
        break;
    case SDL_QUIT:
    case SDL_WINDOWEVENT:
        handle_window_event(event);
        break;
    default:
        break;
    }
    // Each case leaves the switch with break, so the GUI also receives events the game has already
    // used.
    if (coregui)
        coregui->pushInput(event);
}

void motion_update()
{
    if (camera_cache_mode == 3) {
        // A movement key ends cache mode 3 and sets up the camera. The return below applies either
        // way, so the movement itself starts with the next call.
        if (wasd_key) {
            camera_cache_mode = 0;
            set_camera(get_worldstate(), 0.97f);
            prev_lookfrom_to_default_camera();
        }
        return;
    }
    switch (camera_mode) {
    case 0:
    case 7:
        dsWASDMotion(wasd_key);
        break;
    case 3:
        dsWASDMotionF(wasd_key);
        break;
    case 4:
    case 5:
        dsWASDMotionFO(wasd_key);
        break;
    case 6:
        dsWASDMotionTS(wasd_key);
        break;
    default:
        break;
    }
    // A moving camera changes what lies under a resting pointer, and no mouse event reports that,
    // so the pick is repeated here.
    if (do_motion == 1 && wasd_key) {
        int x, y;
        pointer_position(&x, &y);
        double start[3], far[3];
        dsWorldCoords((float)x, (float)y, start, far);
        mouse_pick(0, 0, start, far, x, y);
    }
}

void sdlFrameEventLoop(dsFunctions *fns)
{
    updateTickFPS();
    SDL_Event event;
    // The queue is emptied first, so keys pressed or released in this pass already count in
    // motion_update.
    while (SDL_PollEvent(&event))
        handle_event(event, fns);
    motion_update();
}
