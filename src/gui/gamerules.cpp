/*
 * Shows one row per entry of the settings table and turns the edits into console set commands. Row
 * i has either a text field or a check box, the other pointer being null, and the methods choose
 * by that test. The widgets are built once; open() refills them from the rules in force and picks
 * a layout before it attaches the window. commit() looks the rules up again, sends the rows that
 * differ, then resets the game if asked and closes.
 */
#include "gui/gamerules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "font.h"
#include "gui/coregui.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "options.h"
#include "struct.h"

static const gcn::Color base_colour(255, 255, 255, 250);

GameRules::GameRules(gcn::Container *top_) : KVDialog(top_, disp_rules_close)
{
    const float s = dpiScale;
    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[MEDIUM] : (int)MEDIUM);
    font->setColor(gcn::Color(0, 0, 0, 255));

    ok = makeButton("OK", "ok", font, base_colour);
    cancel = makeButton("Cancel", "cancel", font, base_colour);
    // layout() places both buttons by Cancel's width, so OK must have the same.
    ok->setWidth(cancel->getWidth());

    newgame = new gcn::CheckBox("New game", true);
    newgame->setBackgroundColor(gcn::Color(24, 24, 24, 255));
    newgame->setForegroundColor(gcn::Color(255, 255, 255, 255));
    newgame->adjustSize();

    window = new gcn::Window("Game Rules (Ctrl + G)");
    window->setBaseColor(base_colour);
    window->setFont(font);
    window->setTitleBarHeight((unsigned)(int)(30 * s));

    for (int i = 0; i < NUM_SETTINGS_LOOKUP; i++) {
        labels[i] = new gcn::Label(settings[i].name ? settings[i].name : "");
        labels[i]->adjustSize();
        // Both pointers start null because the kind that is not made is tested for later and also
        // passed to delete, which ignores null.
        fields[i] = nullptr;
        checks[i] = nullptr;
        window->add(labels[i]);
        if (settings[i].type == RULE_TYPE_ONOFF) {
            checks[i] = new gcn::CheckBox("", true);
            checks[i]->setBackgroundColor(gcn::Color(24, 24, 24, 250));
            checks[i]->setForegroundColor(gcn::Color(255, 255, 255, 250));
            checks[i]->adjustSize();
            window->add(checks[i]);
        } else {
            // A typed-text field: the SDL2 input path hands typed characters
            // only to these (a plain field took no text at all).
            fields[i] = new gcn::TypedTextField();
            fields[i]->setWidth((int)(120 * s));
            // Made without text the field has no height: it would draw
            // nothing and take no clicks.
            fields[i]->adjustHeight();
            fields[i]->setForegroundColor(gcn::Color(24, 24, 24, 255));
            window->add(fields[i]);
        }
    }
    window->add(newgame);
    window->add(cancel);
    window->add(ok);
    layout(1);
}

// The rows in columns (1 or 2) from the top left, the buttons below them.
void GameRules::layout(int columns)
{
    const float s = dpiScale;
    const int h = (int)(20 * s);
    // Rounded up so that an odd count still fits: 34 rows in two columns give 17 each, 35 would
    // give 18.
    const int per_column = (NUM_SETTINGS_LOOKUP + columns - 1) / columns;
    const int column_width = (int)(300 * s);
    for (int i = 0; i < NUM_SETTINGS_LOOKUP; i++) {
        // The division must come before the multiplication. With 17 rows per column at scale 1,
        // row 20 gets x = 20 / 17 * 300 = 300 and y = 3 * 20 = 60, the fourth row of the second
        // column.
        const int x = i / per_column * column_width, y = i % per_column * h;
        labels[i]->setPosition(x + (int)(10 * s), y);
        if (checks[i])
            checks[i]->setPosition(x + (int)(220 * s), (int)(2 * s) + y);
        else
            fields[i]->setPosition(x + (int)(170 * s), y);
    }
    const int Y = per_column * h;
    const int right = (columns - 1) * column_width;
    newgame->setPosition((int)(10 * s), (int)(5 * s + Y));
    // Both buttons stand under the last column. For a width w at scale 1, Cancel spans 280 - 2w to
    // 280 - w and OK spans 290 - w to 290, which leaves a gap of 10.
    cancel->setPosition(right + (int)(280 * s - 2 * cancel->getWidth()), Y);
    ok->setPosition(right + (int)(290 * s - ok->getWidth()), Y);
    window->resizeToContent();
}

GameRules::~GameRules()
{
    for (int i = 0; i < NUM_SETTINGS_LOOKUP; i++) {
        delete labels[i];
        delete fields[i];
        delete checks[i];
    }
    delete newgame;
    delete ok;
    delete cancel;
    delete window;
    // The font goes last, since the buttons and the window were set to use it.
    delete font;
}

// Online the running match's rules, offline the configured ones.
static const game_rules_t *shown_rules()
{
    return get_gamestate()->game_type != 0 ? &game_rules : &cfg_game_rules;
}

void GameRules::populate()
{
    const int form = get_gamestate()->game_type;
    for (int i = 0; i < NUM_SETTINGS_LOOKUP; i++) {
        const char *v = get_game_rule(settings[i].name, form, shown_rules());
        // setText() and strcmp() need a real string, so a rule without a value is shown as empty
        // text.
        if (!v)
            v = "";
        if (fields[i])
            fields[i]->setText(v);
        if (checks[i])
            checks[i]->setSelected(strcmp(v, "0") != 0);
    }
}

void GameRules::open()
{
    // Refilling an open window would wipe edits that are not committed yet.
    if (visible)
        return;
    populate();
    // The 34 rows in one column are taller than a 720-pixel screen: there
    // they stand in two columns, so that OK and Cancel stay on the screen.
    layout(1);
    // The height tested here is the one resizeToContent() left in layout(1). Without that call
    // first, a two-column layout from an earlier opening would be measured instead.
    if ((int)(5 * dpiScale) + window->getHeight() > options[OPT_HEIGHT].value)
        layout(2);
    attach(window, (int)(5 * dpiScale), (int)(5 * dpiScale));
}

void GameRules::close()
{
    if (visible)
        detach(window);
}

void GameRules::commit()
{
    const int form = get_gamestate()->game_type;
    for (int i = 0; i < NUM_SETTINGS_LOOKUP; i++) {
        const char *v = get_game_rule(settings[i].name, form, shown_rules());
        const std::string current = v ? v : "";
        char text[256];
        if (fields[i]) {
            // Fields are compared as exact text with the rule's value at this moment, so "05"
            // against "5" counts as a change and is sent.
            if (fields[i]->getText() == current)
                continue;
            snprintf(text, sizeof text, "%s %s", settings[i].name, fields[i]->getText().c_str());
        } else {
            const int on = checks[i]->isSelected() ? 1 : 0;
            if (on == atoi(current.c_str()))
                continue;
            snprintf(text, sizeof text, "%s %i", settings[i].name, on);
        }
        api_set(text, false);
    }
    // The reset follows the loop so that every changed rule has been sent before it.
    if (newgame->isSelected())
        api_reset();
    disp_rules_close();
}

