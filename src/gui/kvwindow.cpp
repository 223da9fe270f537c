#include "gui/kvwindow.h"

gcn::Button *KVWindow::makeButton(const char *caption, const char *id, gcn::Font *font,
                                  const gcn::Color &base)
{
    gcn::Button *b = new gcn::Button(caption);
    b->setActionEventId(id);
    b->addActionListener(this);
    b->setBaseColor(base);
    b->setFont(font);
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
