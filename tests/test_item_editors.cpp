// The item editors used directly: the flame editor, the flame browser with
// the /loadflame command behind it, and the hair editor. No display: the
// record of player 0 is what they change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

#include <guichan/actionevent.hpp>
#include <guichan/gui.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/tab.hpp>

#include "custom_params.h"
#include "downloader.h"
#include "gui/flamebrowser.h"
#include "gui/flameforge.h"
#include "gui/hairmaker.h"
#include "kv_console.h"
#include "kv_custom.h"
#include "kv_displays_gui.h"
#include "struct.h"
#include "test_util.h"

namespace
{

// The console listener is a plain function with no context argument, so the lines it catches have
// to go into a variable at namespace scope. SetUp empties it before each test, and some tests
// clear it again between steps so that one message cannot satisfy two checks.
std::vector<std::string> chat;
void listen(const char *text, int)
{
    chat.push_back(text);
}

// A browser of our own on the PATH writes down the address it got.
struct FakeBrowser {
    // The script writes the address to a ".tmp" name and then moves it into place. Because
    // opened() only waits for the final name to exist, it can never read a half-written address.
    FakeBrowser()
    {
        kvtest::write_file(dir.file("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + log() +
                                                     ".tmp'\n/bin/mv '" + log() + ".tmp' '" +
                                                     log() + "'\n");
        // A PATH lookup passes over files that are not executable, so without this mode the script
        // would not be started.
        chmod(dir.file("xdg-open").c_str(), 0755);
        old_path = getenv("PATH") ? getenv("PATH") : "";
        // The temporary directory goes first so that this xdg-open wins over an installed one; the
        // old entries stay behind it so that other programs are still found.
        setenv("PATH", (dir.path() + ":" + old_path).c_str(), 1);
    }
    ~FakeBrowser() { setenv("PATH", old_path.c_str(), 1); }
    std::string log() const { return dir.file("opened"); }
    // The opener may still be running when the button press returns, so this polls for the log
    // file: 500 tries of 10 ms, about five seconds at most. After that it reads whatever is there,
    // and a browser that never started shows up as a failed comparison in the test.
    std::string opened()
    {
        for (int i = 0; i < 500 && access(log().c_str(), F_OK) != 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return kvtest::read_file(log());
    }
    kvtest::TempDir dir;
    std::string old_path;
};

// The editors write straight into the global player records, so the fixture saves the items of
// both players and the playback flag, gives each test zeroed items, and puts everything back
// afterwards. The windows are locals of the test bodies and are therefore gone before the
// container they were built on.
class ItemEditorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; i++) {
            saved[i] = get_player(i)->custom;
            memset(&get_player(i)->custom, 0, sizeof(custom_t));
        }
        saved_playback = get_worldstate()->flame_playback;
        chat.clear();
        console_set_listener(listen);
    }
    // Detaches the listener and clears the web hosts as well as restoring the records, since both
    // are global settings that would otherwise reach into the next test.
    void TearDown() override
    {
        console_set_listener(nullptr);
        set_web_hosts("", "", "");
        for (int i = 0; i < 2; i++)
            get_player(i)->custom = saved[i];
        get_worldstate()->flame_playback = saved_playback;
    }
    // Returns a reference into the live record. A test that wants a before-and-after comparison
    // must copy the result, as in "const custom_flame_t before = flame()"; a reference would
    // change along with the record.
    custom_flame_t &flame(int slot = 0, int player = 0)
    {
        return get_player(player)->custom.flame_items[slot];
    }
    custom_hair_t &hair(int slot) { return get_player(0)->custom.hair_slots[slot]; }
    // Hands the window the event a real click or drag would produce, carrying the widget's own
    // event id. Setting a slider's value from code does not notify the window, so the tests call
    // setValue first and then press.
    static void press(gcn::ActionListener &window, gcn::Widget *source)
    {
        window.action(gcn::ActionEvent(source, source->getActionEventId()));
    }
    // Compares whole lines, so a message with any extra or missing text does not count.
    bool said(const std::string &text)
    {
        for (auto &l : chat)
            if (l == text)
                return true;
        return false;
    }

    gcn::Container top;
    custom_t saved[2];
    int saved_playback = 0;
};

// ---- flame editor

TEST_F(ItemEditorTest, BuildingTheEditorsReadsThePlayersItemsAndChangesNone)
{
    // A player's own flame and one hair slot, as an item file gives them.
    set_flame(&flame(), 0, 7);
    set_flame(&flame(), 5, 222);
    set_flame(&flame(), 20, 40);
    // Every setting of slot 3 goes to its maximum, which is where the "render_style: 8" and the
    // 360 expected below come from. Slot 4 is left zeroed and shows the contrast.
    for (int s = 0; s < HAIR_SETTINGS; s++)
        set_hair_setting(&hair(3), s, (int)hair_settings[s].max);
    // A copy of the whole record, so the memcmp below also catches a change to a slot or derived
    // value that no other line here looks at.
    const custom_t before = get_player(0)->custom;

    // Twice, as a GUI rebuild does.
    for (int build = 0; build < 2; build++) {
        FlameForge forge(&top);
        HairMaker maker(&top);
        EXPECT_EQ(memcmp(&get_player(0)->custom, &before, sizeof before), 0);
        EXPECT_EQ(forge.getSlider(0)->getValue(), 7);
        EXPECT_EQ(forge.getLabel(5)->getCaption(), "color_r: 222");
        EXPECT_EQ(forge.getLabel(20)->getCaption(), "emit_amount: 40");
        EXPECT_EQ(maker.getLabel(3, 1)->getCaption(), "render_style: 8");
        EXPECT_EQ(maker.getSlider(3, 4)->getValue(), 360);
        EXPECT_EQ(maker.getLabel(4, 0)->getCaption(), "enabled: 0");
    }

    // A player without a flame or hair keeps none; the flame sliders start
    // from the table's defaults.
    memset(&get_player(0)->custom, 0, sizeof(custom_t));
    // With an empty record the sliders and the record differ on purpose: the label reads
    // "timestep: 100" while the stored flame remains all zero. Building a window must not put a
    // flame on the player.
    FlameForge forge(&top);
    HairMaker maker(&top);
    custom_t none;
    memset(&none, 0, sizeof none);
    EXPECT_EQ(memcmp(&get_player(0)->custom, &none, sizeof none), 0);
    EXPECT_EQ(forge.getLabel(1)->getCaption(), "timestep: 100");
    EXPECT_EQ(forge.getSlider(2)->getValue(), 90);
}

TEST_F(ItemEditorTest, FlameEditorLaysOutSixTabsOfSliderRows)
{
    FlameForge forge(&top);
    gcn::TabbedArea *tabs = forge.getTabbedArea();
    const char *names[FLAME_TABS] = {"MISC", "RGB", "AGE", "SIZE", "XYZ", "SFX"};
    for (int t = 0; t < FLAME_TABS; t++) {
        tabs->setSelectedTab(t);
        EXPECT_EQ(tabs->getSelectedTab()->getCaption(), names[t]);
    }
    // Each parameter's row is on its group's page: slider, "-", "+" and the
    // caption side by side.
    for (int i = 0; i < FLAME_PARAMS; i++) {
        SCOPED_TRACE(flames[i].name);
        EXPECT_EQ(forge.getSlider(i)->getParent(), forge.getTab(flames[i].group));
        // The buttons sit five pixels higher than the slider of their row, so the row is checked
        // with that offset and not for equal positions.
        EXPECT_EQ(forge.getMinusButton(i)->getY(), forge.getSlider(i)->getY() - 5);
        EXPECT_LT(forge.getMinusButton(i)->getX(), forge.getPlusButton(i)->getX());
        EXPECT_LT(forge.getPlusButton(i)->getX(), forge.getLabel(i)->getX());
        EXPECT_EQ(forge.getSlider(i)->getScaleStart(), flames[i].min);
        EXPECT_EQ(forge.getSlider(i)->getScaleEnd(), flames[i].max);
    }
    // Rows on one page do not overlap.
    EXPECT_GT(forge.getLabel(1)->getY(), forge.getLabel(0)->getY());
    EXPECT_GE(forge.getNameField()->getY(), tabs->getHeight());
}

TEST_F(ItemEditorTest, OpeningTheFlameEditorPutsTheSlidersOnTheFlame)
{
    {
        // No flame yet: the defaults, with emission so that it shows.
        FlameForge forge(&top);
        forge.open();
        EXPECT_TRUE(forge.isVisible());
        EXPECT_EQ(forge.getPanel()->getParent(), &top);
        EXPECT_EQ(get_worldstate()->flame_playback, 1);
        // Opening copies the defaults into the record, with parameter 20 (emit_amount) as the one
        // exception: it becomes 30.
        for (int i = 0; i < FLAME_PARAMS; i++)
            EXPECT_EQ(flame().raw[i], i == 20 ? 30 : (int)flames[i].def) << flames[i].name;
        EXPECT_EQ(forge.getLabel(20)->getCaption(), "emit_amount: 30");
        forge.open(); // once in the container only
        EXPECT_EQ(forge.getPanel()->getParent(), &top);
        forge.close();
        EXPECT_FALSE(forge.isVisible());
        EXPECT_EQ(forge.getPanel()->getParent(), nullptr);
        EXPECT_EQ(get_worldstate()->flame_playback, 0);
    }
    // A flame put on after the editor was built (the browser, an item
    // reload) is the one it edits; its emission stays.
    FlameForge forge(&top);
    // Zeroes each parameter through set_flame, so the derived values are in step with the raw
    // ones, and then sets only two. An emission of 12 is not zero, so opening has no reason to
    // change anything and the record must stay identical byte for byte.
    for (int i = 0; i < FLAME_PARAMS; i++)
        set_flame(&flame(), i, 0);
    set_flame(&flame(), 0, 11);
    set_flame(&flame(), 20, 12);
    const custom_flame_t before = flame();
    forge.open();
    EXPECT_EQ(memcmp(&flame(), &before, sizeof before), 0);
    EXPECT_EQ(forge.getSlider(0)->getValue(), 11);
    forge.close();
    // Emission 0 gets 30 at the next opening.
    set_flame(&flame(), 20, 0);
    // Only the emission is replaced on this opening; parameter 0 keeps its 11, which shows that
    // the defaults are not loaded over an existing flame.
    forge.open();
    EXPECT_EQ(flame().raw[20], 30);
    EXPECT_EQ(flame().raw[0], 11);
}

TEST_F(ItemEditorTest, FlameSlidersAndStepButtonsEditOnlyTheFirstFlame)
{
    FlameForge forge(&top);
    forge.open();
    // Marks a second slot of player 0 and the first slot of player 1. Both are compared at the end
    // of the test to show that the editor writes to slot 0 of player 0 alone.
    set_flame(&flame(1), 0, 4);
    set_flame(&flame(0, 1), 0, 6);
    const custom_flame_t other_slot = flame(1), other_player = flame(0, 1);

    // A moved slider: the raw value truncated, the derived one from the
    // fraction.
    forge.getSlider(21)->setValue(55.7);
    // 55.7 is stored as raw 55, but the derived value is 55.7 / 100 = 0.557. Deriving it from the
    // truncated number would give 0.55 and lose the fraction.
    press(forge, forge.getSlider(21));
    EXPECT_EQ(flame().raw[21], 55);
    EXPECT_FLOAT_EQ(flame().value[21], 0.557f);
    EXPECT_EQ(forge.getLabel(21)->getCaption(), "size: 55");

    // Covers a step onto a limit (254 to 255), steps that must stop at the maximum or minimum, and
    // a range that goes below zero (-100 stays, 0 becomes -1).
    struct Step {
        int param, start;
        bool plus;
        int expected;
    } steps[] = {
        {5, 254, true, 255},     {5, 255, true, 255}, {3, 1, true, 1},    {0, 0, false, 0},
        {31, -100, false, -100}, {31, 0, false, -1},  {2, 99, true, 100},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(flames[s.param].name + std::string(s.plus ? " +" : " -"));
        // Sets the stored number without moving the slider, so the step has to count from the
        // record. For parameter 31 the first press leaves the slider at -100; the next case stores
        // 0 and expects -1, which a step from the slider could not give.
        set_flame(&flame(), s.param, (float)s.start);
        press(forge, s.plus ? forge.getPlusButton(s.param) : forge.getMinusButton(s.param));
        EXPECT_EQ(flame().raw[s.param], s.expected);
        EXPECT_EQ(forge.getSlider(s.param)->getValue(), s.expected);
        EXPECT_EQ(forge.getLabel(s.param)->getCaption(),
                  flames[s.param].name + std::string(": ") + std::to_string(s.expected));
    }
    // Damping at 100 is "no damping" in the flame.
    EXPECT_FLOAT_EQ(flame().value[2], 1.0f);

    const custom_flame_t edited = flame();
    // None of these event ids may change the flame, although the source is a real slider. The
    // window has to go by the id and ignore numbers that are not its own as well as text that is
    // not a plain number.
    for (const char *id : {"53", "127", "181", "309", "-1", "x", "1 2", ""})
        forge.action(gcn::ActionEvent(forge.getSlider(0), id));
    EXPECT_EQ(memcmp(&flame(), &edited, sizeof edited), 0);
    EXPECT_EQ(memcmp(&flame(1), &other_slot, sizeof other_slot), 0);
    EXPECT_EQ(memcmp(&flame(0, 1), &other_player, sizeof other_player), 0);
}

// ---- hair editor

TEST_F(ItemEditorTest, HairSliderWithUpdateAllSetsThatSettingOnEverySlot)
{
    HairMaker maker(&top);
    // Only slot 2 is switched on. The loop below uses this to show that "Update All" copies the
    // moved setting and not the whole slot: the other slots get the radius but stay disabled.
    set_hair_setting(&hair(2), 0, 1);
    maker.open();
    EXPECT_TRUE(maker.getUpdateAll()->isSelected());

    maker.getSlider(2, 7)->setValue(77.9);
    press(maker, maker.getSlider(2, 7));
    // 77.9 is truncated to 77 in all slots. The derived radius is the square of the hundredth
    // part, 0.77 * 0.77 = 0.5929, and each slot's label has to follow too.
    for (int k = 0; k < HAIR_SLOTS; k++) {
        EXPECT_EQ(hair(k).raw[7], 77) << k;
        EXPECT_FLOAT_EQ(hair(k).radius_start, 0.77f * 0.77f) << k;
        EXPECT_EQ(maker.getLabel(k, 7)->getCaption(), "radius_start: 77") << k;
        EXPECT_EQ(hair(k).enabled, k == 2) << k;
    }

    // With the box cleared the same kind of move reaches slot 5 alone; its neighbours on both
    // sides keep the 77 from before.
    maker.getUpdateAll()->setSelected(false);
    maker.getSlider(5, 7)->setValue(12);
    press(maker, maker.getSlider(5, 7));
    EXPECT_EQ(hair(5).raw[7], 12);
    EXPECT_EQ(hair(4).raw[7], 77);
    EXPECT_EQ(hair(6).raw[7], 77);
}

TEST_F(ItemEditorTest, HairStepButtonsStayInRangeAndTouchOneSlot)
{
    HairMaker maker(&top);
    // The first two cases press against a limit (8 is the top of setting 1, and setting 5 does not
    // go below 1); the others are ordinary steps of one.
    struct Step {
        int setting, start;
        bool plus;
        int expected;
    } steps[] = {
        {1, 8, true, 8},   {5, 1, false, 1},    {4, 10, true, 11},
        {15, 2, false, 1}, {3, 359, true, 360},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(hair_settings[s.setting].name + std::string(s.plus ? " +" : " -"));
        set_hair_setting(&hair(1), s.setting, s.start);
        // Slot 0 starts from the same number as slot 1, so if a button press spread to other
        // slots, the last check of the loop would see it.
        set_hair_setting(&hair(0), s.setting, s.start);
        press(maker,
              s.plus ? maker.getPlusButton(1, s.setting) : maker.getMinusButton(1, s.setting));
        EXPECT_EQ(hair(1).raw[s.setting], s.expected);
        EXPECT_EQ(maker.getSlider(1, s.setting)->getValue(), s.expected);
        // "Update All" is for the sliders only.
        EXPECT_EQ(hair(0).raw[s.setting], s.start);
    }
}

TEST_F(ItemEditorTest, HairDefaultFansOutSixteenSlotsAndResetReappliesTheRecord)
{
    HairMaker maker(&top);
    press(maker, maker.getButton("default"));
    for (int i = 0; i < HAIR_SLOTS; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hair(i).enabled, 1);
        // The slots differ in setting 3, which grows by 30 per slot: slot 0 gets 0, slot 4 gets
        // 120.
        EXPECT_EQ(hair(i).raw[3], 30 * i);
        EXPECT_EQ(hair(i).raw[5], 10);
        EXPECT_EQ(maker.getLabel(i, 3)->getCaption(), "position_y: " + std::to_string(30 * i));
    }
    // Raw numbers changed behind the editor's back: "reset" derives the
    // values again and shows them.
    hair(4).raw[7] = 50;
    // Writing to raw directly skips set_hair_setting, so radius_start and enabled still hold the
    // old results at this point. After "reset" they must be 0.5 * 0.5 = 0.25 and 0.
    hair(4).raw[0] = 0;
    press(maker, maker.getButton("reset"));
    EXPECT_FLOAT_EQ(hair(4).radius_start, 0.25f);
    EXPECT_EQ(hair(4).enabled, 0);
    EXPECT_EQ(maker.getLabel(4, 7)->getCaption(), "radius_start: 50");
}

TEST_F(ItemEditorTest, OpeningTheHairEditorShowsTheStoredHair)
{
    HairMaker maker(&top);
    // The hair is stored after the editor was built, so the captions checked below can only be
    // right if open() reads the record again.
    set_hair_setting(&hair(0), 0, 1);
    set_hair_setting(&hair(0), 6, 7);
    set_hair_setting(&hair(1), 6, 9); // slot 1 stays off
    // Moves the slider away from the stored 9 without sending an event. It must still stand at 4
    // after opening, because a disabled slot has only its first row refreshed.
    maker.getSlider(1, 6)->setValue(4);
    maker.open();
    EXPECT_EQ(maker.getPanel()->getParent(), &top);
    EXPECT_EQ(maker.getLabel(0, 6)->getCaption(), "slices: 7");
    EXPECT_EQ(maker.getLabel(1, 0)->getCaption(), "enabled: 0");
    // An off slot shows only its "enabled" row anew.
    EXPECT_EQ(maker.getSlider(1, 6)->getValue(), 4);
    maker.close();
    EXPECT_FALSE(maker.isVisible());
    EXPECT_EQ(maker.getPanel()->getParent(), nullptr);
}

TEST_F(ItemEditorTest, TypingIntoAFieldHoldsTheGameKeysUntilTheWindowCloses)
{
    // requestFocus needs the focus handler that a widget gets from the Gui whose tree it belongs
    // to. That is why there is a real Gui here and why each window is opened, and so added to the
    // container, before its field asks for focus.
    gcn::Gui gui;
    gui.setTop(&top);
    FlameForge forge(&top);
    FlameBrowser browser(&top);
    struct {
        std::function<void()> open, close;
        gcn::Widget *field;
    } windows[] = {
        {[&] { forge.open(); }, [&] { forge.close(); }, forge.getNameField()},
        {[&] { browser.open(); }, [&] { browser.close(); }, browser.getIdField(2)},
    };
    for (auto &w : windows) {
        w.open();
        w.field->requestFocus();
        EXPECT_EQ(get_modal(), 1);
        // Closing has to give the keys back even though the field still had the focus; a modal
        // flag left at 1 would keep the game from getting them.
        w.close();
        EXPECT_EQ(get_modal(), 0);
    }
    // The container belongs to the fixture and outlives this local Gui, so it is detached before
    // the Gui goes away.
    gui.setTop(nullptr);
}

// ---- "create"

TEST_F(ItemEditorTest, CreateOpensTheItemPageWithTheWholeItemEncoded)
{
    FlameForge forge(&top);
    HairMaker maker(&top);
    // Opening puts the default flame with emission 30 into the record; the address checked below
    // lists those numbers.
    forge.open();

    // No site set: the player is told, nothing opens.
    press(forge, forge.getCreateButton());
    EXPECT_TRUE(said("The flame page needs the setting webhost (custom.cfg)."));

    set_web_hosts("https://items.invalid", "", "");
    // The name contains characters that would break a query string: the space must become "+", "&"
    // must become "%26" and "=" must become "%3d".
    forge.getNameField()->setText("red & gold=1");
    std::string url = forge.pageAddress();
    const std::string head = "https://items.invalid/kavo_flame.php?preview=1&name=red+%26+gold%3d1"
                             "&bodypart=0&timestep=100&damping=90&";
    EXPECT_EQ(url.substr(0, head.size()), head);
    EXPECT_NE(url.find("&emit_amount=30&size=15&"), std::string::npos);
    // 20 is the length of "&rotatable_gravity=0", the last parameter. Finding it at the very end
    // shows that the address was not cut short.
    EXPECT_EQ(url.substr(url.size() - 20), "&rotatable_gravity=0");
    // A long name does not cut the flame off.
    forge.getNameField()->setText(std::string(3000, 'n'));
    url = forge.pageAddress();
    // 3000 characters of name plus more than 500 for the rest of the flame.
    EXPECT_GT(url.size(), 3500u);
    EXPECT_EQ(url.substr(url.size() - 20), "&rotatable_gravity=0");

    // The hair page with no slot on lists every setting, empty.
    std::string hair_url = "https://items.invalid/kavo_hair.php?preview=1";
    for (int s = 0; s < HAIR_SETTINGS; s++)
        hair_url += std::string("&") + hair_settings[s].name + "=";
    EXPECT_EQ(maker.pageAddress(), hair_url);
    set_hair_setting(&hair(1), 0, 1);
    set_hair_setting(&hair(1), 1, 3);
    set_hair_setting(&hair(9), 0, 1);
    set_hair_setting(&hair(9), 1, 8);
    set_hair_setting(&hair(4), 1, 5); // off: not listed
    url = maker.pageAddress();
    // Each setting lists one number per enabled slot, in slot order: render_style is 3 from slot 1
    // and 8 from slot 9, and the 5 of the disabled slot 4 does not appear.
    EXPECT_NE(url.find("?preview=1&enabled=1,1&render_style=3,8&position_x=0,0&"),
              std::string::npos)
        << url;

    // Both buttons hand their address to the desktop's opener.
    {
        // Each button gets a FakeBrowser of its own, and with it an empty directory. With a shared
        // one, the second opened() would find the first log file and return the old address at
        // once.
        FakeBrowser browser;
        forge.getNameField()->setText("blue");
        press(forge, forge.getCreateButton());
        EXPECT_EQ(browser.opened(), forge.pageAddress());
    }
    {
        FakeBrowser browser;
        press(maker, maker.getButton("create"));
        EXPECT_EQ(browser.opened(), maker.pageAddress());
    }
}

// ---- flame browser and /loadflame

// 100 cache records: a comment line and flames 1..99, flame n sitting on
// body part n % 21 with red n.
class FlameBrowserTest : public ItemEditorTest
{
  protected:
    // The fixture's members are built before SetUp runs, so the process is already in the
    // temporary directory and the relative "data" folder is created there.
    void SetUp() override
    {
        ItemEditorTest::SetUp();
        mkdir("data", 0755);
        std::string text = "# flames\n";
        for (int n = 1; n < 100; n++) {
            // The numbers after the semicolon are the flame's parameters in order: the first is
            // the body part, the sixth (index 5) is red and the last (index 20) is the emission.
            // Flame 99 therefore has raw[0] = 99 % 21 = 15 and raw[5] = 99, so a test can tell
            // from the record which flame was put on.
            text += "FLAME0 0; " + std::to_string(n % 21) + " 100 90 0 1 " + std::to_string(n);
            text += " 0 0 255 0 0 0 0 255 0 0 0 25 0 0 30\n";
        }
        kvtest::write_file("data/flames.dat", text);
        saved_size = flame_cache_size;
        // A size of 0 means that no cache has been read yet, which makes the first load read the
        // file written above instead of using what an earlier test left in memory.
        flame_cache_size = 0;
    }
    // Undoes the derived fixture's part first, including downloads that a test queued but that
    // never ran, and then lets the base restore the players.
    void TearDown() override
    {
        flame_cache_size = saved_size;
        downloader_clear_queue();
        ItemEditorTest::TearDown();
    }
    std::string ids(FlameBrowser &b)
    {
        std::string s;
        for (int i = 0; i < FLAME_SLOTS; i++)
            s += (i ? " " : "") + b.getIdField(i)->getText();
        return s;
    }

    // The order of these two members matters: cd is built from the path of dir, and it is
    // destroyed before dir, in reverse order of declaration.
    kvtest::TempDir dir;
    kvtest::ChangeDir cd{dir.path()};
    int saved_size = 0;
};

TEST_F(FlameBrowserTest, StepsWrapThroughTheCacheAndLoadPutsTheFlamesOn)
{
    FlameBrowser browser(&top);
    EXPECT_EQ(ids(browser), "0 0 0 0 0");
    // Before the cache was read "+" has nothing to step to; the load that
    // follows reads it.
    set_flame(&flame(2), 0, 9);
    press(browser, browser.getPlusButton(0));
    EXPECT_EQ(ids(browser), "0 0 0 0 0");
    // The comment line counts as record 0, so 99 flames give a size of 100. That leaves id 0 free
    // to mean an empty slot.
    EXPECT_EQ(flame_cache_size, 100);
    EXPECT_EQ(flame(2).raw[0], 0); // id 0: an empty slot

    press(browser, browser.getPlusButton(0));
    EXPECT_EQ(browser.getIdField(0)->getText(), "1");
    EXPECT_EQ(flame(0).raw[5], 1);
    EXPECT_EQ(flame(0).raw[0], 1);
    // Stepping down from 0 wraps to the last id, 99, and stepping up from there wraps back to 0,
    // which empties the slot again.
    press(browser, browser.getMinusButton(3));
    EXPECT_EQ(browser.getIdField(3)->getText(), "99");
    EXPECT_EQ(flame(3).raw[5], 99);
    EXPECT_EQ(flame(3).raw[0], 99 % 21);
    press(browser, browser.getPlusButton(3));
    EXPECT_EQ(browser.getIdField(3)->getText(), "0");
    EXPECT_EQ(flame(3).raw[5], 0);

    // Typed ids are brought into 0 .. 99 on Load.
    const char *typed[FLAME_SLOTS] = {"150", "-3", "42", "abc", "100"};
    // 150 and 100 are above the last id and become 99, -3 becomes 0, and text without a number
    // counts as 0. The fields themselves are corrected too, not just the flames.
    for (int i = 0; i < FLAME_SLOTS; i++)
        browser.getIdField(i)->setText(typed[i]);
    press(browser, browser.getLoadButton());
    EXPECT_EQ(ids(browser), "99 0 42 0 99");
    EXPECT_EQ(flame(0).raw[5], 99);
    EXPECT_EQ(flame(1).raw[5], 0);
    EXPECT_EQ(flame(2).raw[5], 42);
    EXPECT_EQ(flame(4).raw[5], 99);
    // Player 1 is never touched by the browser.
    EXPECT_EQ(flame(0, 1).raw[5], 0);

    browser.open();
    EXPECT_EQ(browser.getPanel()->getParent(), &top);
    browser.close();
    EXPECT_EQ(browser.getPanel()->getParent(), nullptr);
}

TEST_F(FlameBrowserTest, LoadFlameCommandChecksThePlayerAndTheIds)
{
    const std::string usage =
        "Usage: /loadflame 0|1 <flameid> <flameid> <flameid> <flameid> <flameid>";
    // The said list is compared as a whole, so it fixes both the order of the lines and that a
    // successful command prints nothing. An id of 0 is accepted as an empty slot, while 100 and -1
    // are refused.
    struct Case {
        const char *args;
        int result;
        std::vector<std::string> said;
    } cases[] = {
        {"2 1 2 3 4 5", 1, {usage}},
        {"", 1, {usage}},
        {"0 1 2 3 4 100", 1, {usage, "Flameid ranges from 1 to 99"}},
        {"0 1 -1", 1, {usage, "Flameid ranges from 1 to 99"}},
        {"1 3 0 0 0 7", 0, {}},
        {"0 5", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        chat.clear();
        EXPECT_EQ(api_loadflame(c.args), c.result);
        EXPECT_EQ(chat, c.said);
    }
    EXPECT_EQ(flame(0, 1).raw[5], 3);
    EXPECT_EQ(flame(4, 1).raw[5], 7);
    // Missing ids are 0: empty slots.
    EXPECT_EQ(flame(0).raw[5], 5);
    EXPECT_EQ(flame(1).raw[0], 0);
}

TEST_F(FlameBrowserTest, AMissingOrDayOldCacheIsFetchedAndTheChoiceAppliedOnArrival)
{
    set_web_hosts("", "https://content.invalid", "");
    // Keeps the contents, because the stale file is about to be removed and the test later writes
    // them back in place of a finished download.
    const std::string cache = kvtest::read_file("data/flames.dat");
    struct utimbuf old = {time(nullptr) - 2 * 86400, time(nullptr) - 2 * 86400};
    ASSERT_EQ(utime("data/flames.dat", &old), 0);
    // The result is 1 because nothing could be put on yet; the ids 7 and 8 are kept for when the
    // file arrives.
    EXPECT_EQ(api_loadflame("0 7 8"), 1);
    EXPECT_TRUE(said("Downloading flames cache."));
    EXPECT_FALSE(kvtest::read_file("data/flames.dat").size()) << "the stale cache is removed";
    EXPECT_EQ(flame(0).raw[5], 0);

    chat.clear();
    // This second choice replaces the waiting one. When the file arrives, slot 0 gets 9 and slot 1
    // becomes empty, where the first choice would have put 7 and 8.
    EXPECT_EQ(api_loadflame("0 9"), 1);
    EXPECT_TRUE(said("Downloading flames cache."));
    // The download arrives: the last choice goes on.
    kvtest::write_file("data/flames.dat", cache);
    api_load_flame_deferred();
    EXPECT_EQ(flame(0).raw[5], 9);
    EXPECT_EQ(flame(1).raw[5], 0);

    // A cache fetched for another reason leaves the flames on; the next
    // /loadflame reads the new file.
    set_flame(&flame(1), 5, 33);
    // The waiting choice was used up by the previous call, so this one puts nothing on. It only
    // sets the cache size back to 0, and that makes the next command read the file again.
    api_load_flame_deferred();
    EXPECT_EQ(flame(0).raw[5], 9);
    EXPECT_EQ(flame(1).raw[5], 33);
    EXPECT_EQ(flame_cache_size, 0);
    EXPECT_EQ(api_loadflame("0 4"), 0);
    EXPECT_EQ(flame(0).raw[5], 4);

    // A cache that arrives unreadable is reported.
    remove("data/flames.dat");
    EXPECT_EQ(api_loadflame("0 2"), 1);
    // An empty file stands for a failed download: it exists but holds no records. The waiting
    // choice of flame 2 is not applied, and the player keeps flame 4.
    kvtest::write_file("data/flames.dat", "");
    chat.clear();
    api_load_flame_deferred();
    EXPECT_TRUE(said("Unable to load data/flames.dat. Please try again later."));
    EXPECT_EQ(flame(0).raw[5], 4);
}

} // namespace
