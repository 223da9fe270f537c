#include "gui/gamerules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "font.h"
#include "gui/coregui.h"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "struct.h"

static const gcn::Color base_colour(255, 255, 255, 250);

GameRules::GameRules(gcn::Container *top_) : top(top_), visible(false)
{
    const float s = dpiScale;
    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[MEDIUM] : (int)MEDIUM);
    font->setColor(gcn::Color(0, 0, 0, 255));

    ok = new gcn::Button("OK");
    cancel = new gcn::Button("Cancel");
    for (gcn::Button *b : {ok, cancel}) {
        b->setActionEventId(b == ok ? "ok" : "cancel");
        b->setBaseColor(base_colour);
        b->setFont(font);
        b->adjustSize();
        b->addActionListener(this);
    }
    ok->setWidth(cancel->getWidth());

    newgame = new gcn::CheckBox("New game", true);
    newgame->setBackgroundColor(gcn::Color(24, 24, 24, 255));
    newgame->setForegroundColor(gcn::Color(255, 255, 255, 255));
    newgame->adjustSize();

    window = new gcn::Window("Game Rules (Ctrl + G)");
    window->setBaseColor(base_colour);
    window->setFont(font);
    window->setTitleBarHeight((unsigned)(int)(30 * s));

    const int h = (int)(20 * s);
    for (int i = 0; i < NUM_SETTINGS_LOOKUP; i++) {
        labels[i] = new gcn::Label(settings[i].name ? settings[i].name : "");
        labels[i]->adjustSize();
        fields[i] = nullptr;
        checks[i] = nullptr;
        window->add(labels[i], (int)(10 * s), i * h);
        if (settings[i].type == RULE_TYPE_ONOFF) {
            checks[i] = new gcn::CheckBox("", true);
            checks[i]->setBackgroundColor(gcn::Color(24, 24, 24, 250));
            checks[i]->setForegroundColor(gcn::Color(255, 255, 255, 250));
            checks[i]->adjustSize();
            window->add(checks[i], (int)(220 * s), (int)(2 * s + i * h));
        } else {
            fields[i] = new gcn::TextField();
            fields[i]->setWidth((int)(120 * s));
            fields[i]->setForegroundColor(gcn::Color(24, 24, 24, 255));
            window->add(fields[i], (int)(170 * s), i * h);
        }
    }
    const int Y = NUM_SETTINGS_LOOKUP * h;
    window->add(newgame, (int)(10 * s), (int)(5 * s + Y));
    window->add(cancel, (int)(280 * s - 2 * cancel->getWidth()), Y);
    window->add(ok, (int)(290 * s - ok->getWidth()), Y);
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
    if (visible)
        return;
    populate();
    top->add(window, (int)(5 * dpiScale), (int)(5 * dpiScale));
    visible = true;
}

void GameRules::close()
{
    if (!visible)
        return;
    visible = false;
    top->remove(window);
}

bool GameRules::isVisible()
{
    return visible;
}

void GameRules::commit()
{
    const int form = get_gamestate()->game_type;
    for (int i = 0; i < NUM_SETTINGS_LOOKUP; i++) {
        const char *v = get_game_rule(settings[i].name, form, shown_rules());
        const std::string current = v ? v : "";
        char text[256];
        if (fields[i]) {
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
    if (newgame->isSelected())
        api_reset();
    disp_rules_close();
}

void GameRules::action(const gcn::ActionEvent &event)
{
    if (event.getId() == "ok")
        commit();
    else if (event.getId() == "cancel")
        disp_rules_close();
}
