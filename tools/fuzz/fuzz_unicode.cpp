// UTF-8 and UTF-16 conversions, both ways, and the right-to-left display
// order of texts from files, chat and servers.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string in = kvfuzz::text(data, size);
    const char *t = in.c_str();
    const int len = (int)strlen(t);

    std::vector<unsigned short> units(len + 1);
    char2utf16(units.data(), t, len);
    std::vector<char> back(3 * (size_t)len + 1);
    if (len > 0)
        utf162char(back.data(), units.data(), len);

    for (int count : {1, 2, 16, 1024}) {
        std::vector<unsigned short> dst(count);
        utf82unicode(dst.data(), t, len, count);
        uint16len(dst.data());
    }

    // The input's bytes as raw UTF-16 units, lone surrogates and all.
    std::vector<unsigned short> raw(size / 2 + 1, 0);
    memcpy(raw.data(), data, size / 2 * 2);
    const int n = uint16len(raw.data());
    std::vector<char> out(3 * (size_t)(n > 1023 ? 1023 : n) + 1);
    if (n > 0)
        utf162char(out.data(), raw.data(), n);
    unsigned short joined[64] = {0};
    uint16cat(joined, raw.data(), 64);
    uint16cat(joined, t, 64);
    uint16strstr(raw.data(), t);
    uint16cmp(raw.data(), units.data());

    convertRTL(t);
    localizeRTL(t);
    return 0;
}
