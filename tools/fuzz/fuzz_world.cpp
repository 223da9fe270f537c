// The world-file parser and the physics world built from what it read,
// and the console dispatcher on lines from a game server: any input is
// reported and skipped, never a crash, an overflow or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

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

    // The input as a world file, through the loader.
    static const std::string path = "/tmp/kv_fuzz_world_" + std::to_string(getpid()) + ".kvm";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    log_clear();
    file_load_mod(path.c_str(), true);

    // Each line as a game server's RUN line would bring it.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        parse_api_cmd(line.c_str(), CONSOLE_SERVER);
        start = end + 1;
    }

    // Building the physics world takes milliseconds: one input in sixteen
    // is built, so a million runs stay within minutes.
    if (size > 0 && data[0] % 16 == 0) {
        destroy_ode_world();
        load_world(get_mod_world());
    }
    return 0;
}
