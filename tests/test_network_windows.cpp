// The network windows against the side-service and game-server peers: the
// server browser and its room list, the room's player list, Create room,
// the buddy list and the upload dialogs, and Escape through all of them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/boutclicklistbox.h"
#include "gui/boutlistmodel.h"
#include "gui/buddylist.h"
#include "gui/coregui.h"
#include "gui/uploadreplay.h"
#include "gui/uploadreport.h"
#include "gui/createroom.h"
#include "gui/truetypefont.h"
#include "gui/gcnx/gui.hpp"
#include "gui/gcnx/sdlinput.hpp"
#include "gui/kvbutton.h"
#include "gui/kvbuttonimage.h"
#include "gui/kvbuttonimagetoggle.h"
#include "gui/kvmultilistbox.h"
#include "gui/kvtextboximage.h"
#include "gui/kvtextfieldimage.h"
#include "gui/kvuiimage.h"
#include "gui/multiplayer.h"
#include "gui/multiplayerlistmodel.h"
#include "kv_browser.h"
#include "kv_displays_gui.h"
#include "downloader.h"
#include "https_peer.h"
#include "OVCurl.h"
#include "kv_buddy.h"
#include "game.h"
#include "kv_lobby.h"
#include "kv_login.h"
#include "kv_network.h"
#include "match_fixture.h"
#include "options.h"
#include "render.h"
#include "sdl.h"
#include "side_hosts.h"
#include "game_peer.h"
#include "side_peer.h"
#include "simloop.h"
#include "kv_spectator.h"
#include "struct.h"
#include "test_util.h"
#include "world_shader.h"
#include "ZudiColor.h"

using kvtest::GamePeer;
using kvtest::SidePeer;
using kvtest::TempDir;

namespace
{

// A renderer that only counts sky rebuilds: the browser swaps the world
// shader in and out, which rebuilds the sky.
struct CountingSky : Render {
    // The base is built from NoResources(), and both overrides below do nothing but count or
    // return, so the tests can put this in the global render pointer without drawing a sky.
    CountingSky() : Render(NoResources()) {}
    void InitSky() override { skies++; }
    void PrimitiveObjDump() override {}
    int skies = 0;
};

// The whole union is cleared first, so the fields not set here are zero and never stack leftovers.
// The down flag changes only the event type; a full click needs one event of each kind, as click()
// pushes them.
SDL_Event button(bool down, int x, int y)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Runs each test with its own network, renderer, window tree and working directory in place of the
// program's globals. SetUp saves the old values and TearDown puts them back. Tests drive the
// windows through click() and frame(), and fake peers stand in for the servers. Anything global
// that a test changes beyond what SetUp saves must be put back by that test.
class NetworkWindows : public kvtest::BuiltInWorldTest
{
  protected:
    // The order matters: the world and a two-player game come first, then the globals the windows
    // work with, and CoreGui last, so that it is built with 1280x720 already in the options and
    // the test's network and renderer in place.
    void SetUp() override
    {
        BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        // Relative paths used by the tests, such as data/buddies.txt and replay/mine.rpl, now land
        // in the temporary directory instead of wherever the test program was started.
        cd = new kvtest::ChangeDir(home.path());
        saved_network = network;
        network = &net;
        saved_render = render;
        render = &sky;
        saved_nick = get_master_nick();
        set_username("sensei");
        set_password("secret");
        set_credentials();
        // A browser that already exists is used as it is; own_browser steps in only when there is
        // none. TearDown hands back the saved pointer either way, null included, so no global is
        // left pointing at a member of a finished test.
        saved_browser = get_browser();
        if (!saved_browser)
            set_game_browser(&own_browser);
        saved_display = game_display;
        game_display = 0;
        // Only the ids in this list are put back by TearDown. An option that a new test changes
        // has to be added here or restored by that test.
        for (int id : {OPT_WIDTH, OPT_HEIGHT, OPT_NEWMENU, OPT_HIGHDPI})
            kept.push_back({id, options[id].value});
        options[OPT_WIDTH].value = 1280;
        options[OPT_HEIGHT].value = 720;
        options[OPT_HIGHDPI].value = 0;
        coregui = new CoreGui();
    }
    // Undoes SetUp roughly backwards. The windows go while network and render still point at this
    // object's members, because those pointers may be used as the windows close.
    void TearDown() override
    {
        // A failed ASSERT can leave a window open, and some tests end with one up. It is closed
        // while coregui still exists.
        if (game_display != 0)
            close_menu_and_play(game_display);
        delete coregui;
        coregui = nullptr;
        game_display = saved_display;
        for (auto &k : kept)
            options[k.first].value = k.second;
        // Must come before the next line: here network still points at the test's own net, not at
        // the saved connection.
        net_close();
        network = saved_network;
        render = saved_render;
        set_game_browser(saved_browser);
        set_username(saved_nick.c_str());
        login_reset_state();
        for (const char *s : {"directory", "lobby", "matchmake", "reward"})
            set_side_host(s, "");
        delete cd;
        BuiltInWorldTest::TearDown();
    }

    // Looked up through coregui on each call and not cached, because one test deletes the GUI root
    // and builds another; a kept pointer would then dangle.
    Multiplayer *mp() { return coregui->multiplayer; }
    // One round without drawing: the browser and lobby polls come first so that update() sees what
    // just arrived, and the widgets' logic runs last. Lines from the game server are not read
    // here; tests that need them also call simLoop(0) in their wait condition.
    void frame()
    {
        browser_poll();
        lobby_poll();
        coregui->update(game_display);
        coregui->getGui()->logic();
    }
    // Runs 250 rounds for each second asked, with a 4 ms sleep between them: 15 seconds is 3750
    // rounds. The time spent in frame() comes on top, so this is a lower bound on the wait, not an
    // exact limit. The condition is tested after each frame and may itself do work, such as
    // calling simLoop.
    template <typename F> bool frames_until(F done, double seconds)
    {
        for (int i = 0; i < seconds * 250; i++) {
            frame();
            if (done())
                return true;
            usleep(4000);
        }
        // One last look after the final sleep, which also gives the answer when seconds is 0 and
        // the loop never runs.
        return done();
    }
    // Takes screen coordinates. All three events are queued and then handled by the one logic()
    // call, so the effect on the widgets is there on return, but no network poll has run yet;
    // follow with frame() or frames_until() for that.
    void click(int x, int y)
    {
        // The pointer moves there first: buttons fire only for a press and
        // release made while the pointer is on them.
        SDL_Event move;
        memset(&move, 0, sizeof move);
        move.type = SDL_MOUSEMOTION;
        move.motion.x = x;
        move.motion.y = y;
        coregui->pushInput(move);
        coregui->pushInput(button(true, x, y));
        coregui->pushInput(button(false, x, y));
        coregui->getGui()->logic();
    }
    void click(gcn::Widget *w)
    {
        // The position is read at the time of the click, so a widget that has moved or been
        // resized is still hit in its middle: at x 100 with width 40, the click lands on 120.
        int x, y;
        w->getAbsolutePosition(x, y);
        click(x + w->getWidth() / 2, y + w->getHeight() / 2);
    }
    // The room names of the list's rows, in display order.
    std::vector<std::string> rows()
    {
        // Two steps lead from a display position to a room: row(i) turns it into the model's own
        // index, and copy() fetches the record. A missing record becomes "?" so that the result
        // keeps one entry for each row.
        std::vector<std::string> out;
        MultiplayerListModel *m = mp()->getListModel();
        for (int i = 0; i < m->getNumberOfElements(); i++) {
            const server_data_t *r = m->copy(m->row(i));
            out.push_back(r ? r->room : "?");
        }
        return out;
    }
    // Opens the browser on a directory of n rooms and waits for them.
    void open_on(SidePeer &dir, int n)
    {
        // A failed ASSERT in this helper leaves only the helper, not the test that called it; the
        // caller goes on with its own checks.
        ASSERT_GT(dir.port(), 0);
        // The host has to be set before the window opens, since opening it is what asks the
        // directory for rooms.
        ASSERT_TRUE(set_side_host("directory", dir.address().c_str()));
        open_display(1);
        ASSERT_EQ(game_display, 1);
        ASSERT_TRUE(mp()->isVisible());
        ASSERT_TRUE(frames_until([&] { return (int)rows().size() == n; }, 15)) << rows().size();
    }

    // TearDown deletes cd before the members are destroyed, so the process has already left this
    // directory when it goes.
    TempDir home;
    kvtest::ChangeDir *cd = nullptr;
    // The global network points here during a test and is turned back in TearDown, before this
    // object is destroyed.
    Network net;
    Network *saved_network = nullptr;
    CountingSky sky;
    Render *saved_render = nullptr;
    std::string saved_nick;
    Browser own_browser;
    Browser *saved_browser = nullptr;
    int saved_display = 0;
    std::vector<std::pair<int, int>> kept;
};

// ---- The server browser

TEST_F(NetworkWindows, BrowserListsSortsSearchesAndJoinsOnADoubleClick)
{
    SidePeer dir(home.path(), "directory", {"--rooms", "5"});
    open_on(dir, 5);
    EXPECT_FALSE(mp()->getStatusLabel()->isVisible());
    // The first row is selected and its details name it.
    ASSERT_EQ(mp()->getRoomList()->getSelected(), 0);
    // Taken from the model and not written out, because the order in which the rooms arrive is not
    // part of what is tested.
    const std::string first = rows()[0];
    EXPECT_NE(mp()->getDetails()->getText().find("Name: " + first + "\n"), std::string::npos)
        << mp()->getDetails()->getText();
    EXPECT_EQ(mp()->getPlayerList()->getListModel()->getNumberOfElements(),
              mp()->getListModel()->copy(mp()->getListModel()->row(0))->num_players);

    // A click on the Room header sorts by it, a second click the other way.
    click(mp()->getHeader(1));
    // Each header click changes the order at once, so the rows are copied between the two clicks.
    std::vector<std::string> up = rows();
    click(mp()->getHeader(1));
    std::vector<std::string> down = rows();
    ASSERT_EQ(up.size(), 5u);
    // Either direction is accepted for the first click. What counts is that the second gives the
    // exact reverse, which the next check reads by walking the rows backwards.
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()) || std::is_sorted(up.rbegin(), up.rend()));
    EXPECT_EQ(std::vector<std::string>(down.rbegin(), down.rend()), up);
    EXPECT_NE(up, down);
    // The Players header too: room i has i players here.
    click(mp()->getHeader(6));
    // Every room has a different number of players, so there are no ties whose order could spoil
    // the comparison with the reversed rows.
    std::vector<std::string> by_players = rows();
    click(mp()->getHeader(6));
    EXPECT_EQ(std::vector<std::string>(by_players.rbegin(), by_players.rend()), rows());

    // The search narrows the rows (a player's name matches too, in any
    // case), and an emptied field shows every room again.
    struct {
        const char *text;
        // Compared only when the text is not empty. The last entry's list is just a filler: an
        // emptied field is checked for all five rooms instead.
        std::vector<std::string> rooms;
    } searches[] = {{"ROOM3", {"room3"}}, {"Uke2", {"room2"}}, {"nowhere", {}}, {"", {}}};
    for (const auto &s : searches) {
        mp()->getSearchField()->setText(s.text);
        // Setting the text does not filter by itself in this test; the frame gives the window its
        // chance to apply the search.
        frame();
        if (*s.text)
            EXPECT_EQ(rows(), s.rooms) << s.text;
        else
            EXPECT_EQ(rows().size(), 5u);
    }

    // One click selects; a second on the same row joins its room, and the
    // room's game server lists its bouts and spectators.
    GamePeer game(home.path(),
                  R"([{"send": "KAVOSLAM 31;\n"}, {"expect": "VERSION", "timeout": 20},)"
                  R"( {"send": "BOUT 0;4 0 0 0 0 0 tori 0 0 0 0 US tag 0 t 0 0 0 0\n)"
                  R"(BOUT 1;5 0 0 0 0 0 uke 0 0 0 0 US tag 0 t 0 0 0 0\nBOUT 2;-1 0 0 0 0 0 x 0 0 0 0 0 0 0 0 -1 0 0 0\n)"
                  R"(SPECSTATE 0;3 alice\t0 bob\n"}, {"sleep": 30}])");
    ASSERT_GT(game.port(), 0);
    // The lobby is told where to send the joining client, so the game peer must already be
    // listening and have its port.
    SidePeer lobby(home.path(), "lobby", {"--forward", game.address()});
    ASSERT_GT(lobby.port(), 0);
    ASSERT_TRUE(set_side_host("lobby", lobby.address().c_str()));
    lobby_init(network);
    int x, y;
    mp()->getRoomList()->getAbsolutePosition(x, y);
    // Rows are 40 pixels high, so 2 * 40 + 20 is 100 pixels down: the middle of the third row,
    // index 2. Row 0 is selected beforehand, which makes the first click a change of selection and
    // not a join.
    const int row_y = y + 2 * 40 + 20;
    click(x + 200, row_y);
    EXPECT_EQ(mp()->getRoomList()->getSelected(), 2);
    EXPECT_TRUE(mp()->isVisible());
    // Read before the second click, because that click closes the browser.
    const std::string chosen = rows()[2];
    click(x + 200, row_y);
    EXPECT_FALSE(mp()->isVisible());
    EXPECT_EQ(game_display, 0);
    EXPECT_TRUE(frames_until([&] { return lobby.received().find("join") != std::string::npos; }, 10));
    // A search backwards from position 0 can match only at the very start, so this asks whether
    // the join line was the first thing sent.
    EXPECT_EQ(lobby.received().rfind("join " + chosen + "\n", 0), 0u) << lobby.received();
    BoutListModel players;
    // Four rows are expected from five entries: the bout whose first value is -1 adds none,
    // leaving two bouts and two spectators. simLoop(0) is in the condition because frame() alone
    // does not read the game server's lines.
    ASSERT_TRUE(frames_until([&] { simLoop(0); return players.getNumberOfElements() == 4; }, 20))
        << players.getNumberOfElements();
    std::vector<std::string> names;
    for (int i = 0; i < 4; i++)
        names.push_back(players.getElementAt(i));
    EXPECT_EQ(names, (std::vector<std::string>{"tori", "uke", "alice", "bob"}));
    // Spectators follow the bouts, so row 2 is alice. Her entry carries the value 3 and shows both
    // marks.
    BoutRowLook look;
    ASSERT_TRUE(bout_row_look(2, &look));
    EXPECT_EQ(look.text, "alice(MC,afk)");
}

TEST_F(NetworkWindows, BrowserPutsBackTheWorldShaderWhateverClosesIt)
{
    SidePeer dir(home.path(), "directory", {"--rooms", "1"});
    ASSERT_TRUE(set_side_host("directory", dir.address().c_str()));
    // A copy of the whole colour set, since opening the browser replaces more than the one colour
    // watched here. It is written back at the end for later tests.
    const ZudiColor before = zudiColor;
    // A value unlikely to occur in a preset, so finding it again shows that the player's own
    // colours came back.
    zudiColor.background_color[0] = 0.123f;
    const float mine = zudiColor.background_color[0];
    // Back, Escape, and the GUI root going away while it is open.
    for (int way = 0; way < 3; way++) {
        // The window is opened anew in each round, so a close that put back the colours but left
        // stale saved state behind would show up in the next one.
        open_display(1);
        ASSERT_TRUE(mp()->isVisible()) << way;
        EXPECT_NE(zudiColor.background_color[0], mine) << way; // the preset while open
        if (way == 0)
            click(mp()->getButton(0));
        else if (way == 1)
            disp_menu_toggle();
        else {
            // Here no button or key closes the window; its destruction alone has to put the
            // colours back. The test then builds a new root, because the checks below and TearDown
            // need one, and resets the display itself.
            delete coregui;
            coregui = new CoreGui();
            game_display = 0;
        }
        EXPECT_EQ(zudiColor.background_color[0], mine) << way;
        EXPECT_FALSE(coregui->multiplayer->isVisible()) << way;
        EXPECT_EQ(game_display, 0) << way;
    }
    zudiColor = before;
}

TEST_F(NetworkWindows, BrowserSaysWhenTheDirectoryCannotBeReached)
{
    // Port 1 on the local machine is expected to have no listener, so the connection is refused
    // quickly instead of running into a timeout.
    ASSERT_TRUE(set_side_host("directory", "127.0.0.1:1"));
    open_display(1);
    ASSERT_TRUE(mp()->isVisible());
    // The result is not checked here: if the refresh were still running, the label checks below
    // would fail. The extra frame afterwards lets the window take up the outcome.
    frames_until([&] { return !get_browser()->refreshing(); }, 10);
    frame();
    EXPECT_TRUE(mp()->getStatusLabel()->isVisible());
    // It names the directory asked and the setting that chooses it.
    EXPECT_EQ(mp()->getStatusLabel()->getCaption(),
              "Unable to load server list from 127.0.0.1:1 (setting \"directoryhost\")");
    // Refresh is offered at once after a failure.
    EXPECT_TRUE(mp()->getButton(2)->isVisible());
    // Connect with no room closes the window and joins nothing.
    click(mp()->getHeader(7));
    EXPECT_FALSE(mp()->isVisible());
}

// Works on the pure layout function, without a window. At 1100 wide the room and description
// columns each lose 90 pixels (194 to 104, 284 to 194), which is the shift of 180 that moves the
// later columns left. Beyond 1280 nothing grows.
TEST(MultiplayerLayout, ColumnsFollowTheWindowWidth)
{
    struct {
        int width;
        int room, desc, mod, shift;
    } cases[] = {
        {1280, 194, 284, 214, 0}, {1920, 194, 284, 214, 0}, {1100, 104, 194, 214, 180},
        {1000, 194, 0, 218, 280}, {700, 112, 0, 0, 580},    {600, 0, 0, 0, 680},
    };
    for (const auto &c : cases) {
        MultiplayerColumns cols = multiplayer_columns(c.width);
        EXPECT_EQ(cols.size[1], c.room) << c.width;
        EXPECT_EQ(cols.size[2], c.desc) << c.width;
        EXPECT_EQ(cols.size[3], c.mod) << c.width;
        EXPECT_EQ(cols.shift, c.shift) << c.width;
        // Column 4 keeps its width and only moves: at 1100 it starts at 757 - 180 = 577.
        EXPECT_EQ(cols.pos[4], 757 - c.shift) << c.width;
        EXPECT_EQ(cols.size[4], 96) << c.width;
    }
}

TEST(MultiplayerDetails, LinesOfTheSelectedRoom)
{
    // Clearing the record makes every text empty and every number zero, so the first call shows
    // just the lines that need no further data.
    server_data_t r;
    memset(&r, 0, sizeof r);
    strcpy(r.room, "dojo");
    strcpy(r.desc, " calm room");
    EXPECT_EQ(multiplayer_details(&r, false), "Name: dojo\ncalm room\n");
    strcpy(r.rules.mod, "spar.kvm");
    // Together with the mod, the ranked mark and the true argument, this accounts for the four
    // lines added in the second call. The lower rank stays 0, hence "0 - 5".
    r.max_rank = 5;
    r.ranked = 1;
    EXPECT_EQ(multiplayer_details(&r, true),
              "Name: dojo\ncalm room\nMod: spar.kvm\nRanked Room\nRank: 0 - 5\nPlayers:\n");
}

TEST(RoomListCells, BeltColumnsAndTheRestrictedFont)
{
    server_data_t r;
    memset(&r, 0, sizeof r);
    struct {
        int min, max, level;
        const char *min_text, *max_text;
        bool restricted;
    } cases[] = {
        {0, 0, 50, "All", "All", false},
        {100, 50, 500, "Green", "All", true}, // shown as no maximum, still restricting
        {20, 100, 100, "Yellow", "Green", true}, // the top level itself is marked
        {20, 100, 99, "Yellow", "Green", false},
        {100, 0, 20, "Green", "All", true},
    };
    // One record is reused and only its two belt fields change. The allowed levels run from the
    // minimum up to but not including the maximum: with 20 and 100, level 99 is allowed and 100 is
    // not. A maximum of 0 sets no upper limit.
    for (const auto &c : cases) {
        r.min_belt = c.min;
        r.max_belt = c.max;
        EXPECT_EQ(room_min_belt_text(&r), c.min_text) << c.min << " " << c.max;
        EXPECT_EQ(room_max_belt_text(&r), c.max_text) << c.min << " " << c.max;
        EXPECT_EQ(room_restricts_belt(&r, c.level), c.restricted) << c.min << " " << c.max;
    }
}

// ---- Create room

TEST_F(NetworkWindows, CreateRoomJoinsAndSendsItsOptionsAtTheMatchStart)
{
    struct {
        const char *name;
        const char *password, *players, *desc;
        // Numbers of clicks, not belt values. From an empty field the minimum steps through White,
        // Yellow, Orange and Green, so four clicks give "minbelt 100". A maximum is sent as the
        // last level of its belt: White ends at 19, just before Yellow at 20.
        int min_plus, max_plus;
        // The exact lines in the order they must be sent; an option left at its default must not
        // appear at all.
        std::vector<std::string> lines;
    } cases[] = {
        {"only_name", "", "", "", 0, 0, {}},
        // White as minimum restricts nothing: only its own line is left out.
        {"white", "pw", "6", "calm", 1, 0, {"passwd pw", "maxclients 6", "desc calm"}},
        // Elite as maximum has no higher belt: no maxbelt line.
        {"elite", "", "x", "", 4, 21, {"maxclients 0", "minbelt 100"}},
        // The first step of the maximum meets the minimum (Green), the next is Blue.
        {"green_blue", "", "", "", 4, 2, {"minbelt 100", "maxbelt 499"}},
        {"black", "", "", "", 0, 7, {"maxbelt 1999"}},
        {"white_max", "", "", "", 0, 1, {"maxbelt 19"}}, // the White range, and nothing is dropped
        // Typed line breaks never start a second line.
        {"breaks", "a\r\nkick x", "", "d\nquit", 0, 0, {"passwd akick x", "desc dquit"}},
    };
    // Each case gets new peers, because received() keeps everything a peer has ever been sent and
    // lines of an earlier case would be counted again.
    for (const auto &c : cases) {
        GamePeer game(home.path(), R"([{"send": "KAVOSLAM 31;\n"}, {"expect": "VERSION", "timeout": 20}, {"sleep": 30}])");
        ASSERT_GT(game.port(), 0);
        SidePeer lobby(home.path(), "lobby", {"--forward", game.address()});
        ASSERT_GT(lobby.port(), 0);
        ASSERT_TRUE(set_side_host("lobby", lobby.address().c_str()));
        lobby_init(network);

        CreateRoom *cr = coregui->createroom;
        open_display(1);
        click(mp()->getButton(1)); // New Room
        ASSERT_TRUE(cr->isVisible()) << c.name;
        EXPECT_FALSE(cr->getField(1)->isVisible()); // folded
        // The optional fields and the belt buttons are folded away at first. They have to be shown
        // before the clicks below can reach them.
        click(cr->getButton("option"));
        ASSERT_TRUE(cr->getField(1)->isVisible());
        // Fields 0, 1, 2 and 5 are name, password, player limit and description. The two between
        // them hold the belts and are set only through the buttons.
        cr->getField(0)->setText(c.name);
        cr->getField(1)->setText(c.password);
        cr->getField(2)->setText(c.players);
        cr->getField(5)->setText(c.desc);
        for (int i = 0; i < c.min_plus; i++)
            click(cr->getButton("min+"));
        for (int i = 0; i < c.max_plus; i++)
            click(cr->getButton("max+"));
        click(cr->getButton("create"));
        EXPECT_FALSE(cr->isVisible());
        EXPECT_FALSE(mp()->isVisible());
        EXPECT_EQ(game_display, 0);
        // VERSION at the game peer shows that the join went through the lobby and on to the game.
        // Only then is there a connection for the options to travel on.
        ASSERT_TRUE(frames_until([&] { simLoop(0); return game.received().find("VERSION") != std::string::npos; }, 20))
            << c.name << " lobby got: " << lobby.received();
        EXPECT_EQ(lobby.received().rfind(std::string("join ") + c.name + "\n", 0), 0u);
        // The match starts twice: the options go once.
        coregui->setServerOption();
        coregui->setServerOption();
        // A marker behind the options. Lines on one connection arrive in order, so once it is
        // there everything sent earlier is too, and a second copy of the options could not still
        // be on its way.
        net_send_buf(0, "end\n");
        ASSERT_TRUE(frames_until([&] { simLoop(0); return game.received().find("end\n") != std::string::npos; }, 10));
        std::vector<std::string> got;
        std::string all = game.received();
        size_t at = 0;
        // Splits the text at each newline; a last piece without one is left out.
        for (size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) {
            std::string line = all.substr(at, nl - at);
            // No case expects "kick" or "quit"; they are listed so that a typed line break that
            // did start a new line would appear in the result. No word here is the beginning of
            // another, so a line is added at most once.
            for (const char *k : {"passwd", "maxclients", "minbelt", "maxbelt", "desc", "kick", "quit"})
                if (line.rfind(k, 0) == 0)
                    got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.name;
        // The next case joins again and must start without a connection.
        net_close();
    }
}

TEST_F(NetworkWindows, CreateRoomBeltStepsAndItsMaskedPassword)
{
    CreateRoom *cr = coregui->createroom;
    // The browser is opened first so that Cancel has a window to go back to; without it the
    // display after Cancel would not be 1.
    open_display(1);
    open_display(30);
    ASSERT_TRUE(cr->isVisible());
    click(cr->getButton("option"));
    click(cr->getButton("min-"));
    EXPECT_EQ(cr->getField(3)->getText(), ""); // stays empty
    // The first click goes from empty to White, the second to Yellow.
    click(cr->getButton("min+"));
    click(cr->getButton("min+"));
    EXPECT_EQ(cr->getField(3)->getText(), "Yellow");
    // The first step up meets the minimum, the second is Orange.
    for (int i = 0; i < 2; i++)
        click(cr->getButton("max+"));
    EXPECT_EQ(cr->getField(4)->getText(), "Orange");
    for (int i = 0; i < 3; i++)
        click(cr->getButton("min+"));
    EXPECT_EQ(cr->getField(3)->getText(), "Orange"); // not past the maximum
    for (int i = 0; i < 3; i++)
        click(cr->getButton("max-"));
    EXPECT_EQ(cr->getField(4)->getText(), "Orange"); // not below the minimum
    // The password is drawn as stars and measured as them.
    cr->getField(1)->setText("secret");
    // Both texts have six characters. In an ordinary proportional font their widths would differ;
    // they agree because each character is measured as a star.
    EXPECT_EQ(cr->getPasswordFont()->getWidth("secret"), cr->getPasswordFont()->getWidth("******"));
    // Cancel goes back to the browser; the next open is folded and empty.
    click(cr->getButton("cancel"));
    EXPECT_FALSE(cr->isVisible());
    EXPECT_EQ(game_display, 1);
    open_display(30);
    EXPECT_FALSE(cr->getField(1)->isVisible());
    EXPECT_EQ(cr->getField(1)->getText(), "");
    EXPECT_EQ(cr->getField(3)->getText(), "");
    // A blank name creates nothing.
    cr->getField(0)->setText(" ");
    click(cr->getButton("create"));
    EXPECT_TRUE(cr->isVisible());
    EXPECT_FALSE(cr->isPending());
}

// ---- The buddy list

TEST(BuddyLastSeen, TextsByAge)
{
    // A fixed time instead of the clock keeps the results the same on every run. Ages are cut down
    // to whole units: 90 seconds is 1 minute. Exactly 86400 seconds still counts as 24 hours,
    // while 88640 is a day. A time later than now, or a stored -1, means never seen.
    const int64_t now = 2000000000;
    struct {
        int64_t age;
        const char *text;
    } cases[] = {{30, "seconds ago"},     {90, "1 minutes ago"},   {3600, "1 hours ago"},
                 {86400, "24 hours ago"}, {88640, "1 days ago"},   {-5, "never seen"}};
    for (const auto &c : cases)
        EXPECT_EQ(buddy_last_seen_text(now - c.age, now), c.text) << c.age;
    EXPECT_EQ(buddy_last_seen_text(-1, now), "never seen");
}

TEST_F(NetworkWindows, BuddyInARoomShowsItJoinsItAndTheListIsSavedOnClose)
{
    // The buddy list is global; this drops whatever earlier tests left in it, so the counts below
    // start from 0.
    buddy_deinit();
    // Needed for the save on closing, which writes data/buddies.txt below the temporary working
    // directory.
    mkdir("data", 0755);
    SidePeer dir(home.path(), "directory", {"--rooms", "3"});
    ASSERT_TRUE(set_side_host("directory", dir.address().c_str()));
    Browser *b = get_browser();
    ASSERT_EQ(b->refreshMaster(), 0);
    // The rooms have to be known before the list looks for its buddies in them, or uke1 would be
    // shown as offline.
    ASSERT_TRUE(frames_until([&] { return !b->refreshing(); }, 15));
    ASSERT_EQ(b->get_num_servers(), 3);

    BuddyList *bl = coregui->buddylist;
    open_display(36);
    ASSERT_TRUE(bl->isVisible());
    // Add takes names of three characters or more, in their cleaned form.
    struct {
        const char *name;
        // The size of the list after the attempt. "ab" is too short and adds nothing, "[Clan]Uke1"
        // is stored as uke1, and the last entry is the same buddy again, so the size stays 2.
        int size;
    } adds[] = {{"ab", 0}, {"[Clan]Uke1", 1}, {"nobody", 2}, {"uke1", 2}};
    for (const auto &a : adds) {
        bl->getField()->setText(a.name);
        click(bl->getButton(0));
        EXPECT_EQ(buddy_list_get_size(), a.size) << a.name;
        // A size of 0 occurs only for the refused name, so it also tells that the text must stay
        // in the field. A duplicate is not added, yet clears the field.
        EXPECT_EQ(bl->getField()->getText(), a.size ? "" : a.name) << a.name;
    }
    bl->getList()->refresh();
    EXPECT_STREQ(buddy_get(0)->name, "uke1");
    EXPECT_STREQ(buddy_get(0)->server, "room1");
    EXPECT_STREQ(buddy_get(1)->server, "offline");
    // Join on the buddy seen nowhere does nothing.
    bl->getList()->setSelected(1);
    click(bl->getButton(2));
    EXPECT_TRUE(bl->isVisible());

    // No game server is given to this lobby, since the test looks no further than the join line.
    SidePeer lobby(home.path(), "lobby");
    ASSERT_TRUE(set_side_host("lobby", lobby.address().c_str()));
    lobby_init(network);
    bl->getList()->setSelected(0);
    click(bl->getButton(2));
    EXPECT_FALSE(bl->isVisible());
    EXPECT_EQ(game_display, 0);
    EXPECT_TRUE(frames_until([&] { return lobby.received().find('\n') != std::string::npos; }, 10));
    EXPECT_EQ(lobby.received().rfind("join room1\n", 0), 0u) << lobby.received();
    // Closing saved both buddies.
    const std::string saved = kvtest::read_file("data/buddies.txt");
    EXPECT_NE(saved.find("uke1 "), std::string::npos) << saved;
    EXPECT_NE(saved.find("nobody "), std::string::npos) << saved;
    buddy_deinit();
}

// ---- The upload dialogs

TEST_F(NetworkWindows, UploadsPostTheirFormsAndTakeTheGatewaysAnswer)
{
    mkdir("srv", 0755);
    kvtest::HttpsPeer peer(home.path() + "/srv",
                           R"({"/kavo_gateway.php": {"body": "GATEWAY 0; 1 7\n"}})",
                           home.path() + "/cacert.pem");
    ASSERT_GT(peer.port(), 0);
    set_web_hosts(peer.base().c_str(), "", "");
    downloader_init();
    mkdir("replay", 0755);
    kvtest::write_file("replay/mine.rpl", "#!/usr/bin/kavoslam\nVERSION 13;\nFIGHTNAME 0; x\n"
                                          "BOUT 0; a\nBOUT 1; b\nAUTHOR 0; c\n");
    // Runs the downloader until no transfer is active, or gives up after 1500 rounds. The running
    // state is shared, so it is read under download_mutex; the lock is released at the end of each
    // round. With nothing started it returns true at once, which is what happens for the refused
    // path.
    auto work_off = [] {
        for (int i = 0; i < 1500; i++) {
            downloader_update();
            std::lock_guard<std::recursive_mutex> lock(download_mutex);
            if (!curl->IsRunning())
                return true;
        }
        return false;
    };
    struct {
        const char *path;
        // The first path starts with "replay/" but climbs out of it through "..", and must not be
        // sent.
        bool posted;
    } replays[] = {{"replay/../srv/x.rpl", false}, {"replay/mine.rpl", true}};
    for (const auto &c : replays) {
        {
            // The window keeps its own copies of the texts.
            std::string name = "my bout", desc = "a throw", tags = "judo";
            coregui->showUploadReplay("Upload this replay?", name.c_str(), desc.c_str(),
                                      tags.c_str(), c.path, false);
            // Overwriting the text, and then leaving the block that owns all three, means that a
            // window which kept only pointers would not send "my bout" in the request checked
            // below.
            name.assign(100, 'x');
        }
        UploadReplay *w = coregui->uploadreplay;
        ASSERT_TRUE(w->isVisible()) << c.path;
        EXPECT_EQ(w->GetUploadState(), -1);
        click(w->getOkButton());
        EXPECT_FALSE(w->isVisible()) << c.path;
        // Right after the click the state is 2 for an upload under way, or still the -1 set on
        // opening when nothing was sent. It changes to the gateway's answer only once work_off()
        // has run.
        EXPECT_EQ(w->GetUploadState(), c.posted ? 2 : -1) << c.path;
        ASSERT_TRUE(work_off());
    }
    ASSERT_EQ(peer.count("replay_upload"), 1);
    const std::string req = peer.requests().back();
    for (const char *part : {"\"replay_name\"", "my bout", "\"replay_description\"", "a throw",
                             "\"replay_tags\"", "\"replay_file\"", "\"md5password\"",
                             "\"username\""})
        EXPECT_NE(req.find(part), std::string::npos) << part << " in " << req;
    // In the posted form the field name stands in quotes. The name followed directly by an equals
    // sign would mean that it went into the query of the address.
    EXPECT_EQ(req.find("md5password="), std::string::npos) << "credentials in the address";
    // The answer reaches both dialogs.
    EXPECT_EQ(coregui->GetUploadState(), 1);
    // The peer answers "GATEWAY 0; 1 7": the 1 becomes the state and the 7 the code.
    EXPECT_EQ(coregui->GetUploadErrorCode(), 7);
    EXPECT_EQ(coregui->GetUploadReportState(), 1);

    // A report without replays posts its texts and the chat.
    coregui->showUploadReport("Report this player?", "griefer", "abuse", "rude", nullptr);
    ASSERT_TRUE(coregui->uploadreport->isVisible());
    EXPECT_EQ(coregui->GetUploadReportState(), -1); // opening resets it
    click(coregui->uploadreport->getOkButton());
    ASSERT_TRUE(work_off());
    // Counted by request kind, so the replay upload posted earlier does not add to it.
    ASSERT_EQ(peer.count("player_report"), 1);
    const std::string rep = peer.requests().back();
    for (const char *part : {"griefer", "\"report_reason\"", "\"report_chatdump\""})
        EXPECT_NE(rep.find(part), std::string::npos) << part << " in " << rep;
    EXPECT_EQ(rep.find("report_replay"), std::string::npos) << rep;
    // Cancel posts nothing.
    coregui->showUploadReport("Report?", "a", "b", "c", nullptr);
    click(coregui->uploadreport->getCancelButton());
    EXPECT_FALSE(coregui->uploadreport->isVisible());
    EXPECT_EQ(peer.count("player_report"), 1);
    downloader_delete();
    set_web_hosts("", "", "");
}

// ---- Every window inside the screen

// Whether w lies within the screen (where says where it does not).
bool fits(gcn::Widget *w, int W, int H, std::string *where)
{
    int x, y;
    w->getAbsolutePosition(x, y);
    // Touching the edge is allowed: x 1180 with width 100 ends at 1280 and fits a screen 1280
    // wide. The text is written only on failure, so a caller must not read it after a true result.
    if (x < 0 || y < 0 || x + w->getWidth() > W || y + w->getHeight() > H) {
        *where = w->getId() + " at " + std::to_string(x) + "," + std::to_string(y) + " size " +
                 std::to_string(w->getWidth()) + "x" + std::to_string(w->getHeight());
        return false;
    }
    return true;
}

TEST_F(NetworkWindows, WindowsFitTheScreenAt720And1080)
{
    ASSERT_TRUE(set_side_host("directory", "127.0.0.1:1"));
    for (auto size : {std::make_pair(1280, 720), std::make_pair(1920, 1080)}) {
        const int W = size.first, H = size.second;
        options[OPT_WIDTH].value = W;
        options[OPT_HEIGHT].value = H;
        // The same window tree is resized, not rebuilt, so the second round also tests the change
        // from 720 to 1080 lines.
        coregui->resize();
        std::string where;
        open_display(1);
        frame();
        std::vector<gcn::Widget *> parts = {mp()->getContent(),       mp()->getRoomList()->getParent(),
                                            mp()->getDetails(),       mp()->getHeader(7),
                                            mp()->getPlayerList()->getParent(), mp()->getSearchField(),
                                            mp()->getSettingsButton()};
        for (int i = 0; i < 3; i++)
            parts.push_back(mp()->getButton(i));
        // Columns dropped at the current width have hidden headers, which have no place to check.
        // Header 7 is the Connect button and is in the list already.
        for (int i = 0; i < 7; i++)
            if (mp()->getHeader(i)->isVisible())
                parts.push_back(mp()->getHeader(i));
        for (gcn::Widget *w : parts)
            EXPECT_TRUE(fits(w, W, H, &where)) << W << "x" << H << " browser: " << where;
        open_display(30);
        click(coregui->createroom->getButton("option"));
        EXPECT_TRUE(fits(coregui->createroom->getPanel(), W, H, &where)) << W << " create: " << where;
        // Two toggles, because two windows are open: the first goes from Create room back to the
        // browser, the second closes the browser.
        disp_menu_toggle();
        disp_menu_toggle();
        open_display(36);
        EXPECT_TRUE(fits(coregui->buddylist->getPanel(), W, H, &where)) << W << " buddy: " << where;
        disp_menu_toggle();
        coregui->showUploadReport("A rather long explanation of what is sent", "a", "b", "c", nullptr);
        EXPECT_TRUE(fits(coregui->uploadreport->getPanel(), W, H, &where)) << W << " report: " << where;
        click(coregui->uploadreport->getCancelButton());
        // The next size must begin with nothing open.
        EXPECT_EQ(game_display, 0);
    }
}

// ---- Escape through every window

TEST_F(NetworkWindows, EscapeClosesEachWindowAndLeavesTheRightDisplay)
{
    mkdir("data", 0755);
    ASSERT_TRUE(set_side_host("directory", "127.0.0.1:1"));
    // Sends the key along both paths it can take: first to the widgets as SDL events, then to the
    // game's own key handler as a press and a release. The frame at the end lets the windows
    // follow the display that results.
    auto escape = [&] {
        for (bool down : {true, false}) {
            SDL_Event e;
            memset(&e, 0, sizeof e);
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.sym = SDLK_ESCAPE;
            e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
            coregui->pushInput(e);
        }
        coregui->getGui()->logic();
        command(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 1);
        command(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0);
        frame();
    };
    struct {
        const char *name;
        // The steps build on each other. "browser under it" opens nothing, because it needs the
        // browser that the step before left behind, so the order must be kept.
        std::function<void()> open;
        std::function<bool()> shown;
        int display_after;
    } steps[] = {
        {"browser", [] { open_display(1); }, [&] { return mp()->isVisible(); }, 0},
        {"create room", [] { open_display(1); open_display(30); },
         [&] { return coregui->createroom->isVisible(); }, 1},
        {"browser under it", [] {}, [&] { return mp()->isVisible(); }, 0},
        {"buddy list", [] { open_display(36); }, [&] { return coregui->buddylist->isVisible(); }, 0},
    };
    for (const auto &s : steps) {
        s.open();
        // Without this check a window that never opened would pass as closed.
        ASSERT_TRUE(s.shown()) << s.name;
        escape();
        EXPECT_FALSE(s.shown()) << s.name;
        EXPECT_EQ(game_display, s.display_after) << s.name;
        EXPECT_FALSE(get_modal()) << s.name;
    }
    EXPECT_FALSE(coregui->multiplayer->isVisible());
    // The upload dialogs are modal: the game takes no key while one is
    // up, so Escape neither closes it nor opens the menu behind it.
    coregui->showUploadReplay("?", "a", "b", "c", "replay/x.rpl", false);
    // Both dialogs are up at once. They are cancelled below in the reverse order of opening.
    coregui->showUploadReport("?", "a", "b", "c", nullptr);
    escape();
    EXPECT_EQ(game_display, 0);
    EXPECT_TRUE(coregui->uploadreplay->isVisible());
    click(coregui->uploadreport->getCancelButton());
    click(coregui->uploadreplay->getCancelButton());
    EXPECT_FALSE(coregui->uploadreplay->isVisible());
    EXPECT_FALSE(coregui->uploadreport->isVisible());
    // With the modal state gone the game takes keys again, which the last Escape shows. The menu
    // it opens is closed by TearDown.
    EXPECT_FALSE(get_modal());
    escape();
    EXPECT_EQ(game_display, 16); // with nothing up, Escape opens the menu
}

// ---- The room's player list

TEST_F(NetworkWindows, RoomRowsTakeTheColourMarksAndFlagOfTheirStanding)
{
    gamestate_t *gs = get_gamestate();
    const int saved_bouts = gs->num_bouts, saved_specs = gs->num_specs, saved_id = gs->net_id;
    bout_t *b = get_bouts();
    // The loop below overwrites the first four rows of the global table, so they are copied here
    // and written back at the end.
    std::vector<bout_t> kept_rows(b, b + 4);
    for (int i = 0; i < 4; i++) {
        memset(&b[i], 0, sizeof b[i]);
        snprintf(b[i].name, sizeof b[i].name, "p%d", i);
        b[i].net_id = 10 + i;
        // No country. Such a row still has a flag, the one in atlas 0, cell 0, as rows 0 and 1
        // expect.
        b[i].rank.country_index = -1;
        strcpy(b[i].rank.achievement_mark, "*");
    }
    b[2].rank.achievements = 128; // legend: icon, no mark
    // An atlas holds 256 flags, so 300 falls into the second one at cell 300 - 256 = 44. Row 3
    // with 7 stays in the first.
    b[2].rank.country_index = 300;
    b[3].rank.flags = 1;
    b[3].rank.country_index = 7;
    gs->num_bouts = 4;
    gs->net_id = 10; // this client is row 0
    Spectator *sp = get_spectator();
    sp->clear();
    // The first spectator comes right after the four bouts, as row 4.
    strcpy(sp->names[0], "watcher");
    sp->flags[0][2] = 1;
    sp->flags[0][5] = 1;
    gs->num_specs = 1;
    options[OPT_FLAG].value = 1;
    struct {
        int row;
        const char *text;
        int palette;
        float alpha;
        bool legend, flag;
        // Compared only where a flag is shown; the zeros in the spectator's row are not checked.
        int atlas, cell;
    } cases[] = {
        {0, "*p0", 10, 1.0f, false, true, 0, 0},     // own row 0: green, not dark red
        {1, "*p1", 5, 1.0f, false, true, 0, 0},      // dark blue
        {2, "p2", 16, 1.0f, true, true, 1, 44},      // legend colour, second atlas
        {3, "*p3(MC)", -1, 1.0f, false, true, 0, 7}, // queued for matchmaking
        {4, "watcher", 34, 0.8f, true, false, 0, 0}, // spectators: no flag
    };
    for (const auto &c : cases) {
        BoutRowLook look;
        ASSERT_TRUE(bout_row_look(c.row, &look)) << c.row;
        EXPECT_EQ(look.text, c.text) << c.row;
        EXPECT_EQ(look.palette, c.palette) << c.row;
        EXPECT_FLOAT_EQ(look.alpha, c.alpha) << c.row;
        EXPECT_EQ(look.legend, c.legend) << c.row;
        EXPECT_EQ(look.flag, c.flag) << c.row;
        if (c.flag) {
            EXPECT_EQ(look.atlas, c.atlas) << c.row;
            EXPECT_EQ(look.cell, c.cell) << c.row;
        }
    }
    BoutRowLook past;
    // Four bouts and one spectator fill rows 0 to 4, so 5 is the first index past the end and must
    // be refused.
    EXPECT_FALSE(bout_row_look(5, &past));
    std::copy(kept_rows.begin(), kept_rows.end(), b);
    gs->num_bouts = saved_bouts;
    gs->num_specs = saved_specs;
    gs->net_id = saved_id;
    sp->clear();
}

} // namespace
