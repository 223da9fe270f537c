// The rule keywords and the lines that carry rules (NEWGAME, NEWRULES,
// ENGAGE); a NEWGAME line written from the rules read must read back to
// itself.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 4;
    const std::string in = kvfuzz::text(data + 1, size - 1);
    std::string key, value;
    kvfuzz::split(in, key, value);
    static game_rules_t rules;
    switch (mode) {
    case 0:
        init_game_rules(0, &rules);
        set_gamerule_value(key.c_str(), value.c_str(), &rules);
        get_game_rule(key.c_str(), 0, &rules);
        break;
    case 1:
    case 2: {
        if (mode == 1)
            parse_newgame_str(in.c_str(), &rules);
        else
            parse_newrules_str(in.c_str(), &rules);
        // The line the rules make reads back to the same line.
        std::string line = get_newgame_str(0, &rules);
        std::string payload = line.substr(line.find(';') + 1);
        static game_rules_t again;
        parse_newrules_str(payload.c_str(), &again);
        if (line != get_newgame_str(0, &again)) {
            fprintf(stderr, "NEWGAME line does not read back:\n%s%s", line.c_str(),
                    get_newgame_str(0, &again));
            abort();
        }
        break;
    }
    case 3:
        parse_engage_str(in.c_str(), data[0] / 4 % 6 - 1, &rules);
        parse_turn_frames(in.c_str(), &rules);
        parse_engage_pos(value.c_str(), &rules);
        parse_engage_rot(value.c_str(), &rules);
        world_name_acceptable(key.c_str());
        break;
    }
    return 0;
}
