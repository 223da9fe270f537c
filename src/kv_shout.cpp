/*
 * Converts shouts to text lines and back and keeps the latest in a ring. get_shout_str writes six
 * numbers, three filler words and the text in the order parse_shout_str scans them, so the two
 * formats must change together. The parser's payload starts after the "SHOUT 0;" prefix.
 */
#include "kv_shout.h"

#include <cstdio>
#include <cstring>

#include "string_util.h"

shout_t shouts[NUM_SHOUTS];
int shouts_idx = 0;

int parse_shout_str(const char *payload, shout_t *s, int time)
{
    if (!s)
        return 0;
    memset(s, 0, sizeof *s);
    int got = 0;
    if (payload)
        got = sscanf(payload, "%f %f %f %f %f %f %*s %*s %*s %31[^\n]", &s->point[0], &s->point[1],
                     &s->point[2], &s->direction[0], &s->direction[1], &s->direction[2], s->text);
    s->text[31] = 0;
    s->time = time;
    // sscanf returns -1 for an empty payload; the caller sees 0, as for a null one.
    return got < 0 ? 0 : got;
}

const char *get_shout_str(const char *text, const shout_t *s)
{
    static char line[256];
    int len =
        snprintf(line, sizeof line, "SHOUT 0;%.1f %.1f %.1f %.1f %.1f %1.f 0 0 0 ", s->point[0],
                 s->point[1], s->point[2], s->direction[0], s->direction[1], s->direction[2]);
    // With len at 254 the room is 0, and the newline and terminator take the last two bytes.
    if (len < 0 || len >= (int)sizeof line - 1)
        len = (int)sizeof line - 2;
    // The text is one line: it ends at a line break.
    int room = (int)sizeof line - 2 - len;
    int n = 0;
    for (const char *t = text ? text : ""; *t && *t != '\n' && *t != '\r' && n < room; t++)
        line[len + n++] = *t;
    line[len + n] = '\n';
    line[len + n + 1] = 0;
    return line;
}

void push_shout(const shout_t *s)
{
    if (!s)
        return;
    shouts[shouts_idx] = *s;
    shouts[shouts_idx].text[31] = 0;
    // After slot 3 the index returns to 0, so the next push overwrites the oldest shout.
    shouts_idx = (shouts_idx + 1) % NUM_SHOUTS;
}

void push_shout(const char *text, const float point[3], const float direction[3], int time)
{
    shout_t s;
    memset(&s, 0, sizeof s);
    memcpy(s.point, point, sizeof s.point);
    memcpy(s.direction, direction, sizeof s.direction);
    n_strncpyz(s.text, text ? text : "", sizeof s.text);
    s.time = time;
    push_shout(&s);
}
