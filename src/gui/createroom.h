// The create-room window (display 30): a room name and, unfolded, the
// room's password, maximum players, belt range and description. Create
// joins the room through the lobby; the options go to the room's game
// server at its first match start.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/kvwindow.h"

class TrueTypeFont;

class CreateRoom : public KVWindow
{
  public:
    explicit CreateRoom(gcn::Container *top);
    ~CreateRoom() override;

    void open() override;
    void close() override;
    void localizeText() override;
    void setServerOption();
    void commit();
    void setMinBelt();
    void setMaxBelt();

    void action(const gcn::ActionEvent &event) override;

    // For tests.
    gcn::TextField *getField(int i) { return fields[i]; }
    gcn::Button *getButton(const std::string &id);
    gcn::Window *getPanel() { return panel; }
    TrueTypeFont *getPasswordFont() { return password_font; }
    bool isPending() const { return pending; }

  private:
    enum { ROWS = 6 };
    void layout(bool unfolded);
    // Keeps a belt limit within the steps and on its side of the other
    // limit (none when 0), and shows its belt in field row.
    void showBelt(int row, int &step, int other, bool lower);
    void clear_options();

    gcn::Label *labels[ROWS];
    gcn::TextField *fields[ROWS];
    gcn::Button *cancel_button, *create_button;
    gcn::Window *panel;
    TrueTypeFont *field_font;
    TrueTypeFont *password_font;
    TrueTypeFont *label_font;
    bool pending;
    gcn::Button *small_buttons[4]; // min+, min-, max+, max-
    gcn::Button *option_button;
    int min_step;
    int max_step;
};
