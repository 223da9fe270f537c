/*
 * Helpers for C strings and 16-bit text: bounded copying, trimming, replacing, line wrapping,
 * splitting of tab fields and player names, and character checks. Most work in the caller's buffer
 * or write to one whose size is passed in. The exceptions are va and get_hidden_string, which
 * return static buffers that later calls overwrite. Several functions cut text at UTF-8 character
 * boundaries by stepping over continuation bytes, those whose top two bits are 10.
 */
#include "string_util.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL_rwops.h>

// size is the whole buffer, so at most size - 1 characters are copied and the last byte is set to
// zero. On a null src or a size below 1, dst is left as it was, not emptied.
void n_strncpyz(char *dst, const char *src, int size)
{
    if (!src)
        fprintf(stderr, "n_strncpyz: NULL src\n");
    if (size < 1)
        fprintf(stderr, "n_strncpyz: destsize < 1\n");
    if (!src || size < 1)
        return;
    strncpy(dst, src, (size_t)size - 1);
    dst[size - 1] = 0;
}

#define VA_BUFFER 32000

// Two buffers take turns, so a result stays valid through one more call and is overwritten by the
// second. Two results can be used in one expression, three cannot. Output is cut at 31999
// characters.
char *va(const char *fmt, ...)
{
    static char buffers[2][VA_BUFFER];
    static unsigned calls = 0; // only its parity matters; unsigned wraps
    char *buf = buffers[calls & 1];
    calls++;
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, VA_BUFFER, fmt, args);
    va_end(args);
    return buf;
}

// ---- Trimming

template <typename T> static size_t ulen(const T *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

// c is compared as a whole unit, so the 16-bit unit 0x0120 is not taken for the blank 0x20.
static bool in_set(unsigned c, const char *set)
{
    for (; *set; set++)
        if (c == (unsigned char)*set)
            return true;
    return false;
}

// Trailing characters are overwritten with zeros, while leading ones are skipped by moving the
// pointer. The result can therefore point past the start of the buffer and must not be freed in
// its place. Text shorter than min_len comes back untouched.
template <typename T>
static T *trim(T *s, const char *trailing, const char *leading, size_t min_len)
{
    if (!s)
        return s;
    size_t n = ulen(s);
    if (n < min_len)
        return s;
    while (n > 0 && in_set(s[n - 1], trailing))
        s[--n] = 0;
    while (*s && in_set(*s, leading))
        s++;
    return s;
}

char *strip(char *s)
{
    return trim(s, "\t\n\r ", " \t", 0);
}
char *clean(char *s)
{
    return trim(s, "\t\n\r \"", "\t \"", 0);
}
// The minimum length of 2 leaves a one-character text, such as a lone quote, as it is.
char *safe_clean(char *s)
{
    return trim(s, "\t\n\r \"", "\t \"", 2);
}
char *safe_clean_chat(char *s)
{
    return trim(s, "\t\n\r ", " \t", 2);
}
unsigned short *strip(unsigned short *s)
{
    return trim(s, "\t\n\r ", " \t", 0);
}

// ---- Replacing

void replace(char *dst, int size, const char *src, const char *pattern, const char *text)
{
    if (!dst || size < 1)
        return;
    if (!src) {
        dst[0] = 0;
        return;
    }
    // A null or empty pattern matches nothing, so src is just copied. A null text deletes each
    // match.
    size_t plen = pattern ? strlen(pattern) : 0;
    size_t tlen = text ? strlen(text) : 0;
    // Output is cut at size - 1 bytes: callers once sized dst by guess.
    size_t cap = (size_t)size - 1, o = 0, i = 0;
    // Writing never gets ahead of reading when text is not longer than
    // pattern, which is what makes dst == src work.
    while (src[i] && o < cap) {
        if (plen && strncmp(src + i, pattern, plen) == 0) {
            for (size_t k = 0; k < tlen && o < cap; k++)
                dst[o++] = text[k];
            // Reading goes on behind the match, so inserted text is not searched again: "a--b"
            // with "--" replaced by "+" gives "a+b".
            i += plen;
        } else {
            dst[o++] = src[i++];
        }
    }
    dst[o] = 0;
}

void replaceStrings(char *dst, int size, const char *src, const char *pattern, const char *text)
{
    replace(dst, size, src, pattern, text);
}

// ---- Line wrapping

void unibuf2lines(const unsigned short *src, int width, unsigned short *dst, int dst_count)
{
    if (!dst || dst_count < 1)
        return;
    int o = 0;
    if (src && dst_count >= 2) {
        int counter = 0;
        for (int i = 0; src[i] && o < dst_count - 1; i++) {
            // width is the least length of a line, not the greatest: the feed replaces the first
            // blank found once width units have passed, and words are not split. With width 5,
            // "hello big world" becomes "hello" and "big world".
            if (src[i] == ' ' && counter >= width) {
                dst[o++] = '\n';
                counter = 0;
            } else {
                dst[o++] = src[i];
                counter++;
            }
        }
    }
    dst[o] = 0;
}

static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the UTF-8 character that starts at s: the lead byte and the
// continuation bytes behind it, so a break never splits a character.
static int utf8_char_len(const char *s)
{
    int n = 1;
    // The ending zero is no continuation byte, so the scan cannot run past the end of the text.
    while (n < 4 && ((unsigned char)s[n] & 0xC0) == 0x80)
        n++;
    return n;
}

void buf2linesformat(const char *src, int width, char *dst, int dst_size)
{
    if (!dst || dst_size < 1)
        return;
    if (!src || !*src || dst_size < 2) {
        dst[0] = 0;
        return;
    }
    const int cap = dst_size - 1;
    int i = 0, o = 0, counter = 0;
    int blank_out = -1, blank_src = -1;
    while (src[i]) {
        // A code that no longer fits ends the text rather than leaving half
        // a code behind.
        if (src[i] == '^' && is_digit(src[i + 1]) && is_digit(src[i + 2])) {
            // The code is copied without raising counter, so it takes up no line width.
            if (o + 3 > cap)
                break;
            memcpy(dst + o, src + i, 3);
            o += 3;
            i += 3;
        }
        if (src[i] == '%' && is_digit(src[i + 1]) && is_digit(src[i + 2]) && is_digit(src[i + 3])) {
            if (o + 4 > cap)
                break;
            memcpy(dst + o, src + i, 4);
            o += 4;
            i += 4;
        }
        // The text may end right behind a code, and the steps below need a character to work on.
        if (!src[i])
            break;
        if (src[i] == ' ') {
            // Both positions are kept because codes and earlier feeds can make output and input
            // drift apart.
            blank_out = o;
            blank_src = i;
        }
        int len = utf8_char_len(src + i);
        if (counter == width) {
            counter = 0;
            if (blank_out > 0) {
                // A blank seen with the output already full has no room
                // left for its line feed.
                if (blank_out + 1 > cap)
                    break;
                // Output and input both go back to the last blank: the feed takes its place and
                // the word behind it is read again on the new line. With width 5, "abc def"
                // reaches the limit at "e", goes back to the blank and gives "abc" and "def".
                o = blank_out;
                dst[o++] = '\n';
                i = blank_src + 1;
            } else {
                if (o + 1 > cap)
                    break;
                dst[o++] = '\n';
                i += len;
            }
            // The remembered blank belongs to the line just ended. If it were kept, a word longer
            // than width would jump back to the same blank forever.
            blank_out = blank_src = -1;
            continue;
        }
        // A character goes in whole or the text ends here, so no partial UTF-8 sequence is
        // written.
        if (o + len > cap)
            break;
        memcpy(dst + o, src + i, len);
        o += len;
        i += len;
        counter++;
    }
    dst[o] = 0;
}

// Fills one row per pass of the outer loop, while the inner loop looks for the end of the row in
// len and the start of the next in next. The width is tested only at blanks, so words are kept
// whole unless they outgrow a row.
int cut_string(const char *text, int width, char lines[][CUT_STRING_ROW], int max_lines)
{
    int rows = 0;
    if (text && *text && max_lines >= 1) {
        const char *line = text;
        while (rows < max_lines && *line) {
            int p = 0, blank = -1, len = -1;
            const char *next = nullptr;
            for (;; p++) {
                char c = line[p];
                if (c == '\n' || c == '\r') {
                    len = p;
                    next = line + p + 1;
                    break;
                }
                if (c == ' ') {
                    if (p > width) {
                        // The row ends at the last blank within width, or at this one if there was
                        // none. With width 5, "ab cde fgh" has blanks at 2 and 6; at 6 the row is
                        // cut back to "ab" and the next one starts at "cde".
                        len = blank >= 0 ? blank : p;
                        next = line + len + 1;
                        break;
                    }
                    blank = p;
                }
                if (!c) {
                    len = p;
                    next = line + p;
                    break;
                }
                // A line longer than a row goes on in the next row (at a
                // character boundary) instead of overflowing it.
                if (p == CUT_STRING_ROW - 1) {
                    len = p;
                    while (len > 0 && ((unsigned char)line[len] & 0xC0) == 0x80)
                        len--;
                    // With nothing but continuation bytes the walk back ends at 0. Cutting at p
                    // then keeps the reading moving forward.
                    if (len == 0)
                        len = p;
                    next = line + len;
                    break;
                }
            }
            // A line feed at the start of a line gives an empty row, so "a", two feeds and "b"
            // make three rows.
            if (len > 0 || line[len]) {
                memcpy(lines[rows], line, (size_t)len);
                lines[rows][len] = 0;
                rows++;
            }
            line = next;
        }
    }
    // Unused rows are emptied, so a caller may show all max_lines rows without looking at the
    // count.
    for (int r = rows; r < max_lines; r++)
        lines[r][0] = 0;
    return rows;
}

// ---- Tab-separated fields

static bool cell_end(char c)
{
    return c == '\t' || c == '\n' || c == 0;
}

// values is null for split_tab.
static int split_cells(const char *line, char cells[][SPLIT_TAB_CELL], int *values, int first,
                       int max)
{
    // An empty line returns 0 whatever first is, and empties the cell at first if it is in range.
    if (!line || !*line || strcmp(line, "\n") == 0) {
        if (first >= 0 && first < max)
            cells[first][0] = 0;
        return 0;
    }
    if (first >= max)
        return first;
    int cell = first;
    const char *p = line;
    for (;;) {
        int n = 0;
        bool after_blank = false;
        while (!cell_end(*p)) {
            // With values, blanks are dropped from the cell and a number behind a blank goes to
            // values instead: "name 12" gives the cell "name" and the value 12. A cell without
            // such a number leaves its value unwritten, so the caller must preset it.
            if (values && *p == ' ') {
                after_blank = true;
                p++;
                continue;
            }
            if (values && after_blank) {
                after_blank = false;
                char *end;
                long v = strtol(p, &end, 0);
                if (end != p) {
                    // Clamped before the cast, since long can be wider than int.
                    int iv = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
                    values[cell] = iv;
                    int skip = snprintf(nullptr, 0, "%d", iv);
                    for (int k = 0; k < skip && !cell_end(*p); k++)
                        p++;
                    continue;
                }
            }
            // Cells are fixed rows: a longer field is cut, the rest skipped.
            if (n < SPLIT_TAB_CELL - 1)
                cells[cell][n++] = *p;
            p++;
        }
        cells[cell][n] = 0;
        cell++;
        // Fields beyond max are ignored, and no closing empty cell is written in that case.
        if (cell >= max)
            return max;
        if (!*p)
            break;
        p++;
    }
    // The cell behind the last field is emptied and counted too: "a", a tab and "b" from first 0
    // fill cells 0 and 1, empty cell 2 and return 3. The test against max above keeps this write
    // in range.
    cells[cell][0] = 0;
    return cell + 1;
}

int split_tab(const char *line, char cells[][SPLIT_TAB_CELL], int first, int max)
{
    return split_cells(line, cells, nullptr, first, max);
}

int split_tab_value(const char *line, char cells[][SPLIT_TAB_CELL], int *values, int first, int max)
{
    return split_cells(line, cells, values, first, max);
}

// ---- Player names

void remove_clan(char *nick)
{
    if (!nick)
        return;
    char *o = strchr(nick, '[');
    char *c = strchr(nick, ']');
    // The tag needs at least one character inside and a name behind it: "[ab]joe" becomes "joe",
    // while "[]joe" and "[ab]" stay as they are.
    if (!o || !c || c < o + 2 || !c[1])
        return;
    // The ranges overlap, hence memmove; the extra byte carries the ending zero along.
    memmove(o, c + 1, strlen(c + 1) + 1);
}

// clan and name must each hold size bytes. The first opening and the first closing bracket are
// used and need not be of the same kind, so "(ab]joe" gives "ab" and "joe". Without a usable tag
// clan is empty and name takes the whole nick.
void split_nick(const char *nick, int size, char *clan, char *name)
{
    if (size < 1)
        return;
    if (!nick)
        nick = "";
    const char *o = strpbrk(nick, "[({");
    const char *c = strpbrk(nick, "])}");
    if (o && c && c >= o + 2 && c[1]) {
        int len = (int)(c - o - 1);
        if (len > size - 1)
            len = size - 1;
        memcpy(clan, o + 1, (size_t)len);
        clan[len] = 0;
        n_strncpyz(name, c + 1, size);
    } else {
        clan[0] = 0;
        n_strncpyz(name, nick, size);
    }
}

void split_nick_lower(const char *nick, int size, char *clan, char *name)
{
    split_nick(nick, size, clan, name);
    // Only the name is lowered; the clan keeps its case. With size below 1 nothing was written to
    // name, so it must not be read.
    if (size >= 1)
        charsToLower(name);
}

// Takes the path part behind "custom/": "custom/joe/head" gives "joe". out must hold 256 bytes,
// and it is left empty whenever null is returned.
char *ugc_to_username(const char *path, char *out)
{
    out[0] = 0;
    const char *p = path ? strstr(path, "custom/") : nullptr;
    if (!p)
        return nullptr;
    p += strlen("custom/");
    size_t len = strcspn(p, "/");
    if (len > 255)
        len = 255;
    // An empty name would address custom/ itself.
    if (len == 0)
        return nullptr;
    memcpy(out, p, len);
    out[len] = 0;
    return out;
}

char *stripUnwantedChars(char *name)
{
    if (!name)
        return name;
    // The write position never passes the read position, so the name can be packed in place.
    char *w = name;
    for (const char *r = name; *r; r++)
        if (!strchr("~!./\\*&| +':;<>", *r))
            *w++ = *r;
    *w = 0;
    return name;
}

// ---- Small functions

char *get_hidden_string(const char *text, char mask)
{
    // One buffer serves all calls, so the next call overwrites the result. There is one mask per
    // byte, up to 127, so a two-byte UTF-8 character shows as two masks.
    static char hidden[128];
    int n = 0;
    if (text)
        for (; text[n] && n < 127; n++)
            hidden[n] = mask;
    hidden[n] = 0;
    return hidden;
}

// Gives the index of the first difference: 2 for "abc" and "abd", the full length for equal texts,
// and 0 if either is null.
int strDiffPosition(const char *a, const char *b)
{
    int n = 0;
    if (a && b)
        while (a[n] && a[n] == b[n])
            n++;
    return n;
}

const char *strEndsWith(const char *str, const char *suffix)
{
    if (!str || !suffix)
        return nullptr;
    size_t n = strlen(str), m = strlen(suffix);
    // The length test comes first, since a longer suffix would put the compared position before
    // the start of str.
    if (m > n || strcmp(str + n - m, suffix) != 0)
        return nullptr;
    return str + n - m;
}

char *strEndsWith(char *str, const char *suffix)
{
    // The inner cast selects the const overload; without it this function would call itself.
    return const_cast<char *>(strEndsWith(static_cast<const char *>(str), suffix));
}

char *charsToUpper(char *str)
{
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact.
    for (char *p = str; p && *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
    return str;
}

char *charsToLower(char *str)
{
    for (char *p = str; p && *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
    return str;
}

bool checkAlphanumeric(unsigned short unit)
{
    return (unit >= '0' && unit <= '9') || (unit >= 'A' && unit <= 'Z') ||
           (unit >= 'a' && unit <= 'z');
}

int find_ascii(const unsigned short *text, const char *needle, int limit)
{
    for (int i = 0; i < limit && text[i]; i++) {
        int k = 0;
        // A match must lie wholly within limit. The zero at the end of text equals no needle
        // character, so the comparison stops there.
        while (needle[k] && i + k < limit && text[i + k] == (unsigned char)needle[k])
            k++;
        if (!needle[k])
            return i;
    }
    return -1;
}

void getStringURLPos(const unsigned short *text, int *start, int *end)
{
    *start = -1;
    if (!text)
        return;
    static const char *const patterns[] = {"http://", "https://", "www."};
    for (const char *pattern : patterns) {
        int s = find_ascii(text, pattern);
        if (s < 0)
            continue;
        int e = s;
        while (text[e] && text[e] != ' ')
            e++;
        *start = s;
        *end = e - 1;
        return;
    }
}

// ---- Font safety

bool is_duvozeda_safe(const char *text)
{
    if (!text)
        return false;
    // Bytes of 128 and above fail, so text with any multi-byte UTF-8 character is refused; an
    // empty text passes.
    for (const unsigned char *p = (const unsigned char *)text; *p; p++)
        if (*p < 32 || *p > 126)
            return false;
    return true;
}

bool is_uchar_duvozeda_unicode_safe(unsigned short u)
{
    return (u >= 32 && u <= 126) || u == 171 || u == 187 || (u >= 192 && u <= 253) || u == 338 ||
           u == 339 || u == 1025 || (u >= 1040 && u <= 1103) || u == 1105;
}

bool is_duvozeda_unicode_safe(const unsigned short *units)
{
    if (!units)
        return false;
    for (; *units; units++)
        if (!is_uchar_duvozeda_unicode_safe(*units))
            return false;
    return true;
}

// ---- Byte reader

int SDL_RWgetc(SDL_RWops *rw)
{
    unsigned char c;
    // The byte as 0..255 and -1 only at the end, so a 0xFF byte and the end
    // of the data cannot be mistaken for each other.
    if (!rw || SDL_RWread(rw, &c, 1, 1) != 1)
        return -1;
    return c;
}

size_t utf8_fit(const char *text, size_t max)
{
    if (!text)
        return 0;
    // Looking at one byte more than max is enough to tell whether the text is too long, without
    // measuring all of it.
    size_t n = strnlen(text, max + 1);
    if (n <= max)
        return n;
    // text[n] is the first byte left out. For bytes 61 C3 A9 and max 2 that is A9, a continuation
    // byte, so n drops to 1 and the whole character is left out.
    n = max;
    // Back over continuation bytes to the start of the cut character.
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
        n--;
    return n;
}
