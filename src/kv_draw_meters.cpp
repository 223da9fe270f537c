/*
 * Draws the match meters: the turn and match clock, the ruler values, two speeds, the injury sums
 * of the body part under the mouse and the score bars. Each draw function returns at once when its
 * option is off. The clock, ruler and speed functions only read match state. The injury sums are
 * kept in damagerec between calls, and the score bars cap and shrink score_meter in the player
 * rows, so drawing them changes state.
 */
#include "kv_draw_hud_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "beatdown.h"
#include "drawstuff.h"
#include "font.h"
#include "gui/coregui.h"
#include "options.h"
#include "palette.h"
#include "player_cache.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"

// Two records of limb, player and injury sum: slots 0 to 2 for the last ten frames, 3 to 5 for the
// match. The sums are floats stored bit for bit in the ints, so they must be read through
// as_float.
int damagerec[8];

namespace
{

int font_slot(int slot)
{
    return KV_FONTS ? KV_FONTS->slot[slot] : slot;
}

float screen_w()
{
    return (float)options[OPT_WIDTH].value;
}

float screen_h()
{
    return (float)options[OPT_HEIGHT].value;
}

// Colour ids come from item lines of other players: only palette ids
// count, anything else takes the fallback.
bool valid_colour(int id)
{
    // Id 0 is refused too, so a zeroed colour field falls through to the next choice.
    return id > 0 && id < NUM_COLORS;
}

// A player's meter colour: its own colour item, else its default colour.
void meter_colour(int player, float alpha)
{
    const player_t *p = get_player(player);
    int id = 7;
    if (p && valid_colour(p->custom.text_color))
        id = p->custom.text_color;
    else if (p && valid_colour(p->default_color))
        id = p->default_color;
    set_color_alpha(id, alpha);
}

float as_float(int slot)
{
    float f;
    // Moves the bits unchanged: 1.0f lies in the slot as 1065353216, and a cast would yield that
    // number instead.
    memcpy(&f, &damagerec[slot], sizeof f);
    return f;
}

void store_float(int slot, float f)
{
    memcpy(&damagerec[slot], &f, sizeof f);
}

// The cache frame of the match, or null when it holds no valid record.
const player_cache_frame *cache_at(int frame)
{
    if (!player_cache || frame < 0 || frame >= get_num_cache() || !player_cache[frame].valid)
        return nullptr;
    return &player_cache[frame];
}

} // namespace

void draw_timex(worldstate_t *w, game_rules_t *rules)
{
    if (!options[OPT_TIMER].value || !w || !rules)
        return;
    const int d = get_game_display();
    if (d != 0 && d != 27)
        return;
    gamestate_t *gs = get_gamestate();
    const float dpi = dpiScale;

    // Turn-time rings: they shrink as the players' time to move runs out.
    if (w->turn_frame == 0 && gs->replay_mode == 0 && gs->game_type != 0 && have_opponent() &&
        rules->reactiontime > 0) {
        // Share of the reaction time still left, milliseconds over milliseconds. With 10 seconds
        // allowed and 4000 ms left f is 0.4: the ring spans 72 degrees at alpha 0.64, so it grows
        // more solid as it shrinks.
        float f =
            (float)(gs->turn_timeout - gs->frame_tick) / ((float)rules->reactiontime * 1000.0f);
        if (f > 0.0f) {
            const int n = get_num_fighters();
            for (int i = 0; i < n; i++) {
                const player_t *p = get_player(i);
                if (!p || p->ready == 1)
                    continue;
                int id = valid_colour(p->custom.timex_color) ? p->custom.timex_color
                         : i == 0                            ? 3
                                                             : 5;
                set_color_alpha(id, 1.0f - 0.9f * f);
                dsDrawDisk(screen_w() / 2.0f, 42.0f * dpi, 20.0f * dpi, 40.0f * dpi, 32, 2,
                           i == 0 ? 180.0f : 0.0f, -180.0f * f, 1);
            }
        }
    }

    const player_t *first = get_player(0);
    set_color(first && valid_colour(first->custom.timer_color) ? first->custom.timer_color : 16);
    char text[32];
    const int left = rules->matchframes - w->match_frame;
    if (left <= 0 || w->game_over) {
        draw_centered_text(std::string("0"), 0.0f, font_slot(BIG));
        return;
    }
    snprintf(text, sizeof text, "%i", left);
    draw_centered_text(std::string(text), 0.0f, font_slot(BIG));
    const int entries = std::min(rules->numturnframes, (int)MAX_TURNFRAMES);
    if (entries > 1 && gs->replay_mode == 0) {
        // The turn lengths repeat: with 3 entries, turn 4 shows entry 1. A negative turn would
        // give a negative remainder, hence the 0.
        int turn = w->match_turn >= 0 ? w->match_turn % entries : 0;
        snprintf(text, sizeof text, "%i", rules->turnframes[turn]);
        draw_centered_text(std::string(text), 50.0f * dpi, font_slot(SMALL));
    }
}

void draw_altimeter()
{
    if (!options[OPT_ALTIMETER].value)
        return;
    set_gamecolor_alpha(cur_color_text, 0.8f);
    char text[64];
    snprintf(text, sizeof text, "%.2f %.2f", ruler.value, ruler.best_value);
    dsPrint2D(font_slot(MEDIUM), (float)sj_xyz[0], (float)sj_xyz[1], 0.0f, text);
}

void draw_speedometer()
{
    if (!options[OPT_SPEEDOMETER].value)
        return;
    const struct {
        int player;
        double squared;
        float y;
    } rows[] = {{speedrec.best_player, speedrec.best_value, screen_h() - 120.0f},
                {speedrec.player, speedrec.value, screen_h() - 100.0f}};
    for (const auto &r : rows) {
        meter_colour(r.player, 1.0f);
        char text[64];
        // The records hold squares; a negative one is raised to 0 before the root, which would
        // otherwise print nan.
        snprintf(text, sizeof text, "%.2f", std::sqrt(std::max(0.0, r.squared)));
        dsRightPrint(font_slot(MEDIUM), 0.0f, r.y, 0.0f, text);
    }
}

void draw_damagemeter(worldstate_t *w)
{
    if (!options[OPT_DAMAGEMETER].value || !w)
        return;
    gamestate_t *gs = get_gamestate();
    const int player = gs->selected_player;
    const int limb = gs->hover_limb;
    if (player >= 0 && player < get_num_fighters() && player < CACHE_PLAYERS && limb >= 0 &&
        limb <= 40) {
        damagerec[0] = damagerec[3] = limb;
        damagerec[1] = damagerec[4] = player;
        float recent = 0.0f, match = 0.0f;
        // At frame 50 the recent sum takes frames 40 to 49. Before frame 10 from is 0 and both
        // sums are equal.
        const int from = std::max(w->match_frame, 10) - 10;
        for (int f = 0; f < w->match_frame; f++) {
            const player_cache_frame *c = cache_at(f);
            if (!c)
                continue;
            match += c->limb_injury[player][limb];
            if (f >= from)
                recent += c->limb_injury[player][limb];
        }
        store_float(2, recent);
        store_float(5, match);
    }
    // The last values stay on screen once the mouse leaves the figure.
    meter_colour(damagerec[1], 1.0f);
    char text[64];
    snprintf(text, sizeof text, "%.2f", as_float(5));
    dsRightPrint(font_slot(MEDIUM), 0.0f, screen_h() - 160.0f, 0.0f, text);
    snprintf(text, sizeof text, "%.2f", as_float(2));
    dsRightPrint(font_slot(MEDIUM), 0.0f, screen_h() - 140.0f, 0.0f, text);
}

void draw_scoringmeter(worldstate_t *w)
{
    game_rules_t *rules = get_gamerules();
    // The threshold test also keeps the division for the bar away from zero.
    if (!options[OPT_SCORINGMETER].value || !w || !have_player_cache() || !rules ||
        rules->pointthreshold <= 0)
        return;
    const float threshold = (float)rules->pointthreshold;
    const float width = screen_w();
    const player_cache_frame *now = w->game_over ? nullptr : cache_at(w->match_frame);
    // While the match runs, the meters shrink only in draws where the frame differs from the
    // renderer's previous one. After the end and in replays each draw shrinks them.
    const bool decay = (render && w->match_frame != render->GetPrevTimex()) || w->game_over ||
                       get_gamestate()->replay_mode != 0;
    for (int slot = 0; slot < CACHE_PLAYERS; slot++) {
        player_t *p = get_player(slot);
        if (now) {
            float v = 0.0f;
            for (int limb = 0; limb < 41; limb++)
                v = std::max(v, now->limb_last_hit[slot][limb]);
            // The hardest hit replaces the meter even when it is lower than what the meter shows;
            // a frame without hits keeps the old value.
            if (v > 0.0f)
                p->score_meter = v;
        }
        p->score_meter = std::min(p->score_meter, threshold);
        meter_colour(slot, 1.0f);
        // 200 pixels stand for the full threshold: 30 of 120 fills 50. Even slots grow from the
        // right edge, odd ones from the left.
        const float bar = 200.0f * p->score_meter / threshold;
        if (slot % 2 == 0) {
            dsDrawSquare2D(width, 0.0f, width - 200.0f, 5.0f);
            dsDrawFilledSquare2D(width, 0.0f, width - bar, 5.0f);
        } else {
            dsDrawSquare2D(200.0f, 0.0f, 0.0f, 5.0f);
            dsDrawFilledSquare2D(bar, 0.0f, 0.0f, 5.0f);
        }
        // Done after drawing, so the bar shows a hit at full size before 100 falls to 90 and then
        // 81.
        if (decay)
            p->score_meter *= 0.9f;
    }
}
