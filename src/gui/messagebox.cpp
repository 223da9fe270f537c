/*
 * Wraps a gcn::Window holding one label and two buttons that are made once and reused for each
 * message. setMessage() fits the window to the text, so it belongs before open(), which centres
 * the window by its size at that moment; both buttons then go through action() to
 * disp_messagebox_close().
 */
#include "gui/messagebox.h"

#include <cstdio>
#include <string>

#include "font.h"
#include "gui/kvbutton.h"
#include "gui/truetypefont.h"
#include "kv_displays_gui.h"
#include "options.h"
#include "events.h"

// The caption is also the action id, so the texts passed by the constructor must match the names
// that action() tests.
static KVButton *make_button(const char *caption, TrueTypeFont *font, gcn::ActionListener *listener)
{
    KVButton *b = new KVButton();
    b->setAlignment(gcn::Graphics::LEFT);
    b->setActionEventId(caption);
    b->addActionListener(listener);
    b->setFont(font);
    b->setCaption(colour_coded(7, caption));
    b->setHighLightCaption(colour_coded(67, caption));
    b->setWidth(80);
    return b;
}

MessageBox::MessageBox(gcn::Container *parent_) : KVWindow(parent_)
{
    button_font = new TrueTypeFont(gui_font_id(MEDIUM));
    button_font->setColor(gcn::Color(0, 0, 0, 255));
    button_font->SetFontChange(true);
    text_font = new TrueTypeFont(gui_font_id(SMALL));
    text_font->setColor(gcn::Color(0, 0, 0, 255));
    text_font->SetFontChange(true);

    close_button = make_button("Close", button_font, this);
    cancel_button = make_button("Cancel", button_font, this);
    label = new gcn::Label("Message");
    label->setFont(text_font);
    label->adjustSize();

    window = new gcn::Window("MessageBox");
    window->setTitleBarHeight(30);
    window->setFont(button_font);
    window->setBaseColor(gcn::Color(255, 255, 255, 200));
    window->add(label, 10, 20);
    window->add(close_button, 250, 70);
    window->add(cancel_button, 70, 70);
    window->resizeToContent();
    window->setFocusable(true);
}

// The top container may be gone already; a dying widget leaves its
// container by itself.
MessageBox::~MessageBox()
{
    delete label;
    delete close_button;
    delete cancel_button;
    delete window;
    delete text_font;
    delete button_font;
}

void MessageBox::setMessage(const char *title, const char *text, int buttons)
{
    window->setCaption(title ? title : "");
    label->setCaption(text ? text : "");
    label->adjustSize();
    // This first fit gives the width that Close is aligned to: in a window 400 wide the 80-wide
    // button goes to 310. Once the buttons have moved, the second fit settles the final size.
    window->resizeToContent();
    close_button->setX(window->getWidth() - close_button->getWidth() - 10);
    cancel_button->setVisible(buttons == 1);
    if (buttons == 1)
        cancel_button->setX(10);
    window->resizeToContent();
}

void MessageBox::open()
{
    if (visible)
        return;
    // Motion is stopped before the box takes the input; the visible test above keeps the window
    // from being attached twice.
    dsDisableMotion();
    attachModal(window, (int)(options[OPT_WIDTH].value * 0.5 - window->getWidth() * 0.5),
                (int)(options[OPT_HEIGHT].value * 0.5 - window->getHeight() * 0.5));
}

void MessageBox::close()
{
    if (visible)
        detachModal(window, false);
}

void MessageBox::action(const gcn::ActionEvent &event)
{
    if (event.getId() == "Cancel" || event.getId() == "Close")
        disp_messagebox_close();
}
