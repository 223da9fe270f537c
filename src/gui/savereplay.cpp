/*
 * Asks for a file name and saves the current replay under it. open attaches the panel and puts the
 * focus in the name field; commit checks the name, refuses one that is taken, saves and closes the
 * display. A refused name leaves the window open with a chat message, so another can be typed.
 */
#include "gui/savereplay.h"

#include <algorithm>
#include <cstdio>

#include "font.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/truetypefont.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "options.h"
#include "string_util.h"
#include "util.h"

SaveReplay::SaveReplay(gcn::Container *container_) : KVDialog(container_, disp_save_close, "save")
{
    const gcn::Color white(255, 255, 255, 255), red(172, 0, 0, 255);
    small_font = new TrueTypeFont(gui_font_id(SMALL));
    small_font->setColor(white);
    medium_font = new TrueTypeFont(gui_font_id(MEDIUM));
    medium_font->setColor(white);

    panel = new gcn::Window("Save Replay");
    panel->setFont(medium_font);
    panel->setBaseColor(gcn::Color(172, 0, 0, 250));
    // The caption is in the medium font: the library's default title bar is
    // as high as the small one.
    panel->setTitleBarHeight(30);

    name_field = new gcn::TypedTextField("");
    name_field->setFont(small_font);
    name_field->setWidth(160);
    name_field->setBackgroundColor(gcn::Color(24, 24, 24, 255));
    name_field->setForegroundColor(white);

    label = new gcn::Label("Filename");
    label->setFont(medium_font);
    label->adjustSize();

    cancel_button = makeButton("cancel", "cancel", medium_font, red);
    save_button = makeButton("save", "save", medium_font, red);
    // Done before placing: cancel ends at x 180 and save starts at 200.
    save_button->setWidth(cancel_button->getWidth());

    panel->add(label, 0, 20);
    panel->add(name_field, 120, 20);
    panel->add(cancel_button, 180 - cancel_button->getWidth(), 80);
    panel->add(save_button, 200, 80);
    panel->resizeToContent();
}

SaveReplay::~SaveReplay()
{
    delete cancel_button;
    delete save_button;
    delete label;
    delete name_field;
    delete panel;
    // The fonts go last, after the widgets that were given them.
    delete medium_font;
    delete small_font;
}

void SaveReplay::open()
{
    if (visible)
        return;
    const int W = options[OPT_WIDTH].value;
    attach(panel, W / 2 - panel->getWidth() / 2, 200);
    // requestFocus throws in guichan when the widget has no focus handler, which it gets by being
    // part of a gui.
    if (name_field->_getFocusHandler())
        name_field->requestFocus();
}

void SaveReplay::close()
{
    if (visible)
        detach(panel);
}

void SaveReplay::commit()
{
    char name[256];
    n_strncpyz(name, name_field->getText().c_str(), sizeof name);
    // An empty name does nothing and gives no message.
    if (!name[0])
        return;
    // The name is one file of "my replays", and an existing replay is
    // never written over from this window.
    if (!path_is_safe(name, true) || has_control_char(name)) {
        push_chat_message("unable to save replay: give a file name without folders", 4);
        return;
    }
    char path[512];
    // The full path serves the existence test and its message; api_save_replay is given the bare
    // name.
    my_replay_path(name, path, sizeof path);
    if (file_exists(path)) {
        push_chat_message(va("unable to save replay: %s exists already", path), 4);
        return;
    }
    api_save_replay(name);
    disp_save_close();
}

void SaveReplay::localizeText()
{
    cancel_button->setCaption(getString(25));
    save_button->setCaption(getString(208));
    panel->setCaption(getString(209));
    // The two buttons as wide as the wider caption, either side of x 190.
    cancel_button->adjustSize();
    save_button->adjustSize();
    // With captions 50 and 70 wide both buttons become 70 wide: cancel moves to x 110 and still
    // ends at 180, and save keeps its place at 200.
    const int w = std::max(cancel_button->getWidth(), save_button->getWidth());
    cancel_button->setWidth(w);
    save_button->setWidth(w);
    cancel_button->setX(180 - w);
    panel->resizeToContent();
}
