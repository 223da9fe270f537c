// The shared file picker's list model and the windows that drive it: the
// script picker, the replays window and the save-replay window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <guichan/actionevent.hpp>
#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>

#include "dirfiles.h"
#include "lua_host_fixture.h"
#include "gui/coregui.h"
#include "gui/explorer.h"
#include "gui/filelistmodel.h"
#include "gui/replays.h"
#include "gui/savereplay.h"
#include "gui/scripts.h"
#include "gui/shaders.h"
#include "kv_console.h"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "options.h"
#include "replay.h"
#include "test_util.h"
#include "unicode.h"
#include "util.h"
#include "string_util.h"
#include "world_shader.h"
#include "world_shader_test_util.h"

// Drives the shared file picker without a window on screen: the tests build a small folder tree,
// hand key and action events straight to the picker windows, and then read rows, captions, chat
// lines and files on disk. The fixture saves the globals it changes and puts them back afterwards.
// Model tests refresh a directory list and then wrap it in a FileListModel. Window tests call
// makeGui first, then open a window. The scripts, replays and shaders windows borrow one Explorer,
// so a test closes its window and calls removeListener before the picker is opened again.
extern int (*chat_measure)(unsigned short *text);

namespace
{

// Stands in for the font's measuring function, so a chat line gets a width with no font open:
// "abc" is three units and measures 30.
int ten_per_unit(unsigned short *text)
{
    return 10 * uint16len(text);
}

// Returns the last line of the current chat tab as UTF-8. The tab is a ring of CHAT_LINES entries,
// so with off 3 and total 2 the newest line is at index 4, and the modulo brings an index past the
// end back to the start.
std::string newest_chat()
{
    const chat_tab_t &t = chat_tabs[chat_tab];
    // Without this, an empty tab with off 0 would give index -1.
    if (t.total == 0)
        return "";
    const unsigned short *text = chats[chat_tab][(t.off + t.total - 1) % CHAT_LINES].text;
    // One UTF-16 unit needs at most three bytes of UTF-8, and a surrogate pair takes four for its
    // two units, so this holds a full line and its terminator.
    char out[3 * CHAT_LINE_UNITS + 1] = "";
    if (uint16len(text) > 0)
        utf162char(out, text, uint16len(text));
    return out;
}

// A resources folder with a few scripts, worlds and replays, and the
// program's directory lists over it.
class PickerTest : public kvtest::ScriptHostTest
{
  protected:
    void SetUp() override
    {
        // Must come first: the mkdir calls below create neither data nor data/script, and mkdir
        // does not make missing parents.
        ScriptHostTest::SetUp();
        // Parents stand before their children here, for the same reason.
        for (const char *d : {"data/script/tools", "data/script/a.b", "data/mod", "data/mod/pack",
                              "replay", "replay/old", "replay/my replays"})
            mkdir(d, 0777);
        for (const char *f :
             {"data/script/alpha.lua", "data/script/Beta.lua", "data/script/gamma.x.lua",
              "data/script/tools/tool.lua", "data/mod/world.kvm", "data/mod/pack/pit.kvm",
              "data/mod/pack/zone.kvm", "replay/fight.rpl", "replay/second.rpl",
              "replay/old/older.rpl"})
            kvtest::write_file(f, "");
        // The directory lists are global. They are made here only when none exist, and made_lists
        // remembers that, so TearDown deletes only lists this fixture owns.
        if (dirfiles.empty()) {
            made_lists = true;
            for (int i = 0; i < 9; i++)
                dirfiles.push_back(new DirFiles());
        }
        saved_sort = options[OPT_FILESORT].value;
        // The tests running with this value do not count on a row order: they sort the rows, look
        // them up by name or compare against an earlier listing.
        options[OPT_FILESORT].value = 0;
        saved_measure = chat_measure;
        chat_measure = ten_per_unit;
        init_chat();
    }
    void TearDown() override
    {
        // The GUI goes first, while the directory lists its picker shows still exist.
        delete coregui;
        coregui = nullptr;
        if (made_lists) {
            for (DirFiles *d : dirfiles)
                delete d;
            dirfiles.clear();
        }
        options[OPT_FILESORT].value = saved_sort;
        chat_measure = saved_measure;
        ScriptHostTest::TearDown();
    }
    static std::vector<std::string> sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Puts "/" after a folder's name, so one comparison checks both the text of a row and what
    // isDir says about it.
    static std::vector<std::string> rows(FileListModel &m)
    {
        std::vector<std::string> out;
        for (int i = 0; i < m.getNumberOfElements(); i++)
            out.push_back(m.getElementAt(i) + (m.isDir(i) ? "/" : ""));
        return out;
    }
    // Has to run before select and enter, which use the explorer pointer set here.
    void makeGui()
    {
        coregui = new CoreGui();
        explorer = coregui->explorer;
    }
    // Selects the row showing `name`.
    void select(const std::string &name)
    {
        for (int i = 0; i < explorer->model->getNumberOfElements(); i++)
            if (explorer->model->getElementAt(i) == name) {
                // Selecting goes through the list box as a user's choice would, and the shaders
                // test relies on that to trigger its preview.
                explorer->listBox->setSelected(i);
                return;
            }
        // FAIL leaves only this helper; the calling test goes on with the old selection.
        FAIL() << "no row " << name;
    }
    // Calls the window's key handler directly, so no widget needs the keyboard focus.
    void enter(gcn::KeyListener *w)
    {
        gcn::KeyEvent ev(explorer->listBox, false, false, false, false, gcn::KeyEvent::PRESSED,
                         false, gcn::Key(gcn::Key::ENTER));
        w->keyPressed(ev);
    }

    bool made_lists = false;
    int saved_sort = 0;
    int (*saved_measure)(unsigned short *) = nullptr;
    // Belongs to coregui, so TearDown does not delete it separately. Null until makeGui runs.
    Explorer *explorer = nullptr;
};

TEST_F(PickerTest, SearchNarrowsAndFallsBackToTheWholeListing)
{
    refresh_dir_list(1, "", true);
    FileListModel m(1);
    const std::vector<std::string> all = rows(m);
    // An ASSERT, because the whole listing is the yardstick for the checks below.
    ASSERT_EQ(sorted(all), (std::vector<std::string>{"Beta.lua", "a.b/", "alpha.lua", "gamma.x.lua",
                                                     "startup.lua", "system/", "tools/"}));

    // Case is ignored and the text may stand anywhere in the name, so "A" finds Beta.lua. The
    // folder a.b is found too, but its row no longer counts as a folder and loses the slash.
    m.searchFile("A", "");
    EXPECT_EQ(sorted(rows(m)), (std::vector<std::string>{"Beta.lua", "a.b", "alpha.lua",
                                                         "gamma.x.lua", "startup.lua"}));
    m.searchResult("al", "");
    EXPECT_EQ(rows(m), (std::vector<std::string>{"alpha.lua"}));
    // A shorter text searches afresh.
    m.searchResult("a", "");
    // Five rows again, not the single one left by "al": narrowing alone could not bring the others
    // back.
    EXPECT_EQ(rows(m).size(), 5u);
    // No match: the whole listing, and narrowing does nothing more.
    m.searchFile("qq", "");
    EXPECT_EQ(rows(m), all);
    m.searchResult("qqq", "");
    EXPECT_EQ(rows(m), all);
    // Dots are not searched for as text. Taken literally, "." would leave out tools and system,
    // which have none.
    for (const char *dots : {".", ".."}) {
        m.searchFile(dots, "");
        EXPECT_EQ(rows(m), all) << dots;
    }
    m.searchFile("", "");
    EXPECT_EQ(rows(m), all);

    // Extensions hidden: a file is cut at its first dot, a folder is not.
    m.showSuffix(false);
    EXPECT_EQ(sorted(rows(m)), (std::vector<std::string>{"Beta", "a.b/", "alpha", "gamma",
                                                         "startup", "system/", "tools/"}));
}

TEST_F(PickerTest, TypeAheadWrapsOnlyFromBelowTheFirstRow)
{
    refresh_dir_list(1, "", true);
    FileListModel m(1);
    const std::vector<std::string> r = rows(m);
    // Rows of a.b and alpha.lua, looked up in the listing because their order is not fixed.
    std::vector<int> a;
    int beta = -1;
    for (int i = 0; i < (int)r.size(); i++) {
        if (r[i][0] == 'a')
            a.push_back(i);
        if (r[i] == "Beta.lua")
            beta = i;
    }
    ASSERT_EQ(a.size(), 2u);
    // Starting from -1, meaning no selection, makes row 0 the first candidate.
    EXPECT_EQ(m.trickle('a', -1), a[0]);
    EXPECT_EQ(m.trickle('a', a[0]), a[1]);
    EXPECT_EQ(m.trickle('a', a[1]), a[0]); // wraps from below row 0
    EXPECT_EQ(m.trickle('B', -1), beta);
    EXPECT_EQ(m.trickle('b', -1), -1); // case counts
    // From row 0 with nothing later there is no wrap.
    m.searchFile("gamma", "");
    EXPECT_EQ(m.trickle('g', -1), 0);
    EXPECT_EQ(m.trickle('g', 0), -1);
}

TEST_F(PickerTest, WorldSearchLooksOneFolderDeep)
{
    refresh_dir_list(2, "", true);
    FileListModel m(2);
    m.searchFile("p", "");
    // The name pack matches, so its files are searched as well: pit.kvm has a "p", zone.kvm has
    // not. Unlike in the other lists, the found folder stays a folder row.
    EXPECT_EQ(rows(m), (std::vector<std::string>{"pack/", "pit.kvm"}));
    // Folders whose names do not match are not searched.
    m.searchFile("zone", "");
    EXPECT_EQ(rows(m).size(), 2u); // no match: the listing (pack, world.kvm)
    // Other lists show a found folder as a plain row.
    refresh_dir_list(1, "", true);
    FileListModel s(1);
    s.searchFile("tool", "");
    // The script tool.lua inside tools would match too, but this list does not look into folders.
    EXPECT_EQ(rows(s), (std::vector<std::string>{"tools"}));
}

TEST_F(PickerTest, ScriptsWindowEntersFoldersAndRunsScripts)
{
    makeGui();
    Scripts *scripts = coregui->scripts;
    scripts->open();
    ASSERT_TRUE(scripts->isVisible());
    EXPECT_EQ(explorer->window->getCaption(), "Scripts");
    EXPECT_EQ(explorer->model->getDirectory(), 1);

    select("tools");
    // Called by hand to bring the caption in line with the selected row: "Open" for a folder,
    // "Load" for a file.
    explorer->updateLoadButton();
    EXPECT_EQ(explorer->loadButton->getCaption(), "Open");
    enter(scripts);
    EXPECT_STREQ(explorer->folder, "tools");
    EXPECT_EQ(explorer->listBox->getSelected(), 0);
    select("tool.lua");
    explorer->updateLoadButton();
    EXPECT_EQ(explorer->loadButton->getCaption(), "Load");
    // SetUp wrote this file empty. Now it sets a global, which proves that the script in the
    // entered folder really ran.
    kvtest::write_file("data/script/tools/tool.lua", "picked = 'tool'");
    scripts->action(gcn::ActionEvent(explorer->loadButton, "load"));
    EXPECT_EQ(global_string("picked"), "tool");
    EXPECT_FALSE(scripts->isVisible());

    // The next opening starts at the top; ".." goes back there.
    scripts->removeListener();
    scripts->open();
    EXPECT_STREQ(explorer->folder, "");
    select("a.b");
    enter(scripts);
    EXPECT_STREQ(explorer->folder, "a.b");
    select("..");
    enter(scripts);
    EXPECT_STREQ(explorer->folder, "");

    // Another window cannot take the picker while it is open.
    coregui->replays->open();
    EXPECT_EQ(explorer->window->getCaption(), "Scripts");
    EXPECT_EQ(explorer->model->getDirectory(), 1);
    scripts->close();
    scripts->removeListener();
    EXPECT_FALSE(explorer->isVisible());
}

TEST_F(PickerTest, ReplaysRenameRefusesPathsAndExistingFiles)
{
    makeGui();
    Replays *replays = coregui->replays;
    replays->open();
    ASSERT_TRUE(replays->isVisible());
    EXPECT_EQ(explorer->window->getCaption(), "Replays");

    select("fight.rpl");
    // One file name of the folder, never over another replay.
    for (const char *typed : {"../escape", "sub/name", "second", "second.rpl"}) {
        // Two names contain a path. The other two both lead to the existing second.rpl, with the
        // suffix typed or left out.
        SCOPED_TRACE(typed);
        replays->getRenameField()->setText(typed);
        replays->action(gcn::ActionEvent(replays->getRenameButton(), "rename"));
        // A refusal shows up as the newest chat line, and the selected file stays where it was.
        EXPECT_NE(newest_chat().find("unable to rename"), std::string::npos) << newest_chat();
        EXPECT_TRUE(file_exists("replay/fight.rpl"));
    }
    replays->getRenameField()->setText("new");
    replays->action(gcn::ActionEvent(replays->getRenameButton(), "rename"));
    // The suffix was added to the typed "new".
    EXPECT_TRUE(file_exists("replay/new.rpl"));
    EXPECT_FALSE(file_exists("replay/fight.rpl"));
    EXPECT_TRUE(file_exists("replay/second.rpl"));

    // Delete asks first, and only for a replay file.
    select("old");
    replays->action(gcn::ActionEvent(replays->getDeleteButton(), "delete"));
    EXPECT_FALSE(replays->getConfirmation()->isVisible());
    // Finding this row also shows that the rename refreshed the listing.
    select("new.rpl");
    replays->action(gcn::ActionEvent(replays->getDeleteButton(), "delete"));
    EXPECT_TRUE(replays->getConfirmation()->isVisible());
    // The first press only opens the question; the file goes with the "ok" action below.
    EXPECT_TRUE(file_exists("replay/new.rpl"));
    replays->action(gcn::ActionEvent(replays->getDeleteButton(), "ok"));
    EXPECT_FALSE(replays->getConfirmation()->isVisible());
    EXPECT_FALSE(file_exists("replay/new.rpl"));
    EXPECT_EQ(explorer->model->getNumberOfElements(), 3); // my replays/, old/, second.rpl

    replays->close();
    replays->removeListener();
    EXPECT_FALSE(explorer->isVisible());
}

TEST_F(PickerTest, ReplaysLayoutHidesQuickLoadWithoutTheCache)
{
    makeGui();
    const int saved = options[OPT_REPLAYCACHE].value;
    for (int cache : {1, 0}) {
        SCOPED_TRACE(cache);
        options[OPT_REPLAYCACHE].value = cache;
        Replays *replays = coregui->replays;
        replays->open();
        const int W = options[OPT_WIDTH].value, H = options[OPT_HEIGHT].value;
        EXPECT_EQ(explorer->window->getWidth(), W - 100);
        EXPECT_EQ(explorer->scrollArea->getHeight(), H - 120);
        EXPECT_EQ(explorer->window->getX(), 50);
        // The button's right edge falls on the window's inner width, W - 100. With W = 1280 the
        // window is 1180 wide and starts at 50, leaving 50 on each side.
        EXPECT_EQ(explorer->loadButton->getX(), W - explorer->loadButton->getWidth() - 100);
        EXPECT_EQ(replays->getQuickLoadButton()->isVisible(), cache == 1);
        // The delete button ends 20 pixels before its right neighbour, which is the close button
        // once quick load is hidden. The casts give both branches one type.
        gcn::Widget *beside = cache ? (gcn::Widget *)replays->getQuickLoadButton()
                                    : (gcn::Widget *)explorer->closeButton;
        EXPECT_EQ(replays->getDeleteButton()->getX() + replays->getDeleteButton()->getWidth() + 20,
                  beside->getX());
        replays->close();
        replays->removeListener();
        // The replays window's own buttons must leave the shared picker, or the next window would
        // show them.
        EXPECT_EQ(replays->getDeleteButton()->getParent(), nullptr);
        // The picker is back in its own layout for the next window.
        EXPECT_EQ(explorer->scrollArea->getWidth(), 250);
        EXPECT_EQ(explorer->scrollArea->getHeight(), 400);
        EXPECT_EQ(explorer->listBox->getWidth(), 250);
    }
    options[OPT_REPLAYCACHE].value = saved;
}

TEST_F(PickerTest, SaveReplayNeedsAFreshPlainName)
{
    makeGui();
    const int newmenu = options[OPT_NEWMENU].value;
    options[OPT_NEWMENU].value = 0;
    SaveReplay *save = coregui->savereplay;
    save->open();
    ASSERT_TRUE(save->isVisible());
    // The content "x" would reveal an overwrite, which a check for existence alone would miss.
    kvtest::write_file("replay/my replays/taken.rpl", "x");
    for (const char *name : {"", "../up", "a/b", "taken"}) {
        SCOPED_TRACE(name);
        save->getNameField()->setText(name);
        save->action(gcn::ActionEvent(save->getPanel(), "save"));
        // A refused name leaves the window open for another try.
        EXPECT_TRUE(save->isVisible());
    }
    EXPECT_EQ(kvtest::read_file("replay/my replays/taken.rpl"), "x");
    // From "my replays", "../up" would have landed here.
    EXPECT_FALSE(file_exists("replay/up.rpl"));
    save->action(gcn::ActionEvent(save->getPanel(), "cancel"));
    EXPECT_FALSE(save->isVisible());
    options[OPT_NEWMENU].value = newmenu;
}

} // namespace

TEST_F(PickerTest, ShadersWindowPreviewsWithAutoLoadAndCommitsTheUsersChoice)
{
    kvtest::SkyRender sky;
    Render *saved_render = render;
    // Points at a local object, so it has to be put back before the test returns.
    render = &sky;
    ZudiColor saved_settings = zudiColor;
    mkdir("data/shader", 0777);
    mkdir("data/shader/pack", 0777);
    kvtest::write_file("data/shader/a.inc", "fog_distance 11\n");
    kvtest::write_file("data/shader/b.inc", "fog_distance 22\n");
    kvtest::write_file("data/shader/pack/c.inc", "fog_distance 33\n");
    kvtest::write_file("data/shader/notes.txt", "");
    // Differs from the 11, 22 and 33 in the files, so any load shows up in this field.
    zudiColor.fog_distance = 5;
    n_strncpyz(world_shader_in_use, "b.inc", sizeof world_shader_in_use);
    // Rows in name order: the folder's own order differs between file systems.
    options[OPT_FILESORT].value = 1;

    makeGui();
    Shaders *shaders = coregui->shaders;
    shaders->open();
    ASSERT_TRUE(shaders->isVisible());
    EXPECT_EQ(explorer->window->getCaption(), "Shaders (Ctrl + H)");
    // The text file notes.txt is not listed, and folders come before files.
    EXPECT_EQ(rows(*explorer->model), (std::vector<std::string>{"pack/", "a.inc", "b.inc"}));
    // The file in use is selected; opening applies nothing.
    EXPECT_EQ(explorer->selectedName(), "b.inc");
    EXPECT_FLOAT_EQ(5, zudiColor.fog_distance);

    select("a.inc");
    EXPECT_FLOAT_EQ(11, zudiColor.fog_distance) << "Auto load previews the row";
    EXPECT_STREQ(world_shader_in_use, "a.inc");
    shaders->autoLoad->setSelected(false);
    select("b.inc");
    EXPECT_FLOAT_EQ(11, zudiColor.fog_distance) << "no preview without Auto load";
    shaders->autoLoad->setSelected(true);

    select("pack");
    enter(shaders);
    EXPECT_STREQ(explorer->folder, "pack");
    // The folder's first row is selected: the way back previews nothing.
    EXPECT_EQ(rows(*explorer->model), (std::vector<std::string>{"../", "c.inc"}));
    EXPECT_EQ(explorer->selectedName(), "..");
    EXPECT_FLOAT_EQ(11, zudiColor.fog_distance);
    select("c.inc");
    EXPECT_FLOAT_EQ(33, zudiColor.fog_distance);
    // The preview has already set 33, so value and name are reset, and the row is selected again
    // with Auto load off. Only Enter can then bring 33 back.
    zudiColor.fog_distance = 5;
    world_shader_in_use[0] = 0;
    shaders->autoLoad->setSelected(false);
    select("c.inc");
    shaders->autoLoad->setSelected(true);
    enter(shaders);
    EXPECT_FLOAT_EQ(33, zudiColor.fog_distance);
    // The name in use is kept relative to data/shader, including the folder.
    EXPECT_STREQ(world_shader_in_use, "pack/c.inc");
    EXPECT_STREQ(get_custom_world_shader_filename(), "data/shader/pack/c.inc");
    EXPECT_FALSE(shaders->isVisible());
    // The reset of the closed picker previews nothing.
    EXPECT_FLOAT_EQ(33, zudiColor.fog_distance);

    // The next opening starts at the top folder.
    shaders->removeListener();
    shaders->open();
    EXPECT_STREQ(explorer->folder, "");
    shaders->close();
    shaders->removeListener();

    kvtest::drop_world_shader_reload();
    world_shader_in_use[0] = 0;
    zudiColor = saved_settings;
    render = saved_render;
}
