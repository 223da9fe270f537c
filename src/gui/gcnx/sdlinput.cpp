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
    if (queue.empty())
        throwLogged("The queue is empty.", function, __FILE__, __LINE__);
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

void SDLInput::_pollInput() {}

void SDLInput::pushInput(SDL_Event event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int value = convertSDLEventToGuichanKeyValue(event);
        const SDL_Keycode sym = event.key.keysym.sym;
        if (value == -1)
            value = sym;
        KeyInput in(Key(value), event.type == SDL_KEYDOWN ? KeyInput::PRESSED : KeyInput::RELEASED);
        const Uint16 mod = event.key.keysym.mod;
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
        mMouseDown = event.type == SDL_MOUSEBUTTONDOWN;
        mMouseInputQueue.push(MouseInput(convertMouseButton(event.button.button),
                                         mMouseDown ? MouseInput::PRESSED : MouseInput::RELEASED,
                                         event.button.x, event.button.y, (int)SDL_GetTicks()));
        break;
    case SDL_MOUSEWHEEL: {
        mMouseDown = true;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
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

int SDLInput::convertSDLEventToGuichanKeyValue(SDL_Event event)
{
    const SDL_Keycode sym = event.key.keysym.sym;
    int value = -1;
    switch (sym) {
    case SDLK_BACKSPACE:
        value = Key::BACKSPACE;
        break;
    case SDLK_TAB:
        value = Key::TAB;
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        value = Key::ENTER;
        break;
    case SDLK_ESCAPE:
        value = Key::ESCAPE;
        break;
    case SDLK_SPACE:
        value = Key::SPACE;
        break;
    case SDLK_DELETE:
        value = Key::DELETE;
        break;
    case SDLK_CAPSLOCK:
        value = Key::CAPS_LOCK;
        break;
    case SDLK_F1:
        value = Key::F1;
        break;
    case SDLK_F2:
        value = Key::F2;
        break;
    case SDLK_F3:
        value = Key::F3;
        break;
    case SDLK_F4:
        value = Key::F4;
        break;
    case SDLK_F5:
        value = Key::F5;
        break;
    case SDLK_F6:
        value = Key::F6;
        break;
    case SDLK_F7:
        value = Key::F7;
        break;
    case SDLK_F8:
        value = Key::F8;
        break;
    case SDLK_F9:
        value = Key::F9;
        break;
    case SDLK_F10:
        value = Key::F10;
        break;
    case SDLK_F11:
        value = Key::F11;
        break;
    case SDLK_F12:
        value = Key::F12;
        break;
    case SDLK_F13:
        value = Key::F13;
        break;
    case SDLK_F14:
        value = Key::F14;
        break;
    case SDLK_F15:
        value = Key::F15;
        break;
    case SDLK_PRINTSCREEN:
        value = Key::PRINT_SCREEN;
        break;
    case SDLK_SCROLLLOCK:
        value = Key::SCROLL_LOCK;
        break;
    case SDLK_PAUSE:
        value = Key::PAUSE;
        break;
    case SDLK_INSERT:
        value = Key::INSERT;
        break;
    case SDLK_HOME:
        value = Key::HOME;
        break;
    case SDLK_PAGEUP:
        value = Key::PAGE_UP;
        break;
    case SDLK_END:
        value = Key::END;
        break;
    case SDLK_PAGEDOWN:
        value = Key::PAGE_DOWN;
        break;
    case SDLK_RIGHT:
        value = Key::RIGHT;
        break;
    case SDLK_LEFT:
        value = Key::LEFT;
        break;
    case SDLK_DOWN:
        value = Key::DOWN;
        break;
    case SDLK_UP:
        value = Key::UP;
        break;
    case SDLK_NUMLOCKCLEAR:
        value = Key::NUM_LOCK;
        break;
    case SDLK_LCTRL:
        value = Key::LEFT_CONTROL;
        break;
    case SDLK_LSHIFT:
        value = Key::LEFT_SHIFT;
        break;
    case SDLK_LALT:
        value = Key::LEFT_ALT;
        break;
    case SDLK_LGUI:
        value = Key::LEFT_SUPER;
        break;
    case SDLK_RCTRL:
        value = Key::RIGHT_CONTROL;
        break;
    case SDLK_RSHIFT:
        value = Key::RIGHT_SHIFT;
        break;
    case SDLK_RALT:
        value = Key::RIGHT_ALT;
        break;
    case SDLK_RGUI:
        value = Key::RIGHT_SUPER;
        break;
    case SDLK_MODE:
        value = Key::ALT_GR;
        break;
    default:
        break;
    }
    // With Num Lock on the keypad digits are navigation keys.
    if (SDL_GetModState() & KMOD_NUM) {
        switch (sym) {
        case SDLK_KP_1:
            value = Key::END;
            break;
        case SDLK_KP_2:
            value = Key::DOWN;
            break;
        case SDLK_KP_3:
            value = Key::PAGE_DOWN;
            break;
        case SDLK_KP_4:
            value = Key::LEFT;
            break;
        case SDLK_KP_5:
            value = 0;
            break;
        case SDLK_KP_6:
            value = Key::RIGHT;
            break;
        case SDLK_KP_7:
            value = Key::HOME;
            break;
        case SDLK_KP_8:
            value = Key::UP;
            break;
        case SDLK_KP_9:
            value = Key::PAGE_UP;
            break;
        case SDLK_KP_0:
            value = Key::INSERT;
            break;
        default:
            break;
        }
    }
    return value;
}
} // namespace gcn
