// The confirmation box: layout by action code and the gateway post.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <sys/stat.h>

#include <guichan/actionevent.hpp>
#include <guichan/widgets/container.hpp>

#include "OVCurl.h"
#include "downloader.h"
#include "gui/buttonmodern.h"
#include "gui/confirmationbox.h"
#include "gui/textboxmodern.h"
#include "https_peer.h"
#include "kv_displays_gui.h"
#include "lua_network.h"
#include "options.h"
#include "sdl.h"
#include "test_util.h"

namespace
{

// Pins the window options to 1280 by 720 for one test. The initialiser list reads the old values
// before the constructor body overwrites them, and the destructor writes them back even when a
// failed ASSERT leaves the test early.
struct Screen {
    Screen() : w(options[OPT_WIDTH].value), h(options[OPT_HEIGHT].value)
    {
        options[OPT_WIDTH].value = 1280;
        options[OPT_HEIGHT].value = 720;
    }
    ~Screen()
    {
        options[OPT_WIDTH].value = w;
        options[OPT_HEIGHT].value = h;
    }
    int w, h;
};

TEST(ConfirmationBox, ButtonsFollowTheActionCode)
{
    Screen screen;
    // The three codes cover the layouts without buttons, with OK alone and with both. rows is the
    // number of lines the text splits into, so two newlines give 3 rows and a height of 90.
    struct Case {
        int code;
        const char *text;
        bool ok, cancel;
        int rows;
    } cases[] = {
        {2000, "wait", false, false, 1},
        {1001, "failed", true, false, 1},
        {202, "one\ntwo\nthree", true, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        gcn::Container top;
        ConfirmationBox box(&top);
        box.setText(c.text);
        box.setAction(c.code);
        box.setActionData("");
        box.open();
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(get_modal(), 1);
        EXPECT_EQ(get_mouse_modal(), 1);
        gcn::TextboxModern *text = box.getTextBox();
        EXPECT_EQ(text->getHeight(), c.rows * 30);
        // The button row starts 20 below the text. Without buttons the same value is the height of
        // the whole panel.
        const int ok_y = text->getY() + text->getHeight() + 20;
        gcn::ButtonModern *ok = box.getOkButton(), *cancel = box.getCancelButton();
        EXPECT_EQ(ok->isVisible(), c.ok);
        EXPECT_EQ(cancel->isVisible(), c.cancel);
        const int pw = box.getPanel()->getWidth();
        if (!c.ok) {
            EXPECT_EQ(box.getPanel()->getHeight(), ok_y);
        } else {
            EXPECT_EQ(ok->getY(), ok_y);
            if (c.cancel) {
                // The pair leaves a gap of 20 around the panel's middle: OK begins 10 to its
                // right, Cancel ends 10 to its left.
                EXPECT_EQ(ok->getX(), pw / 2 + 10);
                EXPECT_EQ(cancel->getX(), pw / 2 - cancel->getWidth() - 10);
            } else {
                EXPECT_EQ(ok->getX(), (pw - ok->getWidth()) / 2);
            }
        }
        // A purchase result's OK closes without a request.
        if (c.code == 1001) {
            box.action(gcn::ActionEvent(ok, "ok"));
            EXPECT_FALSE(box.isVisible());
        }
        // For code 1001 the box is hidden already, and closing it again must still leave both
        // modal values at 0.
        box.close();
        EXPECT_EQ(get_modal(), 0);
        EXPECT_EQ(get_mouse_modal(), 0);
    }
}

TEST(ConfirmationBox, MissingClientKeepsTheBoxOpen)
{
    Screen screen;
    OVCurl *saved = lua_network_curl;
    lua_network_curl = nullptr;
    gcn::Container top;
    ConfirmationBox box(&top);
    box.setText("buy?");
    box.setAction(301);
    box.setActionData("x");
    box.setLuaNetwork(true);
    box.open();
    testing::internal::CaptureStderr();
    // Without a client commit() only reports the error. The box stays up, so the test has to close
    // it by hand to give up the modal state.
    box.commit();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dialog box error\n");
    EXPECT_TRUE(box.isVisible());
    box.close();
    lua_network_curl = saved;
}

TEST(ConfirmationBox, OkPostsTheActionWithCredentialsAsFormFields)
{
    Screen screen;
    kvtest::TempDir dir;
    mkdir((dir.path() + "/srv").c_str(), 0777);
    kvtest::HttpsPeer peer(dir.path() + "/srv", "", dir.path() + "/ca.pem");
    // Stops here if the peer has no port, before the hosts, the user and the client pointer are
    // changed.
    ASSERT_GT(peer.port(), 0);
    kvtest::write_file(dir.path() + "/cacert.pem", kvtest::read_file(dir.path() + "/ca.pem"));
    kvtest::ChangeDir cd(dir.path());
    set_web_hosts(peer.base().c_str(), "", "");
    set_username("Bob");
    set_password("pw");

    OVCurl *saved = lua_network_curl;
    // This client is local to the test while lua_network_curl is global, so the pointer has to be
    // put back before the function returns.
    OVCurl client;
    client.complete_callback = lua_network_complete;
    client.error_callback = lua_network_error;
    lua_network_curl = &client;
    gcn::Container top;
    ConfirmationBox box(&top);
    box.setText("Buy this?");
    box.setAction(301);
    box.setActionData("x");
    box.setLuaNetwork(true);
    box.open();
    // What OK posts is shown beside the script's own words.
    EXPECT_EQ(box.getTextBox()->getText(), "Buy this?\nx");
    // commit() only starts the request: the box closes at once, while the transfer still needs the
    // loop below to pump it.
    box.commit();
    EXPECT_FALSE(box.isVisible());
    // The post is the scripts' task: a second box waits for it instead of
    // clearing it.
    EXPECT_EQ(lua_network_get_task(), 1);
    ConfirmationBox second(&top);
    second.setAction(301);
    second.setActionData("y");
    second.setLuaNetwork(true);
    second.open();
    testing::internal::CaptureStderr();
    second.commit();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dialog box busy\n");
    EXPECT_TRUE(second.isVisible());
    second.close();
    // The deadline turns a stuck transfer into failed expectations instead of a hanging test.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (client.IsRunning() && std::chrono::steady_clock::now() < end) {
        client.Wait(20);
        client.Update();
    }
    EXPECT_EQ(lua_network_get_task(), 0) << "the finished post frees the task";
    lua_network_curl = saved;
    set_username("");
    set_password("");
    set_web_hosts("", "", "");

    // Exactly one request also proves that the refused second box sent nothing.
    ASSERT_EQ(peer.count("kavo_gateway.php"), 1);
    std::string hit;
    for (const auto &r : peer.requests())
        if (r.find("kavo_gateway.php") != std::string::npos)
            hit = r;
    EXPECT_NE(hit.find("\"method\": \"POST\""), std::string::npos);
    EXPECT_NE(hit.find("\"target\": \"/kavo_gateway.php?action=marketplace&do=buy\""),
              std::string::npos);
    EXPECT_NE(hit.find("\"data\": \"x\""), std::string::npos);
    // The name was set as "Bob" and has to arrive in lower case.
    EXPECT_NE(hit.find("\"username\": \"bob\""), std::string::npos);
    // The search covers the whole recorded request, so the plain password may appear neither in
    // the target nor in a field.
    EXPECT_EQ(hit.find("pw"), std::string::npos);
}

} // namespace
