#include "unicode.h"

#include <cstring>
#include <iconv.h>

#include "string_util.h"

// Working buffers of the conversions, in units.
static const int WORK_UNITS = 1024;
// convertRTL and localizeRTL: result buffers and their unit buffers.
static const int RTL_SIZE = 256;

// glibc reads "UTF-16" without a mark in host order, other iconvs read it
// big-endian; naming the host order leaves nothing to guess.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
static const char NATIVE_UTF16[] = "UTF-16BE";
#else
static const char NATIVE_UTF16[] = "UTF-16LE";
#endif

static bool is_high_surrogate(unsigned short u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

int uint16len(const unsigned short *s)
{
    if (!s)
        return 0;
    int n = 0;
    while (s[n])
        n++;
    return n;
}

int uint16cmp(const unsigned short *a, const unsigned short *b)
{
    static const unsigned short empty[1] = {0};
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b ? 0 : 1;
}

void uint16cat(unsigned short *dst, const unsigned short *src, int size)
{
    if (!dst || !src || size < 1)
        return;
    int used = 0;
    while (used < size && dst[used])
        used++;
    // dst not terminated within its size: nothing safe to append to.
    if (used >= size)
        return;
    int n = uint16len(src);
    int room = size - 1 - used;
    if (n > room) {
        // Cut at the buffer; a pair's first half alone is no character.
        n = room;
        if (n > 0 && is_high_surrogate(src[n - 1]))
            n--;
    }
    memmove(dst + used, src, n * sizeof(unsigned short));
    dst[used + n] = 0;
}

// The UTF-8 text converted into a working buffer of WORK_UNITS units; the
// input is cut to fit it.
static void utf8_to_work(unsigned short *work, const char *utf8)
{
    int len = utf8 ? (int)strnlen(utf8, WORK_UNITS - 1) : 0;
    char2utf16(work, utf8, len);
}

void uint16cat(unsigned short *dst, const char *utf8, int size)
{
    if (!utf8)
        return;
    unsigned short work[WORK_UNITS];
    utf8_to_work(work, utf8);
    uint16cat(dst, work, size);
}

const unsigned short *uint16strstr(const unsigned short *s, const char *utf8)
{
    if (!s)
        return nullptr;
    unsigned short needle[WORK_UNITS];
    utf8_to_work(needle, utf8);
    int n = uint16len(needle);
    if (n == 0)
        return s;
    for (const unsigned short *p = s; *p; p++) {
        int i = 0;
        while (i < n && p[i] == needle[i])
            i++;
        if (i == n)
            return p;
    }
    return nullptr;
}

unsigned short *uint16strstr(unsigned short *s, const char *utf8)
{
    return const_cast<unsigned short *>(uint16strstr(const_cast<const unsigned short *>(s), utf8));
}

static bool is_delim(unsigned short u, const unsigned short *delims)
{
    for (const unsigned short *d = delims; *d; d++)
        if (*d == u)
            return true;
    return false;
}

static unsigned short *strtok_next = nullptr;

unsigned short *uint16strtok(unsigned short *s, const unsigned short *delims)
{
    if (!delims) {
        strtok_next = nullptr;
        return nullptr;
    }
    unsigned short *p = s ? s : strtok_next;
    if (!p)
        return nullptr;
    while (*p && is_delim(*p, delims))
        p++;
    if (!*p) {
        strtok_next = nullptr;
        return nullptr;
    }
    unsigned short *token = p;
    while (*p && !is_delim(*p, delims))
        p++;
    if (*p) {
        *p = 0;
        strtok_next = p + 1;
    } else {
        strtok_next = p;
    }
    return token;
}

void char2utf16(unsigned short *dst, const char *utf8, int len)
{
    if (!dst)
        return;
    dst[0] = 0;
    if (!utf8 || len <= 0)
        return;
    iconv_t cd = iconv_open("UTF-16", "UTF-8");
    if (cd == (iconv_t)-1)
        return;
    char *in = const_cast<char *>(utf8);
    size_t in_left = (size_t)len;
    char *out = reinterpret_cast<char *>(dst);
    // len bytes give at most len units, plus the byte-order mark.
    size_t room = 2 * (size_t)len + 2;
    size_t out_left = room;
    // Stops before invalid or incomplete input; what came before is kept.
    iconv(cd, &in, &in_left, &out, &out_left);
    iconv_close(cd);

    int units = (int)((room - out_left) / 2);
    if (units < 2) {
        dst[0] = 0;
        return;
    }
    if (dst[0] == 0xFFFE) {
        for (int i = 0; i < units; i++)
            dst[i] = (unsigned short)((dst[i] >> 8) | (dst[i] << 8));
    }
    memmove(dst, dst + 1, (units - 1) * sizeof(unsigned short));
    dst[units - 1] = 0;
}

// Converts units of src to UTF-8 into out, writing at most size - 1 bytes
// and a terminator; stops before a character that would not fit or that
// is not valid UTF-16.
static void utf16_to_utf8(char *out, size_t size, const unsigned short *src, int units)
{
    out[0] = 0;
    if (units <= 0 || size < 2)
        return;
    if (units > WORK_UNITS - 1)
        units = WORK_UNITS - 1;
    unsigned short work[WORK_UNITS];
    memcpy(work, src, units * sizeof(unsigned short));
    work[units] = 0;

    iconv_t cd = iconv_open("UTF-8", NATIVE_UTF16);
    if (cd == (iconv_t)-1)
        return;
    char *in = reinterpret_cast<char *>(work);
    size_t in_left = 2 * (size_t)units;
    char *o = out;
    size_t out_left = size - 1;
    iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    *o = 0;
}

void utf162char(char *out, const unsigned short *src, int n)
{
    if (!out || !src || n < 1)
        return;
    if (n > WORK_UNITS - 1)
        n = WORK_UNITS - 1;
    // Units past the terminator are no text; never read beyond it.
    int units = 0;
    while (units < n && src[units])
        units++;
    // Room for three bytes per unit: a CJK text must not lose its last third.
    utf16_to_utf8(out, 3 * (size_t)units + 1, src, units);
}

unsigned short *utf82unicode(unsigned short *dst, const char *utf8, int len, int count)
{
    if (!dst || !utf8 || count < 1)
        return dst;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8);
    // The text ends at its terminator even when len says more.
    int end = len > 0 ? (int)strnlen(utf8, (size_t)len) : 0;
    auto byte = [&](int i) -> unsigned { return i < end ? s[i] : 0u; };

    int k = 0;
    int i = 0;
    while (i < end && k < count - 1) {
        unsigned b = s[i];
        unsigned cp;
        int n;
        if (b >= 0xF0) {
            n = 4;
            cp = ((b & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
                 (byte(i + 3) & 0x3F);
            if (b > 0xF4 || cp > 0x10FFFF)
                cp = 0xFFFD;
        } else if (b >= 0xE0) {
            n = 3;
            cp = ((b & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        } else if (b >= 0xC0) {
            n = 2;
            cp = ((b & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        } else {
            n = 1;
            cp = b;
        }
        if (cp > 0xFFFF) {
            // Beyond the BMP: a surrogate pair, as iconv gives, not the low
            // 16 bits of the code point. A pair that does not fit ends the text.
            if (k + 2 > count - 1)
                break;
            cp -= 0x10000;
            dst[k++] = (unsigned short)(0xD800 | (cp >> 10));
            dst[k++] = (unsigned short)(0xDC00 | (cp & 0x3FF));
        } else {
            dst[k++] = (unsigned short)cp;
        }
        i += n;
    }
    dst[k] = 0;
    return dst;
}

bool isRightToLeft(unsigned short u)
{
    return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB4A && u <= 0xFDFF) ||
           (u >= 0xFE6A && u <= 0xFFEF);
}

// Blanks, punctuation and the controls 26..31: they follow the direction
// of a right-to-left text.
static bool is_neutral(unsigned short u)
{
    return (u >= 26 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) ||
           (u >= 123 && u <= 126);
}

static bool is_left_to_right(unsigned short u)
{
    return !isRightToLeft(u) && !is_neutral(u);
}

static void reverse_units(unsigned short *u, int from, int to)
{
    for (to--; from < to; from++, to--) {
        unsigned short t = u[from];
        u[from] = u[to];
        u[to] = t;
    }
}

// Reverses each maximal run of units that the test accepts.
static void reverse_runs(unsigned short *u, int n, bool (*in_run)(unsigned short))
{
    int i = 0;
    while (i < n) {
        if (!in_run(u[i])) {
            i++;
            continue;
        }
        int start = i;
        while (i < n && in_run(u[i]))
            i++;
        reverse_units(u, start, i);
    }
}

// Copies the text into the result buffer (cut at 255 bytes) and converts
// it to units; returns their number.
static int rtl_units(char *result, unsigned short *units, const char *utf8)
{
    n_strncpyz(result, utf8 ? utf8 : "", RTL_SIZE);
    memset(units, 0, RTL_SIZE * sizeof(unsigned short));
    char2utf16(units, result, (int)strlen(result));
    return uint16len(units);
}

char *convertRTL(const char *utf8)
{
    static char result[RTL_SIZE];
    unsigned short units[RTL_SIZE];
    int n = rtl_units(result, units, utf8);
    reverse_runs(units, n, isRightToLeft);
    utf16_to_utf8(result, RTL_SIZE, units, n);
    return result;
}

char *localizeRTL(const char *utf8)
{
    static char result[RTL_SIZE];
    unsigned short units[RTL_SIZE];
    int n = rtl_units(result, units, utf8);
    if (n > 0 && isRightToLeft(units[0])) {
        // The whole text reversed, each left-to-right run (words, numbers)
        // turned back to its own order.
        reverse_units(units, 0, n);
        reverse_runs(units, n, is_left_to_right);
    } else {
        reverse_runs(units, n, isRightToLeft);
    }
    utf16_to_utf8(result, RTL_SIZE, units, n);
    return result;
}
