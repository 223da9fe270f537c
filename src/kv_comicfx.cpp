/*
 * Turns match events into comic words in a ring that the drawing reads. Each event checks the row
 * and options, the fighter and the deciding player's settings, then finds a position on the
 * physics body and hands it to write_entry. Blows and pain also look back through the ring to
 * avoid piling words up. Entries are saved to the replay cache under their slot number, and
 * push_comicfx_cache puts them back into the same slots for a given frame.
 */
#include "kv_comicfx.h"

#include <cstring>

#include "kv_custom.h"
#include "options.h"
#include "player_cache.h"
#include "string_util.h"
#include "struct.h"

// The comic words: which sound of the match becomes a word, where it is
// placed, and the ring of live words that the scene drawing shows.

comicfx_t comicfxs[COMICFX_RING];
// The slot the next word goes to; it wraps at COMICFX_RING, so a new word replaces whatever was
// there.
int comicfxs_idx = 0;

// Any player but 0 maps to 0, so players 2 and up count player 0 as their opponent.
int comicfx_other(int player)
{
    return player == 0 ? 1 : 0;
}

namespace
{

bool valid_row(int id)
{
    return id >= 0 && id < COMICFX_ROWS;
}

// Words are also produced with the display option off while the replay cache is on, so that they
// get recorded. The row is checked before it indexes the table.
bool gate(int id)
{
    return (options[OPT_COMICFX].value || options[OPT_REPLAYCACHE].value) && valid_row(id) &&
           comicfx_all[id].comic >= 1;
}

// Indexes without a check, so id must have passed gate or valid_row.
const custom_comicfx_t &setting(int player, int id)
{
    return get_player(player)->custom.comicfx[id];
}

bool enabled_for(int player, int id)
{
    return setting(player, id).enabled != 0;
}

// The range test comes first because get_player is given the index; a player without body 0 does
// not count.
bool fighter(int player)
{
    return player >= 0 && player < CACHE_PLAYERS && get_player(player)->body_ids[0];
}

bool to_floats(const dReal *p, float out[3])
{
    for (int k = 0; k < 3; k++)
        out[k] = (float)p[k];
    return true;
}

// Returns false and leaves out untouched when the body does not exist.
bool body_position(int player, int body, float out[3])
{
    dBodyID b = get_player(player)->body_ids[body];
    return b && to_floats(dBodyGetPosition(b), out);
}

bool joint_position(int player, int joint, float out[3])
{
    dGeomID g = get_player(player)->joint_geoms[joint];
    return g && to_floats(dGeomGetPosition(g), out);
}

// Body part i (0..20) or joint i - 21.
bool part_position(int player, int part, float out[3])
{
    // Part 20 is the last body and part 21 is joint 0, so part 25 means joint 4.
    return part <= 20 ? body_position(player, part, out) : joint_position(player, part - 21, out);
}

void write_entry(int id, int player, int part, int frame, const float pos[3])
{
    comicfx_t &e = comicfxs[comicfxs_idx];
    e.id = id;
    memcpy(e.position, pos, sizeof e.position);
    n_strncpyz(e.word, comicfx_all[id].name, sizeof e.word);
    e.time = get_gamestate()->frame_tick;
    e.player = player;
    e.part = part;
    e.frame = frame;
    // Saved before the index moves on, so that the cache slot equals the ring slot.
    save_player_comicfx(frame, player, comicfxs_idx, id, e.position);
    comicfxs_idx = (comicfxs_idx + 1) % COMICFX_RING;
}

// A word on the same part of the same player within three frames that
// stands for the same kind of blow, or a textured word that a new text
// word of the owner would sit on, holds the new one back.
bool repeat_blocked(int id, int player, int part, int frame)
{
    const int owner = comicfx_other(player);
    for (const comicfx_t &e : comicfxs) {
        if (e.part == -1 || !valid_row(e.id) || frame - e.frame > 3 ||
            comicfx_all[e.id].group < 2 || e.part != part || e.player != player)
            continue;
        if (comicfx_all[e.id].group == comicfx_all[id].group)
            return true;
        if (setting(owner, id).custom_texture == 0 && setting(owner, e.id).custom_texture != 0)
            return true;
    }
    return false;
}

// The hit or impact: the most affected part above 0 that is not held back.
void event_limb(int id, int player, int frame, float (*values)[41])
{
    if (!gate(id) || !fighter(player) || !enabled_for(comicfx_other(player), id))
        return;
    int best = -1;
    float best_value = 0;
    // Part 0 is left to add_comicfx_event_head.
    for (int i = 1; i <= 40; i++) {
        float v = values[player][i];
        // A blocked part gives way to the next strongest: with part 5 at 80 but blocked and part 9
        // at 50, part 9 gets the word. On a tie the lower part wins, and if nothing is above 0
        // there is no word.
        if (v > best_value && !repeat_blocked(id, player, i, frame)) {
            best = i;
            best_value = v;
        }
    }
    float pos[3];
    if (best < 0 || !part_position(player, best, pos))
        return;
    write_entry(id, player, best, frame, pos);
}

// Entries of the two fighters' stumps; only players 0 and 1 are looked at.
void event_stumps(int id, int frame, int first, int last)
{
    for (int victim = 0; victim < 2; victim++) {
        if (!fighter(victim) || !enabled_for(comicfx_other(victim), id))
            continue;
        for (int j = first; j <= last; j++) {
            float pos[3];
            if (comicfx_dismember[victim][j] && joint_position(victim, j, pos))
                write_entry(id, victim, 21 + j, frame, pos);
        }
    }
}

} // namespace

void clear_comicfx()
{
    memset(comicfxs, 0, sizeof comicfxs);
    // Zero would be a valid part, so -1 marks an empty slot and keeps the repeat checks from
    // matching it.
    for (comicfx_t &e : comicfxs)
        e.part = -1;
    comicfxs_idx = 0;
}

// The ring starts empty, before the first game clears it.
static const bool ring_cleared = (clear_comicfx(), true);

// The part comes from the injury table of the player hit; the float argument is not used.
void add_comicfx_event_hit(int id, int player, int frame, float)
{
    event_limb(id, player, frame, comicfx_limb_injury);
}

// Works like the hit event, but ranks the parts by impact instead of injury.
void add_comicfx_event_impact(int id, int player, int frame, float)
{
    event_limb(id, player, frame, comicfx_limb_impact);
}

// Always targets part 0 and needs no value above 0, only that no recent word there blocks it.
void add_comicfx_event_head(int id, int player, int frame, float)
{
    if (!gate(id) || !fighter(player) || !enabled_for(comicfx_other(player), id))
        return;
    float pos[3];
    if (repeat_blocked(id, player, 0, frame) || !body_position(player, 0, pos))
        return;
    write_entry(id, player, 0, frame, pos);
}

void add_comicfx_event_pain(int id, int player, int frame, float)
{
    // Here the hurt player's own setting decides, not the opponent's.
    if (!gate(id) || !fighter(player) || !enabled_for(player, id))
        return;
    for (const comicfx_t &e : comicfxs)
        if (e.part != -1 && valid_row(e.id) && frame - e.frame <= 3 && e.player == player &&
            comicfx_all[e.id].group <= 1)
            return;
    // One part with pain above 0 is enough; without any, the event makes no word.
    bool hurt = false;
    for (int i = 0; i < 41 && !hurt; i++)
        hurt = comicfx_limb_pain[player][i] > 0;
    float pos[3];
    if (!hurt || !body_position(player, 0, pos))
        return;
    // The word is placed at the hurt player's body 0 but entered under the other player, so
    // comicfx_other of the entry leads back to the player whose setting was used.
    write_entry(id, comicfx_other(player), 0, frame, pos);
}

void add_comicfx_event_dismember(int id, int frame)
{
    // Joint 0 is left out here and handled by add_comicfx_event_decap.
    if (gate(id))
        event_stumps(id, frame, 1, 19);
    // The flags are the match's news of this frame: spent either way, so
    // that a later word never goes to an old stump.
    clear_player_dismember();
}

void add_comicfx_event_decap(int id, int frame)
{
    if (gate(id))
        event_stumps(id, frame, 0, 0);
    // Runs even when gate refuses the word, so the flags do not carry over to a later event.
    clear_player_decap();
}

void push_comicfx_cache(int frame)
{
    if (!have_player_cache() || frame < 0 || frame >= get_num_cache())
        return;
    const player_cache_frame *f = get_player_cache_frame(frame);
    if (!f)
        return;
    // Bounded by both ring sizes. An unused record leaves its live slot as it is, and comicfxs_idx
    // does not move.
    for (int k = 0; k < COMICFX_RING && k < CACHE_COMICFX; k++) {
        const cache_comicfx_t &r = f->comicfx[k];
        if (!r.used || !valid_row(r.value))
            continue;
        comicfx_t &e = comicfxs[k];
        e.id = r.value;
        n_strncpyz(e.word, comicfx_all[r.value].name, sizeof e.word);
        e.time = get_gamestate()->frame_tick;
        e.player = r.kind;
        // The record supplies no part here; 0 rather than -1 makes the slot count as filled.
        e.part = 0;
        e.frame = frame;
        memcpy(e.position, r.pos, sizeof e.position);
    }
}

// Rows are found by position, so the first number must equal the index. Replay records carry that
// index too, so moving a row would change the words they bring back. Rows named after .wav files
// have zeros in the last two columns; gate only lets rows with comic of at least 1 through.
const comicfx_row_t comicfx_all[COMICFX_ROWS] = {
    {0, 0, "hup", 1, 1},
    {1, 0, "eh-ha", 1, 0},
    {2, 0, "blergh", 1, 0},
    {3, 0, "argh", 1, 0},
    {4, 1, "ah-hut", 1, 1},
    {5, 1, "booarh", 1, 0},
    {6, 1, "howl", 1, 0},
    {7, 1, "er-ogrh", 1, 0},
    {8, 2, "therk", 1, 1},
    {9, 3, "bersh", 1, 1},
    {10, 4, "durge", 1, 1},
    {11, 2, "thomp", 1, 0},
    {12, 2, "thwack", 1, 0},
    {13, 3, "dook", 1, 0},
    {14, 4, "bam", 1, 0},
    {15, 5, "dud", 1, 1},
    {16, 6, "turt", 1, 1},
    {17, 6, "thud", 1, 0},
    {18, 6, "froosh", 1, 1},
    {19, 6, "flap", 1, 0},
    {20, 6, "thoom", 1, 0},
    {21, 6, "fhoom", 1, 0},
    {22, 7, "sploorge", 1, 1},
    {23, 7, "quelch", 1, 0},
    {24, 7, "bewl", 1, 0},
    {25, 7, "chew", 1, 0},
    {26, 7, "chomp", 1, 0},
    {27, 10, "body_swoosh_hand.wav", 0, 0},
    {28, 10, "body_swoosh_feet.wav", 0, 0},
    {29, 10, "body_swoosh.wav", 0, 0},
    {30, 10, "footstep.wav", 0, 0},
    {31, 10, "menu_click.wav", 0, 0},
    {32, 10, "select_player.wav", 0, 0},
    {33, 10, "joint_hold.wav", 0, 0},
    {34, 10, "joint_over.wav", 0, 0},
    {35, 10, "joint_change.wav", 0, 0},
    {36, 10, "fight_alert.wav", 0, 0},
    {37, 10, "win.wav", 0, 0},
    {38, 10, "dq.wav", 0, 0},
    {39, 10, "draw.wav", 0, 0},
    {40, 10, "splash0.wav", 0, 0},
    {41, 10, "splash1.wav", 0, 0},
    {42, 10, "splash2.wav", 0, 0},
    {43, 10, "splash3.wav", 0, 0},
    {44, 10, "splash4.wav", 0, 0},
    {45, 10, "splash5.wav", 0, 0},
    {46, 10, "splash6.wav", 0, 0},
    {47, 10, "splash7.wav", 0, 0},
    {48, 10, "splash8.wav", 0, 0},
    {49, 10, "slowdown.wav", 0, 0},
    {50, 10, "grading.wav", 0, 0},
    {51, 10, "ready.wav", 0, 0},
    {52, 10, "kiai.wav", 0, 0},
    {53, 10, "shout.wav", 0, 0},
    {54, 10, "freeze_enter.wav", 0, 0},
    {55, 10, "freeze_exit.wav", 0, 0},
    {56, 10, "grip.wav", 0, 0},
    {57, 8, "gag", 1, 1},
    {58, 10, "trigger.wav", 0, 0},
    {59, 10, "trigger1.wav", 0, 0},
    {60, 10, "trigger2.wav", 0, 0},
    {61, 10, "trigger3.wav", 0, 0},
    {62, 10, "trigger4.wav", 0, 0},
    {63, 10, "trigger5.wav", 0, 0},
    {64, 10, "trigger6.wav", 0, 0},
    {65, 10, "trigger7.wav", 0, 0},
    {66, 9, "ploorge", 1, 1},
};
