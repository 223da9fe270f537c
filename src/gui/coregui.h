// The GUI root: binds the widget library to the game, owns every window and
// takes every SDL event after the game's own handling. Its windows are not
// built yet: it draws nothing and takes no input.
#pragma once

#include <SDL.h>

class ConfirmationBox;

class CoreGui
{
  public:
    CoreGui();
    ~CoreGui();
    CoreGui(const CoreGui &) = delete;
    CoreGui &operator=(const CoreGui &) = delete;

    // One GUI frame: widget logic and drawing.
    void run();
    // One SDL event into the widget library.
    void pushInput(SDL_Event event);
    // Follows a change of the width and height options.
    void resize();
    void localizeText();
    // True while the chat entry line takes the keyboard.
    bool isModal();
    void unFocus(int id);
    bool isModmakerTesting();

    ConfirmationBox *confirmationbox;
};

// The one GUI root; null before it is made and after shutdown.
extern CoreGui *coregui;
