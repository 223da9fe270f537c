// Text layout: line wrapping with colour codes, cutting into rows, tab
// fields and player-name splitting, at every width and buffer size the
// first bytes choose.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "string_util.h"
#include "unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int width = data[0] % 80;
    const int dst_size = data[1];
    const std::string in = kvfuzz::text(data + 2, size - 2);
    const char *t = in.c_str();

    // Exactly dst_size bytes, so that a write past them is seen.
    std::vector<char> dst(dst_size > 0 ? dst_size : 1);
    buf2linesformat(t, width, dst.data(), dst_size);

    char rows[8][CUT_STRING_ROW];
    cut_string(t, width, rows, 1 + data[1] % 8);

    char cells[6][SPLIT_TAB_CELL];
    int values[6];
    split_tab(t, cells, 0, 6);
    split_tab_value(t, cells, values, data[1] % 6, 6);

    std::vector<unsigned short> units(in.size() + 1);
    char2utf16(units.data(), t, (int)strlen(t));
    std::vector<unsigned short> wrapped(dst_size > 0 ? dst_size : 1);
    unibuf2lines(units.data(), width, wrapped.data(), dst_size > 0 ? dst_size : 1);
    int start = -1, end = -1;
    getStringURLPos(units.data(), &start, &end);

    const int name_size = dst_size > 0 ? dst_size : 1;
    std::vector<char> clan(name_size), name(name_size);
    split_nick(t, name_size, clan.data(), name.data());
    split_nick_lower(t, name_size, clan.data(), name.data());
    std::string copy = in.substr(0, strlen(t));
    remove_clan(&copy[0]);
    stripUnwantedChars(&copy[0]);
    char user[256];
    ugc_to_username(t, user);
    char clean_buf[512];
    n_strncpyz(clean_buf, t, sizeof clean_buf);
    clean(clean_buf);
    n_strncpyz(clean_buf, t, sizeof clean_buf);
    safe_clean_chat(clean_buf);
    return 0;
}
