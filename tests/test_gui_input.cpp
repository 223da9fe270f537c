// SDL events through the GUI root into the widgets: key values, mouse
// buttons, typed text and the order in which one frame hands them out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <guichan/actionlistener.hpp>
#include <guichan/exception.hpp>
#include <guichan/key.hpp>
#include <guichan/widgets/container.hpp>

#include "gui/coregui.h"
#include "gui/gcnx/gui.hpp"
#include "gui/gcnx/sdlinput.hpp"
#include "gui/gcnx/textbox.hpp"
#include "gui/gcnx/textfield.hpp"
#include "gui/gcnx/textlisteners.hpp"
#include "options.h"
#include "sdl.h"

namespace
{
// The modifiers given here travel inside the event. They are separate from SDL's global modifier
// state, which the Num Lock test sets with SDL_SetModState.
SDL_Event key_event(SDL_Keycode sym, bool down, Uint16 mod = 0)
{
    SDL_Event e;
    // Zeroed first so that the union members a test does not set have a defined value.
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_event(const char *text)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    // The event holds a small fixed array; snprintf cuts longer text to fit and still terminates
    // it.
    snprintf(e.text.text, sizeof e.text.text, "%s", text);
    return e;
}

SDL_Event button_event(bool down, int button, int x, int y)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = (Uint8)button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Pushes one event and takes one key back. The queue must be empty beforehand, or the value would
// belong to an older event.
int key_value(gcn::SDLInput &in, SDL_Event e)
{
    in.pushInput(e);
    return in.dequeueKeyInput().getKey().getValue();
}

TEST(SdlInput, KeyValuesFollowTheLibraryTable)
{
    gcn::SDLInput in;
    // The modifier state is global to SDL, and Num Lock left on would change the value expected
    // for SDLK_KP_4.
    SDL_SetModState(KMOD_NONE);
    // F1 to F12 run from 1019 to 1030 and F13 follows at 1031. Both Enter keys give 10, and a
    // keypad digit without Num Lock keeps its SDL key code.
    struct {
        SDL_Keycode sym;
        int value;
    } cases[] = {
        {SDLK_F13, 1031},    {SDLK_F1, 1019},     {SDLK_F12, 1030},       {SDLK_RETURN, 10},
        {SDLK_KP_ENTER, 10}, {SDLK_ESCAPE, 1016}, {SDLK_BACKSPACE, 1018}, {SDLK_LGUI, 1008},
        {SDLK_MODE, 1038},   {SDLK_a, 'a'},       {SDLK_KP_4, SDLK_KP_4}, {SDLK_NUMLOCKCLEAR, 1037},
    };
    for (auto &c : cases)
        EXPECT_EQ(key_value(in, key_event(c.sym, true)), c.value) << SDL_GetKeyName(c.sym);
    // Space gives 32 both ways.
    EXPECT_EQ(key_value(in, key_event(SDLK_SPACE, false)), 32);
}

TEST(SdlInput, NumLockTurnsKeypadDigitsIntoNavigation)
{
    gcn::SDLInput in;
    // Num Lock is read from the global state, as the events pushed below carry no modifiers of
    // their own.
    SDL_SetModState(KMOD_NUM);
    EXPECT_EQ(key_value(in, key_event(SDLK_KP_4, true)), 1039);
    // The middle key has no direction, so it gives 0 instead of a navigation key.
    EXPECT_EQ(key_value(in, key_event(SDLK_KP_5, true)), 0);
    EXPECT_EQ(key_value(in, key_event(SDLK_KP_0, true)), gcn::Key::INSERT);
    // Clears the global state for later tests and shows that the same event now keeps its own
    // code.
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(key_value(in, key_event(SDLK_KP_4, true)), (int)SDLK_KP_4);
}

TEST(SdlInput, ModifiersAndTypeComeFromTheEvent)
{
    // Three events wait in the queue together and must come out in the order they went in.
    gcn::SDLInput in;
    in.pushInput(key_event(SDLK_a, true, KMOD_LSHIFT));
    in.pushInput(key_event(SDLK_RGUI, false, KMOD_RGUI));
    in.pushInput(key_event(SDLK_KP_0, true));
    gcn::KeyInput a = in.dequeueKeyInput();
    EXPECT_EQ(a.getKey().getValue(), 'a');
    EXPECT_TRUE(a.isShiftPressed());
    EXPECT_EQ(a.getType(), (unsigned)gcn::KeyInput::PRESSED);
    gcn::KeyInput gui = in.dequeueKeyInput();
    EXPECT_TRUE(gui.isMetaPressed());
    EXPECT_EQ(gui.getType(), (unsigned)gcn::KeyInput::RELEASED);
    // This event was sent without modifiers, so the keypad flag has to come from the key code.
    EXPECT_TRUE(in.dequeueKeyInput().isNumericPad());
}

TEST(SdlInput, MouseButtonsAndWheel)
{
    gcn::SDLInput in;
    in.pushInput(button_event(true, SDL_BUTTON_RIGHT, 5, 6));
    in.pushInput(button_event(false, SDL_BUTTON_MIDDLE, 5, 6));
    SDL_Event wheel;
    memset(&wheel, 0, sizeof wheel);
    wheel.type = SDL_MOUSEWHEEL;
    // Only the sign counts: a step of -2 gives a single downward input, as the next one dequeued
    // is already the upward one.
    wheel.wheel.y = -2;
    in.pushInput(wheel);
    wheel.wheel.y = 1;
    in.pushInput(wheel);
    gcn::MouseInput right = in.dequeueMouseInput();
    EXPECT_EQ(right.getButton(), (unsigned)gcn::MouseInput::RIGHT);
    EXPECT_EQ(right.getType(), (unsigned)gcn::MouseInput::PRESSED);
    EXPECT_EQ(right.getX(), 5);
    EXPECT_EQ(in.dequeueMouseInput().getButton(), (unsigned)gcn::MouseInput::MIDDLE);
    gcn::MouseInput down = in.dequeueMouseInput();
    // Wheel inputs also carry a button number, 3 for down and 4 for up.
    EXPECT_EQ(down.getButton(), 3u);
    EXPECT_EQ(down.getType(), (unsigned)gcn::MouseInput::WHEEL_MOVED_DOWN);
    gcn::MouseInput up = in.dequeueMouseInput();
    EXPECT_EQ(up.getButton(), 4u);
    EXPECT_EQ(up.getType(), (unsigned)gcn::MouseInput::WHEEL_MOVED_UP);
}

TEST(SdlInput, EmptyQueuesFailWithAMessage)
{
    gcn::SDLInput in;
    // Each failure is checked twice over, by the exception and by the text on stderr, which is
    // captured to keep it out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_THROW(in.dequeueTextInput(), gcn::Exception);
    EXPECT_THROW(in.dequeueKeyInput(), gcn::Exception);
    EXPECT_THROW(in.dequeueMouseInput(), gcn::Exception);
    std::string err = testing::internal::GetCapturedStderr();
    // One capture spans three failures, so the message is searched for and not compared with the
    // whole text.
    EXPECT_NE(err.find("The queue is empty.\n"), std::string::npos);
}

// At most 63 bytes are kept. With 62 letters and a two-byte character, a cut at 63 would leave
// half the character, so the whole of it goes and 62 bytes remain. With 64 ASCII bytes the cut
// falls at exactly 63.
TEST(TextInput, LongTextIsCutAtACharacterBoundary)
{
    // 62 ASCII bytes, then a two-byte letter that would end at byte 64.
    std::string text(62, 'x');
    text += "\xc3\xa9";
    gcn::TextInput in(text.c_str(), 0, 0);
    EXPECT_EQ(std::string(in.getString()), std::string(62, 'x'));
    std::string exact(63, 'y');
    in.setString((exact + "z").c_str());
    EXPECT_EQ(std::string(in.getString()), exact);
}

// A GUI root with one focused text field in its top container.
class GuiFrame : public testing::Test, public gcn::ActionListener
{
  protected:
    void SetUp() override
    {
        // With scaling off, mouse positions pass through as sent; the test for scaling turns it on
        // itself.
        options[OPT_HIGHDPI].value = 0;
        options[OPT_WIDTH].value = 640;
        options[OPT_HEIGHT].value = 480;
        coregui = new CoreGui();
        field = new gcn::TypedTextField("");
        field->setDimension(gcn::Rectangle(10, 10, 200, 20));
        // The fixture listens to the field itself, so action() can note what the field held at
        // that moment.
        field->addActionListener(this);
        coregui->top->add(field);
        // Focus is asked for after the add, because a Guichan widget gets its focus handler from
        // the container it is added to.
        field->requestFocus();
    }
    void TearDown() override
    {
        // The field belongs to the fixture, not to the container, so it is taken out before it is
        // deleted, and the root goes last.
        coregui->top->remove(field);
        delete field;
        delete coregui;
        coregui = nullptr;
    }
    // Stores the text as it is when the action fires, which lets a test tell what ran before the
    // typed text arrived.
    void action(const gcn::ActionEvent &) override { seen_at_action.push_back(field->getText()); }
    // Queues the whole list before the single logic() call, so that the events are handled within
    // one frame.
    void frame(std::initializer_list<SDL_Event> events)
    {
        for (const SDL_Event &e : events)
            coregui->pushInput(e);
        coregui->getGui()->logic();
    }

    gcn::TypedTextField *field = nullptr;
    std::vector<std::string> seen_at_action;
};

// The text "a" is queued ahead of Return, yet the keys are handled first. Return therefore fires
// the action while the field is still empty, and the letter goes in afterwards.
TEST_F(GuiFrame, KeysGoBeforeTypedTextInOneFrame)
{
    frame({key_event(SDLK_a, true), text_event("a"), key_event(SDLK_a, false),
           key_event(SDLK_RETURN, true), key_event(SDLK_RETURN, false)});
    ASSERT_EQ(seen_at_action.size(), 1u);
    EXPECT_EQ(seen_at_action[0], "");
    EXPECT_EQ(field->getText(), "a");
    EXPECT_EQ(field->getCaretPosition(), 1u);
}

// Records each text and its source before it may consume the event, so a consumed text is still
// listed.
struct Recorder : gcn::TextListener {
    bool consume = false;
    std::vector<std::string> texts;
    std::vector<gcn::Widget *> sources;
    void textPressed(gcn::TextEvent &e) override
    {
        texts.push_back(e.getString());
        sources.push_back(e.getSource());
        if (consume)
            e.consume();
    }
};

TEST_F(GuiFrame, GlobalListenersComeFirstAndCanHideTheText)
{
    Recorder global;
    coregui->getGui()->addGlobalTextListener(&global);
    frame({text_event("b")});
    EXPECT_EQ(field->getText(), "b");
    // From here the listener still sees the text, but the field does not: "c" is recorded and the
    // field stays at "b".
    global.consume = true;
    frame({text_event("c")});
    EXPECT_EQ(field->getText(), "b");
    EXPECT_EQ(global.texts, (std::vector<std::string>{"b", "c"}));
    // A global listener is called without a source widget.
    EXPECT_EQ(global.sources[0], nullptr);
    // The recorder is a local while the GUI lives until TearDown, so it must be unregistered
    // before the test returns.
    coregui->getGui()->removeGlobalTextListener(&global);
}

TEST_F(GuiFrame, TextReachesTheFieldThenItsAncestors)
{
    Recorder onField, onTop;
    gcn::addTextListener(field, &onField);
    gcn::addTextListener(coregui->top, &onTop);
    onField.consume = true; // consuming does not stop the walk upward
    frame({text_event("\xc3\xa9")});
    // The field takes the text itself even though its listener consumed the event.
    EXPECT_EQ(field->getText(), "\xc3\xa9");
    ASSERT_EQ(onField.texts.size(), 1u);
    EXPECT_EQ(onField.sources[0], field);
    ASSERT_EQ(onTop.texts.size(), 1u);
    // Both widgets outlive these local recorders, so the registrations end here.
    gcn::removeTextListener(field, &onField);
    gcn::removeTextListener(coregui->top, &onTop);
}

// Handling the text finds the focused widget disabled, takes its focus away and drops the "d".
// Enabling it again does not bring the focus back, so "e" is lost too.
TEST_F(GuiFrame, ADisabledFocusedWidgetLosesFocusAndTheText)
{
    field->setEnabled(false);
    frame({text_event("d")});
    EXPECT_EQ(field->getText(), "");
    EXPECT_FALSE(field->isFocused());
    // With no focus the text goes nowhere.
    field->setEnabled(true);
    frame({text_event("e")});
    EXPECT_EQ(field->getText(), "");
}

TEST_F(GuiFrame, HighDpiScalesMouseEventsByTheDrawableRatio)
{
    options[OPT_HIGHDPI].value = 1;
    // The scale factor is a global that the fixture does not reset, so the test keeps the old
    // value and restores it at the end.
    float saved = dpiScaleFactor;
    dpiScaleFactor = 2.0f;
    coregui->pushInput(button_event(true, SDL_BUTTON_LEFT, 100, 50));
    // Read straight from the input queue; a call to logic() would hand the event to the widgets
    // first.
    gcn::MouseInput in = coregui->getInput()->dequeueMouseInput();
    EXPECT_EQ(in.getX(), 200);
    EXPECT_EQ(in.getY(), 100);
    // A drawable as large as the window (X11) keeps the position.
    dpiScaleFactor = 1.0f;
    coregui->pushInput(button_event(false, SDL_BUTTON_LEFT, 100, 50));
    in = coregui->getInput()->dequeueMouseInput();
    EXPECT_EQ(in.getX(), 100);
    dpiScaleFactor = saved;
}

// The failure both throws and prints, and the exact comparison proves that the message is printed
// once.
TEST(TypedGui, LogicWithoutTopWidgetFails)
{
    gcn::TypedGui gui;
    testing::internal::CaptureStderr();
    EXPECT_THROW(gui.logic(), gcn::Exception);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No top widget set\n");
}

// Text of one byte is not inserted but still counts as consumed. The two-byte letter goes in at
// caret 1, which moves the caret to byte column 1 + 2 = 3.
TEST(TypedTextBox, TakesOnlyMultiByteText)
{
    gcn::TypedTextBox box("ab");
    box.setCaretPosition(1);
    gcn::TextEvent accent(&box, false, false, false, false, 0, "\xc3\xa9", 0);
    box.textPressed(accent);
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xa9 escape.
    EXPECT_EQ(box.getText(), "a\xc3\xa9"
                             "b");
    EXPECT_EQ(box.getCaretColumnBytes(), 3);
    EXPECT_TRUE(accent.isConsumed());
    gcn::TextEvent letter(&box, false, false, false, false, 0, "x", 0);
    box.textPressed(letter);
    EXPECT_EQ(box.getText(), "a\xc3\xa9"
                             "b");
    EXPECT_TRUE(letter.isConsumed());
}
} // namespace
