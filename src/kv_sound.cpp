/*
 * Turns measures of the fighters into sounds by comparing each with its value at the previous
 * check. play_sounds runs the checks in a fixed order, where the result of one decides whether the
 * next runs, and a check that plays often adds a comic effect too. The baselines sit in the player
 * records, but the last pain and impact rows and the blood count are statics shared by both
 * fighters. The discrete events further down keep no state and go straight to dsPlay.
 */
#include "kv_sound.h"

#include <cmath>

#include <ode/ode.h>

#include "blood.h"
#include "kv_comicfx.h"
#include "player_cache.h"
#include "sdl_sound.h"
#include "struct.h"

// A threshold row: it applies when the measured value is strictly above
// threshold; sound -1 ends a table.
struct sound_event_t {
    int sound;
    float threshold;
    int flag; // the restart argument of the play
    float volume;
};

// Thresholds must fall from row to row, because find_row stops at the first one exceeded. A value
// of 60000 fails 100000 and 80000, passes 50000 and plays sound 5.
static const sound_event_t snd_pain[] = {
    {7, 100000, 0, 1.0f}, {6, 80000, 0, 1.0f}, {5, 50000, 0, 1.0f},
    {4, 10000, 0, 1.0f},  {3, 3200, 0, 0.5f},  {2, 2500, 0, 0.3f},
    {1, 1200, 0, 0.3f},   {0, 800, 0, 0.3f},   {-1, 0, 0, 0},
};

static const sound_event_t snd_hit[] = {
    {15, 8000, 1, 1.0f}, {14, 4000, 1, 1.0f}, {13, 2000, 0, 1.0f},
    {12, 1000, 0, 1.0f}, {11, 500, 0, 0.5f},  {-1, 0, 0, 0},
};

static const sound_event_t snd_impact[] = {
    {17, 50, 1, 1.0f}, {16, 20, 0, 1.0f}, {19, 10, 0, 1.0f}, {18, 5, 0, 0.2f},
    {21, 3, 0, 0.2f},  {20, 2, 0, 0.2f},  {-1, 0, 0, 0},
};

static const sound_event_t snd_blood[] = {
    {48, 2500, 0, 0.5f}, {47, 2000, 0, 0.5f}, {46, 1600, 0, 0.4f}, {45, 1300, 0, 0.3f},
    {44, 1000, 0, 0.2f}, {43, 900, 0, 0.2f},  {42, 800, 0, 0.2f},  {41, 700, 0, 0.2f},
    {40, 600, 0, 0.1f},  {-1, 0, 0, 0},
};

// Program-wide, shared by every player; reset at match frame 1.
static int last_pain_row = -1;
static int last_impact_row = 0;
static float prev_blood_contacts = 0;

// The first row whose threshold value exceeds; -1 for none.
static int find_row(const sound_event_t *table, float value)
{
    for (int i = 0; table[i].sound != -1; i++)
        if (value > table[i].threshold)
            return i;
    return -1;
}

// A check that keeps the row it played last: at match frame 1 it forgets
// it (reset), else it samples every `every` frames.
static bool sample_frame(int frame, int every, int *last_row, int reset)
{
    if (frame == 1) {
        *last_row = reset;
        return false;
    }
    return frame % every == 0;
}

// Plays the row value reaches unless it is the one played last; the row
// played, or null.
static const sound_event_t *play_new_row(const sound_event_t *table, float value, int *last_row,
                                         const player_t *p, int channel)
{
    // A value under all thresholds leaves last_row alone, so a quiet spell does not let the same
    // row sound again; another row or a reset must come first. As the callers pass shared statics,
    // a row played for one fighter also mutes it for the other.
    int row = find_row(table, value);
    if (row < 0 || row == *last_row)
        return nullptr;
    const sound_event_t &e = table[row];
    dsPlayVolume(p->index, channel, e.sound, e.flag, e.volume, 1);
    *last_row = row;
    return &e;
}

static player_t *fighter(int player)
{
    // An index outside the table gives null, which the checks treat as nothing to play.
    return player >= 0 && player < MAX_FIGHTERS ? get_player(player) : nullptr;
}

// ---- Per-frame checks

void play_crush_sounds(worldstate_t *ws, int player)
{
    player_t *p = fighter(player);
    if (!p || p->crush_count == p->crush_sounded)
        return;
    int frame = ws->match_frame;
    // These two effects are played as recorded in the player; anything else becomes one of 22 to
    // 26, chosen by the frame. Frame 13 gives 22 + 3 = 25.
    if (p->crush_sound == 66 || p->crush_sound == 57) {
        dsPlay(p->index, 6, p->crush_sound, 1, 1);
        add_comicfx_event_decap(p->crush_sound, frame);
    } else {
        int sound = 22 + frame % 5;
        dsPlay(p->index, 6, sound, 1, 1);
        add_comicfx_event_dismember(sound, frame);
    }
    // Several crushes since the last check sound once.
    p->crush_sounded = p->crush_count;
}

// Left foot, right foot, left hand, right hand.
static const int swoosh_bodies[4] = {20, 19, 12, 11};

// Must run on each frame, since it sums the speed of four bodies and judges the sums on every
// third. swoosh[0..3] hold the running sums and swoosh[4..7] those of the previous three frames.
int play_swoosh_sounds(int player, int channel, int frame)
{
    player_t *p = fighter(player);
    if (!p)
        return 0;
    for (int i = 0; i < 4; i++) {
        dBodyID body = p->body_ids[swoosh_bodies[i]];
        if (!body)
            continue;
        const dReal *v = dBodyGetLinearVel(body);
        p->swoosh[i] += sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    if (frame % 3 != 0)
        return 0;
    double rise[4];
    for (int i = 0; i < 4; i++) {
        // The change between two sums is scaled by 0.018: from 30 to 70 it is 40 / 0.018, about
        // 2222, enough for a hand (2000) but not for a foot (2400).
        rise[i] = (p->swoosh[i] - p->swoosh[4 + i]) / (double)0.018f;
        p->swoosh[4 + i] = p->swoosh[i];
        p->swoosh[i] = 0;
    }
    int sound;
    if (rise[3] > 2000 || rise[2] > 2000)
        sound = 27;
    else if (rise[1] > 2400 || rise[0] > 2400)
        sound = 28;
    else
        return 0;
    dsPlayVolume(p->index, channel, sound, 1, 1.0f, 1);
    return 1;
}

void play_pain_sounds(int player, int channel, int frame)
{
    player_t *p = fighter(player);
    if (!p || !sample_frame(frame, 20, &last_pain_row, -1))
        return;
    float value = p->injury - p->pain_injury;
    if (const sound_event_t *e = play_new_row(snd_pain, value, &last_pain_row, p, channel)) {
        add_comicfx_event_pain(e->sound, p->index, frame, value);
        clear_player_pain();
    }
    // The baseline moves even when no row played, so each sample measures only the injury added
    // since the one before.
    p->pain_injury = p->injury;
}

int play_hit_sounds(int player, int channel, int frame)
{
    player_t *p = fighter(player);
    if (!p)
        return 1;
    // Returning 1 on the unchecked frames makes play_sounds skip the impact check on them.
    if (frame % 3 != 0)
        return 1;
    float value = p->injury - p->hit_injury;
    p->hit_injury = p->injury;
    int row = find_row(snd_hit, value);
    if (row < 0)
        return 0;
    const sound_event_t &e = snd_hit[row];
    dsPlayVolume(p->index, channel, e.sound, e.flag, e.volume, 1);
    add_comicfx_event_hit(e.sound, p->index, frame, value);
    clear_player_injury();
    return 1;
}

void play_impact_sounds(worldstate_t *ws, int player, int channel, int frame)
{
    (void)ws;
    player_t *p = fighter(player);
    if (!p || !sample_frame(frame, 2, &last_impact_row, 0))
        return;
    // ground_impact is zeroed after each sample, so this is half the difference between two
    // intervals. From 60 to 100 gives 20, which is not strictly above 20, so the row with
    // threshold 10 is reached.
    float value = (p->ground_impact - p->ground_impact_prev) * 0.5f;
    if (const sound_event_t *e = play_new_row(snd_impact, value, &last_impact_row, p, channel)) {
        add_comicfx_event_impact(e->sound, p->index, frame, value);
        clear_player_impact();
    }
    p->ground_impact_prev = p->ground_impact;
    p->ground_impact = 0;
}

int play_head_sounds(int player, int channel, int frame)
{
    player_t *p = fighter(player);
    if (!p || frame % 3 != 0)
        return 0;
    // Only a rise counts: a head impact that stays level or falls gives 0 or less and is silent.
    float value = p->head_impact - p->head_impact_prev;
    p->head_impact_prev = p->head_impact;
    int sound, restart;
    if (value > 100) {
        sound = 10;
        restart = 1;
    } else if (value > 30) {
        sound = 9;
        restart = 1;
    } else if (value > 5) {
        sound = 8;
        restart = 0;
    } else {
        return 0;
    }
    dsPlayVolume(p->index, channel, sound, restart, 1.0f, 1);
    add_comicfx_event_head(sound, p->index, frame, value);
    return 1;
}

void play_blood_sounds(worldstate_t *ws, int frame)
{
    (void)ws;
    if (frame == 1) {
        prev_blood_contacts = 0;
        set_blood_contacts(0);
        return;
    }
    if (frame % 4 != 0)
        return;
    float c = (float)get_blood_contacts();
    float value = c - prev_blood_contacts;
    // Blood that starts from no contacts gets a bonus of 100. 550 contacts after none count as 650
    // and play sound 40, while a rise of 550 from an earlier count stays silent.
    if (prev_blood_contacts == 0 && c > 10)
        value += 100;
    int row = find_row(snd_blood, value);
    if (row >= 0) {
        const sound_event_t &e = snd_blood[row];
        dsPlayVolume(0, 6, e.sound, e.flag, e.volume, 1);
    }
    prev_blood_contacts = c;
    // The counter restarts after each check, so the next reading covers four frames only.
    set_blood_contacts(0);
}

void play_sounds(worldstate_t *ws)
{
    if (ws->ghost_mode != 0)
        return;
    int frame = ws->match_frame;
    for (int i = 0; i < ws->num_players && i < MAX_FIGHTERS; i++)
        play_crush_sounds(ws, i);
    // Players 0 and 1 on their own channels; a world with one figure has
    // only the first (its next row is a ghost row).
    static const int own_channel[2] = {2, 3};
    static const int hit_channel[2] = {0, 1};
    for (int i = 0; i < 2 && i < ws->num_players; i++) {
        // Both sounds share a channel and the swoosh goes first. A pain sample skipped this way is
        // not lost: pain_injury keeps its old value, and the next sample takes in the whole rise.
        if (!play_swoosh_sounds(i, own_channel[i], frame))
            play_pain_sounds(i, own_channel[i], frame);
        // Impact is heard only when a hit check ran and found nothing. That check runs on
        // multiples of 3 and impact samples even frames, so together they meet on every sixth.
        if (!play_hit_sounds(i, hit_channel[i], frame))
            play_impact_sounds(ws, i, hit_channel[i], frame);
    }
    // One channel serves both heads and player 1 goes first. When player 1 sounds, player 0's
    // baseline stays, so that rise is still there to measure at a later check.
    bool head = ws->num_players > 1 && play_head_sounds(1, 4, frame);
    if (!head && ws->num_players > 0)
        play_head_sounds(0, 4, frame);
    play_blood_sounds(ws, frame);
}

void play_pause_sounds(worldstate_t *ws)
{
    // The crush check compares counts, not frames, so it works while the match frame stands still,
    // and play_sounds will not repeat what sounded here.
    for (int i = 0; i < ws->num_players && i < MAX_FIGHTERS; i++)
        play_crush_sounds(ws, i);
}

// ---- Discrete events

void play_grip(int player)
{
    dsPlay(player, player, 56, 1, 1);
}

void play_kiai_sounds()
{
    dsPlay(0, 2, 52, 1, 0);
    // Player 1 joins only with an own recording that is not the same as
    // player 0's: two default voices would sound as one doubled shout.
    int own0 = get_own_sound_length(0, 52);
    int own1 = get_own_sound_length(1, 52);
    // Recordings of equal length are taken to be the same one. Lengths 0 and 900 leave player 0
    // alone; 800 and 900 let both sound.
    if (own0 && own1 && own0 != own1)
        dsPlay(1, 3, 52, 1, 0);
}

// The fixed cues of the shared set, each on its own channel.
enum shared_cue_t {
    CUE_FIGHT_ALERT,
    CUE_READY,
    CUE_SHOUT,
    CUE_FREEZE_ENTER,
    CUE_FREEZE_EXIT,
    CUE_JOINT_CHANGE,
    CUE_JOINT_HOLD,
};

// Rows are indexed by shared_cue_t, so they must stay in the order of the enum.
static const struct {
    int channel;
    int effect;
} shared_cues[] = {
    {7, 36}, // fight alert
    {7, 51}, // ready
    {7, 53}, // shout
    {7, 54}, // freeze enter
    {7, 55}, // freeze exit
    {6, 35}, // joint change
    {7, 33}, // joint hold
};

static void play_cue(shared_cue_t cue)
{
    dsPlay(SOUND_SET_SHARED, shared_cues[cue].channel, shared_cues[cue].effect, 1, 0);
}

void play_fight_alert()
{
    play_cue(CUE_FIGHT_ALERT);
}

void play_ready()
{
    play_cue(CUE_READY);
}

void play_shout()
{
    play_cue(CUE_SHOUT);
}

void play_freeze_enter()
{
    play_cue(CUE_FREEZE_ENTER);
}

void play_freeze_exit()
{
    play_cue(CUE_FREEZE_EXIT);
}

void play_joint_change()
{
    play_cue(CUE_JOINT_CHANGE);
}

void play_joint_hold()
{
    play_cue(CUE_JOINT_HOLD);
}

void play_trigger_action(unsigned int n)
{
    // Above 8 the effect id would pass 66, which plays nothing.
    if (n == 0 || n > 8)
        return;
    // Each action has its own channel and effect: 1 plays 59 on channel 8, and 8 plays 66 on
    // channel 15.
    dsPlay(SOUND_SET_SHARED, 7 + (int)n, 58 + (int)n, 1, 0);
}

void play_game_end_sounds(worldstate_t *ws)
{
    // Any value but 0 makes player 1 the winner; end types 1 and 3 do not use it.
    int winner = ws->winners[0] == 0 ? 0 : 1;
    int loser = 1 - winner;
    switch (ws->end_type) {
    case 0:
        dsPlay(winner, 7, 37, 1, 1);
        break;
    case 1:
        dsPlay(1, 0, 39, 1, 1);
        dsPlay(0, 1, 39, 1, 1);
        break;
    case 2:
        // Loser and winner use different channels, so neither effect takes the other's place.
        dsPlay(loser, 7, 38, 1, 1);
        dsPlay(winner, 5, 37, 1, 1);
        break;
    case 3:
        dsPlay(SOUND_SET_SHARED, 7, 58, 1, 1);
        break;
    default:
        break;
    }
}
