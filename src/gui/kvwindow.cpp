/*
 * Holds the shared window helpers: running a table of actions, showing and hiding modal panels,
 * and making buttons that report to their window.
 */
#include "gui/kvwindow.h"

#include "kv_displays_gui.h"

bool run_action(const std::string &id, std::initializer_list<ActionRow> rows)
{
    // Ids are compared by content, and the search ends at the first match, so a second row with
    // the same id is not run.
    for (const ActionRow &row : rows)
        if (id == row.id) {
            row.run();
            return true;
        }
    return false;
}

void KVWindow::attachModal(gcn::Widget *panel, int x, int y)
{
    attach(panel, x, y);
    set_modal(1);
}

void KVWindow::detachModal(gcn::Widget *panel, bool mouse)
{
    detach(panel);
    set_modal(0);
    if (mouse)
        set_mouse_modal(0);
}

gcn::Button *KVWindow::makeButton(const char *caption, const char *id, gcn::Font *font,
                                  const gcn::Color &base)
{
    gcn::Button *b = new gcn::Button(caption);
    b->setActionEventId(id);
    b->addActionListener(this);
    b->setBaseColor(base);
    b->setFont(font);
    // Comes after setFont, because the size is worked out from the caption in the current font.
    b->adjustSize();
    return b;
}

void KVDialog::action(const gcn::ActionEvent &event)
{
    if (event.getId() == ok_id)
        commit();
    else if (event.getId() == "cancel")
        closeDisplay();
}
