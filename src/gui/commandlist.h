// The command list (display 37): every room and client command name,
// filtered by the typed beginning; a row fills the command field and
// Execute runs the line as a client command.
#pragma once

#include <guichan/focuslistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/kvwindow.h"
#include "gui/gcnx/textinput.hpp"

class TrueTypeFont;
class CommandClickListBox;
class CommandListModel;
class KVScrollArea;

class CommandList : public KVWindow, public gcn::FocusListener, public gcn::TextListener
{
  public:
    explicit CommandList(gcn::Container *top);
    ~CommandList() override;

    void action(const gcn::ActionEvent &event) override;
    void keyReleased(gcn::KeyEvent &event) override;
    void mouseWheelMovedUp(gcn::MouseEvent &event) override;
    void mouseWheelMovedDown(gcn::MouseEvent &event) override;
    void focusGained(const gcn::Event &event) override;

    void open() override;
    void close() override;
    void execute();
    void reset();

    gcn::Window *getWindow() { return window; }
    CommandClickListBox *getList() { return list; }
    CommandListModel *getModel() { return model; }
    gcn::TextField *getCommandField() { return command; }
    gcn::TextField *getParamField() { return param; }

  private:
    void takeSelection();

    gcn::Window *window;
    TrueTypeFont *font;
    CommandClickListBox *list;
    CommandListModel *model;
    KVScrollArea *list_area;
    gcn::Button *execute_button;
    gcn::Button *reset_button;
    gcn::Button *close_button;
    gcn::TextField *command;
    gcn::TextField *param;
    int last_selection;
};
