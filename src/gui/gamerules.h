// The game rules window (display 14): every rule of the keyword table in
// one list; changes go through the console's /set, so online they are
// requests to the game server.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>
#include <guichan/widgets/window.hpp>

#include "rules.h"

class TrueTypeFont;

class GameRules : public gcn::Window, public gcn::ActionListener, public gcn::KeyListener
{
  public:
    explicit GameRules(gcn::Container *top);
    ~GameRules() override;
    GameRules(const GameRules &) = delete;
    GameRules &operator=(const GameRules &) = delete;

    void action(const gcn::ActionEvent &event) override;

    void open();
    void close();
    bool isVisible();
    void populate();
    void commit();
    void localizeText() {}

    gcn::Window *getWindow() { return window; }
    gcn::TextField *getField(int row) { return fields[row]; }
    gcn::CheckBox *getCheck(int row) { return checks[row]; }
    gcn::CheckBox *getNewGame() { return newgame; }

  private:
    void layout(int columns);
    gcn::Label *labels[NUM_SETTINGS_LOOKUP];
    gcn::TextField *fields[NUM_SETTINGS_LOOKUP];
    gcn::CheckBox *checks[NUM_SETTINGS_LOOKUP];
    gcn::CheckBox *newgame;
    gcn::Button *ok;
    gcn::Button *cancel;
    gcn::Container *top;
    gcn::Window *window;
    TrueTypeFont *font;
    bool visible;
};
