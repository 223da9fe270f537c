/*
 * Builds a window where a command name is typed or picked from a list, given an optional parameter
 * and run as one line. Releasing a key in the command field filters the model, and choosing a row
 * copies its name into that field. execute() joins both fields, hands the line to parse_api_cmd()
 * and leaves through close_menu_and_play(), as the Close button does. The widgets live as long as
 * the object: open() and close() only attach and detach the window.
 */
#include "gui/commandlist.h"

#include <cstdio>

#include "font.h"
#include "gui/commandclicklistbox.h"
#include "gui/commandlistmodel.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/gcnx/textlisteners.hpp"
#include "gui/kvscrollarea.h"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "kv_displays_gui.h"

// Stands in the field as real text, so execute() and focusGained() compare against it to tell "no
// parameter" from typed input.
static const char *const PLACEHOLDER = "Parameters Here";

CommandList::CommandList(gcn::Container *top_) : KVWindow(top_)
{
    const gcn::Color pale(255, 255, 255, 160);
    font = new TrueTypeFont(gui_font_id(SMALL));
    model = new CommandListModel();

    list = new CommandClickListBox();
    list->setListModel(model);
    list->setFont(font);
    list->setWidth(300);
    list->setHeight(600);
    list->setSelectionColor(gcn::Color(255, 100, 0, 20));
    list->setActionEventId("commandList");
    list->setId("commandList");
    list->addActionListener(this);
    list->addKeyListener(this);
    list->addMouseListener(this);
    list->setFocusable(true);

    list_area = new KVScrollArea(list);
    list_area->setWidth(300);
    list_area->setHeight(400);
    list_area->useListLook();

    execute_button = new gcn::Button("Execute");
    reset_button = new gcn::Button("Reset");
    close_button = new gcn::Button("Close");
    // The caption doubles as the event id, so changing a caption also means changing its key in
    // action().
    for (gcn::Button *b : {execute_button, reset_button, close_button}) {
        b->setActionEventId(b->getCaption());
        b->addActionListener(this);
        b->setBaseColor(pale);
    }
    reset_button->setWidth(execute_button->getWidth());
    close_button->setWidth(execute_button->getWidth());

    command = new gcn::TypedTextField("Command");
    command->setWidth(150);
    command->setBaseColor(pale);
    command->addKeyListener(this);
    gcn::addTextListener(command, this);
    command->setId("command");
    param = new gcn::TypedTextField(PLACEHOLDER);
    param->setWidth(150);
    param->setBaseColor(pale);
    param->setId("param");
    param->addFocusListener(this);

    window = new gcn::Window("Command List (Ctrl+Q)");
    window->setBaseColor(pale);
    window->add(list_area, 0, 0);
    window->add(execute_button);
    window->add(reset_button);
    window->add(close_button);
    window->add(command);
    window->add(param);

    // Leaves a strip one button high between list and buttons for the two fields, which are
    // aligned to its bottom. With buttons 20 high, ey is 420, and fields 20 high sit at 400.
    const int ey = list_area->getY() + list_area->getHeight() + execute_button->getHeight();
    const int ew = execute_button->getWidth();
    execute_button->setPosition(0, ey);
    reset_button->setPosition((300 - ew) / 2, ey);
    close_button->setPosition(300 - ew, ey);
    command->setPosition(0, ey - command->getHeight());
    command->setText("");
    param->setPosition(150, ey - command->getHeight());
    window->resizeToContent();
    last_selection = list->getSelected();
}

// The top container may be gone already; each dying widget leaves its
// own container.
CommandList::~CommandList()
{
    // Must come before command is deleted, since the call needs the live field.
    gcn::removeTextListener(command, this);
    delete execute_button;
    delete reset_button;
    delete close_button;
    delete param;
    delete command;
    // The list drops its model first because the model is deleted separately below.
    list->setListModel(nullptr);
    delete list;
    delete list_area;
    delete model;
    delete font;
    delete window;
}

void CommandList::open()
{
    if (visible)
        return;
    list->setSelected(0);
    list->setListModel(model);
    attach(window, 100, 50);
    // Read after the model is set again, so action() compares against the row the list really
    // holds now.
    last_selection = list->getSelected();
}

void CommandList::close()
{
    if (visible)
        detach(window);
}

void CommandList::reset()
{
    command->setText("");
    param->setText(PLACEHOLDER);
}

void CommandList::execute()
{
    const std::string &cmd = command->getText();
    if (cmd.empty())
        return;
    const std::string &par = param->getText();
    char line[1024];
    // "kick" with "Bob" gives "kick Bob\n"; with an empty or untouched parameter it gives
    // "kick\n".
    if (!par.empty() && par != PLACEHOLDER)
        snprintf(line, sizeof line, "%s %s\n", cmd.c_str(), par.c_str());
    else
        snprintf(line, sizeof line, "%s\n", cmd.c_str());
    parse_api_cmd(line);
    close_menu_and_play(37);
}

void CommandList::takeSelection()
{
    // A negative index means no row is selected; the typed command then stays.
    if (list->getSelected() >= 0)
        command->setText(model->getElementAt(list->getSelected()));
}

void CommandList::action(const gcn::ActionEvent &event)
{
    run_action(event.getId(), {{"Execute", [this] { execute(); }},
                               {"Reset", [this] { reset(); }},
                               {"Close", [] { close_menu_and_play(37); }},
                               {"commandList", [this] {
                                    takeSelection();
                                    // The parameter is reset only when the row changes, so
                                    // choosing the same row again keeps what was typed.
                                    if (list->getSelected() != last_selection) {
                                        param->setText(PLACEHOLDER);
                                        last_selection = list->getSelected();
                                    }
                                }}});
}

void CommandList::keyReleased(gcn::KeyEvent &event)
{
    if (event.getSource() && event.getSource()->getId() == "command")
        model->searchCommand(command->getText().c_str());
}

void CommandList::mouseWheelMovedUp(gcn::MouseEvent &event)
{
    (void)event;
    // The wheel refreshes just the command field; the parameter and last_selection stay as they
    // are.
    takeSelection();
}

void CommandList::mouseWheelMovedDown(gcn::MouseEvent &event)
{
    (void)event;
    takeSelection();
}

void CommandList::focusGained(const gcn::Event &event)
{
    // Clears the placeholder so that typing does not add to it; a parameter already entered is
    // kept.
    if (event.getSource() && event.getSource()->getId() == "param" &&
        param->getText() == PLACEHOLDER)
        param->setText("");
}
