// Free functions over C strings (and a few over UTF-16 strings): bounded
// copy, the printf-style formatter, trimming, search and replace, line
// wrapping, tab-separated fields, player names, font-safety tests and a
// byte reader over an SDL stream. Everything works in place or into
// buffers the caller supplies, except where a static buffer is named.
#pragma once

#include <climits>
#include <cstddef>

struct SDL_RWops;

// Rows of the fixed tables that split_tab and cut_string fill.
#define SPLIT_TAB_CELL 32
#define CUT_STRING_ROW 256

// ---- Copying and formatting

// Copies at most size - 1 bytes of src, zero-fills the rest of dst and
// terminates dst within size bytes. A null src or size < 1 prints a
// message on standard error and copies nothing.
void n_strncpyz(char *dst, const char *src, int size);

// printf into one of two static 32,000-byte buffers, alternating per call:
// a result stays valid until the call after the next one, so one result
// may be an argument of the next call. Output is cut at 31,999 bytes.
char *va(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- Trimming (in place; the returned pointer points into s)

// Drops trailing tab, LF, CR, blank; skips leading blank, tab.
char *strip(char *s);
// As strip, and double quotes too at both ends.
char *clean(char *s);
// As clean, but strings shorter than 2 bytes are returned unchanged.
char *safe_clean(char *s);
// As strip, but strings shorter than 2 bytes are returned unchanged.
char *safe_clean_chat(char *s);
// strip over a UTF-16 string.
unsigned short *strip(unsigned short *s);

// ---- Replacing

// Copies src into dst (size bytes, terminator included) with every
// occurrence of pattern replaced by text, left to right, never searching
// inserted text. Output that does not fit is cut. dst may be src when
// text is not longer than pattern. An empty pattern copies src.
void replace(char *dst, int size, const char *src, const char *pattern, const char *text);
void replaceStrings(char *dst, int size, const char *src, const char *pattern, const char *text);

// The same for a destination array, whose size the compiler knows.
template <size_t N>
inline void replace(char (&dst)[N], const char *src, const char *pattern, const char *text)
{
    replace(dst, (int)N, src, pattern, text);
}
template <size_t N>
inline void replaceStrings(char (&dst)[N], const char *src, const char *pattern, const char *text)
{
    replaceStrings(dst, (int)N, src, pattern, text);
}

// ---- Line wrapping

// Copies UTF-16 src into dst (dst_count units, terminator included),
// turning a blank into a line feed once width units have been copied on
// the current line.
void unibuf2lines(const unsigned short *src, int width, unsigned short *dst, int dst_count);

// Wraps UTF-8 text that holds colour codes ("^" + two digits) and
// "%" + three digit codes, which do not count towards width. dst holds
// dst_size bytes, terminator included.
void buf2linesformat(const char *src, int width, char *dst, int dst_size);

// Cuts text into rows of at most CUT_STRING_ROW - 1 bytes, breaking at the
// last blank before width and at line ends. Returns how many rows were
// filled; the rows after them up to max_lines - 1 are made empty.
int cut_string(const char *text, int width, char lines[][CUT_STRING_ROW], int max_lines);

// ---- Tab-separated fields

// Splits line at tabs and line feeds into cells first .. max - 1 (each cut
// at SPLIT_TAB_CELL - 1 bytes). Returns max when every cell was filled,
// else the index of the empty cell after the last one filled, plus 1; 0
// for an empty line.
int split_tab(const char *line, char cells[][SPLIT_TAB_CELL], int first, int max);

// split_tab that also reads an integer ("%i") after the first blanks of a
// cell into values[cell]; blanks are not copied.
int split_tab_value(const char *line, char cells[][SPLIT_TAB_CELL], int *values, int first,
                    int max);

// ---- Player names

// Removes the "[clan]" (first "[" through first "]") from nick in place
// when the clan is not empty and something follows it.
void remove_clan(char *nick);

// Splits nick into clan (between the first opening and first closing
// bracket of "[({" / "])}") and name (behind it). Each output holds size
// bytes. Without a clan, clan is empty and name is the whole nick.
void split_nick(const char *nick, int size, char *clan, char *name);
// split_nick with the ASCII letters of name lower-cased: the form in
// which player names are compared.
void split_nick_lower(const char *nick, int size, char *clan, char *name);

// The user folder name behind "custom/" in path, into out (256 bytes).
// Null when path has no "custom/" or the name is empty.
char *ugc_to_username(const char *path, char *out);

// Removes every ~ ! . / \ * & | blank + ' : ; < > from name in place.
char *stripUnwantedChars(char *name);

// ---- Small functions

// A static 128-byte buffer with one mask per byte of text (at most 127).
char *get_hidden_string(const char *text, char mask);
// The number of leading bytes a and b have in common.
int strDiffPosition(const char *a, const char *b);
// Where suffix begins in str when str ends with it, else null.
const char *strEndsWith(const char *str, const char *suffix);
char *strEndsWith(char *str, const char *suffix);
// ASCII case change in place; other bytes stay.
char *charsToUpper(char *str);
char *charsToLower(char *str);
// True for the units 0-9, A-Z, a-z.
bool checkAlphanumeric(unsigned short unit);
// Index of the first whole occurrence of the ASCII needle in text, or -1;
// the text ends at its terminator or after limit units.
int find_ascii(const unsigned short *text, const char *needle, int limit = INT_MAX);
// Finds the first "http://" (else "https://", else "www.") in text: start
// is its index, end the index before the next blank (or the last unit).
// start is -1 and end untouched when there is none.
void getStringURLPos(const unsigned short *text, int *start, int *end);

// ---- Whether the default font can draw a text

// Every byte printable ASCII; false for null.
bool is_duvozeda_safe(const char *text);
// Every unit in the default font's character set; false for null.
bool is_duvozeda_unicode_safe(const unsigned short *units);
bool is_uchar_duvozeda_unicode_safe(unsigned short unit);

// ---- Byte reader

// The next byte of the stream as 0..255, or -1 at the end of the stream
// (or when the read fails).
int SDL_RWgetc(SDL_RWops *rw);

// ---- UTF-8 cuts

// The length of the longest prefix of text that holds at most max bytes
// and does not end inside a UTF-8 character.
size_t utf8_fit(const char *text, size_t max);
