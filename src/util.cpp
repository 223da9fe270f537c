/*
 * Tests and changes paths through stat, access and SDL, turns text into numbers and back, and
 * converts between doubles and ints scaled by a million. The pair, triple and row parsers are thin
 * shapes over read_ints and read_doubles, which see one flat array; readInt and readFloat share
 * read_token and differ in the conversion they hand in. No state is kept between calls: results go
 * into buffers the caller owns and must size for the limits it passes.
 */
#include "util.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL_rwops.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kv_malloc.h"
#include "string_util.h"

// ---- File system

bool file_exists(const char *path)
{
    if (!path)
        return false;
    SDL_RWops *rw = SDL_RWFromFile(path, "rb");
    if (!rw)
        return false;
    SDL_RWclose(rw);
    return true;
}

bool is_readonly(const char *path)
{
    // errno is meaningful only after access has failed, so the order of these tests matters; a
    // missing file gives another error and counts as not read-only.
    return path && access(path, W_OK) != 0 && errno == EROFS;
}

static bool path_exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

void mkdir_ifneeded(const char *path)
{
    if (!path || path_exists(path))
        return;
    size_t len = strlen(path);
    char *copy = (char *)kv_malloc(len + 1, 24);
    if (!copy)
        return;
    memcpy(copy, path, len + 1);
    char *last = strrchr(copy, '/');
    if (last) {
        *last = 0;
        bool folder_exists = path_exists(copy);
        *last = '/';
        if (!folder_exists) {
            last[1] = 0;
            // Cuts the copy at each "/" in turn, so parents are made before children: "a/b/c.txt"
            // gives mkdir "a", then "a/b". For folders that exist already mkdir merely fails, and
            // the loop goes on.
            for (char *p = strchr(copy, '/'); p; p = strchr(p + 1, '/')) {
                *p = 0;
                mkdir(copy, 0777);
                *p = '/';
            }
        }
    }
    kv_free(copy, 24);
}

void removePath(char *path)
{
    if (!path)
        return;
    size_t len = strlen(path);
    // The length test keeps an empty path from being indexed at -1. The caller's string stays
    // without its "/" afterwards.
    if (len > 0 && path[len - 1] == '/')
        path[len - 1] = 0;
    if (path_exists(path) && rmdir(path) != 0)
        perror("Error removing directory");
}

bool is_valid_path(const char *path)
{
    if (!path)
        return false;
    const char *part = path;
    for (const char *p = path;; p++) {
        if (*p == '/' || *p == 0) {
            // part is the start of the current component, so a "/" found right there means an
            // empty one: "/a" and "a//b" are refused. In "a/" it is the terminator that meets
            // part, which passes.
            if (*p == '/' && p == part)
                return false;
            if (p > part && *part == '.')
                return false;
            if (!*p)
                return true;
            part = p + 1;
            continue;
        }
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == ' ' || c == '-' || c == '.' || c == '_';
        if (!ok)
            return false;
    }
}

bool path_is_safe(const char *name, bool single_component)
{
    if (!name || !*name || name[0] == '/' || strchr(name, '\\'))
        return false;
    if (single_component && strchr(name, '/'))
        return false;
    const char *part = name;
    for (;;) {
        size_t len = strcspn(part, "/");
        // Comparing the whole component refuses "a/../b" but lets a name such as "..a" through,
        // which merely begins with two dots.
        if (len == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (single_component && len == 1 && part[0] == '.')
            return false;
        if (!part[len])
            return true;
        part += len + 1;
    }
}

bool has_control_char(const char *text)
{
    // Bytes are read as unsigned: where char is signed, those from 128 up (UTF-8 text) would be
    // negative and pass for control characters. Null text yields false.
    for (const unsigned char *c = (const unsigned char *)text; c && *c; c++)
        if (*c < 32 || *c == 127)
            return true;
    return false;
}

// ---- Number lists

static bool ends_reading(char c)
{
    return c == 0 || c == '\n' || c == '\r';
}

// Matters where long is wider than int: 3000000000 becomes INT_MAX instead of wrapping in the
// cast.
static int clamp_long(long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// Reads up to max integers into out (rows laid out flat); returns how many
// were stored.
static int read_ints(const char *text, int max, int *out)
{
    if (!text)
        return 0;
    // Only what fits in this copy is parsed; numbers further along a longer text are not seen.
    // read_doubles works on the text itself and has no such limit.
    char copy[1024];
    n_strncpyz(copy, text, sizeof copy);
    const char *p = copy;
    int n = 0;
    while (n < max && !ends_reading(*p)) {
        char *end;
        // Without a number strtol leaves end at p, so the remaining slots fill with 0 and n still
        // ends the loop: "5 x 7" with max 4 stores 5 0 0 0 and returns 4.
        out[n++] = clamp_long(strtol(p, &end, 10));
        p = end;
    }
    return n;
}

int parse_int(const char *text, int max, int *out)
{
    return read_ints(text, max, out);
}

int parse_int2(const char *text, int max, int (*out)[2])
{
    // The division counts complete pairs only: five integers return 2, although the fifth has
    // already been written to out[2][0].
    return max > 0 ? read_ints(text, max * 2, &out[0][0]) / 2 : 0;
}

int parse_int3(const char *text, int max, int (*out)[3])
{
    return max > 0 ? read_ints(text, max * 3, &out[0][0]) / 3 : 0;
}

// No count is returned, and slots past the end of the text keep their old values, so callers
// preset out where that matters.
static void read_doubles(const char *text, int max, double *out)
{
    if (!text)
        return;
    const char *p = text;
    for (int n = 0; n < max && !ends_reading(*p); n++) {
        char *end;
        out[n] = strtod(p, &end);
        p = end;
    }
}

void parse_doubles(const char *text, int max, double *out)
{
    read_doubles(text, max, out);
}

void parse_floats(const char *text, int max, float *out)
{
    if (!text)
        return;
    const char *p = text;
    for (int n = 0; n < max && !ends_reading(*p); n++) {
        char *end;
        out[n] = (float)strtod(p, &end);
        p = end;
    }
}

void parse_doubles3(const char *text, int max, double (*out)[3])
{
    if (max > 0)
        read_doubles(text, max * 3, &out[0][0]);
}

void parse_doubles4(const char *text, int max, double (*out)[4])
{
    if (max > 0)
        read_doubles(text, max * 4, &out[0][0]);
}

const char *parse_doublesGroup(const char *text, int count, double *out)
{
    // Unlike the list readers this has no null or line-end test: text must not be null, and strtod
    // skips line feeds as white space.
    const char *p = text;
    for (int n = 0; n < count; n++) {
        char *end;
        out[n] = strtod(p, &end);
        p = end;
    }
    return p;
}

// ---- Tokens

#define TOKEN_SIZE 256

static bool token_end(char c)
{
    return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Skips blanks, copies the token behind them (at most TOKEN_SIZE - 1 bytes:
// a longer token is read from its start and skipped whole) and sets *after
// to the position after the whole token and the blanks behind it. Returns
// the token's start.
static const char *take_token(const char *text, char *token, const char **after)
{
    const char *start = text;
    while (*start == ' ')
        start++;
    const char *end = start;
    while (!token_end(*end))
        end++;
    size_t len = (size_t)(end - start);
    if (len > TOKEN_SIZE - 1)
        len = TOKEN_SIZE - 1;
    memcpy(token, start, len);
    token[len] = 0;
    while (*end == ' ')
        end++;
    *after = end;
    return start;
}

// One token read with conv (a strtol- or strtof-like reader).
template <class T, class Conv>
static const char *read_token(const char *text, T *value, int *failed, Conv conv)
{
    char token[TOKEN_SIZE];
    const char *after;
    const char *start = take_token(text, token, &after);
    char *end;
    // Converting the copied token, not the text, keeps strtol or strtof from skipping a line feed
    // and taking a number from the next line.
    T v = conv(token, &end);
    // On failure *value is untouched and the token is not consumed, so the caller can read it as a
    // word. A number with a tail, such as "12abc", succeeds as 12.
    if (!token[0] || end == token) {
        *failed = 1;
        return start;
    }
    *value = v;
    *failed = 0;
    return after;
}

const char *readInt(const char *text, int *value, int *failed)
{
    // Base 0 makes "010" read as 8, whereas parse_int reads it as 10.
    return read_token(text, value, failed,
                      [](const char *t, char **end) { return clamp_long(strtol(t, end, 0)); });
}

const char *readFloat(const char *text, float *value, int *failed)
{
    return read_token(text, value, failed,
                      [](const char *t, char **end) { return strtof(t, end); });
}

int ints2buf(char *buf, int size, const int *values, int n)
{
    if (!buf || size < 1)
        return 0;
    int len = 0;
    buf[0] = 0;
    for (int i = 0; i < n; i++) {
        char num[16];
        int w = snprintf(num, sizeof num, i ? " %d" : "%d", values[i]);
        // Keeps one byte for the terminator: with size 6, the values 12 34 5 give "12 34" (length
        // 5), and " 5" no longer fits.
        if (len + w > size - 1)
            break;
        memcpy(buf + len, num, (size_t)w + 1);
        len += w;
    }
    return len;
}

// ---- Fixed point

void int_bytes_reverse(unsigned char *bytes, unsigned int count)
{
    for (unsigned int i = 0; i < count / 2; i++) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[count - 1 - i];
        bytes[count - 1 - i] = t;
    }
}

int int_of(double x)
{
    // Out-of-range values are clamped: converting them to int is undefined.
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return (int)x;
}

int packDouble(double x)
{
    // Results saturate beyond about 2147.48 either way; 1.5 becomes 1500000.
    return int_of(x * 1000000.0);
}

// The count word comes from the network: never fill more rows than the
// caller has.
static void unpack_rows(const int *block, double *out, int cols, int max_rows)
{
    int count = block[0];
    for (int k = 0; k < count - 1; k++) {
        // k / cols is the row being filled: with count 7, three columns and max_rows 1, writing
        // stops at k = 3. A count of 1 or less writes nothing, and rows not reached keep their
        // contents.
        if (k / cols >= max_rows)
            break;
        out[k] = block[k + 1] / 1000000.0;
    }
}

void unpack_intArr3(const int *block, double (*out)[3], int max_rows)
{
    unpack_rows(block, &out[0][0], 3, max_rows);
}

void unpack_intArr4(const int *block, double (*out)[4], int max_rows)
{
    unpack_rows(block, &out[0][0], 4, max_rows);
}

// There is no count word here, so all 13 ints must be present: 0-2 position, 3-6 quaternion, 7-9
// linear and 10-12 angular velocity.
void unpack_intArrGroup(const int *ints, double *pos, double *quat, double *linvel, double *angvel)
{
    for (int i = 0; i < 3; i++)
        pos[i] = ints[i] / 1000000.0;
    for (int i = 0; i < 4; i++)
        quat[i] = ints[3 + i] / 1000000.0;
    for (int i = 0; i < 3; i++)
        linvel[i] = ints[7 + i] / 1000000.0;
    for (int i = 0; i < 3; i++)
        angvel[i] = ints[10 + i] / 1000000.0;
}
