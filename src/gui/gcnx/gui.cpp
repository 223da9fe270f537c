/*
 * Adds typed text to the widget library's logic step, after the keys and the mouse.
 * handleTextInput() empties the queue and offers each entry to the global listeners first; if none
 * consumes it, distributeTextEvent() carries it from the focused widget up through its parents.
 * The modifier flags are the ones left by the step's key handling, not those held when the text
 * was typed.
 */
#include "gui/gcnx/gui.hpp"

#include <guichan/focushandler.hpp>
#include <guichan/widget.hpp>

#include "gui/gcnx/input.hpp"
#include "gui/gcnx/textlisteners.hpp"

namespace gcn
{
TypedGui::TypedGui() {}

TypedGui::~TypedGui() {}

void TypedGui::logic()
{
    if (!mTop)
        throwLogged("No top widget set", "logic", __FILE__, __LINE__);
    handleModalFocus();
    handleModalMouseInputFocus();
    if (mInput) {
        mInput->_pollInput();
        handleKeyInput();
        handleMouseInput();
        handleTextInput();
    }
    mTop->logic();
}

void TypedGui::addGlobalTextListener(TextListener *listener)
{
    mTextListeners.push_back(listener);
}

void TypedGui::removeGlobalTextListener(TextListener *listener)
{
    // list::remove() takes out every equal entry, so a listener added twice is gone after one
    // call.
    mTextListeners.remove(listener);
}

void TypedGui::handleTextInput()
{
    // Only an input with a text queue delivers typed text.
    TypedInput *input = dynamic_cast<TypedInput *>(mInput);
    if (!input)
        return;
    while (!input->isTextQueueEmpty()) {
        TextInput in = input->dequeueTextInput();
        TextEvent global(nullptr, mShiftPressed, mControlPressed, mAltPressed, mMetaPressed,
                         in.getType(), in.getString(), in.getTimeStamp());
        distributeTextEventToGlobalTextListeners(global);
        if (global.isConsumed())
            continue;
        // The focus is read anew for each entry, because a listener may have moved it while
        // handling the one before.
        Widget *focused = mFocusHandler->getFocused();
        if (!focused)
            continue;
        TextEvent event(getTextEventSource(), mShiftPressed, mControlPressed, mAltPressed,
                        mMetaPressed, in.getType(), in.getString(), in.getTimeStamp());
        // A widget can stop being focusable while it holds the focus. The focus is then dropped
        // and this entry is lost.
        if (!focused->isFocusable()) {
            mFocusHandler->focusNone();
            continue;
        }
        distributeTextEvent(event);
    }
}

// Follows nested focus handlers inward to the innermost focused widget. Something must have the
// focus, as the first widget is used without a null test.
Widget *TypedGui::getTextEventSource()
{
    Widget *widget = mFocusHandler->getFocused();
    while (widget->_getInternalFocusHandler() && widget->_getInternalFocusHandler()->getFocused())
        widget = widget->_getInternalFocusHandler()->getFocused();
    return widget;
}

void TypedGui::distributeTextEventToGlobalTextListeners(TextEvent &event)
{
    for (TextListener *listener : mTextListeners) {
        if (event.getType() != TextInput::PRESSED)
            throwLogged("Unknown text event type.", "distributeTextEventToGlobalTextListeners",
                        __FILE__, __LINE__);
        listener->textPressed(event);
        if (event.isConsumed())
            break;
    }
}

void TypedGui::distributeTextEvent(TextEvent &event)
{
    Widget *source = event.getSource();
    Widget *parent = source;
    Widget *widget = source;
    if (mFocusHandler->getModalFocused() && !widget->isModalFocused())
        return;
    if (mFocusHandler->getModalMouseInputFocused() && !widget->isModalMouseInputFocused())
        return;
    while (parent) {
        // A listener may have deleted the widget.
        if (!Widget::widgetExists(widget))
            break;
        parent = widget->getParent();
        if (widget->isEnabled()) {
            // The copy lets a listener add or remove listeners during the loop. Consumption is not
            // tested here, so later listeners and the parents still hear a consumed event.
            TextListenerList copy = getTextListeners(widget);
            for (TextListener *listener : copy) {
                if (event.getType() != TextInput::PRESSED)
                    throwLogged("Unknown text event type.", "distributeTextEvent", __FILE__,
                                __LINE__);
                listener->textPressed(event);
            }
        }
        Widget *swap = widget;
        widget = parent;
        parent = swap->getParent();
        // Stops the climb at the modal widget, so containers around it do not hear its text.
        if (widget && mFocusHandler->getModalFocused() && !widget->isModalFocused())
            break;
    }
}
} // namespace gcn
