#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "game_peer.h"
#include "kv_network.h"
#include "test_util.h"

using kvtest::GamePeer;
using kvtest::TempDir;

namespace {

// A "P_" message: header, NUL, count word n (little-endian), n - 1 value
// words, one closing newline.
std::string binary_message(const std::string &header, int n)
{
    std::string m = header;
    m += '\0';
    uint32_t w = (uint32_t)n;
    for (int i = 0; i < 4; i++)
        m += (char)((w >> (8 * i)) & 0xff);
    for (int i = 1; i < n; i++)
        m += std::string("\x01\x00\x00\x80", 4);
    m += '\n';
    return m;
}

// Polls until a whole message arrives or the connection fails; the peer
// always answers within seconds.
int fetch_one(Network &net, char *buf, int *offset)
{
    for (int i = 0; i < 2000; i++) {
        int r = net.fetch_buf(buf, offset);
        if (r != 1)
            return r;
        usleep(5000);
    }
    return 1;
}

// Waits up to ten seconds until this process's socket connected to the
// local port holds at least n unread bytes.
bool wait_for_input(int port, size_t n)
{
    int fd = -1;
    for (int i = 3; i < 1024 && fd < 0; i++) {
        sockaddr_in sa = {};
        socklen_t len = sizeof sa;
        if (getpeername(i, (sockaddr *)&sa, &len) == 0 && sa.sin_family == AF_INET && ntohs(sa.sin_port) == port)
            fd = i;
    }
    if (fd < 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int ready = 0;
    while (ioctl(fd, FIONREAD, &ready) == 0 && (size_t)ready < n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        usleep(2000);
    }
    return (size_t)ready >= n;
}

std::string to_hex(const std::string &s)
{
    static const char *d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

int closed_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr *)&sa, sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, (sockaddr *)&sa, &len);
    close(fd);
    return ntohs(sa.sin_port);
}

} // namespace

TEST(NetFrame, CutsOneMessageAtItsBounds)
{
    std::string qat = binary_message("P_QAT 0;", 85);
    struct Case {
        const char *what;
        std::string data;
        int result;
        size_t used;
        int offset;
    } cases[] = {
        {"line of 4094 and newline", std::string(4094, 'a') + "\n", 0, 4095, -7},
        {"line of 4095 and newline", std::string(4095, 'a') + "\n", -1, 0, -7},
        {"unfinished long line", std::string(4095, 'a'), -1, 0, -7},
        {"unfinished line", "CHAT 0;hel", 1, 0, -7},
        {"NUL inside a line", std::string("CHAT 0;a\0b\n", 11), -1, 0, -7},
        {"two lines at once", "ID 3;\nNEWGAME 0;\n", 0, 6, -7},
        {"P_QAT of 85 words", qat, 0, 9 + 340 + 1, 9},
        {"P_QAT without its closing byte", qat.substr(0, qat.size() - 1), 1, 0, -7},
        {"P_ header alone", std::string("P_POS 0;\0", 9), 1, 0, -7},
        {"count of 0", binary_message("P_POS 0;", 0), -1, 0, -7},
        {"negative count", std::string("P_POS 0;\0\xff\xff\xff\xff\n", 14), -1, 0, -7},
        {"count past the buffer", binary_message("P_POS 0;", 1100), -1, 0, -7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        char buf[NET_BUF_SIZE];
        memset(buf, 'x', sizeof buf);
        int offset = -7;
        size_t used = 0;
        EXPECT_EQ(net_frame_message(c.data.data(), c.data.size(), buf, &offset, &used), c.result);
        EXPECT_EQ(offset, c.offset);
        if (c.result == 0) {
            EXPECT_EQ(used, c.used);
            EXPECT_EQ(std::string(buf, used), c.data.substr(0, used));
            EXPECT_EQ(buf[used], '\0');
        }
    }
}

TEST(Network, AddressFormsAndRefusals)
{
    Network net;
    char host[300];
    net.get_host(host, sizeof host);
    EXPECT_EQ(std::string(host), "127.0.0.1:20184");

    EXPECT_EQ(net.init("127.0.0.1:", 5), -1);
    EXPECT_STREQ(net.get_error(), "invalid port in 127.0.0.1:");

    // A bare host means the game port.
    net.init("127.0.0.1", 5);
    net.get_host(host, sizeof host);
    EXPECT_EQ(std::string(host), "127.0.0.1:20184");

    int port = closed_port();
    int r = net.init(("127.0.0.1:" + std::to_string(port)).c_str(), 5);
    EXPECT_TRUE(r == -1 || r == -2) << r;
    EXPECT_FALSE(net.is_connected());
    EXPECT_NE(std::string(net.get_error()).find("refused"), std::string::npos) << net.get_error();
    EXPECT_EQ(net.send_buf("PING\n"), -1);
    char buf[NET_BUF_SIZE];
    EXPECT_EQ(net.fetch_buf(buf, nullptr), -1);
}

// A connect that fails once its name is found (here no socket is left to
// make) ends: nothing stays under way to be polled again.
TEST(Network, AFailedConnectAfterTheLookupIsNoLongerUnderWay)
{
    Network net;
    int port = closed_port();
    // "127.1" is no dotted quad, so it goes through the name lookup, which
    // reads it as 127.0.0.1 without a hosts file or a name server.
    ASSERT_EQ(net.begin_connect(("127.1:" + std::to_string(port)).c_str(), 30), 0);
    EXPECT_TRUE(net.is_connecting());
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    int lowest_free = dup(0);
    close(lowest_free);
    rlimit tight = old;
    tight.rlim_cur = (rlim_t)lowest_free;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Polled until the lookup is over: then the socket cannot be made.
    int r = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((r = net.poll_connect()) == 1 && std::chrono::steady_clock::now() < deadline)
        usleep(2000);
    setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_NE(r, 1) << "the lookup of 127.1 did not end within 20 s";
    EXPECT_EQ(r, -1);
    EXPECT_STREQ(net.get_error(), strerror(EMFILE));
    EXPECT_FALSE(net.is_connecting());
    EXPECT_FALSE(net.is_connected());
    EXPECT_EQ(net.poll_connect(), -1);
}

TEST(Network, ReadsWhatArrivedAndKeepsPartialMessages)
{
    TempDir dir;
    std::string qat = binary_message("P_QAT 0;", 85);
    // The peer stops mid-line until the client speaks: a read that waited
    // for the rest would never see the client's line go out.
    GamePeer peer(dir.path(), R"([{"send": "KAVOSLAM 31;\nID 3"},
        {"expect": "GO\n", "timeout": 20}, {"send": ";\n"},
        {"send_hex": ")" + to_hex(qat.substr(0, 100)) + R"("}, {"sleep": 0.3},
        {"send_hex": ")" + to_hex(qat.substr(100)) + R"("}, {"send": "NEWGAME 0;\n"},
        {"expect": "BYE\n", "timeout": 20}])");
    ASSERT_GT(peer.port(), 0);

    Network net;
    // The connect itself never waits.
    ASSERT_EQ(net.begin_connect(peer.address().c_str(), 30), 0);
    int r = 1;
    for (int i = 0; i < 2000 && (r = net.poll_connect()) == 1; i++)
        usleep(5000);
    ASSERT_EQ(r, 0) << net.get_error();
    EXPECT_TRUE(net.is_connected());

    char buf[NET_BUF_SIZE];
    int offset = 0;
    ASSERT_EQ(fetch_one(net, buf, &offset), 0);
    EXPECT_STREQ(buf, "KAVOSLAM 31;\n");
    // The half line is held back, not handed out, and the read returns.
    memset(buf, 'x', sizeof buf);
    usleep(200000);
    EXPECT_EQ(net.fetch_buf(buf, &offset), 1);
    EXPECT_EQ(buf[0], 'x');
    ASSERT_EQ(net.send_buf("GO\n"), 3);
    ASSERT_EQ(fetch_one(net, buf, &offset), 0) << net.get_error();
    EXPECT_STREQ(buf, "ID 3;\n");

    offset = 0;
    ASSERT_EQ(fetch_one(net, buf, &offset), 0) << net.get_error();
    EXPECT_EQ(offset, 9);
    EXPECT_EQ(std::string(buf, qat.size()), qat);
    offset = 0;
    ASSERT_EQ(fetch_one(net, buf, &offset), 0);
    EXPECT_STREQ(buf, "NEWGAME 0;\n");
    EXPECT_EQ(offset, 0);

    ASSERT_EQ(net.send_buf("VERSION 0;2 5.55\nBYE\n"), 21);
    EXPECT_EQ(net.disconnect(), 0);
    EXPECT_FALSE(net.is_connected());
    EXPECT_EQ(net.disconnect(), 1);
    // The goodbye follows the lines.
    std::string got;
    for (int i = 0; i < 400 && got.find("QUIT\n") == std::string::npos; i++) {
        usleep(10000);
        got = peer.received();
    }
    EXPECT_EQ(got, "GO\nVERSION 0;2 5.55\nBYE\nQUIT\n");
}

TEST(Network, PeerClosingMidLineIsLostContact)
{
    TempDir dir;
    GamePeer peer(dir.path(), R"([{"send": "KAVOSLAM 31;\nWORLD 0;1"}, {"sleep": 0.2}, {"close": true}])");
    ASSERT_GT(peer.port(), 0);
    Network net;
    ASSERT_EQ(net.init(peer.address().c_str(), 30), 0) << net.get_error();
    char buf[NET_BUF_SIZE];
    ASSERT_EQ(fetch_one(net, buf, nullptr), 0);
    EXPECT_EQ(fetch_one(net, buf, nullptr), -1);
    EXPECT_FALSE(net.is_connected());
    // The socket is gone with the connection; nothing more is written.
    EXPECT_EQ(net.send_buf("PING\n"), -1);
    EXPECT_EQ(net.disconnect(), 1);
}

TEST(Network, MalformedMessageDropsTheConnection)
{
    TempDir dir;
    GamePeer peer(dir.path(), R"([{"send_hex": "505f504f5320303b0000000000"}, {"sleep": 5}])");
    ASSERT_GT(peer.port(), 0);
    Network net;
    ASSERT_EQ(net.init(peer.address().c_str(), 30), 0) << net.get_error();
    char buf[NET_BUF_SIZE];
    int offset = 0;
    EXPECT_EQ(fetch_one(net, buf, &offset), -1);
    EXPECT_STREQ(net.get_error(), "malformed packet");
    EXPECT_FALSE(net.is_connected());
}

TEST(Network, WritesNeverWaitForAPeerThatDoesNotRead)
{
    TempDir dir;
    GamePeer peer(dir.path(), R"([{"no_read": 20}])");
    ASSERT_GT(peer.port(), 0);
    Network net;
    ASSERT_EQ(net.init(peer.address().c_str(), 30), 0) << net.get_error();
    std::string line = "CHAT 0;" + std::string(1000, 'a') + "\n";
    // The socket's buffers fill; the rest queues and every call returns.
    int i = 0;
    for (; i < 20000 && net.pending_output() == 0; i++)
        ASSERT_EQ(net.send_buf(line.c_str()), (long)line.size());
    EXPECT_GT(net.pending_output(), 0u);
    // A peer that never takes it is lost contact once the queue is full.
    long r = 0;
    for (int j = 0; j < 5000 && r != -1; j++)
        r = net.send_buf(line.c_str());
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(net.is_connected());
}

#include "sdl.h"
#include "struct.h"

TEST(NetworkTraffic, ReadsTwoMessagesEveryThirdFrameAndPings)
{
    TempDir dir;
    GamePeer peer(dir.path(), R"([{"send": "CONNECT 0;\nID 3;\nDISCONNECTED 0;bye\n"}, {"sleep": 20}])");
    ASSERT_GT(peer.port(), 0);
    Network net;
    ASSERT_EQ(net.init(peer.address().c_str(), 30), 0) << net.get_error();
    // All three lines are in the socket before the frames run.
    const std::string lines = "CONNECT 0;\nID 3;\nDISCONNECTED 0;bye\n";
    ASSERT_TRUE(wait_for_input(peer.port(), lines.size())) << "the peer's lines never arrived";
    Network *saved = network;
    network = &net;
    gamestate_t *gs = get_gamestate();
    gs->frame_tick = 25000;
    gs->next_ping = 30000;
    checkNetworkTraffic();
    checkNetworkTraffic();
    checkNetworkTraffic();
    // Only the third line is left for the next reading frame.
    char buf[NET_BUF_SIZE];
    EXPECT_EQ(fetch_one(net, buf, nullptr), 0);
    EXPECT_STREQ(buf, "DISCONNECTED 0;bye\n");
    EXPECT_EQ(peer.received(), "");

    // The keep-alive is due once the tick passes the next-ping time.
    gs->frame_tick = 30001;
    checkNetworkTraffic();
    EXPECT_EQ(gs->next_ping, 50001);
    std::string got;
    for (int i = 0; i < 400 && got.empty(); i++) {
        usleep(10000);
        got = peer.received();
    }
    EXPECT_EQ(got, "PING\n");
    network = saved;
    gs->next_ping = 0;
    gs->frame_tick = 0;
}

#include "ghost.h"
#include "match_fixture.h"
#include "protocol.h"
#include "string_util.h"

// A built-in two-player match fed the game server's lines.
class LiveLines : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        BuiltInWorldTest::SetUp();
        saved_gamestate = gamestate;
        kvtest::start_default_game(2);
        ws->turn_frame = 0;
        pending = 0;
    }
    // The online turns played here leave nothing to later tests.
    void TearDown() override
    {
        remove_ghost();
        drop_held_turn_input();
        gamestate = saved_gamestate;
        BuiltInWorldTest::TearDown();
    }
    // The running turn counted down to its freeze, as the frame step does.
    void run_to_freeze()
    {
        for (int i = 0; i < 50 && ws->turn_frame != 0; i++)
            kvtest::displayed_frame();
    }
    gamestate_t saved_gamestate;
    void line(const std::string &text) { parse_cmd_type(1, text.c_str(), &pending); }
    char pending = 0;
};

TEST_F(LiveLines, TurnInputCommitsAndFillsBatchRows)
{
    player_t *p1 = get_player(1);
    p1->joint_info[5].status = 2;
    p1->joint_states[5] = 4;
    line("JOINT 1; 3 2 4 1 5 1 25 1\n");
    EXPECT_EQ(p1->joint_states[3], 2);
    EXPECT_EQ(p1->joint_states[4], 1);
    EXPECT_EQ(p1->joint_states[5], 4);
    EXPECT_EQ(p1->ready, 1);

    line("GRIP 1;1 0\n");
    EXPECT_EQ(p1->grips[0], 1);
    EXPECT_EQ(p1->grips[1], 0);

    player_t *p0 = get_player(0);
    line("BATCH 0;5\n");
    EXPECT_EQ(p0->batch, 5);
    EXPECT_EQ(p0->ready, 0);
    line("B_GRIP 0;1 1\n");
    line("B_JOINT 0; 7 3\n");
    EXPECT_EQ(get_mussle_batch_row(5)[1], 1);
    EXPECT_EQ(get_mussle_batch_row(5)[5], 1);
    EXPECT_EQ(get_mussle_batch_row(5)[9 + 7], 3);
    line("BATCH 0;-1\n");
    EXPECT_EQ(p0->batch, 5);
    EXPECT_EQ(p0->ready, 1);
    // A batch number past the table writes nothing.
    line("BATCH 0;1024\n");
    line("B_GRIP 0;1 1\n");
    EXPECT_EQ(get_mussle_batch_row(1024), nullptr);
    // Slots past the fighters are ignored.
    line("JOINT 7; 3 1\n");
    line("GRIP -1;1 1\n");
}

TEST_F(LiveLines, StateLinesSetTheirBitsAndRefuseWhatCannotBeStepped)
{
    player_t *p0 = get_player(0);
    p0->net_state_mask = 0;
    line("CRUSH 0;1 2 40\n");
    EXPECT_EQ(p0->net_joint_events[1].status, 1);
    EXPECT_EQ(p0->net_joint_events[2].status, 1);
    EXPECT_EQ(p0->net_state_mask, NET_STATE_JOINT_EVENTS);
    line("FRACT 0;\n");
    EXPECT_EQ(p0->net_state_mask, NET_STATE_JOINT_EVENTS | NET_STATE_FRACTURES);
    line("DISCL 0;7 3\n");
    EXPECT_EQ(p0->net_joint_events[3].status, 2);
    EXPECT_EQ(p0->net_joint_events[3].status_frame, 7);

    get_worldstate()->state_mask = 0;
    line("WORLD 0;\n");
    EXPECT_EQ(get_worldstate()->state_mask, 0x11f);

    line("POS 0;1 2 3 4 5 6\n");
    EXPECT_EQ(p0->net_pos[1][2], 6.0);
    EXPECT_TRUE(p0->net_state_mask & NET_STATE_POS);
    for (const char *bad : {"POS 0;nan 0 0\n", "POS 0;1 inf 0\n", "LINVEL 0;1e300 0 0\n"}) {
        SCOPED_TRACE(bad);
        double before = p0->net_pos[0][0];
        line(bad);
        EXPECT_EQ(p0->net_pos[0][0], before);
        EXPECT_TRUE(std::isfinite(p0->net_linvel[0][0]));
    }
    // Slot 2 is not in a two-player match.
    player_t *p2 = get_player(2);
    p2->net_state_mask = 0;
    line("POS 2;1 1 1\n");
    line("CRUSH 2;1\n");
    EXPECT_EQ(p2->net_state_mask, 0);
}

// The server's joint lines schedule a break; the physics step carries it
// out once its frame is reached, and never twice.
TEST_F(LiveLines, ServerJointEventsTearTheJointOnceTheirFrameIsReached)
{
    gamestate.game_type = 1;
    player_t *p0 = get_player(0), *p1 = get_player(1);
    ws->match_frame = 20;
    line("BREAK 0;24 4\n");
    line("DISCL 1;22 12\n");
    line("CRUSH 1; 7\n");
    line("FRACT 0; 9\n");
    // Nothing is torn by the lines themselves.
    for (int j = 0; j < NUM_JOINTS; j++) {
        EXPECT_EQ(p0->joint_info[j].status, 0) << j;
        EXPECT_EQ(p1->joint_info[j].status, 0) << j;
    }
    struct Event {
        player_t *p;
        int joint, kind, from; // the first frame run with the joint torn
    } events[] = {{p0, 4, 1, 24}, {p1, 12, 2, 22}, {p1, 7, 1, 21}, {p0, 9, 2, 21}};
    run_frame(10);
    for (int f = 20; f < 28; f++) {
        step_game(0);
        for (const Event &e : events) {
            SCOPED_TRACE(va("frame %i, joint %i", ws->match_frame, e.joint));
            const bool torn = ws->match_frame >= e.from;
            EXPECT_EQ(e.p->joint_info[e.joint].status, torn ? e.kind : 0);
            // A dismembered joint's hinge holds no body any more.
            if (e.kind == 1) {
                EXPECT_EQ(dJointGetBody(e.p->hinges[e.joint], 0) == nullptr, torn);
            }
        }
    }
    EXPECT_EQ(p0->crush_count, 2);
    EXPECT_EQ(p1->crush_count, 2);
    // Listed again, a torn joint is not torn a second time.
    line("CRUSH 0; 4\n");
    step_game(0);
    EXPECT_EQ(p0->crush_count, 2);
    gamestate.game_type = 0;
}

// The owner's own request and the relayed JOINT line take a joint by one
// rule, so both clients give it the same state.
TEST_F(LiveLines, OwnInputAndRelayedLineAgreeOnBrokenJoints)
{
    struct Case {
        const char *name;
        int status;
        bool takes;
    } cases[] = {{"intact", 0, true}, {"dismembered", 1, true}, {"fractured", 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < 2; p++) {
            get_player(p)->joint_info[6].status = c.status;
            get_player(p)->joint_states[6] = 0;
        }
        const bool own = set_mussle_state(0, 6, 2) >= 0;
        line("JOINT 1; 6 2\n");
        EXPECT_EQ(own, c.takes);
        EXPECT_EQ(get_player(0)->joint_states[6], get_player(1)->joint_states[6]);
    }
}

// A faster client's commit of the next turn reaches a client that still
// runs the turn before, or has not started the turn it is committed for:
// it waits for the freeze, and each turn runs on the input committed for it.
TEST_F(LiveLines, TurnInputOfALaterTurnWaitsForTheFreeze)
{
    gamestate.game_type = 1;
    player_t *p1 = get_player(1);
    auto start_turn = [&] {
        p1->ready = 0; // as the turn's start clears it
        run_frame(10);
        step_game(0);
    };
    line("GRIP 1;1 0\n");
    line("JOINT 1; 3 2\n");
    ASSERT_EQ(p1->ready, 1);
    start_turn();
    EXPECT_EQ(get_motor_state(1, 3), 2);
    // The next turn's lines while this one runs.
    line("GRIP 1;2 2\n");
    line("JOINT 1; 3 1\n");
    step_game(0);
    EXPECT_EQ(get_motor_state(1, 3), 2);
    EXPECT_EQ(p1->grips[2], 1);
    EXPECT_EQ(p1->ready, 0);
    run_to_freeze();
    EXPECT_EQ(p1->grips[0], 2);
    EXPECT_EQ(p1->joint_states[3], 1);
    EXPECT_EQ(p1->ready, 1);

    // Committed and frozen, the turn not yet started here: the turn after
    // waits for the freeze after it.
    line("GRIP 1;1 1\n");
    line("JOINT 1; 5 3\n");
    EXPECT_EQ(p1->grips[0], 2);
    EXPECT_EQ(p1->joint_states[5], 0);
    start_turn();
    EXPECT_EQ(get_motor_state(1, 3), 1);
    EXPECT_EQ(p1->grips[2], 2);
    EXPECT_EQ(p1->joint_states[5], 0);
    run_to_freeze();
    EXPECT_EQ(p1->grips[0], 1);
    EXPECT_EQ(p1->grips[1], 1);
    EXPECT_EQ(p1->joint_states[5], 3);
    EXPECT_EQ(p1->ready, 1);
    gamestate.game_type = 0;
}

TEST_F(LiveLines, BinaryBlocksKeepToTheBodies)
{
    player_t *p0 = get_player(0);
    p0->net_state_mask = 0;
    // 85 words: the count and 84 values, exactly 21 rotations.
    std::string msg = binary_message("P_QAT 0;", 85);
    line(msg);
    ASSERT_EQ(pending, 1);
    line(msg.substr(9));
    EXPECT_EQ(pending, 0);
    int32_t v;
    memcpy(&v, "\x01\x00\x00\x80", 4);
    EXPECT_EQ(p0->net_qat[20][3], v / 1000000.0);
    EXPECT_TRUE(p0->net_state_mask & NET_STATE_QAT);

    // More values than bodies: the rest is dropped, nothing past the rows.
    double guard = p0->net_pos[0][0];
    std::string big = binary_message("P_LINVEL 0;", 200);
    line(big);
    line(big.substr(12));
    EXPECT_EQ(p0->net_linvel[20][2], v / 1000000.0);
    EXPECT_EQ(p0->net_pos[0][0], guard);
}
