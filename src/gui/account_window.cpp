/*
 * Holds what the account windows have in common: the panel with title, name and password fields,
 * opening and closing, and the shared captions. The constructor builds the widgets once; open and
 * close only attach the panel to the parent and detach it, so typed text is not discarded here.
 */
#include "gui/account_window.h"

#include <string>

#include "gui/account_style.h"
#include "gui/buttonmodern.h"
#include "gui/kvlabel.h"
#include "gui/textboxmodern.h"
#include "gui/textfieldmodern.h"
#include "gui/truetypefont.h"
#include "texture.h"

using namespace account_style;

AccountWindow::AccountWindow(gcn::Container *parent_, int title_y, float title_scale, int user_y)
    : KVWindow(parent_), error_text(nullptr), committed(false), pending(false), generation(0)
{
    title_font = font(0);
    field_font = new TrueTypeFont();
    field_font->setColor(text);
    button_font = font(2);

    panel = panel_box();

    title = label(panel, title_font, 50, title_y, 300, 80, title_scale, true);
    username = field(panel, field_font, 50, user_y, 300, 40);
    password = field(panel, field_font, 50, user_y + 60, 300, 40);
    // Typed passwords are masked; the eye shows them.
    password->setHidden(true);
    show_image = new Texture2("data/textures/showpassword.tga");
    show_password = show_button(panel, show_image, this, user_y + 60);
}

// The panel lives in the parent only while shown; the GUI root takes the
// whole tree down, so nothing here touches the parent. Each window has
// deleted its own widgets by now.
AccountWindow::~AccountWindow()
{
    // Widgets go before the fonts and the image they point to.
    delete title;
    delete error_text;
    delete username;
    delete password;
    delete show_password;
    delete panel;
    delete title_font;
    delete field_font;
    delete button_font;
    delete show_image;
}

void AccountWindow::open()
{
    if (visible)
        return;
    place(top, panel);
    // The field gets its focus handler through the parent, so this has to follow place; Guichan
    // throws on a focus request without one.
    if (username->_getFocusHandler())
        username->requestFocus();
    visible = true;
    committed = false;
    // Raised on opening and on closing, so work begun under an earlier number can be told apart.
    generation++;
    pending = false;
    // Runs last, when the panel is attached and the state is reset.
    opened();
}

void AccountWindow::close()
{
    if (!visible)
        return;
    top->remove(panel);
    visible = false;
    committed = false;
    generation++;
    pending = false;
}

void AccountWindow::toggle_password()
{
    password->setHidden(!password->getHidden());
}

// A negative slot keeps the present fonts and changes only the texts.
void AccountWindow::localize_common(gcn::ButtonModern *first, gcn::ButtonModern *second,
                                    const char *title_key, const char *mark, const char *first_key)
{
    const int slot = locale_font_slot(-1);
    if (slot >= 0) {
        // The title and both buttons point to deleted fonts until setFont below, so nothing may
        // draw or measure them in between. Any other widget using these fonts needs the new ones
        // too.
        delete title_font;
        delete button_font;
        title_font = font(slot);
        button_font = font(slot);
        title->setFont(title_font);
        first->setFont(button_font);
        second->setFont(button_font);
    }
    title->setCaption(text_of(title_key));
    username->setLegend(std::string(mark) + text_of("Username"));
    password->setLegend(std::string(mark) + text_of("Password"));
    first->setCaption(text_of(first_key));
    second->setCaption(text_of("Cancel"));
}
