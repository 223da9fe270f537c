/*
 * Records the state of a match into history_event records and puts it back, for replays and for
 * rewinding. Saving gathers the pending grips, joint states, emotes and new breaks of each
 * fighter, plus the pose and velocity of the bodies; loading writes the changes back first and the
 * bodies after them. Replay loading walks the history with the world state's replay_index, which
 * moves on only when the record there belongs to the asked frame and was applied. Rewinding to a
 * frame uses the single record history_save instead, and rewinding the whole match rebuilds the
 * start without a record.
 */
#include "history.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "blood.h"
#include "collide.h"
#include "damage.h"
#include "environment.h"
#include "figure.h"
#include "ghost.h"
#include "hair.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_sound.h"
#include "options.h"
#include "player_cache.h"
#include "string_util.h"
#include "struct.h"
#include "trail_emitter.h"
#include "world.h"

// rewind_game restores from this record only when its frame number equals the frame asked for, so
// it must be saved again whenever the point to return to changes.
history_event history_save;

namespace
{

// Fighters of the match that have a slot in a record.
int history_fighters()
{
    // Clamped to 0..HISTORY_PLAYERS because the result bounds the loops over the per-fighter
    // arrays of a record.
    int n = get_worldstate()->num_players;
    return n < 0 ? 0 : (n > HISTORY_PLAYERS ? HISTORY_PLAYERS : n);
}

// The moving environment objects in slot order, at most 16 of them: the
// objects a record holds, entry k for the k-th one.
int dynamic_env_bodies(dBodyID *out)
{
    // Entries carry no object identity, so saving and loading match only while the same slots hold
    // moving objects: with bodies in slots 2 and 5, entry 0 is slot 2 and entry 1 is slot 5. Slots
    // without a body take no entry.
    int k = 0;
    for (int i = 0; i < MAX_ENV_OBJECTS && k < HISTORY_ENV_OBJECTS; i++) {
        if (envObj[i] && envObj[i]->body)
            out[k++] = envObj[i]->body;
    }
    return k;
}

// The engine hands out pointers into its own body data, which change with the next step, so the
// values have to be copied out.
void copy3(double *dst, const dReal *src)
{
    for (int k = 0; k < 3; k++)
        dst[k] = src[k];
}

// A zero quaternion (a hand-written or damaged replay) would stop the
// physics engine on normalising it: such an orientation is not applied.
// Nor is one the body already holds: the engine normalises every
// orientation it is given, which can move the last bits, and a match
// rewound from its own history would leave the path it was played on.
void set_quaternion(dBodyID body, const double *q)
{
    if (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0)
        return;
    // A bytewise comparison of four doubles: it relies on the engine being built with double
    // precision reals.
    if (memcmp(dBodyGetQuaternion(body), q, 4 * sizeof(double)) == 0)
        return;
    dBodySetQuaternion(body, q);
}

// The change part of a record for one fighter: pending grips, the emote,
// pending joint states and break marks.
void apply_changes(int i, const history_event *rec, bool emote)
{
    // Grips and joint states are overwritten even when the record holds 0, which drops whatever
    // was pending. A break mark acts only on a joint whose status is still 0, so loading the same
    // record twice does not break a joint again.
    player_t *p = get_player(i);
    p->grips[0] = rec->grip_left[i];
    p->grips[1] = rec->grip_right[i];
    if (emote && (rec->event_mask[i] & HISTORY_EMOTE))
        set_emote(i, rec->emote_text[i], 5);
    for (int j = 0; j < NUM_JOINTS; j++) {
        p->joint_states[j] = rec->joint_state[i][j];
        if (p->joint_info[j].status == 0 && rec->joint_break[i][j] != 0)
            crush_joint(i, j, rec->joint_break[i][j]);
    }
}

// Only the parts named by the event mask are written; a record that lacks, say, velocities leaves
// those of the body as they are.
void apply_bodies(int i, const history_event *rec)
{
    player_t *p = get_player(i);
    const int mask = rec->event_mask[i];
    for (int b = 0; b < NUM_BODIES; b++) {
        dBodyID body = p->body_ids[b];
        if (!body)
            continue;
        if (mask & HISTORY_POS)
            dBodySetPosition(body, rec->body_pos[i][b][0], rec->body_pos[i][b][1],
                             rec->body_pos[i][b][2]);
        if (mask & HISTORY_QUAT)
            set_quaternion(body, rec->body_quat[i][b]);
        if (mask & HISTORY_ANGVEL)
            dBodySetAngularVel(body, rec->body_angvel[i][b][0], rec->body_angvel[i][b][1],
                               rec->body_angvel[i][b][2]);
        if (mask & HISTORY_LINVEL)
            dBodySetLinearVel(body, rec->body_linvel[i][b][0], rec->body_linvel[i][b][1],
                              rec->body_linvel[i][b][2]);
    }
}

void apply_environment(const history_event *rec)
{
    // Without stored objects the entries are not meaningful, so the objects keep their present
    // state.
    if (rec->env_stored != 1)
        return;
    dBodyID bodies_env[HISTORY_ENV_OBJECTS];
    const int n = dynamic_env_bodies(bodies_env);
    for (int k = 0; k < n; k++) {
        dBodyID body = bodies_env[k];
        dBodySetPosition(body, rec->env_pos[k][0], rec->env_pos[k][1], rec->env_pos[k][2]);
        set_quaternion(body, rec->env_quat[k]);
        dBodySetAngularVel(body, rec->env_angvel[k][0], rec->env_angvel[k][1],
                           rec->env_angvel[k][2]);
        dBodySetLinearVel(body, rec->env_linvel[k][0], rec->env_linvel[k][1],
                          rec->env_linvel[k][2]);
    }
}

bool fighter_row(int i)
{
    return !get_player(i)->ghost_row;
}

} // namespace

// Returns the number of changes stored. Unforced, a left grip and two joint states give 3; forced,
// the count starts at 1, so the same frame gives 4 and a quiet frame still yields a full record.
// Saving consumes the emote and the new break marks, so a second call in the same frame does not
// find them again; grips and joint states stay pending.
int save_history_event(int force, history_event *record)
{
    if (!record)
        return 0;
    worldstate_t *w = get_worldstate();
    const int n = history_fighters();

    int total;
    if (!force) {
        for (int i = 0; i < n; i++) {
            record->change_count[i] = 0;
            record->event_mask[i] = 0;
        }
        record->env_stored = 0;
        total = 0;
    } else {
        for (int i = 0; i < n; i++)
            record->change_count[i] = 1;
        total = 1;
    }

    for (int i = 0; i < n; i++) {
        player_t *p = get_player(i);
        if (p->ghost_row)
            continue;
        // A slot without a change this frame says so: a record used before
        // (the turn start is saved into the same one every turn) must not
        // hand an old grip change back on a rewind.
        record->grip_left[i] = 0;
        record->grip_right[i] = 0;
        if (p->grips[0] != 0) {
            record->grip_left[i] = p->grips[0];
            record->change_count[i]++;
            total++;
        }
        if (p->grips[1] != 0) {
            record->grip_right[i] = p->grips[1];
            record->change_count[i]++;
            total++;
        }
        if (p->emote_active) {
            n_strncpyz(record->emote_text[i], p->emote, 32);
            record->event_mask[i] |= HISTORY_EMOTE;
            // Cleared so that one emote goes into one record, not into each one saved while it is
            // shown.
            p->emote_active = 0;
            record->change_count[i]++;
            total++;
        }
        for (int j = 0; j < NUM_JOINTS; j++) {
            if (p->joint_states[j] != 0) {
                record->joint_state[i][j] = p->joint_states[j];
                record->change_count[i]++;
                total++;
            } else {
                record->joint_state[i][j] = 0;
            }
            player_joint_t *ji = &p->joint_info[j];
            if (ji->status_kind != 0) {
                record->joint_break[i][j] = ji->status_kind;
                // Kind 1 is a crush, any other nonzero kind counts as a fracture.
                record->event_mask[i] |= ji->status_kind == 1 ? HISTORY_CRUSH : HISTORY_FRACT;
                record->change_count[i]++;
                total++;
                ji->status_kind = 0;
            }
        }
        for (int b = 0; b < NUM_BODIES; b++) {
            dBodyID body = p->body_ids[b];
            if (!body)
                continue;
            copy3(record->body_pos[i][b], dBodyGetPosition(body));
            const dReal *q = dBodyGetQuaternion(body);
            for (int k = 0; k < 4; k++)
                record->body_quat[i][b][k] = q[k];
            copy3(record->body_linvel[i][b], dBodyGetLinearVel(body));
            copy3(record->body_angvel[i][b], dBodyGetAngularVel(body));
        }
        // Added to the mask rather than assigned, to keep the emote and break bits set above.
        record->event_mask[i] |= HISTORY_QUAT | HISTORY_LINVEL | HISTORY_ANGVEL | HISTORY_POS;
    }

    // An unforced call without changes ends here: the body values are already overwritten, but the
    // frame number, injuries and scores are not. Callers must go by the returned 0, not by the
    // record's contents.
    if (total == 0)
        return 0;

    dBodyID env[HISTORY_ENV_OBJECTS];
    const int count = dynamic_env_bodies(env);
    for (int k = 0; k < count; k++) {
        copy3(record->env_pos[k], dBodyGetPosition(env[k]));
        const dReal *q = dBodyGetQuaternion(env[k]);
        for (int c = 0; c < 4; c++)
            record->env_quat[k][c] = q[c];
        copy3(record->env_angvel[k], dBodyGetAngularVel(env[k]));
        copy3(record->env_linvel[k], dBodyGetLinearVel(env[k]));
    }
    if (count > 0)
        record->env_stored = 1;

    for (int i = 0; i < n; i++) {
        record->injury[i] = get_player(i)->injury;
        record->score[i] = get_player(i)->score;
    }
    record->frame = w->match_frame;
    return total;
}

// Returns 0 when the record was applied and 1 when there is none for this frame. The recorded
// poses are taken as they are, without comparing them with the simulation.
int load_event_full_by_index(int frame, int index)
{
    const history_event *rec = get_history(index);
    if (!rec || rec->frame != frame)
        return 1;
    const int n = history_fighters();
    for (int i = 0; i < n; i++) {
        if (!fighter_row(i))
            continue;
        apply_changes(i, rec, true);
        apply_bodies(i, rec);
    }
    apply_environment(rec);
    return 0;
}

// Like the plain load, but the recorded positions must agree with what the physics gives. The
// changes go in first, since they influence the step; then one ghost step predicts the positions
// to compare with. Returns 0 when applied, 1 without a record for this frame, and 2 on a
// discrepancy, in which case the changes are already in but no body has been placed.
int load_event_full_secure_by_index(int frame, int index)
{
    const history_event *rec = get_history(index);
    if (!rec)
        return 1;
    worldstate_t *w = get_worldstate();
    const int n = history_fighters();
    const bool ours = rec->frame == frame;
    if (ours) {
        for (int i = 0; i < n; i++)
            apply_changes(i, rec, true);
    }

    // Where the current state leads: one ghost step from it.
    const int g = (int)w->ghost_position;
    ghost_both_player();
    w->ghost_position = (float)g;
    w->ghost_length = 500;
    step_game_ghost();
    remove_ghost();

    if (!ours) {
        w->ghost_position = (float)(g + 1);
        return 1;
    }

    const ghost_cache_frame *cached = get_ghost_cache(g);
    for (int i = 0; i < n; i++) {
        const double *p0 = rec->body_pos[i][0];
        // A first body exactly at the origin is taken as no recorded position, and the fighter is
        // left out of the comparison.
        if (p0[0] == 0.0 && p0[1] == 0.0 && p0[2] == 0.0)
            continue;
        for (int b = 0; b < NUM_BODIES; b++) {
            for (int k = 0; k < 3; k++) {
                // The tolerance holds for each axis by itself: 1.2500 recorded against 1.2505
                // predicted passes, against 1.2520 it fails.
                if (fabs(rec->body_pos[i][b][k] - (double)cached->body[i][b].pos[k]) > 0.001) {
                    fprintf(stderr,
                            "Failed to securely load replay - physics discrepancy on frame %i\n",
                            frame);
                    return 2;
                }
            }
        }
    }
    // Even after a match within tolerance the recorded values are written, so small differences do
    // not add up from record to record.
    for (int i = 0; i < n; i++)
        apply_bodies(i, rec);
    apply_environment(rec);
    return 0;
}

void load_event_full(int frame, bool secure)
{
    worldstate_t *w = get_worldstate();
    const int r = secure ? load_event_full_secure_by_index(frame, w->replay_index)
                         : load_event_full_by_index(frame, w->replay_index);
    // With records for frames 0 and 10, the index becomes 1 at frame 0, stays there through frames
    // 1 to 9, and becomes 2 at frame 10.
    if (r == 0)
        w->replay_index++;
}

// Applies only the changes of the current record: no body is placed, no emote is shown, and
// replay_index stays, so the same record can still be loaded in full.
void load_event_player_cache(int frame)
{
    worldstate_t *w = get_worldstate();
    const history_event *rec = get_history(w->replay_index);
    if (!rec || rec->frame != frame)
        return;
    const int n = history_fighters();
    for (int i = 0; i < n; i++) {
        if (!fighter_row(i))
            continue;
        player_t *p = get_player(i);
        p->grips[0] = rec->grip_left[i];
        p->grips[1] = rec->grip_right[i];
        for (int j = 0; j < NUM_JOINTS; j++) {
            p->joint_states[j] = rec->joint_state[i][j];
            const int mark = rec->joint_break[i][j];
            player_joint_t *ji = &p->joint_info[j];
            if (ji->status != 0 || mark == 0)
                continue;
            // The break is entered directly instead of through crush_joint. Joints that already
            // have a status are passed over above, so an earlier break keeps its kind and its
            // bleed time.
            ji->status = mark;
            ji->status_kind = mark;
            ji->bleed_time = 30;
            if (mark == 2) {
                fracture_joint(i, j);
            } else if (mark == 1) {
                loosen_joint(i, j);
                relax_player(i);
            }
        }
    }
}

void load_history_event(int player, history_event *record)
{
    if (!record || player < 0 || player >= history_fighters())
        return;
    // The emote is left out, so going back to a turn start does not show and sound it again.
    apply_changes(player, record, false);
    apply_bodies(player, record);
}

void rewind_game(int frame)
{
    // The counters are set in any case; fighters are restored only if history_save belongs to this
    // frame. Environment objects are not moved here.
    worldstate_t *w = get_worldstate();
    w->match_frame = frame;
    w->replay_index = frame;
    if (history_save.frame != frame)
        return;
    const int n = history_fighters();
    // All locks go before the first body is placed, in a loop of its own, so that no fighter is
    // moved while locks of another one remain.
    for (int i = 0; i < n; i++)
        remove_player_locks(i);
    for (int i = 0; i < n; i++)
        load_history_event(i, &history_save);
}

int rewind_match(int keep_placement)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    const int n = history_fighters();
    gs->freeze_state = 0;

    for (int i = 0; i < n; i++)
        remove_player_locks(i);
    memset(damages, 0, sizeof damages);
    num_damages = 0;
    wipe_blood();
    reset_environment();
    clear_center_print();
    // An emote still flagged active would otherwise be stored by the next save as if it belonged
    // to the new start.
    for (int i = 0; i < n; i++) {
        get_player(i)->emote[0] = 0;
        get_player(i)->emote_active = 0;
    }
    if (!keep_placement) {
        // Replays above version 11 use the other placement routine; the start places must be those
        // the replay was recorded from, or its later frames do not fit.
        if (gs->replay_version > 11)
            position_players_by_distFixed();
        else
            position_players_by_dist();
        // Healed at the start places, as a new game does: healing attaches
        // every hinge again, which takes the bodies' pose at that moment as
        // the hinge's rest; attached at the end of the match, the limits
        // would be off and the replay would leave its recorded path.
        heal_players();
    }

    w->match_frame = 0;
    w->replay_index = 0;
    w->game_over = 0;
    for (int i = 0; i < n; i++) {
        relax_player(i);
        // -1 marks an empty entry, since 0 is a valid fighter index.
        w->winners[i] = -1;
        w->losers[i] = -1;
    }
    set_newgame_forces();
    if (options[OPT_BENCHMARK].value)
        w->start_time = (int)time(nullptr);
    reset_trails();
    player_refresh_hair();
    return 0;
}

// Sets the flag that the next save_history_event takes up, so an emote replayed from a record is
// itself recorded again. The end is counted in ticks of the game state: 5 seconds set at tick
// 12000 end at 17000. Text longer than the buffer is cut.
void set_emote(int player, const char *text, int seconds)
{
    player_t *p = get_player(player);
    if (!p || player >= MAX_FIGHTERS || !text)
        return;
    n_strncpyz(p->emote, text, sizeof p->emote);
    p->emote_duration = seconds * 1000;
    p->emote_end = get_gamestate()->frame_tick + p->emote_duration;
    p->emote_color = p->color;
    p->emote_frame = get_worldstate()->match_frame;
    p->emote_active = 1;
    play_shout();
}
