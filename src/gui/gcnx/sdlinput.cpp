/*
 * Turns the SDL events handed to pushInput into the widget library's inputs and holds them in
 * three first-in, first-out queues. An event is sorted by type, its key or button code is
 * translated, and the result is appended to the key, text or mouse queue; event types without a
 * case are dropped. The dequeue methods hand back the oldest entry, and a caller has to ask the
 * matching empty query first, because an empty queue ends in an exception. One pressed flag,
 * shared by the mouse cases, decides whether leaving the window is reported.
 */
#include "gui/gcnx/sdlinput.hpp"

#include <guichan/key.hpp>

namespace gcn
{
SDLInput::SDLInput() : mMouseDown(false) {}

SDLInput::~SDLInput() {}

bool SDLInput::isKeyQueueEmpty()
{
    return mKeyInputQueue.empty();
}

bool SDLInput::isMouseQueueEmpty()
{
    return mMouseInputQueue.empty();
}

bool SDLInput::isTextQueueEmpty()
{
    return mTextInputQueue.empty();
}

// The oldest input of a queue; an empty queue is the caller's fault.
template <typename T> static T take_oldest(std::queue<T> &queue, const char *function)
{
    // throwLogged does not return, so front() is not reached on an empty queue, where it would be
    // undefined behaviour.
    if (queue.empty())
        throwLogged("The queue is empty.", function, __FILE__, __LINE__);
    // Copied before pop(), which destroys the element that front() refers to.
    T in = queue.front();
    queue.pop();
    return in;
}

KeyInput SDLInput::dequeueKeyInput()
{
    return take_oldest(mKeyInputQueue, "dequeueKeyInput");
}

MouseInput SDLInput::dequeueMouseInput()
{
    return take_oldest(mMouseInputQueue, "dequeueMouseInput");
}

TextInput SDLInput::dequeueTextInput()
{
    return take_oldest(mTextInputQueue, "dequeueTextInput");
}

// Empty because pushInput fills the queues from outside; the base interface still requires the
// method.
void SDLInput::_pollInput() {}

void SDLInput::pushInput(SDL_Event event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int value = convertSDLEventToGuichanKeyValue(event);
        const SDL_Keycode sym = event.key.keysym.sym;
        // -1 means that the tables have no row for the key. The SDL keycode then becomes the
        // value, so SDLK_a gives 97, the code of 'a'.
        if (value == -1)
            value = sym;
        KeyInput in(Key(value), event.type == SDL_KEYDOWN ? KeyInput::PRESSED : KeyInput::RELEASED);
        const Uint16 mod = event.key.keysym.mod;
        // Each mask covers the left and the right key, so either one sets the flag.
        in.setShiftPressed(mod & KMOD_SHIFT);
        in.setControlPressed(mod & KMOD_CTRL);
        in.setAltPressed(mod & KMOD_ALT);
        in.setMetaPressed(mod & KMOD_GUI);
        in.setNumericPad(sym >= SDLK_KP_0 && sym <= SDLK_KP_EQUALS);
        mKeyInputQueue.push(in);
        break;
    }
    case SDL_TEXTEDITING:
        mTextInputQueue.push(TextInput(event.edit.text, TextInput::PRESSED, event.edit.timestamp));
        break;
    case SDL_TEXTINPUT:
        mTextInputQueue.push(TextInput(event.text.text, TextInput::PRESSED, event.text.timestamp));
        break;
    case SDL_MOUSEMOTION:
        mMouseInputQueue.push(MouseInput(MouseInput::EMPTY, MouseInput::MOVED, event.motion.x,
                                         event.motion.y, (int)SDL_GetTicks()));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // The flag follows the last button event. The window-leave case below reads it, so a drag
        // that leaves the window with the button held does not send the pointer away.
        mMouseDown = event.type == SDL_MOUSEBUTTONDOWN;
        mMouseInputQueue.push(MouseInput(convertMouseButton(event.button.button),
                                         mMouseDown ? MouseInput::PRESSED : MouseInput::RELEASED,
                                         event.button.x, event.button.y, (int)SDL_GetTicks()));
        break;
    case SDL_MOUSEWHEEL: {
        mMouseDown = true;
        int x = 0, y = 0;
        // A wheel event's own x and y are scroll amounts, so the pointer position has to be asked
        // of SDL.
        SDL_GetMouseState(&x, &y);
        // A purely sideways scroll has wheel.y 0 and stays a plain move at the pointer's position.
        unsigned button = MouseInput::EMPTY, type = MouseInput::MOVED;
        if (event.wheel.y < 0) {
            button = 3;
            type = MouseInput::WHEEL_MOVED_DOWN;
        } else if (event.wheel.y > 0) {
            button = 4;
            type = MouseInput::WHEEL_MOVED_UP;
        }
        mMouseInputQueue.push(MouseInput(button, type, x, y, (int)SDL_GetTicks()));
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE &&
            SDL_GetMouseFocus() != SDL_GetWindowFromID(event.window.windowID) && !mMouseDown)
            mMouseInputQueue.push(MouseInput(MouseInput::EMPTY, MouseInput::MOVED, -1, -1, 0));
        break;
    default:
        break;
    }
}

// Buttons beyond these three keep SDL's own number.
int SDLInput::convertMouseButton(int button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MouseInput::LEFT;
    case SDL_BUTTON_RIGHT:
        return MouseInput::RIGHT;
    case SDL_BUTTON_MIDDLE:
        return MouseInput::MIDDLE;
    default:
        return button;
    }
}

namespace
{
// One translation, from an SDL keycode to a library key value.
struct KeyRow {
    SDL_Keycode sym;
    int value;
};

// Several keycodes may share one value, as the two enter keys do. A letter has no row and makes
// the lookup return its fallback.
const KeyRow KEYS[] = {
    {SDLK_BACKSPACE, Key::BACKSPACE},
    {SDLK_TAB, Key::TAB},
    {SDLK_RETURN, Key::ENTER},
    {SDLK_KP_ENTER, Key::ENTER},
    {SDLK_ESCAPE, Key::ESCAPE},
    {SDLK_SPACE, Key::SPACE},
    {SDLK_DELETE, Key::DELETE},
    {SDLK_CAPSLOCK, Key::CAPS_LOCK},
    {SDLK_F1, Key::F1},
    {SDLK_F2, Key::F2},
    {SDLK_F3, Key::F3},
    {SDLK_F4, Key::F4},
    {SDLK_F5, Key::F5},
    {SDLK_F6, Key::F6},
    {SDLK_F7, Key::F7},
    {SDLK_F8, Key::F8},
    {SDLK_F9, Key::F9},
    {SDLK_F10, Key::F10},
    {SDLK_F11, Key::F11},
    {SDLK_F12, Key::F12},
    {SDLK_F13, Key::F13},
    {SDLK_F14, Key::F14},
    {SDLK_F15, Key::F15},
    {SDLK_PRINTSCREEN, Key::PRINT_SCREEN},
    {SDLK_SCROLLLOCK, Key::SCROLL_LOCK},
    {SDLK_PAUSE, Key::PAUSE},
    {SDLK_INSERT, Key::INSERT},
    {SDLK_HOME, Key::HOME},
    {SDLK_PAGEUP, Key::PAGE_UP},
    {SDLK_END, Key::END},
    {SDLK_PAGEDOWN, Key::PAGE_DOWN},
    {SDLK_RIGHT, Key::RIGHT},
    {SDLK_LEFT, Key::LEFT},
    {SDLK_DOWN, Key::DOWN},
    {SDLK_UP, Key::UP},
    {SDLK_NUMLOCKCLEAR, Key::NUM_LOCK},
    {SDLK_LCTRL, Key::LEFT_CONTROL},
    {SDLK_LSHIFT, Key::LEFT_SHIFT},
    {SDLK_LALT, Key::LEFT_ALT},
    {SDLK_LGUI, Key::LEFT_SUPER},
    {SDLK_RCTRL, Key::RIGHT_CONTROL},
    {SDLK_RSHIFT, Key::RIGHT_SHIFT},
    {SDLK_RALT, Key::RIGHT_ALT},
    {SDLK_RGUI, Key::RIGHT_SUPER},
    {SDLK_MODE, Key::ALT_GR},
};

// With Num Lock on the keypad digits are navigation keys.
const KeyRow NUM_LOCK_KEYS[] = {
    {SDLK_KP_1, Key::END},
    {SDLK_KP_2, Key::DOWN},
    {SDLK_KP_3, Key::PAGE_DOWN},
    {SDLK_KP_4, Key::LEFT},
    {SDLK_KP_5, 0},
    {SDLK_KP_6, Key::RIGHT},
    {SDLK_KP_7, Key::HOME},
    {SDLK_KP_8, Key::UP},
    {SDLK_KP_9, Key::PAGE_UP},
    {SDLK_KP_0, Key::INSERT},
};

// The value of sym's row, fallback where no row has sym.
template <size_t N> int key_value(const KeyRow (&rows)[N], SDL_Keycode sym, int fallback)
{
    // N is deduced from the array, so a row added to a table is searched without a count to
    // update.
    for (const KeyRow &row : rows)
        if (row.sym == sym)
            return row.value;
    return fallback;
}
} // namespace

// The general table is searched first and its result becomes the fallback of the Num Lock table,
// so Return gives ENTER with or without Num Lock. A row value of 0 counts as found, so pushInput
// does not put the keycode in its place.
int SDLInput::convertSDLEventToGuichanKeyValue(SDL_Event event)
{
    const SDL_Keycode sym = event.key.keysym.sym;
    int value = key_value(KEYS, sym, -1);
    if (SDL_GetModState() & KMOD_NUM)
        value = key_value(NUM_LOCK_KEYS, sym, value);
    return value;
}
} // namespace gcn
