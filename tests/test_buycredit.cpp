// The buy-credits window, used directly: no display opens it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <guichan/actionevent.hpp>
#include <guichan/widgets/container.hpp>

#include "downloader.h"
#include "gui/buycredit.h"
#include "gui/kvbuttonimage.h"
#include "test_util.h"

namespace
{

TEST(BuyCredit, PacksShowPricesAndOpenTheirPaymentPage)
{
    gcn::Container top;
    BuyCredit window(&top);
    EXPECT_FALSE(window.isVisible());
    window.open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.packButton(0)->getCaption(), "^07  5,000 KC USD 5.00");
    EXPECT_EQ(window.packButton(0)->getHighLightCaption(), "^67  5,000 KC USD 5.00");
    EXPECT_EQ(window.packButton(4)->getCaption(), "^07  250,000 KC USD 99.95");

    // A browser of our own on the PATH writes down the address it got.
    kvtest::TempDir dir;
    std::string log = dir.file("opened");
    kvtest::write_file(dir.file("xdg-open"), "#!/bin/sh\necho \"$1\" > '" + log + "'\n");
    chmod(dir.file("xdg-open").c_str(), 0755);
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + old_path).c_str(), 1);
    set_web_hosts("https://shop.invalid", "", "");

    window.action(gcn::ActionEvent(window.packButton(2), credit_menu_name[2]));
    for (int i = 0; i < 600 && kvtest::read_file(log).empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kvtest::read_file(log),
              "https://shop.invalid/kavo_depositcredits_paypal.php?action=process&item=1568\n");

    setenv("PATH", old_path.c_str(), 1);
    set_web_hosts("", "", "");
    window.close();
    EXPECT_FALSE(window.isVisible());
}

std::vector<std::string> notices;
void on_notice(const char *text)
{
    notices.push_back(text);
}

// With no web host a pack has no page to open: the player hears once
// which setting is empty, as from every other web service.
TEST(BuyCredit, APackWithoutAWebHostNamesTheSettingOnce)
{
    gcn::Container top;
    BuyCredit window(&top);
    window.open();
    set_web_hosts("", "", "");
    notices.clear();
    void (*shown)(const char *) = downloader_notice;
    downloader_notice = nullptr;
    downloader_complete_callback_async(); // what earlier tests left to tell
    downloader_notice = on_notice;
    window.action(gcn::ActionEvent(window.packButton(0), credit_menu_name[0]));
    window.action(gcn::ActionEvent(window.packButton(3), credit_menu_name[3]));
    downloader_complete_callback_async();
    downloader_notice = shown;
    window.close();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("(setting \"webhost\")"), std::string::npos) << notices[0];
}

TEST(BuyCredit, WholeNumberCurrencyHasNoDecimals)
{
    credit_price_t saved = credit_price[0];
    credit_price[0] = credit_price[3]; // RUB as the first, USD gone
    gcn::Container top;
    BuyCredit window(&top);
    window.open();
    // Without a USD row the first row is taken, with two decimals.
    EXPECT_EQ(window.packButton(1)->getCaption(), "^07  12,000 KC RUB 320.00");
    window.close();
    credit_price[0] = saved;

    credit_price[0].two_decimals = 0;
    BuyCredit whole(&top);
    whole.open();
    EXPECT_EQ(whole.packButton(1)->getCaption(), "^07  12,000 KC USD 10");
    whole.close();
    credit_price[0] = saved;
}

} // namespace
