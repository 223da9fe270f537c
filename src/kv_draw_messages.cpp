/*
 * Puts short-lived text on the screen: a centred message of up to three lines, a replay title,
 * players' emotes and name tags, and shouts standing in the 3D scene. The centre message is stored
 * by center_print and drawn frame by frame until its time is up, when the drawing function empties
 * it. The other texts are read from game, player or shout state on each call. Times are compared
 * with frame_tick. The 2D texts pass from UTF-8 to 16-bit units before printing, while shouts go
 * to their printer as bytes.
 */
#include "kv_draw_hud_parts.h"

#include <cstdio>
#include <cstring>

#include "font.h"
#include "font_ttf.h"
#include "game.h"
#include "gui/coregui.h"
#include "kv_math.h"
#include "kv_shout.h"
#include "options.h"
#include "palette.h"
#include "struct.h"
#include "unicode.h"

// An empty first line means there is no message; the drawing tests nothing else for that.
char center_print_msg[3][256];
int center_print_fontid = 0;
int center_print_color = 0;
int center_print_shadow = 0;
int center_print_time = 0;
int center_print_timeout = 0;
int center_print_pause = 0;

namespace
{

const int LINE_UNITS = 4096;

int font_slot(int slot)
{
    // Without a font table the slot number itself serves as the font id.
    return KV_FONTS ? KV_FONTS->slot[slot] : slot;
}

int now()
{
    return get_gamestate()->frame_tick;
}

// Colour 0 counts as not chosen, so callers fall back to another one.
bool valid_colour(int id)
{
    return id > 0 && id < NUM_COLORS;
}

// Copies at most 255 bytes of a line; a cut never splits a UTF-8
// character, so the printers get whole characters only.
void copy_line(char *dst, const char *src)
{
    dst[0] = 0;
    if (!src)
        return;
    // Looking at 256 bytes is enough to tell a line that fits from one that must be cut, without
    // reading further into a long one.
    size_t n = strnlen(src, 256);
    if (n > 255) {
        // If a three-byte character fills bytes 254 to 256, byte 255 is a continuation byte, so n
        // steps back to 254, where the character starts, and the copy ends before it.
        n = 255;
        // A character that goes on past the cut is left out whole.
        while (n > 0 && ((unsigned char)src[n] & 0xC0) == 0x80)
            n--;
    }
    memcpy(dst, src, n);
    dst[n] = 0;
}

// Ends dst first, so that it is an empty text if the conversion writes nothing. count is the room
// in dst.
void to_units(unsigned short *dst, const char *utf8, int count)
{
    dst[0] = 0;
    utf82unicode(dst, utf8, (int)strlen(utf8), count);
}

} // namespace

void center_print(worldstate_t *w, int fontid, int color, int seconds, const char *line1,
                  const char *line2, const char *line3, char pause, int shadow)
{
    if (!w)
        w = get_worldstate();
    copy_line(center_print_msg[0], line1);
    copy_line(center_print_msg[1], line2);
    copy_line(center_print_msg[2], line3);
    // Font, colour and shadow come from scripts and servers: out of range
    // they fall back to what the game's own messages use.
    center_print_fontid = fontid >= 0 && fontid < 20 ? fontid : font_slot(MEDIUM);
    center_print_color = color >= 0 && color < NUM_GAMECOLORS ? color : cur_color_text;
    center_print_shadow = shadow > 0 && shadow < NUM_COLORS ? shadow : 0;
    // Held to a day, so that the time in milliseconds cannot overflow.
    if (seconds < 0)
        seconds = 0;
    if (seconds > 86400)
        seconds = 86400;
    center_print_time = seconds * 1000;
    // The end is an absolute tick: 3 seconds set at tick 5000 end at 8000.
    center_print_timeout = center_print_time + now();
    // A world that is already paused is left alone, and the message does not claim that pause as
    // its own.
    if (!w->game_paused && pause) {
        hit_button_pause(0);
        // Online the pause button does nothing; only a pause that happened
        // is recorded as this message's.
        center_print_pause = w->game_paused ? 1 : 0;
    } else {
        center_print_pause = 0;
    }
}

void clear_center_print()
{
    memset(center_print_msg, 0, sizeof center_print_msg);
}

void draw_center_print(worldstate_t *)
{
    if (!options[OPT_MESSAGE].value || !center_print_msg[0][0])
        return;
    const int t = now();
    // The message goes only once its end has passed, so on the exact tick it is still drawn, with
    // alpha 0.
    if (center_print_timeout < t) {
        clear_center_print();
        return;
    }
    const int left = center_print_timeout - t;
    // Solid until the last second, then a straight fade: 250 ms left give 0.25.
    const float alpha = left < 1000 ? (float)left / 1000.0f : 1.0f;
    const float dpi = dpiScale;
    const float height = (float)options[OPT_HEIGHT].value;
    // A third line starts the block higher. At height 1000 and dpiScale 1 that is (1000 - 70) *
    // 0.55, so 511, against 530 without it.
    const float o = center_print_msg[2][0] ? 70.0f : 35.0f;
    int y = (int)((height - o * dpi) * 0.55f);
    static unsigned short text[LINE_UNITS];
    // Stops at the first empty line, so a third line after an empty second one is not shown.
    for (int i = 0; i < 3 && center_print_msg[i][0]; i++) {
        to_units(text, center_print_msg[i], LINE_UNITS);
        // The shadow goes first, so that the text covers it.
        if (center_print_shadow) {
            set_color_alpha(center_print_shadow, alpha);
            draw_centered_text_offset(text, (int)((float)y - dpi), center_print_fontid, 1);
        }
        set_gamecolor_alpha(center_print_color, alpha);
        draw_centered_text(text, (float)y, center_print_fontid);
        y = (int)((float)y + 35.0f * dpi);
    }
}

void draw_center_top(worldstate_t *)
{
    gamestate_t *gs = get_gamestate();
    if (!options[OPT_INFO].value || gs->replay_mode == 0 || !gs->fight_name[0])
        return;
    // Two parts of at most 255 bytes, " by " and the end mark take 515 bytes, so nothing is cut
    // here.
    char line[600];
    if (gs->author[0])
        snprintf(line, sizeof line, "%.255s by %.255s", gs->fight_name, gs->author);
    else
        snprintf(line, sizeof line, "%.255s", gs->fight_name);
    static unsigned short text[LINE_UNITS];
    to_units(text, line, LINE_UNITS);
    set_gamecolor_alpha(cur_color_text, 0.9f);
    draw_centered_text(text, 60.0f * dpiScale, font_slot(SMALL));
}

void draw_emote(worldstate_t *)
{
    if (!options[OPT_EMOTE].value)
        return;
    const int t = now();
    const int n = get_num_fighters();
    unsigned short text[1024];
    for (int i = 0; i < n; i++) {
        player_t *p = get_player(i);
        if (!p || !p->emote[0] || p->emote_end <= t)
            continue;
        // The player's chosen colour comes first, then the emote's own, then 7.
        int id = valid_colour(p->custom.item_color_14) ? p->custom.item_color_14 : p->emote_color;
        if (!valid_colour(id))
            id = 7;
        // A duration of zero or less counts as 1, which avoids a division by zero.
        const float life = p->emote_duration > 0 ? (float)p->emote_duration : 1.0f;
        // Fades over the whole life from 0.8: with 1000 of 4000 ms left it is 0.2. The cap holds
        // when more time is left than the duration.
        float alpha = (float)(p->emote_end - t) / life * 0.8f;
        if (alpha > 0.8f)
            alpha = 0.8f;
        set_color_alpha(id, alpha);
        // One byte longer than the field, so that a full field without an end mark still gets one.
        char emote[sizeof p->emote + 1];
        memcpy(emote, p->emote, sizeof p->emote);
        emote[sizeof p->emote] = 0;
        to_units(text, emote, 1024);
        dsPrint2D(font_slot(MEDIUM), (float)p->emote_screen_pos[0], (float)p->emote_screen_pos[1],
                  0.0f, text);
    }
}

void draw_nametag()
{
    if (get_gamestate()->game_type != 1)
        return;
    const int t = now();
    unsigned short text[1024];
    for (int i = 0; i < 4; i++) {
        player_t *p = get_player(i);
        const bout_t *b = get_bout(i);
        // A tag lives 3000 ticks from nametag_tick; a tick of zero or less means none.
        if (!p || !b || p->nametag_tick <= 0 || t - p->nametag_tick > 2999)
            continue;
        int id = valid_colour(p->custom.text_color) ? p->custom.text_color : p->color;
        if (!valid_colour(id))
            id = 7;
        // The fade is given a start 2000 ticks in, so it covers the last part of that life.
        set_color_alpha(id, get_fadeout(p->nametag_tick + 2000, 1.0f, 1.0f));
        char name[sizeof b->name];
        memcpy(name, b->name, sizeof name);
        name[sizeof name - 1] = 0;
        to_units(text, name, 1024);
        dsPrint2D(font_slot(MEDIUM), p->nametag_x, p->nametag_y, 0.0f, text);
    }
}

void draw_shout()
{
    if (!options[OPT_SHOUT].value)
        return;
    const int t = now();
    set_color_alpha(7, 0.8f);
    for (const shout_t &s : shouts) {
        // Shows a shout for its first 5000 ticks. A start later than now, as after the clock has
        // gone back, is skipped.
        if (s.time <= 0 || t - s.time < 0 || t - s.time > 4999)
            continue;
        char text[sizeof s.text + 1];
        memcpy(text, s.text, sizeof s.text);
        text[sizeof s.text] = 0;
        // Pops up and settles: 1 + sin(20 s) exp(-4 s).
        const float size = 1.0f + get_piong(s.time, 20.0f, 1.0f);
        print_ttf_3d_bb(font_slot(MEDIUM), s.point[0], s.point[1], s.point[2], s.direction[0],
                        s.direction[1], s.direction[2], size, text);
    }
}
