// The game's own handling of input events before the GUI gets them: keys,
// mouse, wheel, touch and text editing, the camera mouse grab, the
// keyboard camera motion and the mouse cursors.
#pragma once

#include <SDL.h>

struct dsFunctions;

// 0 normal; 1 the mouse is held to turn the camera; 2 the world editor
// holds the mouse.
extern int mod_state;
// The cursor type the input handling chose while a display is open.
extern int cursor_type;
extern int do_motion;
// The camera movement keys held (set by the key handling).
extern int wasd_key;
extern SDL_Cursor *cursors[3];
extern int system_cursor;
extern unsigned char chatkey_enabled;

// Once per main-loop iteration: frame limiter, every pending event, then
// the keyboard camera motion.
void sdlFrameEventLoop(dsFunctions *fns);
// The game's handling of one event, then the GUI's.
void handle_event(const SDL_Event &event, dsFunctions *fns);
void motion_update();

void dsDisableMotion();
void dsEnableMotion();
void hide_mouse_cursor();
void show_mouse_cursor();
void dsSetMouseCursorPos(int x, int y);

void initCursors();
void freeCursors();
void dsSetCursor(int type);

void set_chat_toggle_key(int key);
int get_chat_toggle_key();
void set_chatkey_enable(bool enable);

// Bit planes of a 32 x 32 cursor image as SDL_CreateCursor takes them.
void cursor_bits(const char *const *image, unsigned char data[128], unsigned char mask[128],
                 int *hot_x, int *hot_y);
extern const char *const arrow_cursor_image[];
extern const char *const hand_cursor_image[];
