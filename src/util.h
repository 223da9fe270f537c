// Small file-system operations on relative paths, the one check that every
// name from outside passes before it becomes part of a path, readers of
// number lists from one line of text, and the fixed-point form (a value
// times 1,000,000 in an int) in which positions, rotations and velocities
// travel in network lines.
#pragma once

#include <cstddef>

// ---- File system (paths relative to the working folder, "/" separated)

// True when path can be opened for reading.
bool file_exists(const char *path);
// True when writing to path is refused because it is on a read-only file
// system; false when writable or missing.
bool is_readonly(const char *path);
// Creates every missing folder of path up to its last "/" (mode 0777).
// Failures are ignored; a later open reports them.
void mkdir_ifneeded(const char *path);
// Removes one trailing "/" from path in place, then removes the (empty)
// folder; a failure is reported with perror.
void removePath(char *path);
// True when path is acceptable as a folder name given by a script: parts
// split at "/" are not empty (a trailing "/" is allowed), none begins with
// ".", and every character is a letter, digit, blank, "-", "." or "_".
// The empty path is valid, null is not.
bool is_valid_path(const char *path);

// The check for every name that comes from outside (servers, replays,
// typed text, scripts, download targets) before it becomes part of a file
// path. Safe means: not null or empty, relative (no leading "/"), no "\",
// and no ".." component. With single_component the name must be one
// folder or file name: no "/" at all, and neither "." nor "..". The check
// prints nothing: the caller refuses the name with its own message and
// touches no file.
bool path_is_safe(const char *name, bool single_component);

// True when text holds a control character (below 32, or 127): names that
// travel as words of a line or become paths refuse them.
bool has_control_char(const char *text);

// ---- Number lists from one line of text
// Reading stops at the end of the text, a line feed or a carriage return
// before a value, or when max values (pairs, triples, rows) are stored.
// Where no number can be read, 0 is stored without moving on.

int parse_int(const char *text, int max, int *out);
int parse_int2(const char *text, int max, int (*out)[2]);
int parse_int3(const char *text, int max, int (*out)[3]);
void parse_doubles(const char *text, int max, double *out);
void parse_floats(const char *text, int max, float *out);
void parse_doubles3(const char *text, int max, double (*out)[3]);
void parse_doubles4(const char *text, int max, double (*out)[4]);
// Reads exactly count numbers and returns the position after the last.
const char *parse_doublesGroup(const char *text, int count, double *out);

// ---- Tokens separated by blanks

// Skips blanks; when the next token starts with an integer ("%i": decimal,
// 0x hexadecimal, leading-0 octal, sign), stores it, sets *failed to 0 and
// returns the position after the token and the blanks behind it.
// Otherwise sets *failed to 1 and returns the position after the blanks.
const char *readInt(const char *text, int *value, int *failed);
// The same for a float in the "%f" form.
const char *readFloat(const char *text, float *value, int *failed);
inline char *readInt(char *text, int *value, int *failed)
{
    return const_cast<char *>(readInt(static_cast<const char *>(text), value, failed));
}
inline char *readFloat(char *text, float *value, int *failed)
{
    return const_cast<char *>(readFloat(static_cast<const char *>(text), value, failed));
}

// Reads up to max numbers of text into out with conv (strtod, strtof or
// the like: conv(text, &end)), each after white space; stops at the first
// text that is not a number and, when line_only, at the line end. The
// count read; the rest of out is untouched.
template <class T, class Conv>
inline int read_number_list(const char *text, int max, T *out, Conv conv, bool line_only = false)
{
    int n = 0;
    const char *p = text;
    while (n < max && (!line_only || (*p && *p != '\n' && *p != '\r'))) {
        char *end;
        T v = conv(p, &end);
        if (end == p)
            break;
        out[n++] = v;
        p = end;
    }
    return n;
}

// Writes as many of the n values as fit whole into size bytes, as decimal
// numbers separated by single blanks. Returns the length written.
int ints2buf(char *buf, int size, const int *values, int n);

// ---- Fixed point

// Reverses the order of the first count bytes in place.
void int_bytes_reverse(unsigned char *bytes, unsigned int count);
// x truncated toward zero and clamped to the int range, NaN as 0: every
// number from outside (a file, a peer, a script) becomes an int through
// it, never through a bare cast (undefined past the range).
int int_of(double x);
// (int)(x * 1,000,000), truncated toward zero; clamped to the int range.
int packDouble(double x);

// A packed block is block[0] = number of ints including itself, then that
// number minus one fixed-point values. The unpackers fill rows of three
// (positions, velocities) or four (quaternions) doubles, at most max_rows
// rows: the count comes from the network.
void unpack_intArr3(const int *block, double (*out)[3], int max_rows);
void unpack_intArr4(const int *block, double (*out)[4], int max_rows);
template <size_t N> inline void unpack_intArr3(const int *block, double (&out)[N][3])
{
    unpack_intArr3(block, out, (int)N);
}
template <size_t N> inline void unpack_intArr4(const int *block, double (&out)[N][4])
{
    unpack_intArr4(block, out, (int)N);
}
// Splits the 13 fixed-point ints of one environment object into position
// (3), quaternion (4), linear (3) and angular velocity (3).
void unpack_intArrGroup(const int *ints, double *pos, double *quat, double *linvel, double *angvel);
