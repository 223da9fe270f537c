// The command list window: the merged sorted names, the filter, the
// fields and Execute.
#include <gtest/gtest.h>

#include <string>
#include <strings.h>
#include <vector>

#include <guichan/actionevent.hpp>
#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>

#include "gui/commandclicklistbox.h"
#include "gui/commandlist.h"
#include "gui/commandlistmodel.h"
#include "gui/coregui.h"
#include "kv_console.h"

namespace
{

// Walks the model by index, so the result shows the rows left by the current filter. Comparing
// whole vectors checks content and order at once.
std::vector<std::string> names(CommandListModel &m)
{
    std::vector<std::string> out;
    for (int i = 0; i < m.getNumberOfElements(); i++)
        out.push_back(m.getElementAt(i));
    return out;
}

// Kept outside the tests because the console listener is a plain function and can't carry a target
// of its own.
std::vector<std::string> printed;
void listen(const char *text, int)
{
    printed.push_back(text);
}

TEST(CommandListModel, ListsEveryNameSortedAndFiltersByBeginning)
{
    CommandListModel m;
    const std::vector<std::string> all = names(m);
    ASSERT_EQ(all.size(), 147u);
    for (size_t i = 1; i < all.size(); i++)
        EXPECT_LE(strcasecmp(all[i - 1].c_str(), all[i].c_str()), 0) << all[i];
    for (const std::string &n : all)
        for (const char *hidden : {"invokecrash", "chat", "GET", "ECHO", "POST"})
            EXPECT_NE(strcasecmp(n.c_str(), hidden), 0) << n;
    // The last valid index is 146; one past it yields an empty string, not an error.
    EXPECT_EQ(m.getElementAt(147), "");

    const struct {
        const char *typed;
        std::vector<std::string> kept;
    } cases[] = {
        {"ob", {"obj", "objfloor", "objjoint"}},
        {"inv", {"inventory"}},
        {"OWN", {"owner"}},
        {"zz", {}},
    };
    // Each search starts from the full list: "inv" finds inventory although the search before it
    // had left just the obj names. "OWN" finding owner shows that case is ignored.
    for (const auto &c : cases) {
        m.searchCommand(c.typed);
        EXPECT_EQ(names(m), c.kept) << c.typed;
    }
    m.searchCommand("");
    EXPECT_EQ(names(m), all);
}

TEST(CommandListWindow, RowsFillTheFieldsAndExecuteRunsTheLine)
{
    coregui = new CoreGui();
    CommandList *w = coregui->commandlist;
    coregui->open(37);
    ASSERT_TRUE(w->isVisible());
    gcn::TextField *cmd = w->getCommandField(), *param = w->getParamField();

    // Typing filters the list at each key.
    cmd->setText("ob");
    // The event carries just 'b', yet the three rows left are those for the field's whole text,
    // "ob".
    gcn::KeyEvent up(cmd, false, false, false, false, gcn::KeyEvent::RELEASED, false,
                     gcn::Key('b'));
    w->keyReleased(up);
    EXPECT_EQ(w->getModel()->getNumberOfElements(), 3);

    CommandClickListBox *list = w->getList();
    // Rows count within the filtered list: of obj, objfloor and objjoint, row 1 is objfloor.
    list->setSelected(1);
    w->action(gcn::ActionEvent(list, "commandList"));
    EXPECT_EQ(cmd->getText(), "objfloor");
    EXPECT_EQ(param->getText(), "Parameters Here");
    w->focusGained(gcn::Event(param));
    EXPECT_EQ(param->getText(), "");
    param->setText("1 2");
    w->action(gcn::ActionEvent(list, "commandList")); // the same row keeps it
    EXPECT_EQ(param->getText(), "1 2");
    // A different row puts the placeholder back, so parameters typed for one command don't pass to
    // the next.
    list->setSelected(2);
    w->action(gcn::ActionEvent(list, "commandList"));
    EXPECT_EQ(cmd->getText(), "objjoint");
    EXPECT_EQ(param->getText(), "Parameters Here");

    // Reset clears the fields, not the filter.
    w->action(gcn::ActionEvent(list, "Reset"));
    EXPECT_EQ(cmd->getText(), "");
    EXPECT_EQ(param->getText(), "Parameters Here");
    EXPECT_EQ(w->getModel()->getNumberOfElements(), 3);

    // Execute with no command does nothing; with one it runs and closes.
    w->action(gcn::ActionEvent(list, "Execute"));
    EXPECT_TRUE(w->isVisible());
    // Emptied so that what is checked below was printed by this Execute.
    printed.clear();
    console_set_listener(listen);
    // The list leaves echo out, but typed by hand it still runs.
    cmd->setText("echo");
    param->setText("hello there");
    w->action(gcn::ActionEvent(list, "Execute"));
    console_set_listener(nullptr);
    EXPECT_FALSE(w->isVisible());
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(printed.back().find("hello there"), std::string::npos) << printed.back();

    // The pointer is cleared after the delete because it is program-wide and would otherwise
    // dangle.
    delete coregui;
    coregui = nullptr;
}

} // namespace
