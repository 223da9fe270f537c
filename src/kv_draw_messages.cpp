#include "kv_draw_hud_parts.h"

#include <cstring>

char center_print_msg[3][256];
int center_print_fontid = 0;
int center_print_color = 0;
int center_print_shadow = 0;
int center_print_time = 0;
int center_print_timeout = 0;
int center_print_pause = 0;

// The centre message and floating texts arrive with the HUD; until then
// nothing is set or drawn.
void center_print(worldstate_t *, int, int, int, const char *, const char *, const char *, char,
                  int)
{
}
void clear_center_print()
{
    memset(center_print_msg, 0, sizeof center_print_msg);
}
void draw_center_print(worldstate_t *) {}
void draw_center_top(worldstate_t *) {}
void draw_emote(worldstate_t *) {}
void draw_nametag() {}
void draw_shout() {}
void draw_comicfx() {}
