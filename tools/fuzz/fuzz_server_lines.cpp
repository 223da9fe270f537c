// The game server's byte stream as the client takes it: cut into messages
// by the connection's framing (text lines, "P_" headers with their blocks,
// their length and count bounds), each message applied by the live type of
// the dispatcher during a server match.
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "kv_game.h"
#include "kv_network.h"
#include "protocol.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "world.h"

static void start_server_match()
{
    set_num_history(64);
    gamestate.replay_mode = 0;
    init_world();
    strcpy(cur_mod, "classic");
    init_game_rules(1, &cfg_game_rules);
    init_game_rules(1, &game_multi_rules);
    game_rules_t rules;
    memset(&rules, 0, sizeof rules);
    init_game_rules(1, &rules);
    rules.numplayers = 2;
    new_game(1, 0, &rules, 0);
    // No connection: what the lines would send fails as lost contact, and
    // no line can make the harness open a socket.
    network = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        start_server_match();
        started = true;
    }
    std::string in = kvfuzz::text(data, size);
    static char buf[NET_BUF_SIZE];
    size_t at = 0;
    char pending = 0;
    while (at < in.size()) {
        int offset = 0;
        size_t used = 0;
        int r = net_frame_message(in.data() + at, in.size() - at, buf, &offset, &used);
        if (r != 0)
            break; // incomplete or malformed: the connection would wait or drop
        at += used;
        pending = 0;
        parse_cmd_type(1, buf, &pending);
        if (offset > 0 && pending)
            parse_cmd_type(1, buf + offset, &pending);
    }
    return 0;
}
