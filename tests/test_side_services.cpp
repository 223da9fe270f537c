// The side services: the keyword dispatcher, the matchmaking and rewards
// clients, the room browser and its directory, the lobby, the buddy and
// ignore lists, the attention request and the console commands over them,
// against the local side peers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "game_peer.h"
#include "kv_bout.h"
#include "kv_browser.h"
#include "kv_buddy.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_custom.h"
#include "kv_ignore.h"
#include "kv_lobby.h"
#include "kv_matchmake.h"
#include "kv_money.h"
#include "kv_network.h"
#include "kv_notification.h"
#include "kv_shout.h"
#include "kv_queue.h"
#include "match_fixture.h"
#include "matchmake_client.h"
#include "options.h"
#include "peer_process.h"
#include "protocol.h"
#include "reward_client.h"
#include "sdl.h"
#include "side_hosts.h"
#include "side_peer.h"
#include "simloop.h"
#include "string_util.h"
#include "test_util.h"
#include "textinput.h"
#include "unicode.h"

using kvtest::GamePeer;
using kvtest::SidePeer;
using kvtest::TempDir;

namespace
{

// Sleeps 5 ms a turn, 200 turns for each second asked for: 5 s gives 1000 turns. The time step()
// and done() take comes on top, so the real wait can be longer. step() runs before each check,
// which lets a client be polled here; the check after the last sleep runs without a step.
template <typename F> bool wait_for(F done, double seconds, void (*step)() = nullptr)
{
    for (int i = 0; i < seconds * 200; i++) {
        if (step)
            step();
        if (done())
            return true;
        usleep(5000);
    }
    return done();
}

std::vector<std::string> said;
// Keeps a copy of each console line in the order it came. The list is shared by the fixtures that
// set this listener, so a test clears it before the command whose output it compares.
void listen(const char *text, int)
{
    said.push_back(text);
}

// ---- The dispatcher

std::vector<std::string> handled;
// Joins the three arguments with '|', so that one string comparison shows the caller's own
// argument, the number and the payload: "9|3|hello world" is argument 9, number 3.
void record(int arg, int number, const char *payload)
{
    handled.push_back(std::to_string(arg) + "|" + std::to_string(number) + "|" + payload);
}

// The two ONE rows differ in their id alone, so the id returned tells which of them was taken. TWO
// has no handler and must still give its id and its payload.
const parse_cmd_t test_table[] = {
    {5, "ONE", record, nullptr},
    {6, "TWO", nullptr, nullptr},
    {7, "ONE", record, nullptr}, // never reached: the first equal row wins
    {-1, nullptr, nullptr, nullptr},
};

TEST(SideDispatcher, RowsCommentsUnknownKeywordsAndPayloads)
{
    // Two negative results are told apart: -1 for a comment line, -2 for a keyword that no row
    // has. In both cases the payload must come back empty, not left as it was.
    struct {
        const char *line;
        int id;
        const char *handled; // null: no handler ran
        const char *payload;
    } cases[] = {
        {"ONE 3;hello world", 5, "9|3|hello world", "hello world"},
        {"ONE 4", 5, "9|4|", ""},                 // no ';': empty payload
        {"ONE 1;a;b", 5, "9|1|a;b", "a;b"},       // after the first ';'
        {"TWO 2;x", 6, nullptr, "x"},             // a row without handler
        {"#ONE 1;x", -1, nullptr, ""},            // a comment line
        {"one 1;x", -2, nullptr, ""},             // keywords are case-sensitive
        {"THREE 1;x", -2, nullptr, ""},
        {"ONE;x", -2, nullptr, ""},               // the first word is "ONE;x"
        {"ONE x;y", 5, "9|0|y", "y"},             // no number: 0
        {"ONE 2;0123456789abcdefgh", 5, "9|2|0123456789abcde", "0123456789abcde"}, // cut
    };
    for (const auto &c : cases) {
        handled.clear();
        // Sixteen bytes leave room for 15 characters and the closing null, which is why the last
        // case comes back as "0123456789abcde". The handler is given the same cut text.
        char payload[16];
        int number = -5;
        int id = get_parse_cmd(9, test_table, c.line, &number, payload, sizeof payload);
        EXPECT_EQ(id, c.id) << c.line;
        EXPECT_STREQ(payload, c.payload) << c.line;
        if (c.handled) {
            // Exactly one entry also proves that the second ONE row didn't run after the first;
            // stopping here otherwise keeps handled[0] from being read on an empty list.
            ASSERT_EQ(handled.size(), 1u) << c.line;
            EXPECT_EQ(handled[0], c.handled) << c.line;
        } else {
            EXPECT_TRUE(handled.empty()) << c.line;
        }
    }
    // A keyword past 255 characters matches no row, even with a matching
    // start.
    std::string longword = "ONE" + std::string(300, 'E') + " 1;x";
    char payload[64];
    int number;
    EXPECT_EQ(get_parse_cmd(0, test_table, longword.c_str(), &number, payload, sizeof payload), -2);
}

// ---- The matchmaking client's lines

class Matchmaking : public ::testing::Test
{
  protected:
    // The client and the search record are global and outlive a test, so both are started anew.
    // The zeros matter to the expected lines: a test that sets mod_type 4 alone counts on
    // "matchmake 4 0 0".
    void SetUp() override
    {
        matchmake_client_shutdown();
        matchmake_client_init();
        matchmake_init(get_matchmake(), 0, 0, 0, 0);
        chat_option = options[OPT_MATCHMAKECHAT].value;
    }
    // The client is disconnected before the clock is put back, so no connection is left running
    // when the time it sees jumps from the fake one to the real one.
    void TearDown() override
    {
        options[OPT_MATCHMAKECHAT].value = chat_option;
        matchmake_client_disconnect();
        matchmake_client_set_clock(nullptr);
        set_side_host("matchmake", "");
    }
    // Runs a line through the client's own table without any socket. The handler has finished when
    // this returns, so the state can be checked at once; the result is the id of the row, or
    // negative when none was taken.
    int line(const char *text)
    {
        char payload[4096];
        int number;
        return get_parse_cmd(main_tab, parse_cmds, text, &number, payload, sizeof payload);
    }
    int chat_option = 0;
};

// A login number of 0 means accepted: LOGIN 0 sets authorized to 1, and any later LOGIN 1 must
// take it back to 0.
TEST_F(Matchmaking, LoginCountsStateSearchRecordAndChat)
{
    EXPECT_EQ(line("LOGIN 0;"), 85);
    EXPECT_EQ(get_matchmake()->authorized, 1);
    EXPECT_EQ(line("LOGIN 1;"), 85);
    EXPECT_EQ(get_matchmake()->authorized, 0);

    line("MATCHMAKE_COUNT 0;1 2 3 4 5 6 7 8");
    // A shorter line changes just the counts it carries: 1 and 2 become 10 and 20, while the
    // third, seventh and eighth keep 3, 7 and 8 from the line before.
    line("MATCHMAKE_COUNT 0;10 20");
    EXPECT_EQ(matchmake_client_get_matchmake_count(), 10);
    EXPECT_EQ(matchmake_client_get_matchmake_connections(), 20);
    EXPECT_EQ(matchmake_client_get_matchmake_rankers(), 3);
    EXPECT_EQ(matchmake_client_get_matching_striking(), 7);
    EXPECT_EQ(matchmake_client_get_matching_fun(), 8);

    // The state is read from the payload, not from the number before the ';', so the 9 shows up
    // nowhere. Unlike the counts, a value left out is set to 0: after "7" alone the second one is
    // no longer 2.
    line("MATCHMAKESTATE 9;4 2");
    EXPECT_EQ(matchmake_state[0], 4);
    EXPECT_EQ(matchmake_state[1], 2);
    line("MATCHMAKESTATE 0;7");
    EXPECT_EQ(matchmake_state[1], 0);

    // Three numbers change the search only; six set belt, rank and rating.
    get_matchmake()->belt = 9;
    line("MATCHMAKE 0;5 2 1");
    EXPECT_EQ(get_matchmake()->mod_type, 5);
    EXPECT_EQ(get_matchmake()->ranked, 2);
    EXPECT_EQ(get_matchmake()->paused, 1);
    EXPECT_EQ(get_matchmake()->belt, 9);
    line("MATCHMAKE 0;1 0 0 20 5 1500.5");
    EXPECT_EQ(get_matchmake()->belt, 20);
    EXPECT_EQ(get_matchmake()->rank, 5);
    EXPECT_FLOAT_EQ(get_matchmake()->elo, 1500.5f);
}

// Counts a matchmaking service sends below 0 or past what the list shows
// were kept and shown as sent: such a line changes no count.
TEST_F(Matchmaking, CountsOutOfRangeAreRefused)
{
    line("MATCHMAKE_COUNT 0;1 2 3 4 5 6 7 8");
    testing::internal::CaptureStderr();
    // The bad values are one below 0, the lowest 32-bit number, one too large for 32 bits, and one
    // just past the highest count accepted. In the last line the two leading 9s are fine by
    // themselves, yet they must not be stored either: a line is taken whole or not at all.
    for (const char *bad : {"MATCHMAKE_COUNT 0;-1 9", "MATCHMAKE_COUNT 0;9 -2147483648",
                            "MATCHMAKE_COUNT 0;99999999999", "MATCHMAKE_COUNT 0;9 9 1000001"})
        line(bad);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(matchmake_client_get_matchmake_count(), 1);
    EXPECT_EQ(matchmake_client_get_matchmake_connections(), 2);
    EXPECT_EQ(matchmake_client_get_matchmake_rankers(), 3);
    // One line says so; the rest are refused quietly.
    EXPECT_EQ(err, "matchmaking: a count out of range refused (-1 9)\n");
    // Both ends of the range are still accepted, 0 and 1000000.
    line("MATCHMAKE_COUNT 0;1000000 0");
    EXPECT_EQ(matchmake_client_get_matchmake_count(), 1000000);
    EXPECT_EQ(matchmake_client_get_matchmake_connections(), 0);
}

// Seconds as the client's clock sees them, moved by hand so that intervals of 10 s pass without
// waiting. It isn't set back between tests; they add to it and depend on differences only.
long fake_now = 1000;
long fake_clock()
{
    return fake_now;
}

TEST_F(Matchmaking, OnlyTheFirstThreeConnectsArmTheReconnectAndNoneWithoutAnAccount)
{
    // A closed port: each connect is made and fails without waiting long.
    TempDir home;
    std::string closed;
    {
        // The peer is killed and reaped at the end of the scope: its port
        // is closed from then on.
        SidePeer gone(home.path(), "matchmake", {"--lifetime", "0.3"});
        closed = gone.address();
    }
    matchmake_client_set_clock(fake_clock);
    // A two-letter name doesn't count as an account even with a password: the call neither arms
    // the reconnect nor adds to the connect count.
    matchmake_client_connect(closed.c_str(), "ab", "pw", main_tab);
    EXPECT_FALSE(matchmake_client_auto_reconnect());
    EXPECT_EQ(matchmake_client_connect_count(), 0);
    // The calls with a full account count up to the third: for i = 1, 2 and 3 the reconnect is
    // armed, for i = 4 it isn't. Disconnecting in between doesn't start the count again.
    for (int i = 1; i <= 4; i++) {
        matchmake_client_connect(closed.c_str(), "sensei", "pw", main_tab);
        EXPECT_EQ(matchmake_client_auto_reconnect(), i <= 3) << i;
        matchmake_client_disconnect();
    }
    // Armed, the first try follows on the next poll, the next 10 s later.
    matchmake_client_shutdown();
    matchmake_client_init();
    matchmake_client_connect(closed.c_str(), "sensei", "pw", main_tab);
    // The connect fails in the background, and polling is what lets the client notice. The connect
    // count is read only after that, or the first retry couldn't be told from the connect itself.
    wait_for([] { return !matchmake_client_is_active(); }, 5, matchmake_client_poll);
    int before = matchmake_client_connect_count();
    fake_now += 1;
    matchmake_client_poll();
    EXPECT_EQ(matchmake_client_connect_count(), before + 1);
    wait_for([] { return !matchmake_client_is_active(); }, 5, matchmake_client_poll);
    // Five seconds after the first retry a poll must do nothing. The 6 added below make 11, which
    // is past the 10 s, and the second retry follows.
    fake_now += 5;
    matchmake_client_poll();
    EXPECT_EQ(matchmake_client_connect_count(), before + 1);
    fake_now += 6;
    matchmake_client_poll();
    EXPECT_EQ(matchmake_client_connect_count(), before + 2);
}

TEST_F(Matchmaking, TheSearchFollowsTheLoginAndPingsKeepTheLobby)
{
    TempDir home;
    SidePeer lobby(home.path(), "matchmake");
    ASSERT_GT(lobby.port(), 0);
    matchmake_client_set_clock(fake_clock);
    // Set before the connect, because the client sends the search by itself once the login is
    // accepted, with the values the record holds at that time.
    get_matchmake()->mod_type = 4;
    matchmake_client_connect(lobby.address().c_str(), "sensei", "secret", main_tab);
    ASSERT_TRUE(wait_for([&] { return lobby.received().find("matchmake 4 0 0\n") != std::string::npos; },
                         10, matchmake_client_poll));
    EXPECT_EQ(get_matchmake()->authorized, 1);
    // The fake clock has stood still since the connect, however long the login really took, so no
    // ping can be due yet.
    EXPECT_EQ(lobby.received().find("PING"), std::string::npos);
    fake_now += 11;
    matchmake_client_poll();
    // The single poll above has to send the ping, so no step is given here: the wait is for the
    // peer to note it, not for the client.
    EXPECT_TRUE(wait_for([&] { return lobby.received().find("PING\n") != std::string::npos; }, 5));
    // Leaving says so to the lobby and keeps the counts (once they came).
    ASSERT_TRUE(wait_for([] { return matchmake_client_get_matchmake_connections() == 5; }, 5,
                         matchmake_client_poll));
    matchmake_client_disconnect();
    EXPECT_TRUE(wait_for([&] { return lobby.received().find("quit\n") != std::string::npos; }, 5)) << lobby.received();
    EXPECT_EQ(matchmake_client_get_matchmake_connections(), 5);
}

TEST_F(Matchmaking, NoPasswordConnectsNothing)
{
    TempDir home;
    SidePeer lobby(home.path(), "matchmake");
    ASSERT_GT(lobby.port(), 0);
    matchmake_client_connect(lobby.address().c_str(), "sensei", "", main_tab);
    EXPECT_FALSE(matchmake_client_is_active());
    // Gives the peer time to note a login that was sent after all; read at once, the empty text
    // would prove nothing.
    usleep(200000);
    EXPECT_EQ(lobby.received(), "");
}

// ---- The search against the matchmaking peer, moved to the game peer

class SideWorld : public kvtest::BuiltInWorldTest
{
  protected:
    // Puts the whole client on local ground: a game with two players, a temporary working
    // directory, a network object of its own and a known account. What is replaced is saved first,
    // since these are globals that later tests use too.
    void SetUp() override
    {
        BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        saved = network;
        saved_nick = get_master_nick();
        cd = new kvtest::ChangeDir(home.path());
        // The commands under test send through this global, so a test that calls net.init connects
        // the commands as well.
        network = &net;
        set_username("sensei");
        set_password("secret");
        said.clear();
        console_set_listener(listen);
        matchmake_client_shutdown();
        matchmake_client_init();
        matchmake_init(get_matchmake(), 0, 0, 0, 0);
        saved_browser = get_browser();
        // The game's own browser is used when there is one. Otherwise the fixture lends its own,
        // and the null kept in saved_browser takes it away again at the end.
        if (!saved_browser)
            set_game_browser(&own_browser);
        saved_type = get_gamestate()->game_type;
    }
    // Undoes SetUp while the fixture still exists. net, own_browser and home are members, so the
    // globals that point at them must be put back and the working directory left before they are
    // destroyed.
    void TearDown() override
    {
        set_game_browser(saved_browser);
        get_gamestate()->game_type = saved_type;
        console_set_listener(nullptr);
        matchmake_client_disconnect();
        // Closed while network still points at the fixture's net; the saved pointer comes back
        // only after that.
        net_close();
        network = saved;
        set_username(saved_nick.c_str());
        for (const char *s : {"directory", "lobby", "matchmake", "reward"})
            set_side_host(s, "");
        delete cd;
        BuiltInWorldTest::TearDown();
    }
    // Looks for a whole line, not a part of one, and doesn't mind the order or other lines around
    // it. Tests that care about the order compare said itself.
    bool said_line(const std::string &text)
    {
        for (const std::string &s : said)
            if (s == text)
                return true;
        return false;
    }
    TempDir home;
    kvtest::ChangeDir *cd = nullptr;
    Network net;
    Network *saved = nullptr;
    std::string saved_nick;
    Browser own_browser;
    Browser *saved_browser = nullptr;
    int saved_type = 0;
};

// Frames of the game loop until done() or the seconds pass.
template <typename F> bool frames_until(F done, double seconds)
{
    // Each second is 250 sleeps of 4 ms, so 20 s allows 5000 frames. The time simLoop takes is
    // added to that: the limit is a least time, not an exact one.
    for (int i = 0; i < seconds * 250; i++) {
        simLoop(0);
        if (done())
            return true;
        usleep(4000);
    }
    return done();
}

TEST_F(SideWorld, MatchmakeIsAnsweredAndForwardMovesTheClientToTheGameServer)
{
    // The script greets the client and then keeps the connection open for 30 s; a script that
    // ended at once could close it before the check for net_is_connected.
    GamePeer game(home.path(), R"([{"send": "KAVOSLAM 31;\n"}, {"sleep": 30}])");
    ASSERT_GT(game.port(), 0);
    SidePeer lobby(home.path(), "matchmake", {"--forward", game.address()});
    ASSERT_GT(lobby.port(), 0);
    ASSERT_TRUE(set_side_host("matchmake", lobby.address().c_str()));
    options[OPT_MATCHMAKECHAT].value = 1;

    // One command has to carry the client all the way: it connects to the lobby, logs in, sends
    // the search, is told the game server's address and moves there. Nothing but frames of the
    // game loop drives it.
    parse_api_cmd("matchmake grappling kicking ranked");
    // The two style words are joined in one number, 3, and ranked is kept apart as 2; both travel
    // in the line "matchmake 3 2 0".
    EXPECT_EQ(get_matchmake()->mod_type, 3);
    EXPECT_EQ(get_matchmake()->ranked, 2);
    EXPECT_TRUE(frames_until([&] { return std::string(net_last_connected()) == game.address(); }, 20));
    std::string got = lobby.received();
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // that the text begins with the login. The same form is used in the tests below.
    EXPECT_EQ(got.rfind("mlogin sensei ", 0), 0u) << got;
    EXPECT_EQ(got.find("secret"), std::string::npos); // only the digest travels
    EXPECT_NE(got.find("matchmake 3 2 0\n"), std::string::npos) << got;
    EXPECT_EQ(matchmake_state[0], 5);
    EXPECT_EQ(matchmake_client_get_matchmake_connections(), 5);
    // The lobby is left once it named the server; the client reaches it.
    EXPECT_TRUE(frames_until([] { return net_is_connected() != 0; }, 10));
    EXPECT_FALSE(matchmake_client_is_active());
    // The connect had armed the reconnect. Being forwarded must switch it off, or the client would
    // go back to the lobby in the middle of a game.
    EXPECT_FALSE(matchmake_client_auto_reconnect());
    options[OPT_MATCHMAKECHAT].value = 0;
}

TEST_F(SideWorld, MatchmakeWordsAndRefusals)
{
    said.clear();
    // The known word stands first on purpose: all words have to be checked before any is applied,
    // or grappling would already have changed mod_type when foo is refused.
    parse_api_cmd("matchmake grappling foo");
    EXPECT_TRUE(said_line("Unknown parameter foo"));
    EXPECT_EQ(get_matchmake()->mod_type, 0); // nothing changed, nothing sent
    EXPECT_FALSE(matchmake_client_is_active());
    parse_api_cmd("matchmake");
    EXPECT_TRUE(said_line("Usage: /matchmake help - show commands"));
    get_matchmake()->mod_type = 4;
    // "on" sets the three numbers; the client then connects (to a closed
    // default port here) and nothing waits for it.
    ASSERT_TRUE(set_side_host("matchmake", "127.0.0.1:1"));
    parse_api_cmd("matchmake on 8 2 1");
    EXPECT_EQ(get_matchmake()->mod_type, 8);
    EXPECT_EQ(get_matchmake()->paused, 1);
}

// Each poll returns at once (the frame cost is measured in
// bench/bench_side_frame.cpp); here: what the client makes of each fault.
TEST_F(SideWorld, HostileMatchmakingPeers)
{
    for (const char *cue : {"stall", "close_mid", "long_line"}) {
        SidePeer lobby(home.path(), "matchmake", {"--cue", cue});
        ASSERT_GT(lobby.port(), 0);
        matchmake_client_shutdown();
        matchmake_client_init();
        matchmake_client_connect(lobby.address().c_str(), "sensei", "secret", main_tab);
        // Cleared for each peer, so that a 5 found afterwards came from this connection and not
        // from the one before.
        matchmake_state[0] = 0;
        // 300 polls with 3 ms between them give each peer at least 0.9 s to send what it has and
        // to show its fault.
        for (int i = 0; i < 300; i++) {
            matchmake_client_poll();
            usleep(3000);
        }
        if (std::string(cue) == "stall") {
            // The whole lines before the half one were taken; the half one
            // waits without holding anything up.
            EXPECT_EQ(matchmake_state[0], 5);
            EXPECT_TRUE(matchmake_client_is_connected());
        } else {
            // A connection closed in the middle of a line and a line that is too long end the same
            // way: the client is no longer connected.
            EXPECT_FALSE(matchmake_client_is_connected()) << cue;
        }
        matchmake_client_disconnect();
    }
}

// ---- The room browser

class RoomBrowserTest : public ::testing::Test
{
  protected:
    // Points the line handlers at the fixture's browser, so that stream() fills b.
    void SetUp() override { set_browser(&b); }
    // Hands the handlers back to the game's browser. Some tests point them at a Browser of their
    // own that is already gone here, so this must run whatever the test did.
    void TearDown() override { set_browser(get_browser()); }
    void stream(const std::vector<std::string> &lines)
    {
        for (const std::string &l : lines)
            parse_cmd_type(2, l.c_str(), nullptr);
    }
    void begin()
    {
        // What a refresh does before the stream.
        stream({});
    }
    // Gives the record numbers in the order shown, after filter and sort. Numbers follow arrival:
    // {2, 0, 1, 3} means that the third room to come stands first.
    std::vector<int> view()
    {
        std::vector<int> v;
        for (int i = 0; i < b.get_num_visible(); i++)
            v.push_back(b.get_view(i));
        return v;
    }
    Browser b;
};

TEST_F(RoomBrowserTest, StreamLinesFillTheRecords)
{
    // KAVOSLAM opens a record, and the lines after it fill that one until the next KAVOSLAM. The
    // two "early" lines come before any record is open and must be dropped, which leaves two
    // rooms. SERVER, INFO, DESC and CLIENTS may come in any order within a record.
    stream({"SERVER 0;1.2.3.4:1 early", "DESC 0;early", "KAVOSLAM 0;", "SERVER 0;10.0.0.1:20184 dojo",
            "INFO 3;8 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1", "DESC 0; fight club\n",
            "CLIENTS 0;uke\ttori\tjudo", "INFO 2;8", "KAVOSLAM 0;",
            "CLIENTS 0;a\t\tb\t", "INFO 5;8", "SERVER 0;10.0.0.2:20184 second"});
    ASSERT_EQ(b.get_num_servers(), 2);
    server_data_t s;
    ASSERT_TRUE(b.get_server(0, &s));
    EXPECT_EQ(s.index, 0);
    EXPECT_STREQ(s.address, "10.0.0.1:20184");
    EXPECT_STREQ(s.room, "dojo");
    EXPECT_STREQ(s.desc, " fight club"); // leading blank kept
    EXPECT_EQ(s.has_details, 1);
    // Three names were stored, but the INFO line after them says two
    // players: the readers' copy holds the first two.
    EXPECT_EQ(s.num_players, 2);
    EXPECT_STREQ(s.clients[1], "tori");
    EXPECT_STREQ(s.clients[2], "");
    // An empty name between two tabs stops the readers' copy; the trailing
    // tab adds no name.
    ASSERT_TRUE(b.get_server(1, &s));
    EXPECT_STREQ(s.clients[0], "a");
    EXPECT_STREQ(s.clients[1], "");
    EXPECT_STREQ(s.clients[2], "");
    // The player count is the one INFO gave, even though just one name could be read: the names
    // don't correct it.
    EXPECT_EQ(s.num_players, 5);
}

TEST_F(RoomBrowserTest, ThirtyThreeNamesKeepThirtyTwoAndTooManyRoomsReuseTheLastSlot)
{
    std::string names;
    for (int i = 0; i < 33; i++)
        names += (i ? "\t" : "") + std::string("p") + std::to_string(i);
    // The names run from p0 to p32, and p32 is the one without a place. INFO claims 40 players,
    // more than there are names, so that the limit of 32 and not the player count decides what is
    // kept.
    stream({"KAVOSLAM 0;", "CLIENTS 0;" + names, "INFO 40;64", "SERVER 0;h:1 big"});
    server_data_t s;
    ASSERT_TRUE(b.get_server(0, &s));
    EXPECT_STREQ(s.clients[31], "p31");

    // A second browser, because b already holds a room and the count below is to start from none.
    Browser many;
    set_browser(&many);
    for (int i = 0; i < 2050; i++)
        parse_cmd_type(2, va("KAVOSLAM 0;"), nullptr);
    EXPECT_EQ(many.get_num_servers(), 2047);
}

// A directory that floods rooms once wrote "too many servers" for each
// room past the last slot, and negative player counts were shown as sent.
TEST_F(RoomBrowserTest, AFloodIsReportedOnceAndCountsOutOfRangeAreRefused)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3000; i++)
        parse_cmd_type(2, "KAVOSLAM 0;", nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(b.get_num_servers(), BROWSER_SLOTS - 1);
    EXPECT_EQ(err, "too many servers\n");

    Browser rooms;
    set_browser(&rooms);
    // Good values go in first: the refused lines that follow must leave 2 of 8 in the record.
    stream({"KAVOSLAM 0;", "INFO 2;8"});
    testing::internal::CaptureStderr();
    // Each number is tried below 0 and at 1001, one past the limit, in either place. The last bad
    // line goes to a second room that had no counts yet, which therefore stays at 0 of 0. Seven
    // lines are refused, and only the first is reported.
    stream({"INFO -1;8", "INFO -2147483648;8", "INFO 3;-5", "INFO 3;-2147483648", "INFO 1001;8",
            "INFO 3;1001", "KAVOSLAM 0;", "INFO -4;4"});
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "server list: a room's player count out of range refused (-1 of 8)\n");
    server_data_t s;
    ASSERT_TRUE(rooms.get_server(0, &s));
    EXPECT_EQ(s.num_players, 2);
    EXPECT_EQ(s.max_players, 8);
    ASSERT_TRUE(rooms.get_server(1, &s));
    EXPECT_EQ(s.num_players, 0);
    EXPECT_EQ(s.max_players, 0);
    // 1000 is the highest count accepted, for the players and for the room's size alike.
    stream({"INFO 1000;1000", "DESC 0;full"});
    ASSERT_TRUE(rooms.get_server(1, &s));
    EXPECT_EQ(s.num_players, 1000);
}

TEST_F(RoomBrowserTest, SortsAndFilters)
{
    // Record numbers follow this table: 0 is b, 1 is c, 2 is a and 3 is d. The expected orders
    // below are made of these numbers.
    struct room {
        const char *name, *mod;
        int players, min_belt, max_belt;
    } rooms[] = {{"b", "B", 3, 0, 0}, {"c", "classic", 1, 200, 0}, {"a", "A", 2, 0, 50},
                 {"d", "", 4, 0, 100}};
    for (const room &r : rooms) {
        stream({"KAVOSLAM 0;", va("INFO %i;8 0 %i %i", r.players, r.min_belt, r.max_belt)});
        game_rules_t rules = {};
        n_strncpyz(rules.mod, r.mod, sizeof rules.mod);
        // The rules go to the record opened last, so they have to be set before the next KAVOSLAM;
        // otherwise the mod would land on the wrong room.
        b.setServerRules(&rules);
        stream({va("SERVER 0;h:1 %s", r.name)});
    }
    // Shows rooms of every belt range, so that the sort checks see all four records and the filter
    // takes no part yet.
    b.toggle_show_all_belt(true);
    server_sort_pref p = {SORT_MOD, 0};
    b.set_servers_sort(&p);
    // By mod, A (2) comes before B (0). The classic room (1) and the one without a mod (3) stay
    // behind them in arrival order, and they do so in the other direction too: below only 0 and 2
    // change places.
    EXPECT_EQ(view(), (std::vector<int>{2, 0, 1, 3}));
    p.direction = 1;
    b.set_servers_sort(&p);
    EXPECT_EQ(view(), (std::vector<int>{0, 2, 1, 3}));
    // Clicking a header flips the direction, also when the column changes.
    b.toggle_server_sort(SORT_PLAYERS);
    // The direction was 1, so this click makes it 0 and the player counts rise: 1, 2, 3, 4 are
    // records 1, 2, 0, 3. The second click flips it back and the same list is reversed.
    EXPECT_EQ(view(), (std::vector<int>{1, 2, 0, 3}));
    b.toggle_server_sort(SORT_PLAYERS);
    EXPECT_EQ(view(), (std::vector<int>{3, 0, 2, 1}));
    // With belt level 0 the room whose min belt is 200 is hidden; level 100
    // is the own item file's (not read here): the max belt rule is shown
    // by the filter switches alone.
    b.toggle_show_all_belt(false);
    // The remaining rooms are in arrival order again and not by players: changing the filter has
    // also set the sort back to SORT_NUM.
    EXPECT_EQ(view(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(b.get_sort().type, SORT_NUM);
}

TEST_F(RoomBrowserTest, EqualKeysKeepTheArrivalOrder)
{
    for (int i = 0; i < 6; i++)
        stream({"KAVOSLAM 0;", "INFO 2;8", va("SERVER 0;h:1 r%i", i)});
    // Direction 1 is the telling one: a sort that simply turned the list around would give 5 down
    // to 0 for equal keys.
    server_sort_pref p = {SORT_PLAYERS, 1};
    b.set_servers_sort(&p);
    EXPECT_EQ(b.sort_servers(), 0); // every key equal
    EXPECT_EQ(view(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// Counts far apart still sort by value (counts outside 0..ROOM_COUNT_MAX
// are refused as they come).
TEST_F(RoomBrowserTest, FarApartCountsSortByValue)
{
    // The records are 0 with the highest count, 1 with none and 2 with five, so rising order is 1,
    // 2, 0. The arrival order is already wrong in both directions, and a sort that did nothing
    // would fail.
    for (int n : {ROOM_COUNT_MAX, 0, 5})
        stream({"KAVOSLAM 0;", va("INFO %i;8", n), "SERVER 0;h:1 r"});
    server_sort_pref p = {SORT_PLAYERS, 0};
    b.set_servers_sort(&p);
    EXPECT_EQ(view(), (std::vector<int>{1, 2, 0}));
    p.direction = 1;
    b.set_servers_sort(&p);
    EXPECT_EQ(view(), (std::vector<int>{0, 2, 1}));
}

TEST_F(SideWorld, RefreshAndListAgainstTheDirectory)
{
    SidePeer dir(home.path(), "directory", {"--rooms", "3"});
    ASSERT_GT(dir.port(), 0);
    ASSERT_TRUE(set_side_host("directory", dir.address().c_str()));
    Browser *b = get_browser();
    ASSERT_NE(b, nullptr);
    said.clear();
    parse_api_cmd("list");
    // The peer's rooms have 0, 1 and 2 players, which add up to the 3 users. The list command only
    // starts the refresh; its lines come some frames later, once the directory has answered.
    EXPECT_TRUE(frames_until([&] { return said_line("# concurrent users : 3"); }, 15));
    EXPECT_TRUE(said_line("room0 0/8  room number 0"));
    EXPECT_TRUE(said_line("room2 2/8  room number 2"));
    EXPECT_EQ(b->get_num_servers(), 3);
    // The search reads the list as it stands.
    said.clear();
    // Typed in capitals while the room holds uke1: the search ignores case. It is answered from
    // the stored records within the call, so no frames are needed.
    parse_api_cmd("search UKE1");
    EXPECT_TRUE(said_line("Searching for UKE1"));
    EXPECT_TRUE(said_line("room1 uke1"));
    EXPECT_FALSE(said_line("room1 tori1")); // one player: one name
    said.clear();
    parse_api_cmd("search *");
    EXPECT_TRUE(said_line("room2 uke2"));
    EXPECT_FALSE(said_line("room0 uke0")); // INFO says 0 players: no names

    // An unreachable directory empties the view, keeps the records.
    ASSERT_TRUE(set_side_host("directory", "127.0.0.1:1"));
    parse_api_cmd("refresh");
    EXPECT_TRUE(frames_until([&] { return !b->refreshing(); }, 15));
    EXPECT_EQ(b->get_num_visible(), 0);
    EXPECT_EQ(b->get_num_servers(), 3);
}

TEST_F(SideWorld, HostileDirectoriesEndTheRefresh)
{
    Browser *b = get_browser();
    ASSERT_NE(b, nullptr);
    struct {
        const char *cue;
        const char *rooms;
        // Says whether the time limit is what ends the refresh. A peer that stalls sends nothing
        // more and doesn't close, so only the limit can; the others end by closing, by a line that
        // is too long or by being finished.
        bool timed_out;
    } cases[] = {{"stall", "50", true}, {"close_mid", "50", false}, {"long_line", "3", false},
                 {"", "10000", false}};
    for (const auto &c : cases) {
        SidePeer dir(home.path(), "directory", {"--rooms", c.rooms, "--cue", c.cue});
        ASSERT_GT(dir.port(), 0);
        ASSERT_TRUE(set_side_host("directory", dir.address().c_str()));
        // Only the stalled directory is to reach the limit: the others get
        // one that a slow or loaded machine does not reach either.
        b->set_time_limit(c.timed_out ? 2 : 30);
        ASSERT_EQ(b->refreshMaster(), 0);
        bool done = false;
        // A limit on the real clock, well past the browser's own 30 s, so that a refresh which
        // never ends fails the test and doesn't hang it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            b->poll();
            done = !b->refreshing();
            usleep(2000);
        }
        EXPECT_TRUE(done) << c.cue << ": the refresh did not end within 60 s";
        EXPECT_EQ(b->timed_out(), c.timed_out) << c.cue;
        // Ten thousand rooms fill the list to its end: 2047 records stay and the rest find no
        // place. For the long line the number of records isn't checked.
        if (std::string(c.rooms) == "10000") {
            EXPECT_EQ(b->get_num_servers(), 2047);
        } else if (std::string(c.cue) != "long_line") {
            EXPECT_GT(b->get_num_servers(), 0) << c.cue; // what came is kept
        }
    }
    // The browser may be the game's own, which outlives this test, so it isn't left with the limit
    // of the last case.
    b->set_time_limit(20);
}

// ---- The lobby

TEST_F(SideWorld, JoinThroughTheLobbyReachesTheGameServersRoom)
{
    GamePeer game(home.path(), R"([{"send": "KAVOSLAM 31;\n"}, {"expect": "VERSION", "timeout": 20}, {"sleep": 30}])");
    ASSERT_GT(game.port(), 0);
    SidePeer lobby(home.path(), "lobby", {"--forward", game.address()});
    ASSERT_GT(lobby.port(), 0);
    ASSERT_TRUE(set_side_host("lobby", lobby.address().c_str()));
    // The lobby list is built from the configured host, so the host has to be set first. The same
    // order is kept in the ServerLists test, which builds the list again after each change.
    lobby_init(network);
    parse_api_cmd("join abc\r\nkick x");
    EXPECT_TRUE(frames_until([&] { return game.received().find("VERSION") != std::string::npos; }, 20));
    std::string got = lobby.received();
    // The typed line break is dropped: one join line and nothing else.
    EXPECT_EQ(got.rfind("join abckick x\n", 0), 0u) << got;
    EXPECT_EQ(got.find("\nkick"), std::string::npos);
    EXPECT_NE(game.received().find("mlogin sensei"), std::string::npos);
}

TEST(ServerLists, EntriesAndTheirTextForms)
{
    ASSERT_TRUE(set_side_host("lobby", "10.1.2.3"));
    lobby_init(nullptr);
    // Without a port in the setting 22001 is taken. A numeric address fills both the host and ip=,
    // while a name, as in the next case, leaves ip= empty.
    EXPECT_EQ(std::string(lobby_to_string(lobby_get(0))), "* 10.1.2.3 ip=10.1.2.3 port=22001 status=0");
    EXPECT_EQ(lobby_get(1), nullptr);
    // A name is looked up by the connection; the entry keeps it as host.
    ASSERT_TRUE(set_side_host("lobby", "lobby.example:4000"));
    lobby_init(nullptr);
    EXPECT_EQ(std::string(lobby_to_string(lobby_get(0))), "* lobby.example ip= port=4000 status=0");
    EXPECT_EQ(lobby_join_room("abc"), 1); // no connection to join on
    set_side_host("lobby", "");
    // A host with a blank in it and a service name that isn't known are both refused by the return
    // value.
    EXPECT_FALSE(set_side_host("lobby", "a b"));
    EXPECT_FALSE(set_side_host("nosuch", "x"));
}

TEST_F(SideWorld, LobbyAndGameserverCommands)
{
    said.clear();
    parse_api_cmd("lobby use 1");
    // The index 1 is out of range because the list has one entry, number 0. The refusal is
    // followed by the list itself, so two lines are expected; stopping here on another number
    // keeps the accesses below in range.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "invalid index");
    EXPECT_EQ(said[1].rfind("* ", 0), 0u);
    said.clear();
    parse_api_cmd("gameserver help");
    EXPECT_EQ(said, (std::vector<std::string>{"/gameserver scan - scan game servers",
                                              "/gameserver use <index> - use game server",
                                              "/gameserver list - list game servers"}));
    said.clear();
    parse_api_cmd("lobby");
    EXPECT_TRUE(said_line("Usage: /lobby help - show commands"));
}

// ---- Rewards

class Rewards : public ::testing::Test
{
  protected:
    // Starts the client anew, which also clears the records and limits a test before this one
    // left. TearDown does the same, so the short limits set below don't reach other tests.
    void SetUp() override
    {
        reward_client_shutdown();
        reward_client_init();
    }
    void TearDown() override
    {
        reward_client_shutdown();
        reward_client_init();
    }
    // Polls on the main side until the request is over, for good or ill. False means that it was
    // still busy after the given seconds, so the records aren't final.
    bool wait_idle(double seconds)
    {
        return wait_for([] { return !reward_client_busy(); }, seconds, reward_client_poll_main);
    }
    TempDir home;
};

TEST_F(Rewards, BothReportsAreStoredAndTheConnectionCloses)
{
    SidePeer svc(home.path(), "reward");
    ASSERT_GT(svc.port(), 0);
    // Set to 0 first, so that the 1500 expected below can only have come from the service's
    // report.
    get_moneys()->value1 = 0;
    reward_client_connect(svc.address().c_str(), "sensei", "secret", 0);
    ASSERT_TRUE(wait_idle(15));
    reward_client_poll_main();
    {
        // The records are shared with the client's own work and may be read only under its lock.
        // The inner scope gives the lock up before the calls that follow it.
        std::lock_guard<std::mutex> lock(reward_client_lock());
        const rank_t &r = *reward_client_rankData();
        EXPECT_EQ(r.rank, 12);
        EXPECT_FLOAT_EQ(r.rating, 1640.5f);
        EXPECT_EQ(r.season_wins, 30);
        EXPECT_EQ(r.season_losses, 10);
        EXPECT_EQ(r.ranking, 77);
        const reward_t &w = *reward_client_rewardData();
        EXPECT_EQ(w.days, 3);
        EXPECT_EQ(w.available, 1);
        EXPECT_EQ(w.seconds, 3600);
        EXPECT_EQ(w.result, -1);
    }
    EXPECT_EQ(get_moneys()->value1, 1500);
    EXPECT_EQ(get_matchmake()->authorized, 1);
    EXPECT_EQ(reward_client_connects(), 1);
    std::string got = svc.received();
    EXPECT_EQ(got.rfind("mlogin sensei ", 0), 0u);
    EXPECT_NE(got.find("quit\n"), std::string::npos);
}

TEST_F(Rewards, MalformedReportsAndSilentServicesAreAskedAgainABoundedNumberOfTimes)
{
    {
        SidePeer svc(home.path(), "reward", {"--cue", "malformed"});
        ASSERT_GT(svc.port(), 0);
        reward_client_connect(svc.address().c_str(), "sensei", "secret", 0);
        ASSERT_TRUE(wait_idle(15));
        // The malformed answer costs one connect and the second attempt brings good records, hence
        // 2 connects and rank 12.
        EXPECT_EQ(reward_client_connects(), 2);
        std::lock_guard<std::mutex> lock(reward_client_lock());
        EXPECT_EQ(reward_client_rankData()->rank, 12);
    }
    {
        SidePeer svc(home.path(), "reward", {"--cue", "silent"});
        ASSERT_GT(svc.port(), 0);
        // Half a second of silence ends an attempt, and two more may follow the first. With a
        // service that never answers this makes the 3 connects and 3 logins checked below.
        reward_client_set_limits(0.5, 2);
        reward_client_connect(svc.address().c_str(), "sensei", "secret", 0);
        ASSERT_TRUE(wait_idle(15));
        // The count starts again with each request: the two connects of the block above aren't in
        // it, or this would be 5.
        EXPECT_EQ(reward_client_connects(), 3);
        std::string got = svc.received();
        size_t logins = 0;
        // Starts one character past the last find, so each login is counted once. It shows that
        // every connect really got as far as logging in.
        for (size_t at = got.find("mlogin"); at != std::string::npos; at = got.find("mlogin", at + 1))
            logins++;
        EXPECT_EQ(logins, 3u);
    }
    {
        // An over-long line ends the request; the records stay.
        SidePeer svc(home.path(), "reward", {"--cue", "long_line"});
        ASSERT_GT(svc.port(), 0);
        reward_client_connect(svc.address().c_str(), "sensei", "secret", 0);
        ASSERT_TRUE(wait_idle(15));
        EXPECT_EQ(reward_client_connects(), 1);
        std::lock_guard<std::mutex> lock(reward_client_lock());
        EXPECT_EQ(reward_client_rankData()->rank, 12);
    }
    // No account: no connection at all.
    reward_client_connect("127.0.0.1:1", "sensei", "", 0);
    ASSERT_TRUE(wait_idle(5));
}

TEST_F(Rewards, ClaimResults)
{
    struct {
        const char *payload;
        int result, error, available, days;
    } cases[] = {
        {"2 1 6", 2, 0, 1, 6},
        {"0", 0, 0, 0, 7},
        {"1 7", 1, 7, 0, 7},
    };
    {
        std::lock_guard<std::mutex> lock(reward_client_lock());
        *reward_client_rewardData() = reward_t{0, 0, 0, 0, 0};
    }
    for (const auto &c : cases) {
        char payload[64];
        int number;
        EXPECT_EQ(get_parse_cmd(0, parse_reward_cmds, va("REWARDS 0;%s", c.payload), &number,
                                payload, sizeof payload),
                  91);
        std::lock_guard<std::mutex> lock(reward_client_lock());
        const reward_t &w = *reward_client_rewardData();
        EXPECT_EQ(w.result, c.result) << c.payload;
        EXPECT_EQ(w.error, c.error) << c.payload;
        EXPECT_EQ(w.available, c.available) << c.payload;
        EXPECT_EQ(w.days, c.days) << c.payload;
    }
}

// ---- Buddies and the ignore list

class SocialLists : public ::testing::Test
{
  protected:
    // Both lists are global and are emptied first. Their files have relative names, so after the
    // change of directory they are written to the temporary home; the data folder has to exist
    // there for the buddies.
    void SetUp() override
    {
        buddy_deinit();
        ignore_clear();
        cd = new kvtest::ChangeDir(home.path());
        mkdir("data", 0755);
        saved_nick = get_master_nick();
        said.clear();
        console_set_listener(listen);
    }
    void TearDown() override
    {
        console_set_listener(nullptr);
        set_username(saved_nick.c_str());
        buddy_deinit();
        ignore_clear();
        delete cd;
    }
    TempDir home;
    kvtest::ChangeDir *cd = nullptr;
    std::string saved_nick;
};

TEST_F(SocialLists, BuddiesAreCleanedAndRoundTripThroughTheirFile)
{
    // The clan tag is cut off and the name put in lower case before it is stored, so "[ABC]Foo" is
    // held as foo and the next call finds it there already: 2 means that nothing was added.
    EXPECT_EQ(buddy_add("[ABC]Foo", -1, -1, 0, 0), 0);
    EXPECT_EQ(buddy_add("foo", -1, -1, 0, 0), 2);
    EXPECT_EQ(buddy_ismember("FOO", 0), 1);
    EXPECT_EQ(buddy_ismember("FOO", 1), 0);
    EXPECT_EQ(buddy_add("uke", 4102444800LL, 250, 0, 0), 0); // a time past 2038
    // Two buddies are stored, so 2 is one past the end. An index out of range on either side gives
    // a text to show, not a null pointer.
    EXPECT_STREQ(buddy_list_get_at(2), "---");
    EXPECT_STREQ(buddy_list_get_at(-1), "---");
    ASSERT_EQ(buddy_save(), 0);
    EXPECT_EQ(kvtest::read_file("data/buddies.txt"), "foo -1 -1\r\nuke 4102444800 250\r\n");

    // The file as a user might have edited it: plain line ends, numbers missing, a name listed
    // twice, an empty line and a name of 100 characters. Three buddies come out of it. The second
    // sensei line is dropped whole, so the first one's time stays -1 and doesn't become 1.
    kvtest::write_file("data/buddies.txt", "Sensei\n[X]Uke 5\nsensei 1 2\n\n" + std::string(100, 'z') + " 1 1\n");
    buddy_deinit();
    buddy_init();
    ASSERT_EQ(buddy_list_get_size(), 3);
    // The first and next calls share one position in the list and depend on this order. The size
    // was asserted above, so the third name exists when its length is taken; the call after it
    // gives null.
    EXPECT_STREQ(buddy_list_get_first(), "sensei");
    EXPECT_STREQ(buddy_list_get_next(), "uke");
    EXPECT_EQ(strlen(buddy_list_get_next()), 63u);
    EXPECT_EQ(buddy_list_get_next(), nullptr);
    EXPECT_EQ(buddy_get(0)->last_seen_time, -1);
    EXPECT_EQ(buddy_get(1)->last_seen_time, 5);
    EXPECT_EQ(buddy_get(1)->qi, -1);
    EXPECT_STREQ(buddy_get(0)->server, "offline");
    EXPECT_EQ(buddy_remove("SENSEI", 0), 0);
    EXPECT_EQ(buddy_remove("sensei", 0), 1);
    // The entries behind a removed one move up, so uke is now number 0.
    EXPECT_STREQ(buddy_list_get_at(0), "uke");
}

TEST_F(SocialLists, BuddyAndIgnoreCommands)
{
    parse_api_cmd("listbuddy");
    EXPECT_EQ(said, (std::vector<std::string>{"You didn't add any buddy yet. Use /addbuddy or /ab to add one.",
                                              "e.g.: /addbuddy uke"}));
    said.clear();
    parse_api_cmd("addbuddy Uke");
    parse_api_cmd("addbuddy uke");
    parse_api_cmd("removebuddy tori");
    parse_api_cmd("listbuddy");
    // The answers repeat the name as it was typed, "Uke", while the list and the file hold it as
    // uke. That is also why the second command finds it there.
    EXPECT_EQ(said, (std::vector<std::string>{"Uke was added to your buddies list.",
                                              "uke is already in your buddies list.",
                                              "tori is not in your buddies list.", "Your buddies:",
                                              "uke"}));
    // The command has written the file by itself; nothing here called buddy_save.
    EXPECT_EQ(kvtest::read_file("data/buddies.txt"), "uke -1 -1\r\n");
    said.clear();
    set_username("sensei");
    parse_api_cmd("ignore add [K]Bob");
    parse_api_cmd("ignore add bob");
    parse_api_cmd("ignore remove tom");
    parse_api_cmd("ignore list");
    parse_api_cmd("ignore what");
    EXPECT_EQ(said, (std::vector<std::string>{"[K]Bob was added to your ignore list.",
                                              "bob is already in your ignore list.",
                                              "tom is not in your ignore list.", "bob",
                                              "Usage: /ignore help - show commands"}));
}

TEST_F(SocialLists, IgnoredSendersLinesAreDroppedAndTheFileKeepsLowerCaseNames)
{
    set_username("Sensei");
    ignore_add("[CLAN]Troll");
    ignore_add("sensei");
    struct {
        const char *line;
        bool ignored;
    } cases[] = {
        {"^05troll^00: hello", true},     {"%123troll^00: hello", true},
        {"^05TROLL^00: hi", true},         {"^05friend^00: hello", false},
        {"^05sensei^00: my own line", false}, // the own account is never dropped
        {"^1", false},                     {"trol", false},
        {"^05tr^00: too short", false},    {"no colour code at all", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ignore_message(c.line), c.ignored) << c.line;
    EXPECT_FALSE(ignore_ismember(nullptr));
    // sensei was added above and is in the exported file, yet it doesn't count as ignored: it is
    // the name of the account in use, whatever its case or clan tag.
    EXPECT_FALSE(ignore_ismember("[x]SENSEI"));

    ignore_export();
    EXPECT_EQ(kvtest::read_file("ignorelist.txt"), "troll\r\nsensei\r\n");
    kvtest::write_file("ignorelist.txt", "troll\r\n" + std::string(80, 'q') + "\r\n");
    // The list still holds troll and sensei, and importing adds to it. troll is there already, so
    // only the long name is new, cut to 31 characters. The second import must add nothing, which
    // means that the cut name is recognised too: three entries remain.
    ignore_import();
    ignore_import();
    ASSERT_EQ(ignore_get_list().size(), 3u);
    EXPECT_EQ(strlen(ignore_get_list()[2].name), 31u);
}

// ---- The typed-line queue and the attention request

TEST(TypedLines, TheRingKeepsTheNewestLines)
{
    static kv_queue q;
    q.clear();
    char out[300];
    for (int i = 1; i <= 5; i++)
        q.force_push(va("line %i", i));
    // For peek_fifo 0 is the newest line and the number counts back in time: of five lines, 4 is
    // the first one pushed. 5 is past the end and gives an empty text, as it does for peek_lifo,
    // which counts from the oldest line.
    q.peek_fifo(out, sizeof out, 4);
    EXPECT_STREQ(out, "line 1");
    q.peek_fifo(out, sizeof out, 5);
    EXPECT_STREQ(out, "");
    q.peek_lifo(out, sizeof out, 5);
    EXPECT_STREQ(out, "");
    for (int i = 6; i <= 1030; i++)
        q.force_push(va("line %i", i));
    q.peek_fifo(out, sizeof out, 0);
    EXPECT_STREQ(out, "line 1030");
    q.peek_fifo(out, sizeof out, 1023);
    EXPECT_STREQ(out, "line 7");
    q.peek_lifo(out, sizeof out, 0);
    EXPECT_STREQ(out, "line 7");
    q.force_push(std::string(300, 'x').c_str());
    q.peek_fifo(out, sizeof out, 0);
    // out has room for 299 characters, so the cut to 255 was made by the queue and not by this
    // buffer.
    EXPECT_EQ(strlen(out), 255u);
}

TEST(AttentionRequest, OneRequestAtATime)
{
    user_alert_start();
    // A second start while one request is running is not counted: the single stop below must end
    // it.
    user_alert_start();
    EXPECT_TRUE(user_alert_active());
    user_alert_stop();
    EXPECT_FALSE(user_alert_active());
}

// ---- The pop-up's room operations and the chat commands

TEST_F(SideWorld, PopupOperationsSendOneLineEach)
{
    GamePeer game(home.path(), R"([{"sleep": 30}])");
    ASSERT_GT(game.port(), 0);
    ASSERT_EQ(net.init(game.address().c_str(), 30), 0);
    get_gamestate()->game_type = 1;
    // The line break is taken out of the name, so the rest can't reach the server as a second
    // command: "kick ukeop me" is one line.
    api_kick("uke\r\nop me");
    api_mute("uke");
    api_unmute("uke");
    api_fspec("uke");
    api_fenter("uke");
    api_fknock("uke");
    // This one and api_scramble are given an argument like the others but send the bare word, as
    // the expected text shows.
    api_spec_all("ignored");
    api_nudge_up("uke");
    api_nudge_down("uke");
    api_scramble("x");
    api_op("tori");
    api_deop("tori");
    api_stats("tori");
    api_whisper("tori  see you");
    parse_api_cmd("shout over here");
    // The text stops right after "SHOUT 0;" because the numbers that follow depend on the view and
    // aren't fixed; the end of that line is checked by itself below.
    const std::string want = "kick ukeop me\nmute uke\nunmute uke\nfspec uke\nfenter uke\nfknock uke\n"
                             "specall\nnudgeup uke\nnudgedown uke\nscramble\nop tori\ndeop tori\n"
                             "stats tori\nwhisper tori see you\nSHOUT 0;";
    std::string got;
    for (int i = 0; i < 300 && got.size() < want.size(); i++) {
        usleep(10000);
        got = game.received();
    }
    // The shout's end may arrive after the loop above has stopped. got has to be complete here,
    // because it is compared later with everything the game peer received.
    for (int i = 0; i < 300 && got.find(" over here\n") == std::string::npos; i++) {
        usleep(10000);
        got = game.received();
    }
    EXPECT_EQ(got.substr(0, want.size()), want);
    // The shout line: the point and direction, three zeros, the text.
    EXPECT_NE(got.find(" 0 0 0 over here\n"), std::string::npos) << got;
    // Offline the online-only ones send nothing; a shout goes to the ring.
    get_gamestate()->game_type = 0;
    api_kick("uke");
    parse_api_cmd("shout at home");
    // Time for a line to arrive that should not have been sent; without it the comparison below
    // could pass too early.
    usleep(100000);
    EXPECT_EQ(game.received(), got);
    bool ringed = false;
    for (const shout_t &sh : shouts)
        ringed = ringed || strcmp(sh.text, "at home") == 0;
    EXPECT_TRUE(ringed);
}

TEST_F(SideWorld, TabsAndHistory)
{
    said.clear();
    set_chat_tab(0);
    parse_api_cmd("closetab");
    EXPECT_TRUE(said_line("main tab can't be closed"));
    // The history is a global that other tests may have filled, so it is emptied before and after.
    history_queue.clear();
    push_history("/first");
    push_history("second");
    said.clear();
    parse_api_cmd("history");
    // The oldest line comes first, and the history command isn't listed itself: lines get in
    // through push_history, not by being run.
    EXPECT_EQ(said, (std::vector<std::string>{"/first", "second"}));
    history_queue.clear();
}

} // namespace

// ---- The account login and the item, flame and shop commands

#include "downloader.h"
#include "https_peer.h"
#include "kv_console_online.h"
#include "kv_login.h"

namespace
{

class AccountCommands : public ::testing::Test
{
  protected:
    // The login state is global, so it is reset along with the list of said lines. The web hosts
    // aren't set here; a test that needs them calls serve().
    void SetUp() override
    {
        cd.reset(new kvtest::ChangeDir(dir.path()));
        mkdir("data", 0755);
        saved_nick = get_master_nick();
        said.clear();
        console_set_listener(listen);
        login_reset_state();
    }
    // Waits up to 5 s for a login check that is still running, because its answer would otherwise
    // arrive after the peer and the directory are gone, or in the next test. The settings are
    // reset only after that.
    void TearDown() override
    {
        for (int i = 0; i < 500 && login_check_running(); i++) {
            login_poll();
            usleep(10000);
        }
        login_poll();
        console_set_listener(nullptr);
        set_main_site("");
        set_web_hosts("", "", "");
        login_reset_state();
        set_username(saved_nick.c_str());
        set_temp_nick("");
        set_temp_password("");
        is_logged_in = 0;
    }
    // Starts a local HTTPS peer that answers as the cues say, and points the site settings at it.
    // The assertion leaves only this helper when it fails; the test itself runs on.
    void serve(const std::string &cues)
    {
        mkdir((dir.path() + "/srv").c_str(), 0777);
        peer.reset(new kvtest::HttpsPeer(dir.path() + "/srv", cues, dir.path() + "/ca.pem"));
        ASSERT_GT(peer->port(), 0);
        // The peer leaves its own authority's certificate in ca.pem. The client needs it as
        // cacert.pem in the working directory to be able to verify the peer.
        kvtest::write_file("cacert.pem", kvtest::read_file("ca.pem"));
        set_main_site(peer->base().c_str());
        set_web_hosts(peer->base().c_str(), "", "");
    }
    void settle()
    {
        for (int i = 0; i < 1000 && login_check_running(); i++) {
            login_poll();
            usleep(10000);
        }
        // The check can end between the last poll and the loop's test, so one more poll takes over
        // its result.
        login_poll();
    }
    bool said_line(const std::string &text)
    {
        for (const std::string &s : said)
            if (s == text)
                return true;
        return false;
    }
    kvtest::TempDir dir;
    std::unique_ptr<kvtest::ChangeDir> cd;
    std::unique_ptr<kvtest::HttpsPeer> peer;
    std::string saved_nick;
};

TEST_F(AccountCommands, LoginIsSetOnlyByAnAcceptedCheck)
{
    struct {
        const char *cue;
        int logged_in;
        const char *temp_nick; // after the check
        bool not_verified;
    } cases[] = {
        {R"({"body": "PASS"})", 1, "bob", false},
        {R"({"body": "Wrong password for this account"})", 0, "before", false},
        // A transfer failure is no accepted login.
        {R"({"redirect": "/elsewhere", "body": "PASS"})", 0, "bob", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cue);
        // The old peer has to end before the new one starts. The assignment in serve() alone would
        // do it the other way round, as the new object is made before the old one is deleted.
        peer.reset();
        serve(std::string("{\"/cp/login.php\": ") + c.cue + "}");
        said.clear();
        // Starts at the opposite of what is expected, so a check that leaves the flag alone fails
        // in every case.
        is_logged_in = c.logged_in ? 0 : 1;
        set_temp_nick("before");
        set_temp_password("old");
        api_login("bob Secret1a");
        settle();
        EXPECT_EQ(is_logged_in, c.logged_in);
        EXPECT_STREQ(get_temp_nick(), c.temp_nick);
        EXPECT_EQ(said_line("Login not verified: the account service could not be reached"),
                  c.not_verified);
    }
}

TEST_F(AccountCommands, MultiBuyChecksItsList)
{
    set_username("sensei");
    struct {
        const char *arg;
        const char *said;
    } cases[] = {
        {"2 10,x", "Invalid seperator used. (x)"},
        {"3 10,11", "Invalid item id. (0 at 2)"},
        {"11 1", "Too much items."},
        {"0 1", "Invalid item count."},
        {"2", "Invalid item count."},
        {"2 5,-1", "Invalid seperator used. (-)"},
        {"2 5,,", "Invalid item id. (0 at 1)"},
        {"2 5,6", "The shop page needs the setting webhost"},
    };
    for (const auto &c : cases) {
        said.clear();
        api_multi_buy_item(c.arg);
        ASSERT_EQ(said.size(), 1u) << c.arg;
        EXPECT_EQ(said[0], c.said) << c.arg;
    }
    said.clear();
    // The id is checked before the account. From the next call on there is no account, and a good
    // id is refused for that reason.
    api_buy_item("0");
    set_username("");
    api_buy_item("5");
    api_inventory("");
    EXPECT_EQ(said, (std::vector<std::string>{"Invalid item id.", "Please log in to make purchase.",
                                              "Please log in to view inventory"}));
}

TEST_F(AccountCommands, LoadFlameChecksItsIdsAgainstTheCache)
{
    std::string cache;
    // 500 records numbered from 0, so 499 is the last id there is. The range in the message
    // follows from the size of this file.
    for (int i = 0; i < 500; i++)
        cache += "# flame " + std::to_string(i) + "\n";
    kvtest::write_file("data/flames.dat", cache);
    flame_cache_size = 0; // read this cache, not one an earlier test left loaded
    said.clear();
    // The first number has to be 0 or 1; the five ids after it are fine, so the usage line can
    // only be about the 2.
    api_loadflame("2 1 2 3 4 5");
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Usage: /loadflame 0|1 <flameid> <flameid> <flameid> <flameid> <flameid>"}));
    said.clear();
    api_loadflame("0 1 2 3 4 600");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "Flameid ranges from 1 to 499");
    said.clear();
    api_loadflame("0 1 2 3 4 500"); // one past the last record
    EXPECT_EQ(said.size(), 2u);
    // Without a cache the choice waits for the download.
    remove("data/flames.dat");
    said.clear();
    api_loadflame("1 1 2 3 4 5");
    EXPECT_EQ(said, (std::vector<std::string>{"Downloading flames cache."}));
}

TEST_F(AccountCommands, DirListsAPlayersFilesByExtension)
{
    mkdir("custom", 0755);
    mkdir("custom/uke", 0755);
    for (const char *f : {"a.ogg", "b.ogg", "c.tga", "item.dat"})
        kvtest::write_file(std::string("custom/uke/") + f, "x");
    api_dir_list("uke ogg");
    // The last line is the count of files and is left out. The names are sorted because a
    // directory gives them in no fixed order.
    std::vector<std::string> got(said.begin(), said.end() - 1);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"a.ogg", "b.ogg"}));
    EXPECT_EQ(said.back(), "Found 2 files");
    said.clear();
    api_dir_list("uke");
    EXPECT_EQ(said.back(), "Found 4 files");
    said.clear();
    api_dir_list("");
    // A name that leads out of the custom folder is refused before any folder is read.
    api_dir_list("../.. ogg");
    EXPECT_EQ(said, (std::vector<std::string>{"Usage: /dir <username> [*|ogg|tga|wav|dat|obj]",
                                              "Invalid player name ../.."}));
}

} // namespace

namespace
{

TEST_F(SideWorld, TheSearchWaitsWhileThisClientIsNextInTheQueue)
{
    GamePeer game(home.path(), R"([{"sleep": 30}])");
    ASSERT_GT(game.port(), 0);
    ASSERT_EQ(net.init(game.address().c_str(), 30), 0);
    get_gamestate()->game_type = 1;
    SidePeer lobby(home.path(), "matchmake");
    ASSERT_GT(lobby.port(), 0);
    matchmake_client_connect(lobby.address().c_str(), "sensei", "secret", main_tab);
    // Polled with matchmake_poll and not the client's own poll, because the pause that follows
    // from the game's queue is decided there. The search has to be out first, so that the two
    // later lines can be told from it.
    ASSERT_TRUE(wait_for([&] { return lobby.received().find("matchmake 0 0 0\n") != std::string::npos; },
                         10, matchmake_poll));
    int in_queue = get_gamestate()->in_queue;
    get_gamestate()->in_queue = 1; // listed, first in line (place 0)
    matchmake_poll();
    // The second poll sees the same place in the queue and must send nothing new. The text
    // expected below shows it: the line with pause 1 is followed directly by the one with 0.
    matchmake_poll();
    EXPECT_EQ(matchmake_get_pause(), 1);
    get_gamestate()->in_queue = 0;
    matchmake_poll();
    EXPECT_EQ(matchmake_get_pause(), 0);
    EXPECT_TRUE(wait_for(
        [&] { return lobby.received().find("matchmake 0 0 1\nmatchmake 0 0 0\n") != std::string::npos; }, 5))
        << lobby.received();
    get_gamestate()->in_queue = in_queue;
}

} // namespace
