// The game rules window (display 14): every rule of the keyword table in
// one list; changes go through the console's /set, so online they are
// requests to the game server.
#pragma once

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/kvwindow.h"
#include "rules.h"

class TrueTypeFont;

class GameRules : public KVDialog
{
  public:
    explicit GameRules(gcn::Container *top);
    ~GameRules() override;

    void open() override;
    void close() override;
    void populate();
    void commit() override;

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
    gcn::Window *window;
    TrueTypeFont *font;
};
