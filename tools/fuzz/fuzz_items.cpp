// The item readers on any input: each line as an item line, the whole as
// an item file (read, checked and written back), as the flame cache and
// as the equipment file. Any input is reported and skipped, never a crash,
// an overflow or a hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "kv_custom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static custom_t record;
    std::string text = kvfuzz::text(data, size);
    size_t start = 0;
    memset(&record, 0, sizeof record);
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start) + "\n";
        parse_custom(line.c_str(), &record);
        start = end + 1;
    }
    // What the readers stored goes out again through every writer.
    for (const custom_cmd_t *c = custom_cmds; c->key; c++)
        c->get(0, &record);

    if (kvfuzz::as_file("item.dat", data, size))
        load_customs("item.dat", &record);
    if (kvfuzz::as_file("flames.dat", data, size)) {
        static custom_flame_t flames[64];
        load_cache_flame("flames.dat", flames, 64);
    }
    if (kvfuzz::as_file("equipment.dat", data, size))
        load_equipment("equipment.dat");
    return 0;
}
