/*
 * Maps widgets to their text listeners; the first listener added for a widget also hooks the
 * reaper, which erases the entry when the widget dies.
 */
#include "gui/gcnx/textlisteners.hpp"

#include <map>

#include <guichan/deathlistener.hpp>
#include <guichan/event.hpp>
#include <guichan/widget.hpp>

namespace gcn
{
namespace
{
std::map<const Widget *, TextListenerList> &registry()
{
    static std::map<const Widget *, TextListenerList> lists;
    return lists;
}

// Drops a dead widget's list; listeners are not owned.
class Reaper : public DeathListener
{
  public:
    void death(const Event &event) override { registry().erase(event.getSource()); }
};

Reaper reaper;
} // namespace

void addTextListener(Widget *widget, TextListener *listener)
{
    auto &lists = registry();
    auto it = lists.find(widget);
    if (it == lists.end()) {
        widget->addDeathListener(&reaper);
        it = lists.emplace(widget, TextListenerList()).first;
    }
    it->second.push_back(listener);
}

void removeTextListener(Widget *widget, TextListener *listener)
{
    // An emptied list stays in the map, so a later add does not hook the reaper a second time.
    auto it = registry().find(widget);
    if (it != registry().end())
        it->second.remove(listener);
}

TextListenerList &getTextListeners(Widget *widget)
{
    static TextListenerList none;
    auto it = registry().find(widget);
    if (it == registry().end()) {
        // The list is shared between calls, so anything a caller appended to it is dropped here.
        none.clear();
        return none;
    }
    return it->second;
}
} // namespace gcn
