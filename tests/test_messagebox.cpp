// The message box, opened through the GUI root as display 42.
#include <gtest/gtest.h>

#include <guichan/actionevent.hpp>

#include "gui/coregui.h"
#include "gui/kvbutton.h"
#include "gui/messagebox.h"
#include "kv_displays_gui.h"
#include "options.h"

namespace
{

// Opens the box twice on one CoreGui, with and then without Cancel, and closes it each time with a
// hand-made action event.
TEST(MessageBoxWindow, CancelShowsOnlyWhenAskedAndCloseEndsTheModal)
{
    coregui = new CoreGui();
    // With 1 first, a Cancel button left visible by that opening would fail the second pass.
    for (int buttons : {1, 0}) {
        SCOPED_TRACE(buttons);
        coregui->openMessageBox("Title", "Some text to read", buttons);
        MessageBox *box = coregui->messagebox;
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(get_modal(), 1);
        gcn::Window *w = box->getWindow();
        EXPECT_EQ(w->getCaption(), "Title");
        EXPECT_EQ(box->getCancelButton()->isVisible(), buttons == 1);
        if (buttons == 1) {
            EXPECT_EQ(box->getCancelButton()->getX(), 10);
        }
        // Centred horizontally, fraction dropped: at width 800, a window 301 wide gives 400 -
        // 150.5 = 249.5, so 249.
        EXPECT_EQ(w->getX(), (int)(options[OPT_WIDTH].value * 0.5 - w->getWidth() * 0.5));
        // The source is the Close button in both passes; only the event id differs.
        box->action(gcn::ActionEvent(box->getCloseButton(), buttons ? "Cancel" : "Close"));
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(get_modal(), 0);
        EXPECT_EQ(w->getParent(), nullptr);
    }
    delete coregui;
    coregui = nullptr;
}

} // namespace
