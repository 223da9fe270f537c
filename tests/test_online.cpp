// Online play: the room records, the game server's lines applied to the
// client, the login and the lines the client sends, and whole matches of
// two client processes against the local game peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "blood.h"
#include "config.h"
#include "game_peer.h"
#include "ghost.h"
#include "history.h"
#include "kv_bout.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_money.h"
#include "kv_network.h"
#include "kv_rpg.h"
#include "kv_spectator.h"
#include "lua_host_fixture.h"
#include "lua_wrapper.h"
#include "match_fixture.h"
#include "network.h"
#include "opener.h"
#include "player_customs.h"
#include "options.h"
#include "protocol.h"
#include "replay.h"
#include "rules.h"
#include "sdl.h"
#include "simloop.h"
#include "string_util.h"
#include "test_util.h"
#include "unicode.h"
#include "util.h"

using kvtest::GamePeer;
using kvtest::TempDir;

namespace
{

// ---- Room records

TEST(RoomRecords, BeltsRanksMarksAndStreaks)
{
    struct {
        int qi;
        const char *name;
        int belt;
        int to_next;
    } cases[] = {
        {19999, "Master", 4, 1}, {20000, "Custom", 3, 30000},
        {0, "White", 20, 20},    {1000000, "Elite", 0, 0},
        {-1, "", 20, 0},         {519, "Brown", 15, 481},
    };
    for (auto &c : cases) {
        EXPECT_STREQ(get_rank_name(c.qi), c.name) << c.qi;
        EXPECT_EQ(get_belt_id(c.qi), c.belt) << c.qi;
        EXPECT_EQ(get_levels_to_next_rank(c.qi), c.to_next) << c.qi;
    }
    float rgba[4];
    EXPECT_STREQ(get_rank_color(-5, rgba), "White");
    EXPECT_EQ(get_belt_level(14), 1000);

    char mark[8];
    get_achievement_str(0x801, sizeof mark, mark);
    EXPECT_STREQ(mark, "?");
    get_achievement_str(0, sizeof mark, mark);
    EXPECT_STREQ(mark, " ");
    EXPECT_EQ(get_achievement_id(0x801), 12);
    EXPECT_STREQ(get_streak_line(3), "***");
    EXPECT_STREQ(get_streak_line(0), "");
    EXPECT_STREQ(get_streak_line(16), "MANY");
}

TEST(RoomRecords, CodecsKeepToTheirBuffersAndRanges)
{
    rank_t r;
    memset(&r, 0, sizeof r);
    // Over-long words are cut at their buffers; the BOUT country matches
    // three characters, the SPECINFO country two.
    std::string longname(400, 'n'), longtag(60, 't');
    std::string bout =
        "7 519 3 2 0 1 " + longname + " 0 0 0 0 eng " + longtag + " 0 Grand_Master 5 1 12 34";
    parse_bout_str(bout.c_str(), &r);
    EXPECT_EQ(r.net_id, 7);
    EXPECT_EQ(strlen(r.name), 255u);
    EXPECT_EQ(strlen(r.tag), 31u);
    EXPECT_STREQ(r.country_code, "ENG");
    EXPECT_STREQ(get_country_code(r.country_index), "ENG");
    EXPECT_STREQ(r.title, "Grand Master");
    EXPECT_EQ(r.ranking, 5);
    EXPECT_EQ(r.kc_gained, 34);
    parse_specinfo_str("8 20 1 0 0 0 0 0 ENG tag title -1 0 0 0 0", &r);
    EXPECT_STREQ(get_country_code(r.country_index), "EN");
    EXPECT_STREQ(r.title, ""); // unranked: no title

    rpg_t rpg;
    memset(&rpg, 0, sizeof rpg);
    parse_rpg_str("250 150 300 400 2000 300", &rpg);
    EXPECT_EQ(rpg.speed, 0);
    EXPECT_EQ(rpg.endurance, 150);
    EXPECT_EQ(rpg.strength, 0);
    EXPECT_EQ(rpg.x, 0);
    EXPECT_EQ(rpg.y, 0);
    EXPECT_EQ(rpg.z, 300);

    opener_t o;
    memset(&o, 0, sizeof o);
    std::string opener = std::string(50, 'a') + " 1 2 3 4 5 6 7 8 word " + std::string(100, 'x');
    EXPECT_EQ(parse_opener_str(opener.c_str(), &o), 11);
    EXPECT_EQ(strlen(o.name), 31u);
    EXPECT_EQ(strlen(o.text), 63u);
    const int stored[8] = {1, 2, 3, 4, 6, 7, 8, 5};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(o.values[i], stored[i]) << i;

    int states[20];
    for (int &s : states)
        s = 4;
    char text[23];
    joint_to_input(states, 1, 1, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(20, 'r') + "++");
}

// ---- The server's lines applied

class ServerLines : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        pending = 0;
        saved_gs = *get_gamestate();
        get_gamestate()->net_id = 5;
        // The chat reaches its store through the scripting host.
        std::string cmd = "mkdir -p '" + home.file("data/script/system") + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        kvtest::write_file(home.file("data/script/startup.lua"),
                           kvtest::read_file(KV_SOURCE_DIR "/resources/data/script/startup.lua"));
        cd = new kvtest::ChangeDir(home.path());
        host = new DIRodAvoruvo();
        init_chat();
        clear_chats();
        saved_network = network;
        network = nullptr;
    }
    void TearDown() override
    {
        network = saved_network;
        delete host;
        delete cd;
        *get_gamestate() = saved_gs;
        clear_bouts();
        BuiltInWorldTest::TearDown();
    }
    void line(const std::string &text) { parse_cmd_type(1, text.c_str(), &pending); }
    // The newest line of chat tab `tab`, as UTF-8.
    static std::string last_chat(int tab)
    {
        const chat_tab_t &t = chat_tabs[tab];
        if (t.last < 0)
            return "";
        char out[1024];
        utf162char(out, chats[tab][t.last % CHAT_LINES].text, sizeof out);
        return out;
    }
    static int last_type(int tab)
    {
        const chat_tab_t &t = chat_tabs[tab];
        return t.last < 0 ? -1 : chats[tab][t.last % CHAT_LINES].type;
    }
    char pending;
    gamestate_t saved_gs;
    Network *saved_network;
    TempDir home;
    kvtest::ChangeDir *cd = nullptr;
    DIRodAvoruvo *host = nullptr;
};

TEST_F(ServerLines, QueueListsCommitAtTheirEndRow)
{
    for (int i = 0; i < 4; i++)
        line("BOUT " + std::to_string(i) + ";" + std::to_string(i + 4) + " " +
             std::to_string(i * 1000) + " 2 0 0 0 name" + std::to_string(i) +
             " 0 0 0 0 US tag 0 title 3 0 0 0\n");
    // Until the end row the committed list is the old one.
    EXPECT_EQ(get_gamestate()->num_bouts, 0);
    line("MATCHMAKE_STREAK 2;***\n");
    line("BOUT 4;-1 0 0 0 0 0 x 0 0 0 0 0 0 0 0 -1 0 0 0\n");
    EXPECT_EQ(get_gamestate()->num_bouts, 4);
    EXPECT_STREQ(get_bout(1)->name, "name1");
    EXPECT_STREQ(get_bout(1)->caption, "Black BELT, RANK 2");
    EXPECT_STREQ(get_bout(2)->rank.streak_text, "***");
    EXPECT_EQ(get_gamestate()->in_queue, 1); // net id 5 is row 1
    EXPECT_EQ(get_bout_queue_number(), 0);
    EXPECT_EQ(get_bout_player(), 1);
    // A new row 0 with net id -1 empties the list at once.
    line("BOUT 0;-1 0 0 0 0 0 x 0 0 0 0 0 0 0 0 -1 0 0 0\n");
    EXPECT_EQ(get_gamestate()->num_bouts, 0);
    EXPECT_EQ(get_bout(1)->net_id, 0);
    // Rows past the queue's 32 change nothing.
    line("BOUT 40;9 0 0 0 0 0 far 0 0 0 0 US tag 0 t 0 0 0 0\n");
    EXPECT_EQ(get_tmp_bouts()[40].net_id, 0);
}

TEST_F(ServerLines, UsersSpectatorsAndStatistics)
{
    std::string first, second;
    for (int i = 0; i < 20; i++)
        first += "u" + std::to_string(i) + "\t";
    for (int i = 0; i < 15; i++)
        second += "v" + std::to_string(i) + "\t";
    line("USERS 0;" + first + "\n");
    line("USERS 20;" + second + "\n");
    EXPECT_EQ(get_gamestate()->num_users, 32);
    EXPECT_STREQ(get_users()->names[31], "v11");
    line("USERS 40;x\n"); // outside the list
    EXPECT_EQ(get_gamestate()->num_users, 32);

    line("SPECSTATE 0;3 alice\t2 bob\n");
    EXPECT_EQ(get_gamestate()->num_specs, 2);
    EXPECT_STREQ(get_spectator()->names[1], "bob");
    EXPECT_EQ(get_spectator()->flags[0][1], 1);
    EXPECT_EQ(get_spectator()->flags[1][0], 0);
    line("SPECINFO 1;9 700 2 0 0 0 0 0 EN tag title 3 1 0x800 0 0\n");
    EXPECT_EQ(get_spectator()->ranks[1].qi, 700);
    EXPECT_STREQ(get_spectator()->ranks[1].achievement_mark, "?");

    line("PLAYERSTATS 0;12 1500.5 3 4 77\n");
    EXPECT_EQ(get_moneys()->value3, 77);
    line("MATCHMAKE_STREAK 99;x\n"); // ignored row
    line("CLANWAR 1;40 Wolves\n");
    EXPECT_TRUE(get_clan_war(1)->active);
    EXPECT_STREQ(get_clan_war(1)->name, "Wolves");
    line("CLANWAR -1;\n");
    EXPECT_FALSE(get_clan_war(1)->active);
    line("BET 1;3 250\n");
    EXPECT_EQ(get_player(1)->bet[1], 3);
    EXPECT_EQ(get_player(1)->bet[0], 250);
}

TEST_F(ServerLines, ChatTypesWhispersAndEcho)
{
    options[OPT_PLAYERTEXT].value = 1;
    line("SAY 0;welcome\n");
    EXPECT_EQ(last_chat(main_tab), "welcome");
    EXPECT_EQ(last_type(main_tab), 1);
    line("SAY 5;^85me\n");
    EXPECT_EQ(last_chat(main_tab), "^92me");
    EXPECT_EQ(last_type(main_tab), 16);
    line("SAY 3;you\n");
    EXPECT_EQ(last_type(main_tab), 8);

    // A two-character nick shows only the text.
    line("WHISPER 3;5 *ab hello there\n");
    EXPECT_EQ(last_chat(main_tab), "hello there");
    EXPECT_EQ(last_type(main_tab), 32);

    // A short echo payload has no character 1500 to read.
    line("ECHO 0;AAAA\n");
    EXPECT_EQ(last_chat(get_chat_tab()), "echo test failed\n");
    std::string echo(1500, 'A');
    line("ECHO 0;" + echo + "\n");
    EXPECT_EQ(last_chat(get_chat_tab()), "echo test succeded");

    line("DISCONNECTED 0;Server restarting\r\n");
    // Only hosts this client knows may take its login.
    EXPECT_FALSE(net_forward_allowed("evil.example:20184"));
    EXPECT_TRUE(net_forward_allowed(va("%s:1", net_game_host())));
    EXPECT_STREQ(get_disconnect_message(), "Server restarting");
}

TEST_F(ServerLines, ResultsEarningsAndTheGameLine)
{
    net_gameinfo_t *gi = get_net_gameinfo();
    memset(gi, 0, sizeof *gi);
    line("BOUT 0;5 100 1 0 0 0 me 0 0 0 0 US t 0 x 0 0 0 0\n");
    line("BOUT 1;6 200 1 0 0 0 you 0 0 0 0 US t 0 x 0 0 0 0\n");
    line("BOUT 2;-1 0 0 0 0 0 x 0 0 0 0 0 0 0 0 -1 0 0 0\n");

    get_player(0)->injury = 12.7f;
    line("GAME 3;10 20\n");
    EXPECT_EQ(gi->score[1], 20);
    EXPECT_EQ(gi->injury[0], 12); // list B: the injuries
    EXPECT_EQ(gi->frame, 3);
    EXPECT_EQ(get_worldstate()->state_mask & NET_STATE_GAMEINFO, NET_STATE_GAMEINFO);
    line("GAME 4;10 20 30 40\n");
    EXPECT_EQ(gi->injury[1], 40);

    // Rewards before the result are kept for the end of the match.
    worldstate_t *w = get_worldstate();
    for (int i = 0; i < MAX_FIGHTERS; i++)
        w->winners[i] = w->losers[i] = -1;
    line("EARNED 0;300 150 9 3 25 7\n");
    EXPECT_STREQ(get_earned_cached(), "300 150 9 3 25 7\n");

    line("WIN 120;2 0 1 4 5 1.0 2.0 3.0 9\n");
    EXPECT_EQ(gi->game_over, 1);
    EXPECT_EQ(gi->game_over_frame, 120);
    EXPECT_STREQ(gi->winner_rows[0].name, "me");
    EXPECT_STREQ(gi->loser_rows[1].name, "you");
    EXPECT_EQ(gi->winner_rows[1].net_id, -1);
    // Type 2 marks the loser lost at that frame.
    EXPECT_EQ(gi->lost_frame[1], 120);
    EXPECT_EQ(gi->lost_value[1], 1);
    EXPECT_EQ(get_player(1)->net_state_mask & NET_STATE_GAMEOVER, NET_STATE_GAMEOVER);

    w->winners[0] = 0;
    w->winners[1] = -1;
    w->losers[0] = -1;
    w->losers[1] = 1;
    cmd_net_earned_cached();
    EXPECT_STREQ(get_earned_cached(), "");
    EXPECT_EQ(gi->winner_rows[0].rank.kc_gained, 25);
    EXPECT_EQ(gi->winner_rows[0].rank.qi, 300);
    // The loser row is not this client's: it keeps its Qi.
    EXPECT_EQ(gi->loser_rows[1].rank.qi, 200);

    // Winner and loser slots past the fighters name no row.
    line("WIN 130;1 7 -3 0 0 0 0 0 0\n");
    EXPECT_EQ(gi->winner_rows[0].net_id, -1);
    EXPECT_EQ(gi->loser_rows[1].net_id, -1);
}

// A peer's FRAME values are any finite floats; where they become whole
// numbers (the result's injuries, a script's get_score) they are held at
// the ends of the int range.
TEST_F(ServerLines, FrameValuesPastTheIntRangeAreHeldAtItsEnds)
{
    net_gameinfo_t *gi = get_net_gameinfo();
    memset(gi, 0, sizeof *gi);
    line("FRAME 90;1e30 -1e30 5 6\n");
    ASSERT_FLOAT_EQ(get_player(0)->injury, 1e30f);
    line("GAME 91;10 20\n");
    EXPECT_EQ(gi->injury[0], INT_MAX);
    EXPECT_EQ(gi->injury[1], INT_MIN);

    lua_State *L = host->getLuaState();
    ASSERT_EQ(luaL_dostring(L, "return get_score(0), get_score(1)"), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tointeger(L, -2), INT_MIN);
    EXPECT_EQ(lua_tointeger(L, -1), INT_MAX);
    lua_pop(L, 2);
}

TEST_F(ServerLines, KickAndWrongVersionCloseTheConnection)
{
    TempDir dir;
    GamePeer peer(dir.path(), R"([{"sleep": 20}])");
    ASSERT_GT(peer.port(), 0);
    Network net;
    network = &net;
    ASSERT_EQ(net.init(peer.address().c_str(), 30), 0);
    line("KICK 0;You were kicked\n");
    EXPECT_FALSE(net.is_connected());
    EXPECT_STREQ(get_disconnect_message(), "You were kicked");
    EXPECT_EQ(last_type(main_tab), 1);

    ASSERT_EQ(net.init(peer.address().c_str(), 30), 0);
    line("KAVOSLAM 32;\n");
    EXPECT_FALSE(net.is_connected());
    EXPECT_EQ(last_chat(main_tab).rfind("Wrong version.", 0), 0u);
    EXPECT_EQ(last_type(main_tab), 4);
    network = nullptr;
}

// A server that never greets is left after the greeting wait; every lost
// connection says why, in the chat and where "Not Connected" stood.
TEST_F(ServerLines, SilentAndBrokenServersAreLeftWithTheirReason)
{
    struct Case {
        const char *steps;
        const char *reason;
    } cases[] = {
        {R"([{"sleep": 20}])", "no greeting within 1 seconds"},
        {R"([{"send": "KAVOSLAM 31;\n"}, {"sleep": 0.3}, {"close": true}])", "closed by the server"},
        {R"([{"send": "KAVOSLAM 31;\n"}, {"sleep": 0.3}, {"send_hex": "505f504f5320303b0000000000"},
             {"sleep": 20}])",
         "malformed line from the server"},
    };
    net_set_greeting_wait(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        TempDir dir;
        GamePeer peer(dir.path(), c.steps);
        ASSERT_GT(peer.port(), 0);
        Network net;
        network = &net;
        ASSERT_EQ(net_connect(peer.address().c_str()), 0);
        bool connected = false;
        gamestate_t *gs = get_gamestate();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            gs->next_ping = gs->frame_tick + 100000; // no keep-alive in the way
            net_poll_connect();
            checkNetworkTraffic();
            connected = connected || net.is_connected();
            if (connected && !net.is_connected())
                break;
            usleep(10000);
        }
        EXPECT_TRUE(connected);
        EXPECT_FALSE(net.is_connected());
        EXPECT_EQ(last_chat(main_tab), std::string("Disconnected. Lost contact with server: ") + c.reason);
        EXPECT_EQ(std::string(get_disconnect_message()), std::string("Disconnected: ") + c.reason);
        network = nullptr;
    }
    net_set_greeting_wait(0);
}

// Without a connection a script's server reset is a lost contact with no
// reason to give: the line says only that.
TEST_F(ServerLines, AResetWithoutAConnectionSaysLostContactAlone)
{
    TempDir dir;
    GamePeer peer(dir.path(), R"([{"send": "KAVOSLAM 31;\n"}, {"sleep": 20}])");
    ASSERT_GT(peer.port(), 0);
    Network net;
    network = &net;
    // A connection made and left by the player: no loss told since.
    ASSERT_EQ(net_connect(peer.address().c_str()), 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!net.is_connected() && std::chrono::steady_clock::now() < end) {
        net_poll_connect();
        usleep(10000);
    }
    ASSERT_TRUE(net.is_connected()) << "no connection to the game peer within 10 s";
    net.disconnect();
    ASSERT_EQ(luaL_dostring(host->getLuaState(), "reset_server()"), 0);
    EXPECT_EQ(last_chat(main_tab), "Disconnected. Lost contact with server");
    EXPECT_EQ(last_type(main_tab), 4);
    network = nullptr;
}

TEST_F(ServerLines, MoneyWritesTheOwnItemFileOnlyWhereItMay)
{
    set_username("Buyer");
    line("MONEY 0;1200 3 4\n");
    EXPECT_EQ(get_moneys()->value1, 1200);
    EXPECT_EQ(get_moneys()->valid, 1);
    // The file was missing: a new one is written, carrying the balance.
    EXPECT_NE(kvtest::read_file("custom/buyer/item.dat").find("\nKC 0;1200 3 4\n"),
              std::string::npos);
    // A later balance rewrites the line of the file that is there.
    line("MONEY 0;950 3 4\n");
    EXPECT_NE(kvtest::read_file("custom/buyer/item.dat").find("\nKC 0;950 3 4\n"),
              std::string::npos);

    // A name that is no single folder touches nothing.
    set_username("..");
    line("MONEY 0;1 2 3\n");
    EXPECT_FALSE(file_exists("custom/item.dat"));
    set_username("");
}

TEST_F(ServerLines, ScriptsAndConsoleGetOnlyWhatTheyMay)
{
    lua_State *L = host->getLuaState();
    ASSERT_EQ(luaL_dostring(L, "function announce_callback(n, t) got_n = n got_t = t end"), 0);
    line("ANNOUNCE 7;hello room\n");
    lua_getglobal(L, "got_n");
    EXPECT_EQ(lua_tointeger(L, -1), 7);
    lua_pop(L, 1);
    // A failing callback is reported and the line dropped.
    ASSERT_EQ(luaL_dostring(L, "function announce_callback() error('no') end"), 0);
    line("ANNOUNCE 1;x\n");

    // RUN reaches only the console's commands for server lines.
    int running = run;
    run = 1;
    line("RUN 0;quit\n");
    EXPECT_EQ(run, 1);
    line("RUN 0;echo from the server\n");
    EXPECT_EQ(last_chat(get_chat_tab()), "from the server");
    run = running;
}

// ---- Against the game peer

// Runs the client's frame step until done() or the seconds pass.
template <typename F> bool frames_until(F done, double seconds)
{
    for (int i = 0; i < seconds * 500; i++) {
        simLoop(0);
        if (done())
            return true;
        usleep(2000);
    }
    return false;
}

// The frame step of one client process: a built-in world, the settings of
// a fresh start, the given account.
void prepare_client(const char *user)
{
    set_num_history(512);
    gamestate.replay_version = 13;
    init_world();
    init_game_rules(0, &cfg_game_rules);
    init_game_rules(1, &game_multi_rules);
    strcpy(cur_mod, "classic");
    set_username(user);
    set_password("secret");
    if (!network)
        network = new Network();
}

std::string to_bytes(const std::vector<double> &v)
{
    return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(double));
}

// One client of the two-client match, run in a child process: logs in,
// commits its joint when frozen with an opponent, and writes the bodies
// once the turn has run. Exit status 0 when it got there.
int play_one_turn(int port, const std::string &out, const char *user, int joint, int state,
                  int grip)
{
    prepare_client(user);
    net_connect(va("127.0.0.1:%i", port));
    bool committed = false;
    bool ok = frames_until(
        [&] {
            gamestate_t *gs = get_gamestate();
            player_t *me = get_player(gs->own_player);
            // The server's match has started: its NEWGAME came after the queue.
            if (!committed && me && gs->server_newgames > 0 && gs->num_bouts >= 2 &&
                ws->turn_frame == 0 && net_is_connected()) {
                me->joint_states[joint] = state;
                me->grips[0] = grip;
                hit_button_step(0);
                committed = me->turn_sent != 0;
            }
            return committed && ws->match_frame > 0 && ws->turn_frame == 0;
        },
        40);
    if (!ok)
        return 2;
    kvtest::write_file(out, to_bytes(kvtest::body_state()));
    return 0;
}

// Forks the two clients and waits for both (at most a minute). A child
// gets the item loaders' thread records but not their threads, and would
// join threads that are not its own: an earlier test's loaders are waited
// for first.
template <typename F> void run_two(F client, int *status)
{
    join_customs_threads();
    pid_t pids[2];
    for (int i = 0; i < 2; i++) {
        pids[i] = fork();
        if (pids[i] == 0) {
            alarm(60);
            _exit(client(i));
        }
    }
    for (int i = 0; i < 2; i++) {
        int st = 0;
        waitpid(pids[i], &st, 0);
        status[i] = WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
    }
}

// The state lines of one turn as the server sends them: text lines for
// player 0, binary blocks for player 1, both from the start placement.
std::string state_lines()
{
    std::string out;
    auto hex = [](const std::string &s) {
        static const char *d = "0123456789abcdef";
        std::string h;
        for (unsigned char c : s) {
            h += d[c >> 4];
            h += d[c & 15];
        }
        return h;
    };
    auto block = [](const std::string &head, const std::vector<double> &values) {
        std::string m = head;
        m += '\0';
        auto word = [&m](uint32_t w) {
            for (int i = 0; i < 4; i++)
                m += (char)((w >> (8 * i)) & 0xff);
        };
        word((uint32_t)values.size() + 1);
        for (double v : values)
            word((uint32_t)packDouble(v));
        m += '\n';
        return m;
    };
    for (int p = 0; p < 2; p++) {
        std::vector<double> pos, qat, zero(NUM_BODIES * 3, 0.0);
        for (int b = 0; b < NUM_BODIES; b++) {
            pos.push_back(0.1 * b + p);
            pos.push_back(0.5);
            pos.push_back(1.0 + 0.05 * b);
            qat.insert(qat.end(), {1.0, 0.0, 0.0, 0.0});
        }
        std::string n = std::to_string(p);
        if (p == 0) {
            std::string l = "POS 0;";
            for (double v : pos)
                l += va(" %.6f", v);
            out += l + "\nQAT 0;";
            for (double v : qat)
                out += va(" %.1f", v);
            out += "\nLINVEL 0;\nANGVEL 0;\n";
        } else {
            out += block("P_POS 1;", pos) + block("P_QAT 1;", qat) + block("P_LINVEL 1;", zero) +
                   block("P_ANGVEL 1;", zero);
        }
        out += "CRUSH " + n + ";\nFRACT " + n + ";\n";
    }
    return hex(out);
}

// ---- A long match of two clients

// FNV-1a over the bytes of the 42 bodies' positions, rotations and
// velocities: equal only when every bit is.
uint64_t body_digest()
{
    const std::vector<double> v = kvtest::body_state();
    const unsigned char *b = reinterpret_cast<const unsigned char *>(v.data());
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < v.size() * sizeof(double); i++)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

constexpr int LONG_TURNS = 20;
constexpr int TURN_FRAMES = 10;
constexpr int LONG_FRAMES = LONG_TURNS * TURN_FRAMES;

// What a match looked like frame by frame: after each physics frame the
// digest of the bodies (entry f for match frame f) and the frame from
// which each joint was torn (-1 for intact joints).
struct MatchTrace {
    std::vector<uint64_t> digests;
    int torn[2][NUM_JOINTS];
    MatchTrace() : digests(LONG_FRAMES + 1, 0) { memset(torn, -1, sizeof torn); }
    // After a frame: its digest, and the joints found torn now. A live
    // break comes after the physics of the frame before, a replay's as its
    // frame starts: `first_torn` names the first frame run with the joint
    // torn either way.
    void frame_done(int first_torn)
    {
        if (ws->match_frame <= LONG_FRAMES)
            digests[ws->match_frame] = body_digest();
        for (int p = 0; p < 2; p++)
            for (int j = 0; j < NUM_JOINTS; j++)
                if (torn[p][j] < 0 && get_player(p)->joint_info[j].status != 0)
                    torn[p][j] = first_torn;
    }
    std::string text() const
    {
        std::string out;
        for (size_t f = 0; f < digests.size(); f++)
            out += va("%zu %016llx\n", f, (unsigned long long)digests[f]);
        for (int p = 0; p < 2; p++)
            for (int j = 0; j < NUM_JOINTS; j++)
                if (torn[p][j] >= 0)
                    out += va("torn %i %i at %i\n", p, j, torn[p][j]);
        return out;
    }
};

// The turn input of one fighter, the same whichever client plays it: some
// joints get a random state and each hand may grip or let go, through the
// player's own input calls.
void random_turn_input(int player, int turn)
{
    std::mt19937 rng(5501u + 97u * (unsigned)turn + 13u * (unsigned)player);
    for (int j = 0; j < NUM_JOINTS; j++) {
        int r = (int)(rng() % 6);
        if (r >= 2)
            set_mussle_state(player, j, r - 1);
    }
    const int hands[2] = {BODY_L_HAND, BODY_R_HAND};
    for (int hand : hands) {
        int g = (int)(rng() % 3);
        if (g != 0)
            set_grip(player, hand, g == 1 ? GRIP_GRIP : GRIP_RELEASE);
    }
}

// One client of the 20-turn match, in a child process: plays its slot's
// random input each turn, and once the turns have run writes in its
// folder trace.txt (the MatchTrace), live.bin (the bodies after every
// frame, frame 0 first), held.txt (frames in which a grip held, frames in
// which blood flew) and saves replay/match.rpl with the room's names.
int play_long_match(int port, const std::string &home, const char *user)
{
    mkdir(home.c_str(), 0755);
    if (chdir(home.c_str()) != 0)
        return 3;
    prepare_client(user);
    net_connect(va("127.0.0.1:%i", port));
    MatchTrace trace;
    std::vector<double> live;
    int turns = 0, last_frame = -1, held = 0, bled = 0;
    bool stepped_once = true;
    bool done = frames_until(
        [&] {
            gamestate_t *gs = get_gamestate();
            player_t *me = get_player(gs->own_player);
            if (!me || gs->server_newgames == 0 || gs->num_bouts < 2 || !net_is_connected())
                return false;
            if (ws->match_frame != last_frame) {
                stepped_once = ws->match_frame == last_frame + 1 || last_frame < 0;
                last_frame = ws->match_frame;
                if (ws->match_frame > 0)
                    trace.frame_done(ws->match_frame);
                std::vector<double> now = kvtest::body_state();
                live.insert(live.end(), now.begin(), now.end());
                for (int p = 0; p < 2; p++)
                    if (get_player(p)->locks[BODY_L_HAND] || get_player(p)->locks[BODY_R_HAND])
                        held++;
                for (int b = 0; b < MAX_BLOOD; b++)
                    if (blood[b].age > 0) {
                        bled++;
                        break;
                    }
            }
            if (!stepped_once)
                return true;
            if (turns < LONG_TURNS && ws->turn_frame == 0 && !me->turn_sent &&
                ws->match_frame == turns * TURN_FRAMES) {
                random_turn_input(gs->own_player, turns);
                hit_button_step(0);
                if (me->turn_sent)
                    turns++;
            }
            return turns == LONG_TURNS && ws->match_frame == LONG_FRAMES && ws->turn_frame == 0;
        },
        45);
    if (!stepped_once)
        return 4; // more than one physics frame in a displayed frame
    if (!done)
        return 2;
    trace.frame_done(ws->match_frame);
    kvtest::write_file("trace.txt", trace.text());
    kvtest::write_file("live.bin", to_bytes(live));
    kvtest::write_file("held.txt", va("%i %i\n", held, bled));
    mkdir("replay", 0755);
    return save_replay("replay/match.rpl", true) == 0 ? 0 : 5;
}

// A replay read into the history, played from its start for the match's
// frames.
MatchTrace play_back()
{
    remove_ghost();
    rewind_match(0);
    un_pause_game();
    MatchTrace t;
    for (int f = 0; f < LONG_FRAMES; f++) {
        step_game(0);
        t.frame_done(ws->match_frame - 1);
    }
    return t;
}

// The lines of a replay from its first FRAME line on: what a re-save keeps
// of the match whatever its header says.
std::string frame_lines(const std::string &text)
{
    size_t at = text.find("\nFRAME ");
    return at == std::string::npos ? "" : text.substr(at + 1);
}

// In a child process, in the folder of a client of the long match: reads
// its replay and writes replay.txt: the largest difference between the
// replay's state lines and the live bodies of their frames, how many
// fighters' state lines it holds, the trace of three playbacks (the file,
// again, and the file saved again and read back), and whether the re-save
// kept every frame line.
int check_long_replay(const std::string &home)
{
    if (chdir(home.c_str()) != 0)
        return 3;
    prepare_client("viewer");
    const std::string live_bytes = kvtest::read_file("live.bin");
    const size_t per_frame = 2 * NUM_BODIES * 13;
    if (live_bytes.size() != (LONG_FRAMES + 1) * per_frame * sizeof(double))
        return 4;
    std::vector<double> live(live_bytes.size() / sizeof(double));
    memcpy(live.data(), live_bytes.data(), live_bytes.size());
    gamestate.replay_mode = 1;
    if (file_load_history_full("replay/match.rpl") != 0)
        return 5;
    double worst = 0;
    int states = 0;
    for (int r = 0; r < ws->history_frames; r++) {
        const history_event *e = get_history(r);
        if (e->frame < 0 || e->frame > LONG_FRAMES)
            return 6;
        for (int p = 0; p < 2; p++) {
            if (!(e->event_mask[p] & 8))
                continue;
            states++;
            for (int b = 0; b < NUM_BODIES; b++) {
                const double *l = &live[e->frame * per_frame + (p * NUM_BODIES + b) * 13];
                const double *got[4] = {e->body_pos[p][b], e->body_quat[p][b],
                                        e->body_linvel[p][b], e->body_angvel[p][b]};
                for (int k = 0, at = 0; k < 4; k++)
                    for (int c = 0; c < (k == 1 ? 4 : 3); c++, at++)
                        worst = std::max(worst, std::fabs(got[k][c] - l[at]));
            }
        }
    }
    const MatchTrace first = play_back();
    const MatchTrace second = play_back();
    if (save_replay("replay/again.rpl", true) != 0)
        return 7;
    const bool kept = frame_lines(kvtest::read_file("replay/again.rpl")) ==
                      frame_lines(kvtest::read_file("replay/match.rpl"));
    if (file_load_history_full("replay/again.rpl") != 0)
        return 8;
    const MatchTrace third = play_back();
    kvtest::write_file("replay.txt", va("worst %g\nstates %i\nkept %i\n", worst, states, kept) +
                                         first.text() + "--\n" + second.text() + "--\n" +
                                         third.text());
    return 0;
}

class TwoClients : public ::testing::Test
{
  protected:
    void SetUp() override { saved_cwd = getcwd(cwd, sizeof cwd) != nullptr; }
    void TearDown() override
    {
        if (saved_cwd) {
            EXPECT_EQ(chdir(cwd), 0);
        }
    }
    struct Turn {
        const char *user;
        int joint, state, grip;
    };
    // Each client plays one turn as turns[i] says (play_one_turn) in a
    // folder of dir; the bodies each wrote, empty for one that did not get
    // there.
    std::array<std::string, 2> play_turns(int port, const std::string &dir, const Turn (&turns)[2])
    {
        const std::string out[2] = {dir + "/a.bin", dir + "/b.bin"};
        int status[2];
        run_two(
            [&](int i) {
                const Turn &t = turns[i];
                return play_one_turn(port, out[i], t.user, t.joint, t.state, t.grip);
            },
            status);
        EXPECT_EQ(status[0], 0);
        EXPECT_EQ(status[1], 0);
        return {kvtest::read_file(out[0]), kvtest::read_file(out[1])};
    }
    // Runs body in the first of the two client processes, once it is
    // set up as alice and connecting to port; the second has nothing to
    // do. The first one's exit status.
    template <typename F> int alice_alone(int port, F body)
    {
        int status[2];
        run_two(
            [&](int i) {
                if (i == 1)
                    return 0;
                prepare_client("alice");
                net_connect(va("127.0.0.1:%i", port));
                return body();
            },
            status);
        return status[0];
    }
    char cwd[4096];
    bool saved_cwd = false;
};

TEST_F(TwoClients, LogInAndSimulateTheRelayedTurnInStep)
{
    TempDir dir;
    GamePeer peer(dir.path(), R"({"players": 2})", true);
    ASSERT_GT(peer.port(), 0);
    const auto [a, b] = play_turns(peer.port(), dir.path(), {{"alice", 4, 1, 1}, {"bob", 7, 2, 0}});
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the two clients' bodies differ after the turn";

    // The peer logs what it relayed; on a busy machine its writes may lag.
    std::string log;
    for (int i = 0; i < 500 && log.find("JOINT 1;") == std::string::npos; i++) {
        usleep(10000);
        log = peer.received();
    }
    EXPECT_NE(log.find("mlogin alice "), std::string::npos);
    EXPECT_NE(log.find("mlogin bob "), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos); // only its digest
    EXPECT_NE(log.find("TUTORIAL 0;alice "), std::string::npos);
    EXPECT_NE(log.find("VERSION 0;2 5.55\n"), std::string::npos);
    // Slots follow the order of the logins: either client may be player 0.
    EXPECT_NE(log.find(";1 0\nJOINT "), std::string::npos); // alice's grip, then her joint
    EXPECT_NE(log.find("; 4 1\n"), std::string::npos);
    EXPECT_NE(log.find("; 7 2\n"), std::string::npos);
}

TEST_F(TwoClients, StateLinesSetBothClientsToTheSameBodies)
{
    TempDir dir;
    // The state holds at match frame 1, where the clients then stand.
    GamePeer peer(dir.path(),
                  "{\"players\": 2, \"game_frame\": 1, \"state_hex\": \"" + state_lines() + "\"}",
                  true);
    ASSERT_GT(peer.port(), 0);
    const auto [a, b] = play_turns(peer.port(), dir.path(), {{"alice", 3, 1, 0}, {"bob", 4, 2, 0}});
    ASSERT_EQ(a.size(), (size_t)2 * NUM_BODIES * 13 * sizeof(double));
    EXPECT_TRUE(a == b);
    // The bodies are where the lines put them (text and blocks alike).
    const double *v = reinterpret_cast<const double *>(a.data());
    EXPECT_NEAR(v[0], 0.0, 1e-6);                            // player 0, body 0, x
    EXPECT_NEAR(v[NUM_BODIES * 13 + 13 * 2 + 0], 1.2, 1e-6); // player 1, body 2, x
}

// Twenty turns of random joint states and grips, with joints the server
// breaks, crushes, fractures and dislocates: both clients take the same
// path bit for bit, tear the joints at the same frames, and save the same
// replay, which plays back the same every time and holds the live bodies
// at its state lines to the file's decimals. Five matches, one path.
TEST_F(TwoClients, ALongMatchWithServerBreaksStaysInStepAndReplays)
{
    // The server's events: a break for a frame in the middle of a later
    // turn (52), a crush, a fracture, a dislocation, and a crush that
    // lists a joint already gone.
    const char *conf = R"({"players": 2, "newgame": "500 10 20 0 0 3 100 0 0 classic",
        "turn_lines": {"2": "BREAK 0;52 4\n", "4": "CRUSH 1; 7\n", "7": "FRACT 0; 9\n",
                       "9": "DISCL 1;128 12\n", "12": "CRUSH 0; 4 15\n"}})";
    std::string first_run;
    for (int run = 0; run < 5; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempDir dir;
        GamePeer peer(dir.path(), conf, true);
        ASSERT_GT(peer.port(), 0);
        const std::string home[2] = {dir.path() + "/c0", dir.path() + "/c1"};
        int status[2];
        run_two(
            [&](int i) {
                return play_long_match(peer.port(), home[i], i ? "bob" : "alice");
            },
            status);
        ASSERT_EQ(status[0], 0);
        ASSERT_EQ(status[1], 0);
        const std::string trace = kvtest::read_file(home[0] + "/trace.txt");
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace, kvtest::read_file(home[1] + "/trace.txt"))
            << "the two clients' bodies or torn joints differ";
        // Torn on both clients at the frames the server gave: the break at
        // 52 (the first frame run without the joint), the lines of a
        // turn's start from that turn's first frame.
        for (const char *torn : {"torn 0 4 at 52\n", "torn 1 7 at 41\n", "torn 0 9 at 71\n",
                                 "torn 1 12 at 128\n", "torn 0 15 at 121\n"})
            EXPECT_NE(trace.find(torn), std::string::npos) << torn;
        int held = 0, bled = 0;
        ASSERT_EQ(sscanf(kvtest::read_file(home[0] + "/held.txt").c_str(), "%i %i", &held, &bled),
                  2);
        EXPECT_GT(held, 0) << "no grip held";
        EXPECT_GT(bled, 0) << "no blood flew";

        const std::string rpl = kvtest::read_file(home[0] + "/replay/match.rpl");
        ASSERT_FALSE(rpl.empty());
        EXPECT_TRUE(rpl == kvtest::read_file(home[1] + "/replay/match.rpl"))
            << "the clients saved different replays";

        int viewer[2];
        run_two([&](int i) { return i ? 0 : check_long_replay(home[0]); }, viewer);
        ASSERT_EQ(viewer[0], 0);
        const std::string report = kvtest::read_file(home[0] + "/replay.txt");
        double worst = 1;
        int states = 0, kept = 0;
        ASSERT_EQ(sscanf(report.c_str(), "worst %lf\nstates %i\nkept %i", &worst, &states, &kept),
                  3);
        EXPECT_LT(worst, 1e-6) << "state lines off the live bodies";
        EXPECT_GE(states, 2 * LONG_TURNS) << "a turn's start without its state lines";
        EXPECT_EQ(kept, 1) << "a re-save changed the frame lines";
        const size_t body = report.find('\n', report.find("kept")) + 1;
        const std::string plays = report.substr(body);
        const size_t cut1 = plays.find("--\n"), cut2 = plays.find("--\n", cut1 + 3);
        ASSERT_NE(cut2, std::string::npos);
        const std::string one = plays.substr(0, cut1);
        EXPECT_EQ(one, plays.substr(cut1 + 3, cut2 - cut1 - 3)) << "a second playback differs";
        EXPECT_EQ(one, plays.substr(cut2 + 3)) << "the re-saved replay plays differently";
        // The replay tears the joints the live match tore, at the same frames.
        auto torn_lines = [](const std::string &t) { return t.substr(t.find("torn ")); };
        EXPECT_EQ(torn_lines(one), torn_lines(trace));
        if (run == 0)
            first_run = trace + one;
        else
            EXPECT_TRUE(first_run == trace + one) << "this run took another path";
    }
}

TEST_F(TwoClients, LostContactMidTurnKeepsTheMatchAndTheSettings)
{
    TempDir dir;
    GamePeer peer(dir.path(), R"({"players": 2, "close_mid_turn": true})", true);
    ASSERT_GT(peer.port(), 0);
    int status[2];
    run_two(
        [&](int i) {
            std::string home = dir.path() + "/c" + std::to_string(i);
            mkdir(home.c_str(), 0755);
            if (chdir(home.c_str()) != 0)
                return 3;
            prepare_client(i ? "bob" : "alice");
            config = new Config();
            // Kept off: a room may switch it off for a player of Qi 19 or more.
            options[OPT_BEGINNER].value = 0;
            save_configuration("before.cfg");
            net_connect(va("127.0.0.1:%i", peer.port()));
            bool committed = false;
            bool lost = frames_until(
                [&] {
                    gamestate_t *gs = get_gamestate();
                    player_t *me = get_player(gs->own_player);
                    if (!committed && me && gs->server_newgames > 0 && gs->num_bouts >= 2 &&
                        ws->turn_frame == 0 && net_is_connected()) {
                        me->joint_states[2] = 1;
                        hit_button_step(0);
                        committed = me->turn_sent != 0;
                    }
                    return committed && !net_is_connected();
                },
                40);
            if (!lost)
                return 4;
            // The game goes on offline for a while.
            for (int k = 0; k < 30; k++)
                simLoop(0);
            mkdir("replay", 0755);
            if (save_replay("replay/lost.rpl", true) != 0)
                return 5;
            if (file_load_history_check("replay/lost.rpl") != 0)
                return 6;
            save_configuration("after.cfg");
            return kvtest::read_file("before.cfg") == kvtest::read_file("after.cfg") ? 0 : 7;
        },
        status);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
}

TEST_F(TwoClients, ForwardFallsBackWhenTheNewServerCannotBeReached)
{
    TempDir dir;
    // The forward names a port where nothing listens, on the same host.
    GamePeer peer(dir.path(), R"({"players": 2, "forward": "127.0.0.1:1"})", true);
    ASSERT_GT(peer.port(), 0);
    const int status = alice_alone(peer.port(), [&] {
        // Connected, forwarded, refused, and back with the first server:
        // its second greeting gets a second login.
        bool back = frames_until(
            [&] {
                std::string log = peer.received();
                return log.find("mlogin alice") != log.rfind("mlogin alice") && net_is_connected();
            },
            30);
        return back ? 0 : 8;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(TwoClients, ForwardMovesToAKnownSecondServer)
{
    TempDir dir;
    GamePeer second(dir.path(), R"({"players": 2})", true);
    ASSERT_GT(second.port(), 0);
    GamePeer first(dir.path(), "{\"players\": 2, \"forward\": \"" + second.address() + "\"}", true);
    ASSERT_GT(first.port(), 0);
    const int status = alice_alone(first.port(), [&] {
        bool moved = frames_until(
            [&] {
                return second.received().find("mlogin alice") != std::string::npos &&
                       net_is_connected();
            },
            30);
        return moved ? 0 : 9;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(TwoClients, AServerStalledMidLineNeverHoldsTheFrames)
{
    TempDir dir;
    // After the login the server sends half a line and then nothing.
    GamePeer peer(dir.path(), R"({"players": 2, "stall": "534159203b68616c66"})", true);
    ASSERT_GT(peer.port(), 0);
    const int status = alice_alone(peer.port(), [] {
        if (!frames_until([] { return get_gamestate()->net_id != 0; }, 20))
            return 10;
        // A second of frames: every one returns at once.
        auto t0 = std::chrono::steady_clock::now();
        int frames = 0;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1)) {
            auto f0 = std::chrono::steady_clock::now();
            simLoop(0);
            if (std::chrono::steady_clock::now() - f0 > std::chrono::milliseconds(500))
                return 11;
            frames++;
        }
        return frames > 50 && net_is_connected() ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
}
} // namespace

// ---- The client's lines

class ClientLines : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        saved = network;
        saved_nick = get_master_nick();
        cd = new kvtest::ChangeDir(home.path());
        peer = new GamePeer(home.path(), R"([{"sleep": 30}])");
        ASSERT_GT(peer->port(), 0);
        network = &net;
        ASSERT_EQ(net.init(peer->address().c_str(), 30), 0);
    }
    void TearDown() override
    {
        network = saved;
        // The login's name would name player 0 in every later game.
        set_username(saved_nick.c_str());
        delete peer;
        delete cd;
        BuiltInWorldTest::TearDown();
    }
    // What the peer has received once it holds `until`.
    std::string received(const std::string &until)
    {
        std::string got;
        for (int i = 0; i < 500 && got.find(until) == std::string::npos; i++) {
            usleep(10000);
            got = peer->received();
        }
        return got;
    }
    TempDir home;
    kvtest::ChangeDir *cd = nullptr;
    GamePeer *peer = nullptr;
    Network net;
    Network *saved = nullptr;
    std::string saved_nick;
};

TEST_F(ClientLines, LinesAsTheServerReadsThem)
{
    net_send_nick("");
    EXPECT_STREQ(get_master_nick(), "Unnamed");
    // A player with no joint set sends an empty JOINT line.
    memset(get_player(0)->joint_states, 0, sizeof get_player(0)->joint_states);
    get_player(0)->grips[0] = get_player(0)->grips[1] = 0;
    net_send_events(0, 0);
    // Arguments are one line each: a line break cannot add a command.
    net_send_kick("bob\nQUIT");
    net_send_whisper("uke", "");
    // A text too long for its line is cut, and the line still ends before
    // the next one.
    net_send_center_print(std::string(2000, 'c').c_str());
    net_send_pass("");
    std::string got = received("pass \n");
    EXPECT_EQ(got, "NICK Unnamed\nGRIP 0;0 0\nJOINT 0;\nkick bob\nwhisper uke \ncenterprint " +
                       std::string(1010, 'c') + "\npass \n");
    EXPECT_STREQ(get_whisper_nick(), "uke");
}

TEST_F(ClientLines, StatisticsGoBeforeTheTutorialLineAndAreThenDeleted)
{
    mkdir("data", 0755);
    // Only graphics report lines go out; other text, a carriage return
    // and an overlong line are dropped, and a last line gets its end.
    kvtest::write_file("data/stats.dat", "STAT_GRF 0;KV5.55,a\nQUIT\nSTAT_GRF 0;b\rQUIT\nSTAT_GRF 0;" +
                                             std::string(5000, 'x') + "\nSTAT_GRF 0;c");
    set_username("kavo");
    options[OPT_BEGINNER].value = 1;
    net_send_statistics();
    std::string got = received("TUTORIAL");
    EXPECT_EQ(got, "STAT_GRF 0;KV5.55,a\nSTAT_GRF 0;c\nTUTORIAL 0;kavo 1\n");
    EXPECT_FALSE(file_exists("data/stats.dat"));
    net_send_version();
    EXPECT_NE(received("VERSION").find("VERSION 0;2 5.55\n"), std::string::npos);
}

TEST_F(ClientLines, WritesWithoutAConnectionAreLostContact)
{
    net.quit();
    EXPECT_EQ(net_send_buf(0, "SAY 0;x\n"), -1);
    clear_bouts();
    get_bout(0)->net_id = 4;
    // The whisper partner is kept even though the line cannot go out.
    net_send_whisper("sensei", "hi");
    EXPECT_STREQ(get_whisper_nick(), "sensei");
    EXPECT_EQ(get_bout(0)->net_id, 0); // the lost-contact path empties the queue
}

TEST_F(ClientLines, ConsoleConnectTakesItsDefaultPortAndReconnects)
{
    parse_api_cmd("connect 127.0.0.1");
    EXPECT_STREQ(net_last_connected(), "127.0.0.1:22000");
    parse_api_cmd(("connect 127.0.0.1 " + std::to_string(peer->port())).c_str());
    EXPECT_EQ(std::string(net_last_connected()), peer->address());
    // The connection completes in the frame step, never in the command.
    for (int i = 0; i < 500 && !net_is_connected(); i++) {
        net_poll_connect();
        usleep(2000);
    }
    EXPECT_TRUE(net_is_connected());
    net_close();
    EXPECT_FALSE(net_is_connected());
    parse_api_cmd("reconnect");
    EXPECT_EQ(std::string(net_last_connected()), peer->address());
    net_close();
}

TEST_F(ServerLines, TutorialRunsAHundredMatchFrames)
{
    new_tutorial("tutorial/none.lua");
    EXPECT_EQ(get_gamerules()->matchframes, 100);
    EXPECT_EQ(get_gamestate()->game_type, 0);
}

TEST_F(ClientLines, KeepAliveEveryTwentySecondsAndLostContactWhenItFails)
{
    gamestate_t *gs = get_gamestate();
    int tick = gs->frame_tick, next = gs->next_ping;
    gs->frame_tick = 25000;
    gs->next_ping = 0;
    checkNetworkTraffic();
    EXPECT_EQ(gs->next_ping, 45000);
    EXPECT_EQ(received("PING\n"), "PING\n");
    // A keep-alive that cannot be written is lost contact: the queue goes.
    net.quit();
    get_bout(0)->net_id = 4;
    gs->frame_tick = 50000;
    checkNetworkTraffic();
    EXPECT_EQ(get_bout(0)->net_id, 0);
    EXPECT_EQ(gs->next_ping, 70000);
    gs->frame_tick = tick;
    gs->next_ping = next;
}

TEST_F(ClientLines, HostNamesAreLookedUpWithoutWaiting)
{
    // "127.1" is no dotted quad, so it takes the lookup thread, and the C
    // library's resolver answers it itself: no /etc/hosts (a minimal
    // system has none) and no name server is needed.
    Network other;
    ASSERT_EQ(other.begin_connect(("127.1:" + std::to_string(peer->port())).c_str(), 30), 0);
    EXPECT_TRUE(other.is_connecting());
    int r = 1;
    for (int i = 0; i < 2000 && r == 1; i++) {
        r = other.poll_connect();
        usleep(2000);
    }
    EXPECT_EQ(r, 0) << other.get_error();
    EXPECT_TRUE(other.is_connected());
    // A name nobody knows fails in the poll with the resolver's reason.
    Network none;
    ASSERT_EQ(none.begin_connect("no-such-host.invalid:20184", 30), 0);
    r = 1;
    for (int i = 0; i < 5000 && r == 1; i++) {
        r = none.poll_connect();
        usleep(2000);
    }
    EXPECT_EQ(r, -1);
    EXPECT_STRNE(none.get_error(), "");
}

TEST_F(ServerLines, SizeLinesNeverLeaveABodyWithoutMass)
{
    // Every body to its second size set: sets the figure leaves empty keep
    // the shape, and healing the figures on a rewind still finds masses.
    for (int b = 0; b < NUM_BODIES; b++)
        line("SIZE 0;" + std::to_string(b) + " 1 " + std::to_string(b) + " 1\n");
    for (int b = 0; b < NUM_BODIES; b++) {
        dGeomID g = get_player(0)->body_geoms[b];
        if (dGeomGetClass(g) == dBoxClass) {
            dVector3 l;
            dGeomBoxGetLengths(g, l);
            EXPECT_GT(l[0] * l[1] * l[2], 0) << b;
        }
    }
    rewind_match(0);
    EXPECT_GT(get_player(0)->mass, 0);
}

TEST_F(ClientLines, EmoteShowsOfflineAndGoesToTheServerOnline)
{
    gamestate_t *gs = get_gamestate();
    int type = gs->game_type, selected = gs->selected_player;
    gs->game_type = 0;
    gs->selected_player = -1;
    parse_api_cmd("emote hi");
    EXPECT_STREQ(get_player(0)->emote, "hi");
    gs->game_type = 1;
    parse_api_cmd("emote wave");
    EXPECT_EQ(received("emote wave\n"), "emote wave\n");
    gs->game_type = type;
    gs->selected_player = selected;
}

TEST_F(ServerLines, LiveGhostGrabsFramesAndOpeners)
{
    options[OPT_REALTIMEGHOST].value = 0;
    std::string ghost = " 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 42\n";
    get_gamestate()->own_player = 0;
    memset(get_player(1)->realtime_states, 0, sizeof get_player(1)->realtime_states);
    int own_frame = get_player(0)->realtime_mussle_frame;
    line("RTGHOST 2;" + ghost); // only players 0 and 1 send one
    line("RTGHOST 0;" + ghost); // this client's own
    EXPECT_EQ(get_player(0)->realtime_mussle_frame, own_frame);
    line("RTGHOST 1;" + ghost);
    EXPECT_EQ(get_player(1)->realtime_mussle_frame, 42);

    // Whether or not the live ghost is shown, the line is kept as it came.
    options[OPT_REALTIMEGHOST].value = 1;
    line("RTGHOST 1; 4 3 2 1 4 3 2 1 4 3 2 1 4 3 2 1 4 3 2 0 0 1 43\n");
    EXPECT_EQ(get_player(1)->realtime_mussle_frame, 42) << "the shown ghost stays";
    const ghost_joints_t *kept = get_ghost_joints(1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->states[0], 4);
    EXPECT_EQ(kept->states[3], 1);
    EXPECT_EQ(kept->states[19], 0);
    EXPECT_EQ(kept->grips[0], 0);
    EXPECT_EQ(kept->grips[1], 1);
    EXPECT_EQ(kept->frame, 43);
    options[OPT_REALTIMEGHOST].value = 0;

    line("GRAB 1;3 4 1 5 0.5 1.5 2.5\n");
    ASSERT_NE(get_live_grab(1, 1), nullptr);
    EXPECT_EQ(get_live_grab(1, 1)->set, 1);
    EXPECT_DOUBLE_EQ(get_live_grab(1, 1)->pos[2], 2.5);
    // A point the engine cannot take leaves the record.
    line("GRAB 1;3 4 0 5 nan 1 1\n");
    EXPECT_EQ(get_live_grab(1, 0)->set, 0);
    EXPECT_EQ(get_live_grab(1, 7), nullptr);

    line("FRAME 77;12.5 30 4 8\n");
    EXPECT_EQ(proto_current_frame, 77);
    EXPECT_FLOAT_EQ(get_player(1)->injury, 30);
    EXPECT_FLOAT_EQ(get_player(1)->score, 8);
    line("FRAME 78;inf 1\n");
    EXPECT_FLOAT_EQ(get_player(0)->injury, 12.5f);

    line("OPENER 1;hook 1 2 3 4 5 6 7 8 jab a quick left\n");
    EXPECT_STREQ(get_player(1)->openers.name, "hook");
    EXPECT_STREQ(get_player(1)->openers.text, "a quick left");
    EXPECT_EQ(get_player(1)->openers.values[7], 5);
}
