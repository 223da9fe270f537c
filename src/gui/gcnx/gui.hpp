// The widget library's GUI root with the typed-text path: each logic step
// hands out all queued keys, then all mouse input, then all typed text.
#pragma once

#include <list>

#include <guichan/gui.hpp>

#include "gui/gcnx/textinput.hpp"

namespace gcn
{
class TypedGui : public Gui
{
  public:
    TypedGui();
    ~TypedGui() override;

    void logic() override;

    virtual void addGlobalTextListener(TextListener *listener);
    virtual void removeGlobalTextListener(TextListener *listener);

  protected:
    virtual void handleTextInput();
    virtual void distributeTextEvent(TextEvent &event);
    virtual void distributeTextEventToGlobalTextListeners(TextEvent &event);
    virtual Widget *getTextEventSource();

    std::list<TextListener *> mTextListeners;
};
} // namespace gcn
