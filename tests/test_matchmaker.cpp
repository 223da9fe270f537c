// The matchmaking window, used directly (no display opens it): what it shows
// of the search record and the lobby, and the search lines its boxes and
// buttons send to the local matchmaking peer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/container.hpp>

#include "gui/kvbutton.h"
#include "gui/kvcheckbox.h"
#include "gui/kvlabel.h"
#include "gui/kvuiimage.h"
#include "gui/matchmaker.h"
#include "kv_chat.h"
#include "kv_matchmake.h"
#include "matchmake_client.h"
#include "peer_process.h"
#include "sdl.h"
#include "side_hosts.h"
#include "test_util.h"

namespace
{

// Enter on a focused box or button, as the keyboard gives it.
template <typename W> void press(W *w)
{
    // Both halves of the keystroke are sent, so one helper serves widgets that act on the press
    // and widgets that act on the release. It is a template because the widget is needed both as
    // the event's source and as a key listener.
    gcn::KeyEvent down(w, false, false, false, false, gcn::KeyEvent::PRESSED, false,
                       gcn::Key(gcn::Key::ENTER));
    gcn::KeyEvent up(w, false, false, false, false, gcn::KeyEvent::RELEASED, false,
                     gcn::Key(gcn::Key::ENTER));
    w->keyPressed(down);
    w->keyReleased(up);
}

// Waits for a condition while driving the client, which the test has to poll itself. Each round
// sleeps 5 ms, so there are 200 rounds to a second and 10 seconds give 2000. The time spent in
// polling comes on top.
template <typename F> bool poll_until(F done, double seconds)
{
    for (int i = 0; i < seconds * 200; i++) {
        matchmake_client_poll();
        if (done())
            return true;
        usleep(5000);
    }
    // One last look after the final sleep. With zero seconds this is the only check and nothing is
    // polled.
    return done();
}

// A lobby that logs in, reports its counts and never finds a match, so the
// connection stays up for every line the window sends.
class Lobby
{
  public:
    // The peer writes what it receives to a log in the given directory, and the tests read that
    // log instead of talking to the peer. The directory must therefore outlive the lobby.
    explicit Lobby(const std::string &dir)
        : log_(dir + "/lobby.log"),
          process_("tests/peers/side_peer.py",
                   {"--role", "matchmake", "--log", log_, "--cue", "stall", "--lifetime", "30"})
    {
    }
    // The port is known once the peer process runs, so the address is put together on demand.
    std::string address() const { return "127.0.0.1:" + std::to_string(process_.port()); }
    // The search lines received, in order.
    std::vector<std::string> searches() const
    {
        // The whole log is read anew at each call, so the list starts with the first search line
        // and grows between calls.
        std::vector<std::string> out;
        const std::string got = kvtest::read_file(log_);
        size_t at = 0;
        while ((at = got.find("matchmake ", at)) != std::string::npos) {
            // A last line without its newline may still be in the middle of being written. It is
            // left out now and found whole by a later call.
            size_t end = got.find('\n', at);
            if (end == std::string::npos)
                break;
            out.push_back(got.substr(at, end - at));
            // The scan goes on after the newline, so one log line yields at most one entry.
            at = end + 1;
        }
        return out;
    }

  private:
    // Must stay declared before process_: members are built in this order, and the process is
    // started with this path.
    std::string log_;
    kvtest::PeerProcess process_;
};

// The client and the search record are globals that outlive a test, so both are reset on either
// side of it. A test's own lobby and window are already destroyed when TearDown runs.
class MatchmakerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        matchmake_client_shutdown();
        matchmake_client_init();
        matchmake_init(get_matchmake(), 0, 0, 0, 0);
    }
    void TearDown() override
    {
        matchmake_client_disconnect();
        matchmake_init(get_matchmake(), 0, 0, 0, 0);
    }
    // A fixture member, so it outlives the windows the tests build on it.
    gcn::Container top;
};

TEST_F(MatchmakerTest, BuiltHiddenAndShowsTheRecordWhileOffline)
{
    Matchmaker window(&top);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getParent(), nullptr);
    EXPECT_EQ(window.getBackground()->getParent(), &window);
    EXPECT_EQ(window.getBackground()->getWidth(), window.getWidth());

    matchmake_t *m = get_matchmake();
    // One bit for each group box, 1 << i: 4 | 8 ticks boxes 2 and 3. For the ranked box 2 means
    // ticked.
    m->mod_type = 4 | 8;
    m->ranked = 2;
    m->paused = 1;
    // Writing to the record does not change the widgets by itself; refresh copies it over.
    window.refresh();
    const bool ticked[MATCHMAKER_GROUPS] = {false, false, true, true};
    const char *caption[MATCHMAKER_GROUPS] = {"Grappling", "Kicking", "Striking", "Fun"};
    for (int i = 0; i < MATCHMAKER_GROUPS; i++) {
        EXPECT_EQ(window.getGroupBox(i)->isSelected(), ticked[i]) << i;
        EXPECT_EQ(window.getGroupBox(i)->getCaption(), caption[i]);
    }
    EXPECT_TRUE(window.getRankedBox()->isSelected());
    // No connection: no state in the title, no counts, only "Search" works.
    EXPECT_EQ(window.getTitleLabel()->getCaption(), "Matchmaking");
    EXPECT_EQ(window.getCountLabel()->getCaption(), "");
    EXPECT_TRUE(window.getSearchButton()->isEnabled());
    EXPECT_FALSE(window.getPauseButton()->isEnabled());

    // A ranked value only the lobby sends shows unticked and is kept.
    m->ranked = 1;
    window.refresh();
    EXPECT_FALSE(window.getRankedBox()->isSelected());
    // The press adds bit 1 to 12, giving 13. The ranked value must not be rebuilt from its
    // unticked box, or the 1 would turn into 0.
    press(window.getGroupBox(0));
    EXPECT_EQ(m->ranked, 1);
    EXPECT_EQ(m->mod_type, 1 | 4 | 8);

    window.open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.getParent(), &top);
    press(window.getCloseButton());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getParent(), nullptr);
}

TEST_F(MatchmakerTest, BoxesEditTheRecordOffline)
{
    Matchmaker window(&top);
    matchmake_t *m = get_matchmake();
    // The steps build on each other: the groups go 1, 1 + 8 = 9, back to 8 and to 0, while ranked
    // switches between 0 and 2. Each press may change its own part and must leave the other alone.
    struct {
        KVCheckBox *box;
        int mod_type, ranked;
    } steps[] = {
        {window.getGroupBox(0), 1, 0}, {window.getGroupBox(3), 9, 0}, {window.getRankedBox(), 9, 2},
        {window.getGroupBox(0), 8, 2}, {window.getRankedBox(), 8, 0}, {window.getGroupBox(3), 0, 0},
    };
    for (const auto &s : steps) {
        press(s.box);
        EXPECT_EQ(m->mod_type, s.mod_type);
        EXPECT_EQ(m->ranked, s.ranked);
    }
    EXPECT_FALSE(matchmake_client_is_active()); // the boxes connect nothing
}

TEST_F(MatchmakerTest, ShowsTheLobbyAndSendsTheSearchLines)
{
    kvtest::TempDir dir;
    Lobby lobby(dir.path());
    // Set before connecting, since the first search line is sent from the record as it stands:
    // "matchmake 1 0 0".
    get_matchmake()->mod_type = 1;
    matchmake_client_connect(lobby.address().c_str(), "sensei", "secret", main_tab);
    // The counts and the first line must both have arrived before the window is used. Otherwise
    // the captions below would be read too early.
    ASSERT_TRUE(poll_until([] { return matchmake_client_get_matchmake_connections() == 5; }, 10));
    ASSERT_TRUE(poll_until([&] { return lobby.searches().size() == 1; }, 10));

    Matchmaker window(&top);
    window.logic(); // each frame reads the record and the counts again
    EXPECT_EQ(window.getTitleLabel()->getCaption(), "Matchmaking (Searching)");
    EXPECT_EQ(window.getCountLabel()->getCaption(), "3 searching, 5 online");
    const char *caption[MATCHMAKER_GROUPS] = {"Grappling (1)", "Kicking (1)", "Striking (0)",
                                              "Fun (1)"};
    for (int i = 0; i < MATCHMAKER_GROUPS; i++)
        EXPECT_EQ(window.getGroupBox(i)->getCaption(), caption[i]);
    EXPECT_TRUE(window.getGroupBox(0)->isSelected());
    EXPECT_FALSE(window.getSearchButton()->isEnabled());
    EXPECT_TRUE(window.getPauseButton()->isEnabled());

    // Each press sends the whole record as groups, ranked and paused. Kicking turns 1 into 3, the
    // ranked box sets 2, then Pause and Search switch the last number to 1 and back to 0.
    press(window.getGroupBox(1));
    press(window.getRankedBox());
    press(window.getPauseButton());
    // The title and the buttons follow the press at once, with no call of logic in between.
    EXPECT_EQ(window.getTitleLabel()->getCaption(), "Matchmaking (Paused)");
    EXPECT_TRUE(window.getSearchButton()->isEnabled());
    EXPECT_FALSE(window.getPauseButton()->isEnabled());
    press(window.getSearchButton());
    EXPECT_EQ(window.getTitleLabel()->getCaption(), "Matchmaking (Searching)");

    const std::vector<std::string> want = {"matchmake 1 0 0", "matchmake 3 0 0", "matchmake 3 2 0",
                                           "matchmake 3 2 1", "matchmake 3 2 0"};
    // Waiting for "at least" lets a surplus line through to the comparison below, which then fails
    // on it.
    ASSERT_TRUE(poll_until([&] { return lobby.searches().size() >= want.size(); }, 10));
    EXPECT_EQ(lobby.searches(), want);
}

TEST_F(MatchmakerTest, SearchConnectsToTheConfiguredLobby)
{
    kvtest::TempDir dir;
    Lobby lobby(dir.path());
    // Copied before the test's own login replaces them, and put back at its end.
    const std::string saved_nick = get_master_nick(), saved_password = get_master_password();
    ASSERT_TRUE(set_side_host("matchmake", lobby.address().c_str()));
    set_username("sensei");
    set_password("secret");

    Matchmaker window(&top);
    // Box 2 stands for bit 4. Offline it just edits the record, and the line sent after connecting
    // carries that 4.
    press(window.getGroupBox(2));
    EXPECT_FALSE(matchmake_client_is_active());
    get_matchmake()->paused = 1; // a paused search resumes with "Search"
    press(window.getSearchButton());
    EXPECT_TRUE(matchmake_client_is_active());
    EXPECT_EQ(get_matchmake()->paused, 0);
    ASSERT_TRUE(poll_until([&] { return !lobby.searches().empty(); }, 10));
    EXPECT_EQ(lobby.searches(), std::vector<std::string>{"matchmake 4 0 0"});

    set_side_host("matchmake", "");
    set_username(saved_nick.c_str());
    set_password(saved_password.c_str());
}

} // namespace
