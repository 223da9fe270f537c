// The world-file parser and the physics world built from what it read,
// and the console dispatcher on lines from a game server: any input is
// reported and skipped, never a crash, an overflow or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "figure.h"
#include "kv_console.h"
#include "load_mod.h"
#include "struct.h"
#include "world.h"

namespace
{

bool ready = false;

void setup()
{
    if (ready)
        return;
    ready = true;
    // The log writes every refused line to standard error.
    if (!freopen("/dev/null", "w", stderr))
        return;
    init_world();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setup();
    std::string text(reinterpret_cast<const char *>(data), size);
    get_gamestate()->game_type = 0;
    get_gamestate()->replay_mode = 0;
    get_worldstate()->num_players = 2;

    // A reset as a load does it, then the lines as a file would give them.
    init_mod_world_environment();
    log_clear();
    parse_mod_cmd("env_obj 1"); // the parser starts outside any section
    parse_mod_cmd("world");
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // A line longer than the loader's buffer arrives in pieces.
        for (size_t at = 0; at < line.size() || at == 0; at += 2047) {
            std::string piece = line.substr(at, 2047);
            if (data[0] & 1)
                parse_modmaker_cmd(piece.c_str());
            else
                parse_mod_cmd(piece.c_str());
            if (line.empty())
                break;
        }
        // The same line from a game server's RUN line.
        parse_api_cmd(line.c_str(), CONSOLE_SERVER);
        start = end + 1;
    }

    destroy_ode_world();
    load_world(get_mod_world());
    return 0;
}
