// The settings file reader, and the game-rule rows the settings apply.
#include <cstring>

#include "config.h"
#include "fuzz_util.h"
#include "rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Config opens its input by name, so the bytes go to disk first; each run overwrites the last
    // one's file.
    if (!kvfuzz::as_file("fuzz.cfg", data, size))
        return 0;
    Config cfg;
    cfg.open("fuzz.cfg");
    char value[CONFIG_FIELD];
    // A row with no key is skipped before the lookup.
    for (int id = 0; id < NUM_GAMERULE_ROWS; id++)
        if (gamerules[id].key && cfg.getKey(gamerules[id].key, value, sizeof value) == 0)
            set_gamerule_value(id, value, true);
    // The buffer may still hold a rule's text, so it is used only when getKey returns 0.
    if (cfg.getKey("memsize", value, sizeof value) == 0)
        set_setup_value(38, value, true);
    return 0;
}
