// The number and path utilities every reader of outside text goes through.
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string in = kvfuzz::text(data, size);
    const char *t = in.c_str();

    int ints[32], pairs[16][2], triples[16][3];
    parse_int(t, 32, ints);
    parse_int2(t, 16, pairs);
    parse_int3(t, 16, triples);
    double d[32] = {}, d3[21][3], d4[21][4], group[13];
    float f[32];
    parse_doubles(t, 32, d);
    parse_floats(t, 32, f);
    parse_doubles3(t, 21, d3);
    parse_doubles4(t, 21, d4);
    parse_doublesGroup(t, 13, group);

    int value, failed;
    float fv;
    const char *p = t;
    for (int i = 0; i < 64 && *p; i++) {
        const char *next = readInt(p, &value, &failed);
        if (failed)
            next = readFloat(p, &fv, &failed);
        if (next == p)
            break;
        p = next;
    }

    // Numbers from the input written back as text in buffers of each size.
    int n = parse_int(t, 32, ints);
    char buf[64];
    for (int cap = 1; cap <= (int)sizeof buf; cap += 7)
        ints2buf(buf, cap, ints, n);

    // Fixed point: a block built from the input's bytes.
    int block[1 + 21 * 4] = {};
    memcpy(block, data, size < sizeof block ? size : sizeof block);
    if (block[0] < 0 || block[0] > 1 + 21 * 4)
        block[0] = 1 + 21 * 4;
    unpack_intArr3(block, d3, 21);
    unpack_intArr4(block, d4, 21);
    for (int i = 0; i < 3 && i < n; i++)
        packDouble(d[i]);

    path_is_safe(t, false);
    path_is_safe(t, true);
    is_valid_path(t);
    has_control_char(t);
    return 0;
}
