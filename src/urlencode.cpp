/*
 * Form-encodes bytes: letters, digits and a few marks pass through, a space becomes a plus sign,
 * and other bytes become a percent sign and two hex digits.
 */
#include "urlencode.h"

#include <cstring>

static bool kept_as_is(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the terminating zero, so a zero byte must be ruled out first.
    return c != 0 && strchr("-_.!~*'()", c) != nullptr;
}

void url_encode(char *dst, const char *src, int dst_size)
{
    _url_encode(dst, src, (int)strlen(src), dst_size);
}

void _url_encode(char *dst, const char *src, int src_len, int dst_size)
{
    static const char digits[] = "0123456789abcdef";
    if (src_len < 1 || dst_size < 2)
        return;
    int out = 0;
    for (int i = 0; i < src_len && out < dst_size - 1; i++) {
        unsigned char c = (unsigned char)src[i];
        if (kept_as_is(c)) {
            dst[out++] = (char)c;
        } else if (c == ' ') {
            dst[out++] = '+';
        } else {
            // Bytes of 0x80 and above are escaped too: the gateway decodes
            // standard form encoding, so UTF-8 names arrive whole.
            char esc[3] = {'%', digits[c >> 4], digits[c & 15]};
            for (int k = 0; k < 3 && out < dst_size - 1; k++)
                dst[out++] = esc[k];
        }
    }
    dst[out] = 0;
}

std::string url_encoded(const std::string &src)
{
    // _url_encode writes nothing for an empty source, so that case returns first.
    if (src.empty())
        return src;
    // At worst each byte becomes three, plus the terminator: two bytes need up to 7.
    std::string out(src.size() * 3 + 1, '\0');
    _url_encode(&out[0], src.data(), (int)src.size(), (int)out.size());
    out.resize(strlen(out.c_str()));
    return out;
}
