// Shouts: a short text shown at a point of the arena, kept in a ring of
// four.
#pragma once

#include <cstdint>

struct shout_t {
    float point[3];
    float direction[3];
    char text[32];
    int32_t time;
};

#define NUM_SHOUTS 4
extern shout_t shouts[NUM_SHOUTS];
extern int shouts_idx;

// Clears s and reads point, direction, three ignored words and the text
// (at most 31 characters); stamps time. The scan count.
int parse_shout_str(const char *payload, shout_t *s, int time);
// The line "SHOUT 0;..." of a shout with the given text (static buffer; the
// line with its newline at most 255 bytes, the text shortened to fit).
const char *get_shout_str(const char *text, const shout_t *s);
void push_shout(const shout_t *s);
void push_shout(const char *text, const float point[3], const float direction[3], int time);
