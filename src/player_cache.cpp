/*
 * Records a match frame by frame and puts a recorded frame, or a blend of two, back into the live
 * world for replay. The save functions write into records obtained from cache_frame, which clears
 * a frame the first time the match gets there. The load_player_frame functions choose setup_frame
 * for an exact frame and lerp_frames for a position between two; both write into the players, the
 * ODE geometry, the blood drops and the environment objects. Emotes sit in a separate world cache
 * and ghost poses in a fixed array. init_player_cache has to run before player frames can be
 * stored.
 */
#include "player_cache.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <ode/ode.h>

#include "damage.h"
#include "drawstuff.h"
#include "environment.h"
#include "hair.h"
#include "history.h"
#include "kv_game.h"
#include "kv_malloc.h"
#include "kv_math.h"
#include "kv_sound.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "replay_play.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "world.h"

#define MEM_PLAYER_CACHE 6
#define MEM_WORLD_CACHE 25

int player_cache_state = 0;
player_cache_frame *player_cache = nullptr;
world_cache_frame *world_cache = nullptr;
// 1 after a frame was loaded forward, 0 after one was loaded backward. load_player_frame keeps it
// up to date so that load_player_frame_pause can go on in the last direction used.
int replay_forward_direction = 1;

// Damage summed per player and limb by save_player_injury. The three tables get the same additions
// but have separate clear functions, so one can be reset while the others keep counting.
float comicfx_limb_injury[CACHE_PLAYERS][41];
float comicfx_limb_impact[CACHE_PLAYERS][41];
float comicfx_limb_pain[CACHE_PLAYERS][41];
// Counts per player and joint. Joint 0 of players 0 and 1 is kept apart: clear_player_dismember
// spares it and clear_player_decap resets it alone.
int comicfx_dismember[CACHE_PLAYERS][20];

int last_ghost_cache_frame = 0;
static ghost_cache_frame ghost_cache[NUM_GHOST_CACHE];

// Slot 0 of the hand_box, grip_set and grip_anchor records is the right hand, slot 1 the left.
static const int hand_body[2] = {BODY_R_HAND, BODY_L_HAND};

// Frames allocated (num_cache may change after the allocation).
static int cache_frames = 0;
// Frames [0, cache_reached) hold this match's records or their cleared
// state; a frame from there on is cleared when the match first reaches it.
// So a new match or replay costs nothing per frame the cache could hold,
// and frames never reached take no memory.
static int cache_reached = 0;
// Frames [0, cache_dirty) were written since the allocation; the frames
// beyond are still zero from the system and are not cleared again.
static int cache_dirty = 0;
static int world_touched = 0; // world cache frames written since the last clear

int get_num_cache()
{
    return num_cache;
}

// dirty says whether the frame was written since the allocation; a fresh one is already zero and
// skips the memset. The ground impacts are set either way, because their cleared value is -1 and
// not zero.
static void clear_cache_frame(player_cache_frame *f, bool dirty)
{
    if (dirty)
        memset(f, 0, sizeof *f);
    for (int i = 0; i < 2; i++) {
        f->ground_impact[i].frame = -1;
        f->ground_impact[i].fade = -1.0f;
    }
}

// Clears the frames from cache_reached up to frame, then returns it; frame must lie inside the
// allocation. With cache_reached at 3, a request for frame 5 clears 3, 4 and 5 and leaves
// cache_reached at 6, while a request for frame 2 clears nothing.
static player_cache_frame *reach_frame(int frame)
{
    // cache_dirty still holds the old mark during the loop, so frames used by an earlier match are
    // wiped and fresh ones are not. Raising it first would wipe the fresh ones as well.
    for (; cache_reached <= frame; cache_reached++)
        clear_cache_frame(&player_cache[cache_reached], cache_reached < cache_dirty);
    if (cache_reached > cache_dirty)
        cache_dirty = cache_reached;
    return &player_cache[frame];
}

// The frame record, or null. A frame past the cache's end turns the whole
// cache off: frame 0 becomes invalid until the cache is cleared.
static player_cache_frame *cache_frame(int frame)
{
    if (!player_cache || frame < 0)
        return nullptr;
    if (frame >= num_cache || frame >= cache_frames) {
        reach_frame(0)->valid = 0;
        return nullptr;
    }
    return reach_frame(frame);
}

// The pointer leads to the live record, not to a copy, and asking for a frame not yet reached
// clears the unreached frames up to it.
player_cache_frame *get_player_cache_frame(int frame)
{
    return cache_frame(frame);
}

// Clamps the player count to the room in the records, so loops over it can index the CACHE_PLAYERS
// arrays directly.
static int cache_players()
{
    int n = get_worldstate()->num_players;
    return n < 0 ? 0 : (n > CACHE_PLAYERS ? CACHE_PLAYERS : n);
}

// ---- Allocation and clearing

void init_player_cache()
{
    // Frees the old mapping while cache_dirty still describes it; the counters are reset further
    // down.
    delete_player_cache();
    size_t size = sizeof(player_cache_frame) * (size_t)num_cache;
    player_cache = (player_cache_frame *)kv_map_zeroed(size, MEM_PLAYER_CACHE, "kv replay cache");
    if (!player_cache) {
        fprintf(stderr,
                "replay cache memory allocation of %i failed, trying again with lower cache\n",
                num_cache);
        // A single retry with half the frames. num_cache itself is lowered, so cache_frame and a
        // later init_world_cache work with the smaller size too.
        num_cache /= 2;
        size = sizeof(player_cache_frame) * (size_t)num_cache;
        player_cache =
            (player_cache_frame *)kv_map_zeroed(size, MEM_PLAYER_CACHE, "kv replay cache");
        if (!player_cache) {
            fprintf(stderr, "replay cache disabled because memory allocation of %i failed\n",
                    num_cache);
            options[OPT_REPLAYCACHE].value = 0;
        }
    }
    cache_frames = player_cache ? num_cache : 0;
    cache_reached = 0;
    cache_dirty = 0;
    replay_forward_direction = 1;
}

void delete_player_cache()
{
    unmap_frames(player_cache, MEM_PLAYER_CACHE, cache_dirty);
    cache_frames = 0;
    cache_reached = 0;
}

// Forgets the match without touching its frames: with cache_reached at 0, reach_frame wipes each
// one when the next match gets to it. cache_dirty stays as it is, since it tells which frames need
// that wipe.
void clear_player_cache()
{
    cache_reached = 0;
    player_cache_state = 0;
    clear_player_injury();
    clear_player_pain();
    clear_player_impact();
    memset(comicfx_dismember, 0, sizeof comicfx_dismember);
}

void init_world_cache()
{
    delete_world_cache();
    // Sized by the current num_cache, which init_player_cache may have halved.
    world_cache = (world_cache_frame *)kv_map_zeroed(sizeof(world_cache_frame) * (size_t)num_cache,
                                                     MEM_WORLD_CACHE, "kv emote cache");
    world_touched = 0;
}

void clear_world_cache()
{
    clear_written_frames(world_cache, 1, world_touched);
}

void delete_world_cache()
{
    unmap_frames(world_cache, MEM_WORLD_CACHE, world_touched);
}

// Tells whether there is a recording to play. Frame 0 stands for the whole cache, and its flag
// counts once the frame was reached, since before that it may still belong to the previous match.
// cache_frame drops the flag when a frame runs past the end.
int have_player_cache()
{
    if (!player_cache || !options[OPT_REPLAYCACHE].value || cache_reached == 0)
        return 0;
    return player_cache[0].valid;
}

// Goes through cache_frame, so the question itself can clear unreached frames, and a frame past
// the end turns the cache off here too.
int is_active_player_frame(int frame)
{
    const player_cache_frame *f = cache_frame(frame);
    return f ? f->valid : 0;
}

// Searches down from the highest reached frame. Frames 0 and 1 are not considered, so 0 means that
// nothing beyond them is valid; with frames 0 to 99 valid the answer is 99.
int get_last_active_frame()
{
    if (!player_cache)
        return 0;
    for (int f = cache_reached - 1; f >= 2; f--)
        if (player_cache[f].valid)
            return f;
    return 0;
}

// ---- Storing

static void store_pose(limb_t *l, dGeomID g)
{
    double pos[3], R[12];
    if (dGeomGetClass(g) == dGeomTransformClass) {
        // A transform stores the pose of the geometry it carries.
        dGeomTransGet(g, pos, R);
    } else {
        // These raw copies need ODE's dReal to be double, like pos and R.
        memcpy(pos, dGeomGetPosition(g), sizeof pos);
        memcpy(R, dGeomGetRotation(g), sizeof R);
    }
    for (int i = 0; i < 3; i++)
        l->pos[i] = (float)pos[i];
    memcpy(l->rot, R, sizeof l->rot);
}

// A transform is carried by its body, which the body poses place.
static void restore_pose(dGeomID g, const float *pos, const double *R)
{
    if (!g || dGeomGetClass(g) == dGeomTransformClass)
        return;
    dGeomSetPosition(g, pos[0], pos[1], pos[2]);
    dMatrix3 m;
    // Copies all twelve entries of ODE's 3 by 4 matrix, so R must point to twelve values.
    memcpy(m, R, sizeof m);
    dGeomSetRotation(g, m);
}

// Ties a sound to one frame. The first save after it played stores sounded as 1 and sets spare;
// while spare stays set, later saves store 0, so the replay does not start the sound again on the
// frames that follow.
static void store_trigger(cache_trigger_t *c, trigger_t *t)
{
    c->active = t->color_active;
    c->sounded = 0;
    // The run-time byte after the sound-played flag marks a sound as kept.
    if (t->sound_played && !t->spare) {
        c->sounded = 1;
        t->spare = 1;
    }
}

// sound is false for blended frames, because several of them may be shown between two records and
// each would start the sound.
static void restore_trigger(const cache_trigger_t *c, trigger_t *t, bool sound)
{
    t->color_active = c->active;
    if (sound && c->sounded)
        play_trigger_action((unsigned int)(uint8_t)t->trig_sound);
}

// Null when the player has no body table; the callers test for that before they store or restore.
static trigger_t *body_trigger(int player, int body)
{
    body_t *t = get_kv_world()->body_tables[player];
    return t ? &t[body].trigger : nullptr;
}

static trigger_t *joint_trigger(int player, int joint)
{
    joint_t *t = get_kv_world()->joint_tables[player];
    return t ? &t[joint].trigger : nullptr;
}

static void store_blood(cache_blood_t *c, int k, const float *default_color)
{
    const blood_t *b = &blood[k];
    // Without a body the position and velocity in the record are left alone. The stain data is not
    // touched either: save_blood_stain_rand fills it, so the two may run in any order.
    if (b->body)
        blood_motion(k, c->pos, c->vel);
    // Colour index 0 stands for the default colour, which the caller looks up once per frame and
    // not per drop.
    memcpy(c->color, b->color_index != 0 ? b->color : default_color, sizeof c->color);
    c->base_size = b->base_size;
    c->size = b->size;
    c->age = b->age;
}

// Copies the state of players, blood and environment into the frame's record. Stains, hair, comic
// effects, injuries, joint statistics and the ruler and speed records are left to their own save
// functions.
void save_player_frame(int frame)
{
    player_cache_frame *f = cache_frame(frame);
    if (!f)
        return;
    for (int i = 0; i < cache_players(); i++) {
        player_t *p = get_player(i);
        // Set inside the loop, so saving without players does not mark the frame valid.
        f->valid = 1;
        f->injury[i] = p->injury;
        f->ground_impact[i] = ground_impacts[i];
        f->dq_first_frame[i] = p->dq_first_frame;
        f->dq_last_frame[i] = p->dq_last_frame;
        f->dq_ground_frames[i] = p->dq_ground_frames;
        for (int j = 0; j < NUM_JOINTS; j++) {
            if (p->joint_geoms[j])
                store_pose(&f->joint[i][j], p->joint_geoms[j]);
            f->joint_break[i][j] = p->joint_info[j].status;
            // Limb indices put the bodies first and the joints after them, so joint j is limb
            // NUM_BODIES + j.
            f->limb_hit[i][NUM_BODIES + j] = p->limb_hit[NUM_BODIES + j];
            f->limb_fade[i][NUM_BODIES + j] = p->limb_fade[NUM_BODIES + j];
            if (trigger_t *t = joint_trigger(i, j))
                store_trigger(&f->joint_trigger[i][j], t);
        }
        for (int b = 0; b < NUM_BODIES; b++) {
            if (p->body_geoms[b])
                store_pose(&f->body[i][b], p->body_geoms[b]);
            f->limb_hit[i][b] = p->limb_hit[b];
            f->limb_fade[i][b] = p->limb_fade[b];
            if (trigger_t *t = body_trigger(i, b))
                store_trigger(&f->body_trigger[i][b], t);
        }
        for (int h = 0; h < 2; h++) {
            int b = hand_body[h];
            dGeomID g = p->body_geoms[b];
            // A hand that is not a box leaves zero lengths in a cleared record, which
            // restore_hand_box takes as nothing to restore.
            if (g && dGeomGetClass(g) == dBoxClass) {
                dVector3 len;
                dGeomBoxGetLengths(g, len);
                for (int k = 0; k < 3; k++)
                    f->hand_box[i][h][k] = len[k];
            }
            dJointID lock = p->locks[b];
            f->grip_set[i][h] = lock ? 1 : 0;
            if (lock) {
                dVector3 a;
                // The two joint types need different ODE calls for their anchor; a lock that is
                // not a ball joint is read as a hinge.
                if (dJointGetType(lock) == dJointTypeBall)
                    dJointGetBallAnchor(lock, a);
                else
                    dJointGetHingeAnchor(lock, a);
                for (int k = 0; k < 3; k++)
                    f->grip_anchor[i][h][k] = a[k];
            }
        }
    }
    float default_color[3];
    get_color(20, default_color);
    for (int k = 0; k < CACHE_BLOOD; k++)
        store_blood(&f->blood[k], k, default_color);
    world_t *w = get_kv_world();
    for (int e = 0; e < MAX_ENV_OBJECTS; e++) {
        GeomObj *o = envObj[e];
        // Objects that are not visible get no pose, and the loading side makes the same test
        // before it moves one.
        if (o && o->geom && o->data.visible)
            store_pose(&f->env[e], o->geom);
        store_trigger(&f->env_trigger[e], &w->env_objects[e].trigger);
    }
    f->replay_index = get_worldstate()->replay_index;
}

void save_player_joint_stat(int frame)
{
    player_cache_frame *f = cache_frame(frame);
    if (!f)
        return;
    // A frame that has joint statistics alone counts as recorded too.
    f->valid = 1;
    for (int i = 0; i < cache_players(); i++) {
        player_t *p = get_player(i);
        for (int j = 0; j < NUM_JOINTS; j++) {
            cache_joint_stat_t *s = &f->joint_stat[i][j];
            // Starting at zero, a joint for which nothing is filled in is stored as having no
            // feedback.
            double fb[3] = {0, 0, 0};
            get_joint_feedback(i, j, fb);
            for (int k = 0; k < 3; k++)
                s->feedback[k] = (float)fb[k];
            double angle = p->hinges[j] ? dJointGetHingeAngle(p->hinges[j]) : 0.0;
            s->break_force = (float)get_break_force(i, j, angle);
            s->fract_force = (float)get_fract_force(i, j, angle);
            // A joint geometry may be missing or have no body; the velocities in the record then
            // stay as they were.
            dBodyID body = p->joint_geoms[j] ? dGeomGetBody(p->joint_geoms[j]) : nullptr;
            if (body) {
                memcpy(s->linvel, dBodyGetLinearVel(body), sizeof s->linvel);
                memcpy(s->angvel, dBodyGetAngularVel(body), sizeof s->angvel);
            }
        }
    }
}

// Adds damage to the running totals and to the frame's record. Hits on one limb in the same frame
// add up, while hit is overwritten: damages of 3 and 4 give a limb_injury of 7 and the second
// call's hit value.
void save_player_injury(int frame, int player, int limb, float damage, float hit)
{
    if (player < 0 || player >= CACHE_PLAYERS || limb < 0 || limb >= 41)
        return;
    comicfx_limb_injury[player][limb] += damage;
    comicfx_limb_impact[player][limb] += damage;
    comicfx_limb_pain[player][limb] += damage;
    // Players beyond the first two count in the running totals alone.
    if (player > 1)
        return;
    player_cache_frame *f = cache_frame(frame);
    if (!f)
        return;
    f->limb_injury[player][limb] += damage;
    f->limb_last_hit[player][limb] = hit;
}

void save_player_dismember(int player, int joint)
{
    if (player >= 0 && player < CACHE_PLAYERS && joint >= 0 && joint < NUM_JOINTS)
        comicfx_dismember[player][joint]++;
}

// There is one effect per slot, so a second one in the same slot and frame replaces the first.
// Without a position, the one already in the record stays.
void save_player_comicfx(int frame, int kind, int slot, int value, float *position)
{
    if ((kind != 0 && kind != 1) || slot < 0 || slot >= CACHE_COMICFX)
        return;
    player_cache_frame *f = cache_frame(frame);
    if (!f)
        return;
    cache_comicfx_t *c = &f->comicfx[slot];
    c->used = 1;
    c->value = value;
    if (position)
        memcpy(c->pos, position, sizeof c->pos);
    c->kind = kind;
}

// The game-over fields of the world state and of the match frame's cache
// record: into the record, or back out of it.
static void move_game_over(worldstate_t *ws, bool to_record)
{
    // The record belongs to match_frame, so loading finds the saved values only while match_frame
    // is the same as at saving. A frame for which no result was saved loads zeros.
    player_cache_frame *f = cache_frame(ws->match_frame);
    if (!f)
        return;
    // One list of moves serves both directions, so a field added to it is saved and loaded alike.
    auto move = [to_record](int32_t &state, int32_t &record) {
        if (to_record)
            record = state;
        else
            state = record;
    };
    move(ws->end_type, f->end_type);
    move(ws->game_over, f->game_over);
    move(ws->end_frame, f->game_over_frame);
    // The record has room for players 0 and 1 only.
    for (int i = 0; i < 2; i++) {
        move(ws->winners[i], f->winners[i]);
        move(ws->losers[i], f->losers[i]);
    }
}

void save_game_over(worldstate_t *ws)
{
    move_game_over(ws, true);
}

void load_game_over(worldstate_t *ws)
{
    move_game_over(ws, false);
}

// Appends a stain to the frame's list; once the list is full, further ones are dropped. An entry
// names just the drop, and draw_stains_of takes place, size and colour from that drop's record in
// the same frame, so save_player_frame has to store it as well.
void save_blood_stain(int frame, int particle)
{
    player_cache_frame *f = cache_frame(frame);
    if (!f || particle < 0 || particle >= CACHE_BLOOD || get_num_blood_contacts() > 511 ||
        f->stain_count >= CACHE_STAINS)
        return;
    f->stain_particle[f->stain_count] = particle;
    f->stain_contacts[f->stain_count] = (int)get_blood_contacts();
    f->stain_count++;
    f->has_stains = 1;
}

void save_blood_stain_rand(int frame, float *data, int particle)
{
    player_cache_frame *f = cache_frame(frame);
    if (!f || !data || particle < 0 || particle >= CACHE_BLOOD)
        return;
    // data must hold as many floats as the stain array. There is one array per drop and frame, so
    // a second impact in the same frame replaces the first.
    memcpy(f->blood[particle].stain, data, sizeof f->blood[particle].stain);
}

void save_hair_position(int frame, int player, HairPoint *points)
{
    if (!player_cache || !points || player < 0 || player >= CACHE_PLAYERS)
        return;
    player_cache_frame *f = cache_frame(frame);
    if (!f)
        return;
    // points must have at least CACHE_HAIR_POINTS entries.
    for (int k = 0; k < CACHE_HAIR_POINTS; k++)
        memcpy(f->hair[player][k], points[k].pos, sizeof f->hair[player][k]);
}

void save_record_cache(int frame)
{
    player_cache_frame *f = cache_frame(frame);
    if (!f)
        return;
    f->ruler = ruler;
    f->speedrec = speedrec;
}

// Stores an emote on its own emote_frame and not on the later frames that still show it, so the
// replay sets it once.
void save_world_frame(int frame)
{
    if (!world_cache || frame < 0 || frame >= num_cache)
        return;
    for (int i = 0; i < 2 && i < get_worldstate()->num_players; i++) {
        const player_t *p = get_player(i);
        if (p->emote[0] && p->emote_frame == frame) {
            n_strncpyz(world_cache[frame].emote[i], p->emote, 32);
            // Marks how far the cache was written: an emote at frame 120 makes it 121, so clearing
            // need not go beyond frames 0 to 120.
            if (frame >= world_touched)
                world_touched = frame + 1;
        }
    }
}

void load_world_frame(int frame)
{
    if (!world_cache || frame < 0 || frame >= num_cache)
        return;
    for (int i = 0; i < 2; i++) {
        // An empty record changes nothing, so an emote set at an earlier frame is not wiped by the
        // next one.
        if (world_cache[frame].emote[i][0])
            set_emote(i, world_cache[frame].emote[i], 5);
    }
}

// ---- Restoring

static void restore_hair(int player, const float (*points)[3])
{
    if (!hairs)
        return;
    Hair *h = &hairs[player];
    for (int k = 0; k < CACHE_HAIR_POINTS; k++)
        h->setHairPosition(k, points[k][0], points[k][1], points[k][2]);
    // The head centre is read from the live geometry, so the body poses must be restored before
    // the hair.
    dGeomID head = get_player(player)->body_geoms[0];
    if (head) {
        const dReal *c = dGeomGetPosition(head);
        h->setHeadCenter((float)c[0], (float)c[1], (float)c[2]);
    }
}

static_assert(CACHE_BLOOD <= MAX_BLOOD, "a cache frame records drops of the pool");

static void restore_blood(int k, const cache_blood_t *c)
{
    blood_t *b = &blood[k];
    blood_settle(k);
    // A drop that was not alive in the record is zeroed and its body put at rest at the origin;
    // otherwise one left from the frame shown before would remain.
    if (c->age < 1) {
        b->age = 0;
        b->size = 0;
        b->base_size = 0;
        if (b->body) {
            dBodySetPosition(b->body, 0, 0, 0);
            dBodySetLinearVel(b->body, 0, 0, 0);
        }
        return;
    }
    b->age = c->age;
    b->size = c->size;
    b->base_size = c->base_size;
    if (b->body) {
        dBodySetPosition(b->body, c->pos[0], c->pos[1], c->pos[2]);
        dBodySetLinearVel(b->body, c->vel[0], c->vel[1], c->vel[2]);
    }
}

// The drawing facade needs a renderer; a headless replay (tests, the
// benchmark) keeps its stain records and draws nothing.
static void clear_floor_stains()
{
    if (render)
        dsClearBloodStains();
}

static void draw_stains_of(const player_cache_frame *f)
{
    for (int s = 0; s < f->stain_count && s < CACHE_STAINS; s++) {
        int k = f->stain_particle[s];
        if (k < 0 || k >= CACHE_BLOOD)
            continue;
        const cache_blood_t *c = &f->blood[k];
        float color[3], stain[16];
        // The drawing call gets copies, so the record stays as it was saved.
        memcpy(color, c->color, sizeof color);
        memcpy(stain, c->stain, sizeof stain);
        if (render)
            dsBloodImpactD(c->pos, c->vel, c->size, color, stain);
        // Set without a renderer too, so a headless replay goes through the same contact values.
        set_blood_contacts(f->stain_contacts[s]);
    }
}

// Playing forward each frame's stains are drawn once.
static void stains_forward(player_cache_frame *f)
{
    // Blended playback can come here several times for one frame; stains_drawn keeps the stains
    // from being painted again.
    if (f->stains_drawn || get_replay_speed() <= 0)
        return;
    f->stains_drawn = 1;
    // Lets a later backward pass rebuild the floor at this frame.
    f->stains_redrawn = 0;
    draw_stains_of(f);
}

// Playing backward the floor is rebuilt from the stains before frame.
static void stains_backward(int frame)
{
    player_cache_frame *f = &player_cache[frame];
    // The floor changes just at frames that have stains, so the others skip the rebuild, whose
    // cost grows with the frame number. stains_redrawn stops a repeat while the same frame is
    // still shown.
    if (!f->has_stains || !options[OPT_BLOODSTAINREMOVE].value || f->stains_redrawn)
        return;
    // The rebuild leaves out this frame's own stains, so the next forward pass has to draw them
    // again.
    f->stains_drawn = 0;
    f->stains_redrawn = 1;
    clear_floor_stains();
    for (int k = 0; k < frame; k++)
        draw_stains_of(&player_cache[k]);
}

static void restore_hand_box(dGeomID g, const double *len)
{
    // ODE needs positive side lengths, and zeros mean that no box was recorded.
    if (g && dGeomGetClass(g) == dBoxClass && len[0] > 0 && len[1] > 0 && len[2] > 0)
        dGeomBoxSetLengths(g, len[0], len[1], len[2]);
}

// Puts one recorded frame back exactly. Unlike lerp_frames it plays the trigger sounds kept in the
// record, and at frame 0 it also starts the replay anew by clearing the floor and the drawn marks.
void setup_frame(int frame)
{
    player_cache_frame *f = cache_frame(frame);
    if (!f)
        return;
    worldstate_t *ws = get_worldstate();

    if (frame == 0) {
        clear_floor_stains();
        int last = get_last_active_frame();
        for (int k = 0; k < last; k++) {
            player_cache[k].stains_drawn = 0;
            player_cache[k].stains_redrawn = 0;
        }
        set_blood_contacts(0);
        // Both measurements begin at zero, whatever the record of frame 0 holds.
        ruler.value = ruler.best_value = 0;
        speedrec.value = speedrec.best_value = 0;
    } else {
        ruler = f->ruler;
        speedrec = f->speedrec;
    }

    load_event_player_cache(frame);
    ws->replay_index = f->replay_index;

    for (int i = 0; i < cache_players(); i++) {
        player_t *p = get_player(i);
        p->injury = f->injury[i];
        p->dq_first_frame = f->dq_first_frame[i];
        p->dq_last_frame = f->dq_last_frame[i];
        p->dq_ground_frames = f->dq_ground_frames[i];
        ground_impacts[i] = f->ground_impact[i];
        for (int j = 0; j < NUM_JOINTS; j++) {
            restore_pose(p->joint_geoms[j], f->joint[i][j].pos, f->joint[i][j].rot);
            p->joint_info[j].status = f->joint_break[i][j];
            p->limb_hit[NUM_BODIES + j] = f->limb_hit[i][NUM_BODIES + j];
            p->limb_fade[NUM_BODIES + j] = f->limb_fade[i][NUM_BODIES + j];
            if (trigger_t *t = joint_trigger(i, j))
                restore_trigger(&f->joint_trigger[i][j], t, true);
        }
        for (int b = 0; b < NUM_BODIES; b++) {
            restore_pose(p->body_geoms[b], f->body[i][b].pos, f->body[i][b].rot);
            p->limb_hit[b] = f->limb_hit[i][b];
            p->limb_fade[b] = f->limb_fade[i][b];
            if (trigger_t *t = body_trigger(i, b))
                restore_trigger(&f->body_trigger[i][b], t, true);
        }
        for (int h = 0; h < 2; h++)
            restore_hand_box(p->body_geoms[hand_body[h]], f->hand_box[i][h]);
        restore_hair(i, f->hair[i]);
    }

    for (int k = 0; k < CACHE_BLOOD; k++)
        restore_blood(k, &f->blood[k]);

    // At speed 0 neither branch runs, so a paused replay leaves the floor as it is.
    if (!f->stains_drawn && get_replay_speed() > 0)
        stains_forward(f);
    else if (f->has_stains && get_replay_speed() < 0)
        stains_backward(frame);

    world_t *w = get_kv_world();
    for (int e = 0; e < MAX_ENV_OBJECTS; e++) {
        GeomObj *o = envObj[e];
        if (o && o->geom && o->data.visible)
            restore_pose(o->geom, f->env[e].pos, f->env[e].rot);
        restore_trigger(&f->env_trigger[e], &w->env_objects[e].trigger, true);
    }
}

// x is the share of b: 2 and 4 with x at 0.25 give 2.5. x is not clamped.
static float lerpf(float a, float b, double x)
{
    return (float)(a + (b - a) * x);
}

static void lerp_pose(dGeomID g, const limb_t *a, const limb_t *b, double x)
{
    float pos[3];
    double R[12];
    for (int k = 0; k < 3; k++)
        pos[k] = lerpf(a->pos[k], b->pos[k], x);
    // Each element on its own, without orthonormalising.
    for (int k = 0; k < 12; k++)
        R[k] = a->rot[k] + (b->rot[k] - a->rot[k]) * x;
    restore_pose(g, pos, R);
}

// Blends one drop and hands it to restore_blood. A drop alive in just one of the two frames is
// shown as that frame has it; if it is alive in neither, b's record clears it.
static void lerp_blood(int out, const cache_blood_t *a, const cache_blood_t *b, double x)
{
    bool live = a->age > 0 && b->age > 0;
    double d2 = 0;
    for (int k = 0; k < 3; k++)
        d2 += (double)(b->pos[k] - a->pos[k]) * (b->pos[k] - a->pos[k]);
    // A drop that jumps farther than the fraction is not interpolated.
    if (!live || sqrt(d2) > x) {
        // With both alive this shows a: a drop that moves 0.3 stays at a while x is 0.2 and is
        // blended at x 0.5.
        restore_blood(out, a->age > 0 ? a : b);
        return;
    }
    cache_blood_t m = *a;
    for (int k = 0; k < 3; k++) {
        m.pos[k] = lerpf(a->pos[k], b->pos[k], x);
        m.vel[k] = lerpf(a->vel[k], b->vel[k], x);
    }
    // Both ages are at least 1 here, so for x between 0 and 1 the truncated age is too, and
    // restore_blood keeps the drop alive.
    m.age = (int)(a->age + (b->age - a->age) * x);
    m.size = lerpf(a->size, b->size, x);
    m.base_size = lerpf(a->base_size, b->base_size, x);
    restore_blood(out, &m);
}

static void lerp_ruler(ruler_t *out, const ruler_t *a, const ruler_t *b, double x)
{
    *out = *b;
    out->value = a->value + (b->value - a->value) * x;
    out->best_value = a->best_value + (b->best_value - a->best_value) * x;
}

// The scene between frames A and B with weight x.
static void lerp_frames(int frame, player_cache_frame *A, player_cache_frame *B, double x,
                        bool forward)
{
    worldstate_t *ws = get_worldstate();
    for (int i = 0; i < cache_players(); i++) {
        player_t *p = get_player(i);
        p->injury = lerpf(A->injury[i], B->injury[i], x);
        p->dq_first_frame =
            (int)(A->dq_first_frame[i] + (B->dq_first_frame[i] - A->dq_first_frame[i]) * x);
        p->dq_last_frame =
            (int)(A->dq_last_frame[i] + (B->dq_last_frame[i] - A->dq_last_frame[i]) * x);
        p->dq_ground_frames =
            (int)(A->dq_ground_frames[i] + (B->dq_ground_frames[i] - A->dq_ground_frames[i]) * x);
        const ground_impact_t *ga = &A->ground_impact[i], *gb = &B->ground_impact[i];
        ground_impact_t *g = &ground_impacts[i];
        g->frame = (int)(ga->frame + (gb->frame - ga->frame) * x);
        for (int k = 0; k < 3; k++)
            g->pos[k] = ga->pos[k] + (gb->pos[k] - ga->pos[k]) * x;
        g->fade = lerpf(ga->fade, gb->fade, x);
        // The colour is taken whole from B, not blended.
        g->color = gb->color;

        for (int j = 0; j < NUM_JOINTS; j++) {
            lerp_pose(p->joint_geoms[j], &A->joint[i][j], &B->joint[i][j], x);
            // Truncation holds back a status change from 0 to 1: at x 0.9 it is still 0, and it
            // shows as 1 with the next record.
            p->joint_info[j].status =
                (int)(A->joint_break[i][j] + (B->joint_break[i][j] - A->joint_break[i][j]) * x);
            if (trigger_t *t = joint_trigger(i, j))
                restore_trigger(&B->joint_trigger[i][j], t, false);
        }
        for (int b = 0; b < NUM_BODIES; b++) {
            lerp_pose(p->body_geoms[b], &A->body[i][b], &B->body[i][b], x);
            if (trigger_t *t = body_trigger(i, b))
                restore_trigger(&B->body_trigger[i][b], t, false);
        }
        for (int l = 0; l < NUM_LIMBS; l++) {
            p->limb_hit[l] = lerpf(A->limb_hit[i][l], B->limb_hit[i][l], x);
            p->limb_fade[l] = lerpf(A->limb_fade[i][l], B->limb_fade[i][l], x);
        }
        for (int h = 0; h < 2; h++) {
            double len[3];
            for (int k = 0; k < 3; k++)
                len[k] = A->hand_box[i][h][k] + (B->hand_box[i][h][k] - A->hand_box[i][h][k]) * x;
            restore_hand_box(p->body_geoms[hand_body[h]], len);
        }
        // The one static buffer is refilled for each player, so this function must not run on two
        // threads at once.
        static float hair[CACHE_HAIR_POINTS][3];
        for (int k = 0; k < CACHE_HAIR_POINTS; k++)
            for (int c = 0; c < 3; c++)
                hair[k][c] = lerpf(A->hair[i][k][c], B->hair[i][k][c], x);
        restore_hair(i, hair);
    }

    for (int k = 0; k < CACHE_BLOOD; k++)
        lerp_blood(k, &A->blood[k], &B->blood[k], x);

    if (forward)
        stains_forward(A);
    else
        stains_backward(frame);

    world_t *w = get_kv_world();
    for (int e = 0; e < MAX_ENV_OBJECTS; e++) {
        GeomObj *o = envObj[e];
        if (o && o->geom && o->data.visible)
            lerp_pose(o->geom, &A->env[e], &B->env[e], x);
        restore_trigger(&B->env_trigger[e], &w->env_objects[e].trigger, false);
    }

    lerp_ruler(&ruler, &A->ruler, &B->ruler, x);
    lerp_ruler(&speedrec, &A->speedrec, &B->speedrec, x);

    load_event_player_cache(frame);
    ws->replay_index = A->replay_index;
}

// Shows the scene at frame plus x. An exact frame goes to setup_frame and a position between two
// to lerp_frames. Past the end, forward playback wraps to frame 0 and backward playback goes to
// the frame before the last active one.
static void load_player_frame(int frame, double x, bool forward)
{
    replay_forward_direction = forward ? 1 : 0;
    if (!player_cache)
        return;
    if (x == 0) {
        setup_frame(frame);
        return;
    }
    int last = get_last_active_frame();
    // A negative x picks the same record twice, so the blend gives that frame whatever the weight.
    int next = x < 0 ? frame : (x <= 1 ? frame + 1 : frame + (int)ceil(x));
    // Both records must lie before the last active frame: with last at 100, frame 98 and x 0.5
    // blend 98 and 99, while frame 99 would need 100 and falls through. This also keeps the direct
    // indexing within reached frames.
    if (frame >= 0 && frame < last && next < last) {
        lerp_frames(frame, &player_cache[frame], &player_cache[next], x, forward);
        return;
    }
    if (forward) {
        for (int i = 0; i < cache_players(); i++) {
            // setup_frame does not touch the grips, so they are reset here before the replay
            // starts over.
            get_player(i)->grips[0] = 0;
            get_player(i)->grips[1] = 0;
        }
        setup_frame(0);
    } else {
        // Without active frames last is 0, and cache_frame turns down the resulting -1.
        setup_frame(last - 1);
    }
}

void load_player_frame_fwd(int frame, double fraction)
{
    load_player_frame(frame, fraction, true);
}

void load_player_frame_rev(int frame, double fraction)
{
    load_player_frame(frame, fraction, false);
}

void load_player_frame_pause(int frame, double fraction)
{
    load_player_frame(frame, fraction, replay_forward_direction == 1);
}

// ---- Limb marks

void fade_out_limb_damage(worldstate_t *ws)
{
    // Loading a cached frame writes limb_fade from the record, so fading during such a replay
    // would come on top of the recorded fade.
    if (is_replay_cache() || ws->game_paused || ws->ghost_mode)
        return;
    for (int i = 0; i < cache_players(); i++) {
        player_t *p = get_player(i);
        for (int l = 0; l < NUM_LIMBS; l++) {
            // A geometric decay per call: from 1.0 a body mark takes about 690 calls to fall to
            // 0.001 and a joint mark about 135, after which the value is left alone.
            if (p->limb_fade[l] > 0.001f)
                p->limb_fade[l] *= l < NUM_BODIES ? 0.99f : 0.95f;
        }
    }
}

void clear_player_injury()
{
    memset(comicfx_limb_injury, 0, sizeof comicfx_limb_injury);
}

void clear_player_pain()
{
    memset(comicfx_limb_pain, 0, sizeof comicfx_limb_pain);
}

void clear_player_impact()
{
    memset(comicfx_limb_impact, 0, sizeof comicfx_limb_impact);
}

void clear_player_dismember()
{
    // Read before the memset and written back after it, since the wipe covers the whole table.
    int decap[2] = {comicfx_dismember[0][0], comicfx_dismember[1][0]};
    memset(comicfx_dismember, 0, sizeof comicfx_dismember);
    comicfx_dismember[0][0] = decap[0];
    comicfx_dismember[1][0] = decap[1];
}

void clear_player_decap()
{
    comicfx_dismember[0][0] = 0;
    comicfx_dismember[1][0] = 0;
}

// ---- Ghost cache

static void save_geom(ghost_geom_t *out, dGeomID g)
{
    // Starting from zero makes a missing geometry an all-zero record and leaves unused sides at 0.
    memset(out, 0, sizeof *out);
    if (!g)
        return;
    int cls = dGeomGetClass(g);
    // This is the class of the outer geometry, while the sides below are measured on the shape a
    // transform carries.
    out->geom_class = cls;
    double pos[3], R[12];
    dGeomID shape = g;
    if (cls == dGeomTransformClass) {
        shape = dGeomTransGet(g, pos, R);
    } else {
        memcpy(pos, dGeomGetPosition(g), sizeof pos);
    }
    for (int k = 0; k < 3; k++)
        out->pos[k] = (float)pos[k];
    dQuaternion q;
    dGeomGetQuaternion(g, q);
    for (int k = 0; k < 4; k++)
        out->quat[k] = (float)q[k];
    if (!shape)
        return;
    // sides holds the radius of a sphere, the three edge lengths of a box, or the radius and then
    // the length of a capsule. Other shapes leave it at zero.
    switch (dGeomGetClass(shape)) {
    case dSphereClass:
        out->sides[0] = (float)dGeomSphereGetRadius(shape);
        break;
    case dBoxClass: {
        dVector3 len;
        dGeomBoxGetLengths(shape, len);
        for (int k = 0; k < 3; k++)
            out->sides[k] = (float)len[k];
        break;
    }
    case dCapsuleClass: {
        dReal r, l;
        dGeomCapsuleGetParams(shape, &r, &l);
        out->sides[0] = (float)r;
        out->sides[1] = (float)l;
        break;
    }
    default:
        break;
    }
}

void save_ghost_frame(int frame)
{
    // Set before the range check, so it may lie past the array; get_ghost_cache clamps such a
    // number to the last record.
    last_ghost_cache_frame = frame;
    if (frame < 0 || frame >= NUM_GHOST_CACHE)
        return;
    ghost_cache_frame *f = &ghost_cache[frame];
    int n = cache_players();
    for (int i = 0; i < n; i++) {
        // Ghosts follow the real players in the numbering: with two players, ghosts 2 and 3 go
        // into slots 0 and 1.
        player_t *ghost = get_player(get_worldstate()->num_players + i);
        if (!ghost)
            continue;
        for (int j = 0; j < NUM_JOINTS; j++)
            save_geom(&f->joint[i][j], ghost->joint_geoms[j]);
        for (int b = 0; b < NUM_BODIES; b++)
            save_geom(&f->body[i][b], ghost->body_geoms[b]);
    }
    for (int e = 0; e < MAX_ENV_OBJECTS; e++) {
        GeomObj *o = envObjGhosts[e];
        if (o && o->geom && o->data.visible)
            save_geom(&f->env[e], o->geom);
    }
}

// Never returns null: frame -3 gives record 0, and a number past the end gives the last record.
// The pointer leads into the static array, so a later save to that frame changes what it shows.
ghost_cache_frame *get_ghost_cache(int frame)
{
    if (frame < 0)
        frame = 0;
    if (frame >= NUM_GHOST_CACHE)
        frame = NUM_GHOST_CACHE - 1;
    return &ghost_cache[frame];
}

int get_last_ghost_cache_frame()
{
    return last_ghost_cache_frame;
}

// Blends the pose alone; class and sides are left for the caller to take from a or b. rotation
// must have room for twelve floats.
void lerp_ghost_geom(const ghost_geom_t *a, const ghost_geom_t *b, float t, float *position,
                     float *rotation)
{
    lerp_vec(a->pos, b->pos, t, position);
    float q[4];
    lerp_qat(a->quat, b->quat, t, q);
    // Cleared first, so an entry that qat_to_rotf does not set is zero.
    for (int k = 0; k < 12; k++)
        rotation[k] = 0;
    qat_to_rotf(q, rotation);
}
