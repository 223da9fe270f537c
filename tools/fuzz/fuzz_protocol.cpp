// The line protocol's dispatcher: one input is a stream of lines (binary
// blocks after their headers included) handed to one type of reader.
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "history.h"
#include "kv_game.h"
#include "protocol.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

static void start_match()
{
    set_num_history(64);
    gamestate.replay_mode = 1;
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
    if (size < 1)
        return 0;
    const int type = data[0] % 4;
    // Lines as the stream reader cuts them: at each line feed, at most
    // PROTO_LINE_MAX - 1 bytes; after a binary header, its block of words
    // (the count word first, as many as it says, at most PROTO_BLOCK_WORDS).
    std::string in = kvfuzz::text(data + 1, size - 1);
    char pending = 0;
    static char line[PROTO_LINE_MAX];
    static int block[PROTO_BLOCK_WORDS];
    proto_history_index = 0;
    proto_current_frame = 0;
    size_t at = 0;
    while (at < in.size()) {
        if (pending) {
            int count = 0;
            if (at + 4 > in.size())
                break;
            memcpy(&count, in.data() + at, 4);
            at += 4;
            if (count > PROTO_BLOCK_WORDS) {
                pending = 0;
                continue;
            }
            memset(block, 0, sizeof block);
            block[0] = count;
            size_t bytes = count > 1 ? 4 * (size_t)(count - 1) : 0;
            if (at + bytes > in.size())
                break;
            memcpy(block + 1, in.data() + at, bytes);
            at += bytes;
            parse_cmd_type(type, reinterpret_cast<const char *>(block), &pending);
            continue;
        }
        size_t end = in.find('\n', at);
        size_t len = (end == std::string::npos ? in.size() : end + 1) - at;
        size_t keep = len < PROTO_LINE_MAX - 1 ? len : PROTO_LINE_MAX - 1;
        memcpy(line, in.data() + at, keep);
        line[keep] = 0;
        at += len;
        char check_pending = 0;
        parse_cmd_type_check(type, line, &check_pending);
        parse_cmd_type(type, line, &pending);
    }
    return 0;
}
