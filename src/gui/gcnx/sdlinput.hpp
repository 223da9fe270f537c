// The widget library's input back end for SDL2: each SDL event handed in
// becomes a key, mouse or typed-text input in its own queue until the GUI
// root's logic step takes them. It never polls SDL itself.
#pragma once

#include <queue>

#include <SDL.h>
#include <guichan/keyinput.hpp>
#include <guichan/mouseinput.hpp>

#include "gui/gcnx/input.hpp"

namespace gcn
{
class SDLInput : public TypedInput
{
  public:
    SDLInput();
    ~SDLInput() override;

    bool isKeyQueueEmpty() override;
    KeyInput dequeueKeyInput() override;
    bool isMouseQueueEmpty() override;
    MouseInput dequeueMouseInput() override;
    bool isTextQueueEmpty() override;
    TextInput dequeueTextInput() override;
    void _pollInput() override;
    virtual void pushInput(SDL_Event event);

    // The library key value of a keyboard event, or -1.
    int convertSDLEventToGuichanKeyValue(SDL_Event event);
    int convertMouseButton(int button);

  protected:
    std::queue<KeyInput> mKeyInputQueue;
    std::queue<MouseInput> mMouseInputQueue;
    std::queue<TextInput> mTextInputQueue;
    bool mMouseDown;
};
} // namespace gcn
