// The text listeners of every widget. The library's widgets have no slot
// for them, so the lists live here, keyed by widget, and a widget's list
// goes when the widget dies.
#pragma once

#include <list>
#include <string>

#include "gui/gcnx/textinput.hpp"

namespace gcn
{
class Widget;

typedef std::list<TextListener *> TextListenerList;

// Appends (a listener added twice is called twice).
void addTextListener(Widget *widget, TextListener *listener);
// Removes every occurrence.
void removeTextListener(Widget *widget, TextListener *listener);
// The widget's list; an empty list for a widget that has none.
TextListenerList &getTextListeners(Widget *widget);

// A library widget that takes the text typed into it: it listens to its
// own text events from its making to its end.
template <class W> class SelfTextListening : public W, public TextListener
{
  public:
    SelfTextListening() { addTextListener(this, this); }
    explicit SelfTextListening(const std::string &text) : W(text) { addTextListener(this, this); }
    ~SelfTextListening() override { removeTextListener(this, this); }
};
} // namespace gcn
