// UTF-16 strings, conversions between UTF-8 and UTF-16, and the display
// order of right-to-left text.
//
// A UTF-16 string is an array of unsigned short units in native byte
// order, without a byte-order mark, ended by a zero unit. Typed text,
// console and chat lines, login fields and font drawing use it; files,
// network lines and settings are UTF-8.
#pragma once

// Number of units before the terminator; 0 for a null pointer.
int uint16len(const unsigned short *s);

// 0 when both strings hold the same units, 1 otherwise. Null counts as
// the empty string.
int uint16cmp(const unsigned short *a, const unsigned short *b);

// Appends src to dst. size is the capacity of dst in units, terminator
// included; what does not fit is cut (never half a surrogate pair).
void uint16cat(unsigned short *dst, const unsigned short *src, int size);

// Appends UTF-8 text to dst, converted with char2utf16; at most 1023
// bytes of utf8 are used. size as above.
void uint16cat(unsigned short *dst, const char *utf8, int size);

// The first place in s where the UTF-8 needle (at most 1023 bytes)
// occurs; s itself for an empty needle; null when absent or s is null.
const unsigned short *uint16strstr(const unsigned short *s, const char *utf8);
unsigned short *uint16strstr(unsigned short *s, const char *utf8);

// strtok over UTF-16: a non-null s starts a new walk, null continues the
// previous one. One position shared by all callers (main thread only).
unsigned short *uint16strtok(unsigned short *s, const unsigned short *delims);

// Converts the first len bytes of UTF-8 to UTF-16 and terminates dst.
// dst must hold len + 1 units. Invalid UTF-8 stops the conversion; the
// text before it is kept.
void char2utf16(unsigned short *dst, const char *utf8, int len);

// Converts the first n units of src (at most 1023; fewer when src ends
// earlier) to UTF-8 and terminates out. out must hold 3 * n + 1 bytes:
// three bytes per unit covers every BMP character and a surrogate pair
// (four bytes for two units). Nothing happens when out or src is null or
// n < 1.
void utf162char(char *out, const unsigned short *src, int n);

// Decodes the first len bytes of UTF-8 into dst without validation and
// returns dst. dst holds count units, at most count - 1 of them text.
// Characters above U+FFFF become a surrogate pair (U+FFFD past U+10FFFF).
// A null utf8 leaves dst unchanged; len <= 0 gives the empty string.
unsigned short *utf82unicode(unsigned short *dst, const char *utf8, int len, int count);

// True for units of right-to-left scripts: U+0590..U+08FF,
// U+FB4A..U+FDFF and U+FE6A..U+FFEF.
bool isRightToLeft(unsigned short u);

// The text (at most 255 bytes) with each run of right-to-left units
// reversed in place. Static buffer (256 bytes) that the caller may trim
// in place; valid until the next call.
char *convertRTL(const char *utf8);

// The text (at most 255 bytes) in display order for either direction: a
// text that begins right-to-left is reversed as a whole, keeping the
// inner order of each left-to-right run; any other text is treated as by
// convertRTL. Static buffer, valid until the next call.
char *localizeRTL(const char *utf8);
