// A replay file: the validity check and the full read into the history of
// a two-player match of the built-in world, as the attract mode reads
// whatever lies in replay/.
#include <cstring>

#include "fuzz_util.h"
#include "history.h"
#include "kv_game.h"
#include "protocol.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

static void start_match()
{
    set_num_history(16);
    gamestate.replay_mode = 1;
    gamestate.replay_version = 13;
    gamestate.game_type = 0;
    init_world();
    game_rules_t rules;
    memset(&rules, 0, sizeof rules);
    init_game_rules(0, &rules);
    rules.numplayers = 2;
    new_game(0, 0, &rules, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        start_match();
        started = true;
    }
    if (!kvfuzz::as_file("fuzz.rpl", data, size))
        return 0;
    gamestate.replay_mode = 1;
    file_load_history_check("fuzz.rpl");
    clear_history(0);
    proto_history_index = 0;
    proto_current_frame = 0;
    file_load_history_full("fuzz.rpl");
    return 0;
}
