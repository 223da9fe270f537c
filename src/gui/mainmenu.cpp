/*
 * Turns the rows of a menu table into a column of buttons and maps a click back to the display
 * number of its row. The constructor builds panel, font and buttons once; open() then shows the
 * panel in the middle of the screen or runs the Lua menu script, depending on the newmenu option,
 * and close() undoes whichever of the two was used. The link between button and row is the English
 * caption, kept as the action id, so localizeText() can change what is drawn without touching the
 * lookup in action().
 */
#include "gui/mainmenu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "font.h"
#include "gui/coregui.h"
#include "gui/kvbutton.h"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "options.h"
#include "sdl.h"

static const char MENU_SCRIPT[] = "system/menu_main.lua";

// The row with order -1 ends the walk in action(), while the constructor gets the number of rows
// separately: that count must leave out the end row, whose caption is null.
menu_t menus[] = {
    {0, "Free Play", 0, 1, 0, 0},
    {1, "Multi Player", 1, 1, 0, 1},
    {2, "Fight School", 20, 1, 0, 2},
    {3, "RoraZuzu", 10, 0, 0, 3},
    {4, "Setup", 17, 1, 0, 4},
    {5, "Buy KavoCredits", 39, 1, 0, 5},
    {6, "Kavoslam Discord", 40, 1, 0, 6},
    {7, "Quit", 15, 1, 0, 7},
    {-1, nullptr, 0, 0, 0, 0},
};

// "MatchMaking" stands before "Game Rules" although its order is higher:
// buttons follow the rows.
menu_t sub_menu_setup[] = {
    {0, "Options", 12, 1, 0, 8}, {1, "Mods", 3, 0, 0, 9},           {2, "Utils", 21, 0, 0, 10},
    {3, "Replays", 2, 0, 0, 11}, {5, "MatchMaking", 33, 1, 0, 195}, {4, "Game Rules", 14, 0, 0, 12},
    {6, "Login", 28, 1, 0, 13},  {7, "Back", 16, 1, 0, 14},         {-1, nullptr, 0, 0, 0, 0},
};

// "Back" opens 16 here and 17 in sub_menu_utils. The same caption may stand in several tables
// because a MainMenu searches its own table; within one table the first match would win.
menu_t fs_menus[] = {
    {0, "Kavoslam Tutorial", 22, 1, 0, 15},
    {1, "Basic Training", 23, 1, 0, 16},
    {2, "Challenge Uke", 24, 1, 0, 17},
    {3, "Comeback Practice", 25, 1, 0, 18},
    {4, "Back", 16, 1, 0, 14},
    {-1, nullptr, 0, 0, 0, 0},
};

menu_t sub_menu_utils[] = {
    {0, "Shaders", 4, 1, 0, 40},       {1, "Flame Forge", 31, 0, 0, 19},
    {2, "Flame Browser", 5, 0, 0, 20}, {3, "Mod Maker", 35, 0, 0, 21},
    {4, "Scripts", 7, 0, 0, 22},       {5, "Sounds", 8, 0, 0, 23},
    {6, "Credits", 38, 1, 0, 24},      {7, "Back", 17, 1, 0, 14},
    {-1, nullptr, 0, 0, 0, 0},
};

// A "> " marker in colour `marker`, then the caption in colour `text`.
static std::string menu_caption(int caption_font, int marker, int text, const char *caption)
{
    // Two digits follow each ~ (font) and ^ (colour): marker 7 and text 1 give "^07> " and then
    // "^01Quit", with a font code before each colour. A caption too long for the buffer is cut.
    char buf[600];
    snprintf(buf, sizeof buf, "~%02i^%02i> ~%02i^%02i%s", gui_font_id(3), marker, caption_font,
             text, caption);
    return buf;
}

MainMenu::MainMenu(gcn::Container *parent_, menu_t *table_, int count_)
    : KVWindow(parent_), table(table_), count(count_), scripted(false)
{
    font = new TrueTypeFont(gui_font_id(4));
    font->setColor(gcn::Color(255, 255, 255, 255));
    font->SetFontChange(true);

    buttons = new KVButton[count];
    for (int i = 0; i < count; i++) {
        KVButton &b = buttons[i];
        b.setAlignment(gcn::Graphics::LEFT);
        b.setActionEventId(table[i].caption);
        b.addActionListener(this);
        b.setFont(font);
        b.setCaption(menu_caption(gui_font_id(2), 7, 1, table[i].caption));
        b.setHighLightCaption(menu_caption(gui_font_id(2), 67, 67, table[i].caption));
        b.setWidth((int)(260 * dpiScale));
        // The library's default height is the small font's: the medium
        // caption's descenders and the larger marker would be cut. 29 keeps
        // eight rows inside the 450-pixel panel.
        b.setHeight(dpiScale > 1.0f ? 52 : 29);
    }

    panel = new gcn::Container();
    panel->setId("mainmenu");
    panel->setBaseColor(gcn::Color(255, 255, 0, 0));
    panel->setOpaque(true);

    const int x = (int)(70 * dpiScale);
    // Longer menus start higher. At scale 1 eight rows start at 190 and step by 29 + 3, so the
    // last button ends at 190 + 7 * 32 + 29 = 443 of 450.
    int y = (int)(dpiScale * (count < 7 ? 225 : count == 7 ? 200 : 190));
    for (int i = 0; i < count; i++) {
        panel->add(&buttons[i], x, y);
        y = (int)(y + buttons[i].getHeight() + 3 * dpiScale);
    }
    panel->setDimension(gcn::Rectangle(0, 0, (int)(350 * dpiScale), (int)(450 * dpiScale)));
    snprintf(script_command, sizeof script_command, "%s", MENU_SCRIPT);
}

// The top container may be gone already; a dying widget leaves its
// container by itself.
MainMenu::~MainMenu()
{
    delete panel;
    delete font;
    delete[] buttons;
}

void MainMenu::open()
{
    if (visible)
        return;
    const bool newmenu = options[OPT_NEWMENU].value != 0;
    if (newmenu) {
        api_load_script2(script_command);
        // The argument set by setArg() serves one script run; after it the command is the plain
        // one again.
        snprintf(script_command, sizeof script_command, "%s", MENU_SCRIPT);
    } else if (top) {
        const int w = options[OPT_WIDTH].value, h = options[OPT_HEIGHT].value;
        top->add(panel, (int)(w * 0.5 - panel->getWidth() * 0.5),
                 (int)(h * 0.5 - panel->getHeight() * 0.5));
    }
    // Kept for close(), because the option can change while the menu is up and the panel must
    // still be removed the way it was added.
    scripted = newmenu;
    visible = true;
}

void MainMenu::close()
{
    if (!visible)
        return;
    if (scripted) {
        api_load_script2(script_command);
        snprintf(script_command, sizeof script_command, "%s", MENU_SCRIPT);
    } else if (top) {
        top->remove(panel);
    }
    visible = false;
}

KVButton *MainMenu::button(int i)
{
    return &buttons[i];
}

void MainMenu::localizeText()
{
    const int slot = locale_font_slot(2);
    for (int i = 0; i < count; i++) {
        const char *text = getText(table[i].text);
        buttons[i].setFont(font);
        buttons[i].setCaption(menu_caption(gui_font_id(slot), 7, 1, text));
        buttons[i].setHighLightCaption(menu_caption(gui_font_id(slot), 67, 67, text));
    }
}

// Prepares the argument for the next script run, be it the one in open() or in close(). Null or an
// empty string goes back to the plain command.
void MainMenu::setArg(const char *arg)
{
    // snprintf cuts a long argument so the command still fits.
    if (arg && *arg)
        snprintf(script_command, sizeof script_command, "%s %s", MENU_SCRIPT, arg);
    else
        snprintf(script_command, sizeof script_command, "%s", MENU_SCRIPT);
}

void MainMenu::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    for (int i = 0; table[i].order != -1; i++) {
        if (id == table[i].caption) {
            open_display(table[i].display);
            return;
        }
    }
}
