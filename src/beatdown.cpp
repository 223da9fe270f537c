/*
 * Drives a match: it applies joint and grip commands, steps the physics frame by frame and
 * switches between running turns and the freeze in which players choose moves. Commands leave
 * pending states on the player rows, and handle_player_events turns them into motor settings on
 * the next frame. step_game plays one frame, check_unfreeze counts the turn down and enters the
 * freeze, and run_frame starts the next turn. Ghost rows follow the fighters' rows and take copies
 * of their state. Within a frame, pushes and motor changes come before the physics step.
 */
#include "beatdown.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <ode/ode.h>

#include "blood.h"
#include "collide.h"
#include "damage.h"
#include "environment.h"
#include "figure.h"
#include "game.h"
#include "ghost.h"
#include "gui/postgame.h"
#include "history.h"
#include "kv_game.h"
#include "kv_math.h"
#include "kv_sound.h"
#include "lua_wrapper.h"
#include "kv_network.h"
#include "opener.h"
#include "options.h"
#include "player_cache.h"
#include "protocol.h"
#include "replay.h"
#include "rules.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "simloop.h"
#include "struct.h"
#include "trail_emitter.h"
#include "util.h"
#include "world.h"

float stepsize = 0.006f;
// Filled by save_record: the highest body part (z) here, the fastest one in speedrec.
ruler_t ruler;
ruler_t speedrec;
// Set by check_unfreeze when an online turn starts and cleared at its next call; step_game passes
// it on to the history.
int force_event_save = 0;

// Body part moved by each joint (16 and 17 cross over).
static const int joint_body[NUM_JOINTS] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                           11, 12, 13, 14, 15, 16, 18, 17, 19, 20};

// ---- Helpers

// Rows built in the physics world: fighters and their ghost rows.
static player_t *built_row(int player)
{
    // A row counts as built only once its first body exists, so callers may use the physics
    // handles after a null check.
    if (player < 0 || player >= get_num_built_players())
        return nullptr;
    player_t *p = get_player(player);
    return p && p->body_ids[0] ? p : nullptr;
}

// Fighters of the running match.
static player_t *match_player(int player)
{
    if (player < 0 || player >= get_worldstate()->num_players || player >= MAX_FIGHTERS)
        return nullptr;
    return get_player(player);
}

// The indices are not checked here; callers do that first. Null when the row has no table, as in
// body_def below.
static const joint_t *joint_def(int player, int joint)
{
    const joint_t *table = get_kv_world()->joint_tables[player];
    return table ? &table[joint] : nullptr;
}

static const body_t *body_def(int player, int body)
{
    const body_t *table = get_kv_world()->body_tables[player];
    return table ? &table[body] : nullptr;
}

// The sphere inside a joint's transform geom.
static dGeomID joint_sphere(const player_t *p, int joint)
{
// Figures keep their joint spheres in geom transforms, which the engine
// marks deprecated in favour of geom offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return p->joint_geoms[joint] ? dGeomTransformGetGeom(p->joint_geoms[joint]) : nullptr;
#pragma GCC diagnostic pop
}

// Takes a pointer to a member function, so one helper serves every hook without arguments; nothing
// happens without a script wrapper.
static void call_script_hook(int (DIRodAvoruvo::*hook)())
{
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        (lw->*hook)();
}

// What every joint-state and grip command does after it changed something.
static void command_effects(bool hold_sound)
{
    rewind_ghost(1);
    net_send_rtghost(0);
    if (hold_sound)
        play_joint_hold();
    else
        play_joint_change();
}

// Left hand 0, right hand 1, any other part -1. Grip slots 0 and 1 hold the pending choice, and
// slot + 2 the one last applied by handle_player_events.
static int hand_slot(int hand)
{
    return hand == BODY_L_HAND ? 0 : (hand == BODY_R_HAND ? 1 : -1);
}

// ---- Joint states

int set_motor_state(int player, int joint, int state)
{
    // A row index equal to the built count has no figure.
    player_t *p = built_row(player);
    if (!p || joint < 0 || joint >= NUM_JOINTS)
        return 1;
    const joint_t *def = joint_def(player, joint);
    dJointID h = p->hinges[joint];
    if (!def || !h)
        return 1;
    switch (state) {
    case JOINT_STATE_FORWARD:
        // Forward is the negative direction. get_motor_state reads the state back from this sign,
        // so the two must agree.
        dJointSetHingeParam(h, dParamVel, -def->velocity);
        dJointSetHingeParam(h, dParamFMax, def->strength);
        break;
    case JOINT_STATE_BACK:
        dJointSetHingeParam(h, dParamVel, def->velocity);
        dJointSetHingeParam(h, dParamFMax, def->strength);
        break;
    case JOINT_STATE_HOLD: {
        // Holding aims at speed zero with a third of the strength: a strength of 30 gives a force
        // limit of 10.
        float fmax = fabsf(def->strength / 3.0f);
        dJointSetHingeParam(h, dParamVel, 0);
        dJointSetHingeParam(h, dParamFMax, fmax);
        break;
    }
    case JOINT_STATE_RELAX:
        dJointSetHingeParam(h, dParamVel, 0);
        // Without force the motor does not resist, and a limit of 0 is also how get_motor_state
        // tells relax from hold.
        dJointSetHingeParam(h, dParamFMax, 0);
        // Of the four states only relax puts the sphere back to its defined radius.
        if (dGeomID sphere = joint_sphere(p, joint))
            dGeomSphereSetRadius(sphere, def->radius);
        break;
    // An unknown state leaves the motor as it is and still returns 0.
    default:
        break;
    }
    return 0;
}

int get_motor_state(int player, int joint)
{
    player_t *p = built_row(player);
    if (!p || joint < 0 || joint >= NUM_JOINTS)
        return 0;
    // A pending choice wins over the motor, so commands and displays see what the joint is about
    // to do. Once it has been applied, the state is derived from the motor: the sign of the speed
    // first, then the force limit. Speed 0 with limit 10 reads as hold, speed 0 with limit 0 as
    // relax.
    if (p->joint_states[joint] != JOINT_STATE_NONE)
        return p->joint_states[joint];
    dJointID h = p->hinges[joint];
    if (!h)
        return 0;
    double vel = dJointGetHingeParam(h, dParamVel);
    if (vel < 0)
        return JOINT_STATE_FORWARD;
    if (vel > 0)
        return JOINT_STATE_BACK;
    return dJointGetHingeParam(h, dParamFMax) == 0 ? JOINT_STATE_RELAX : JOINT_STATE_HOLD;
}

int get_player_mussle(int player, int joint)
{
    return get_motor_state(player, joint);
}

bool joint_takes_state(const player_t *p, int joint)
{
    return p && joint >= 0 && joint < NUM_JOINTS && p->joint_info[joint].status != JOINT_FRACTURED;
}

// Stores a pending state only; the motor changes when handle_player_events runs. Returns -1 when
// refused (no such fighter or joint, or a fractured joint), 1 when that state was already pending
// and 0 when it changed. Callers use the 0 to decide whether the ghost has to start again.
int set_mussle_state(int player, int joint, int state)
{
    player_t *p = match_player(player);
    if (!joint_takes_state(p, joint))
        return -1;
    // Counts every accepted request, even one that repeats the pending state.
    p->joint_changes++;
    if (p->joint_states[joint] == state)
        return 1;
    p->joint_states[joint] = state;
    p->joint_state_time[joint] = get_gamestate()->frame_tick;
    return 0;
}

void set_all_mussle_state(int player, int state)
{
    if (!match_player(player))
        return;
    for (int j = 0; j < NUM_JOINTS; j++)
        set_mussle_state(player, j, state);
}

void set_realtime_mussle_state(int player, int joint, int state)
{
    player_t *p = get_player(player);
    if (!p || joint < 0 || joint >= NUM_JOINTS)
        return;
    // Compared before the store below, so the time moves only when the state really changes.
    if (p->realtime_states[joint] != state)
        p->realtime_state_time[joint] = get_gamestate()->frame_tick;
    p->realtime_states[joint] = state;
}

void set_realtime_mussle_frame(int player, int frame)
{
    if (player_t *p = get_player(player))
        p->realtime_mussle_frame = frame;
}

void set_realtime_grip(int player, int hand, int state)
{
    player_t *p = get_player(player);
    int slot = hand_slot(hand);
    if (p && slot >= 0)
        p->realtime_grips[slot] = state;
}

bool player_has_realtime_ghost(int player)
{
    player_t *p = get_player(player);
    // Realtime choices count only in the frame they were stamped with; once match_frame moves on
    // they are stale.
    return p && p->realtime_mussle_frame == get_worldstate()->match_frame;
}

// Gives the defined strength, not the motor's present limit: a held or relaxed joint still reports
// its full value.
float get_fmax(int player, int joint)
{
    if (player < 0 || player >= MAX_PLAYERS || joint < 0 || joint >= NUM_JOINTS)
        return 0;
    const joint_t *def = joint_def(player, joint);
    return def ? def->strength : 0;
}

float get_vel(int player, int joint)
{
    if (player < 0 || player >= MAX_PLAYERS || joint < 0 || joint >= NUM_JOINTS)
        return 0;
    const joint_t *def = joint_def(player, joint);
    return def ? def->velocity : 0;
}

int get_body_from_joint(int joint)
{
    if (joint < 0 || joint >= NUM_JOINTS)
        return -1;
    return joint_body[joint];
}

int select_body(int player, int body)
{
    // Indices equal to the counts name no player and no body part.
    player_t *p = match_player(player);
    if (!p || body < 0 || body >= NUM_BODIES)
        return 1;
    p->chosen_body = body;
    p->chosen_body2 = body;
    return 0;
}

// ---- Grips

void set_body_sides(int player, int body, bool grip)
{
    player_t *p = built_row(player);
    if (!p || body < 0 || body >= NUM_BODIES || !p->body_geoms[body])
        return;
    const body_t *def = body_def(player, body);
    if (!def)
        return;
    // A gripping hand takes its own set of sizes, and letting go brings back the normal ones.
    const float *s = grip ? def->grip_sides : def->sides;
    // A set the definition leaves empty keeps the shape: a body without
    // size has no mass, and the engine refuses it.
    int used = def->shape == SHAPE_SPHERE ? 1 : def->shape == SHAPE_CCYLINDER ? 2 : 3;
    for (int k = 0; k < used; k++)
        if (!(s[k] > 0))
            return;
    dGeomID g = p->body_geoms[body];
    switch (def->shape) {
    case SHAPE_SPHERE:
        // The engine's size functions expect a geom of their own class, so a geom of another class
        // is left alone. The same holds for the box and capsule cases.
        if (dGeomGetClass(g) == dSphereClass)
            dGeomSphereSetRadius(g, s[0]);
        break;
    case SHAPE_BOX:
        if (dGeomGetClass(g) == dBoxClass)
            dGeomBoxSetLengths(g, s[0], s[1], s[2]);
        break;
    case SHAPE_CCYLINDER:
        if (dGeomGetClass(g) == dCapsuleClass)
            dGeomCapsuleSetParams(g, s[0], s[1]);
        break;
    default:
        break;
    }
}

// Records the choice as pending but changes the hand's shape at once, so that the frozen view
// shows it. A joint that holds something is destroyed later, by handle_player_events.
void set_grip(int player, int hand, int state)
{
    player_t *p = built_row(player);
    int slot = hand_slot(hand);
    if (!p || slot < 0)
        return;
    p->grips[slot] = state;
    set_body_sides(player, hand, state == GRIP_GRIP);
}

// The grip a hand will have: the pending state, else the applied one.
static int hand_grip(const player_t *p, int slot)
{
    // Grip 0 pending as GRIP_NONE means no new choice, so the applied grip in slot 2 still counts.
    return p->grips[slot] != GRIP_NONE ? p->grips[slot] : p->grips[slot + 2];
}

// Sets the shapes of both hands of each fighter again from the grip they will have, without
// touching the grip states.
void refresh_grips()
{
    for (int i = 0; i < get_num_fighters(); i++) {
        player_t *p = get_player(i);
        set_body_sides(i, BODY_L_HAND, hand_grip(p, 0) == GRIP_GRIP);
        set_body_sides(i, BODY_R_HAND, hand_grip(p, 1) == GRIP_GRIP);
    }
}

bool get_left_hand_grip(int player)
{
    player_t *p = get_player(player);
    return p && hand_grip(p, 0) == GRIP_GRIP;
}

bool get_right_hand_grip(int player)
{
    player_t *p = get_player(player);
    return p && hand_grip(p, 1) == GRIP_GRIP;
}

void toggle_grip(int player, int hand)
{
    player_t *p = built_row(player);
    int slot = hand_slot(hand);
    // Refused while the match is running; grips can be toggled when it is paused, over, in ghost
    // mode or a replay.
    if (!p || slot < 0 || game_is_on())
        return;
    if (p->grips[slot] == GRIP_GRIP) {
        p->grips[slot] = GRIP_RELEASE;
        set_body_sides(player, hand, false);
    } else {
        p->grips[slot] = GRIP_GRIP;
        set_body_sides(player, hand, true);
    }
}

bool game_is_on()
{
    worldstate_t *w = get_worldstate();
    return get_gamestate()->replay_mode == 0 && w->ghost_mode == 0 && w->game_paused == 0 &&
           w->game_over == 0;
}

// Comes down to a live match that is not over and is either paused or showing a ghost.
bool match_is_frozen()
{
    worldstate_t *w = get_worldstate();
    return get_gamestate()->replay_mode == 0 && w->game_over == 0 && !game_is_on();
}

// ---- Copies into the ghost rows

void player_cpy(int from_row, int to_row)
{
    player_t *from = built_row(from_row);
    player_t *to = built_row(to_row);
    if (!from || !to || from == to)
        return;
    // Realtime choices replace the committed ones only if they were stamped in this very frame.
    bool realtime = from->realtime_mussle_frame == get_worldstate()->match_frame;

    to->grips[2] = from->grips[2];
    to->grips[3] = from->grips[3];
    // Copies the effective grip into the pending slot, so a hand with no new choice passes on its
    // applied grip.
    for (int slot = 0; slot < 2; slot++)
        to->grips[slot] = realtime ? from->realtime_grips[slot] : hand_grip(from, slot);
    set_body_sides(to_row, BODY_L_HAND, to->grips[0] == GRIP_GRIP);
    set_body_sides(to_row, BODY_R_HAND, to->grips[1] == GRIP_GRIP);

    memcpy(to->swoosh, from->swoosh, sizeof to->swoosh);

    for (int b = 0; b < NUM_BODIES; b++)
        copy_body_state(from->body_ids[b], to->body_ids[b]);

    for (int j = 0; j < NUM_JOINTS; j++) {
        to->joint_info[j].status = from->joint_info[j].status;
        to->joint_info[j].hit = from->joint_info[j].hit;
        // Breaks the ghost's joint the same way, so that it moves like the fighter's.
        if (to->joint_info[j].status == 2) {
            fracture_joint(to_row, j);
        } else if (to->joint_info[j].status == 1) {
            loosen_joint(to_row, j);
        }
        // Copied after the joint's status has been applied, so the motor values that remain are
        // the source's.
        dJointSetHingeParam(to->hinges[j], dParamFMax,
                            dJointGetHingeParam(from->hinges[j], dParamFMax));
        dJointSetHingeParam(to->hinges[j], dParamVel,
                            dJointGetHingeParam(from->hinges[j], dParamVel));
        dGeomID fs = joint_sphere(from, j);
        dGeomID ts = joint_sphere(to, j);
        if (fs && ts)
            dGeomSphereSetRadius(ts, dGeomSphereGetRadius(fs));
        to->feedback[j] = from->feedback[j];
        // The choice stays pending on the target row, and the next handle_player_events applies it
        // there.
        to->joint_states[j] = realtime ? from->realtime_states[j] : from->joint_states[j];
    }
}

// The ghost counterpart of a body held by a grip joint; null (the static
// world) stays null.
static dBodyID ghost_body(dBodyID body)
{
    if (!body)
        return nullptr;
    const ent *e = static_cast<const ent *>(dBodyGetData(body));
    if (!e)
        return nullptr;
    if (e->kind == ENT_BODY) {
        // Ghost rows start right after the fighters: with two players, the ghost of player 1 is
        // row 3.
        player_t *g = built_row(e->player + get_worldstate()->num_players);
        return g && e->index >= 0 && e->index < NUM_BODIES ? g->body_ids[e->index] : nullptr;
    }
    if (e->kind == ENT_ENVOBJ) {
        GeomObj *obj = getEnvObjGhost(e->index);
        return obj ? obj->body : nullptr;
    }
    return nullptr;
}

void player_lockhand_cpy(int from_row, int to_row, int hand)
{
    player_t *from = built_row(from_row);
    player_t *to = built_row(to_row);
    // A hand that holds nothing has no joint to copy.
    if (!from || !to || hand < 0 || hand >= NUM_BODIES || !from->locks[hand])
        return;
    dJointID src = from->locks[hand];
    // Grab mode 1 holds with a ball joint, other modes with a hinge. The source joint must have
    // been made in the same mode, because the engine's getters expect the matching type.
    bool ball = get_gamerules()->grabmode == 1;
    dVector3 anchor, axis;
    if (ball) {
        dJointGetBallAnchor(src, anchor);
    } else {
        dJointGetHingeAnchor(src, anchor);
        dJointGetHingeAxis(src, axis);
    }
    // The two bodies keep their order, so that the hinge axis and motor speed keep their
    // direction.
    dBodyID b1 = ghost_body(dJointGetBody(src, 0));
    dBodyID b2 = ghost_body(dJointGetBody(src, 1));
    to->lock_partner[hand] = from->lock_partner[hand];
    dJointID j = ball ? dJointCreateBall(get_world(), 0) : dJointCreateHinge(get_world(), 0);
    // Attached before the anchor and axis are set: the engine takes those in world coordinates and
    // stores them relative to the attached bodies. The ghost bodies must therefore already stand
    // where the originals do, which player_cpy sees to for body parts.
    dJointAttach(j, b1, b2);
    if (ball) {
        dJointSetBallAnchor(j, anchor[0], anchor[1], anchor[2]);
    } else {
        dJointSetHingeAnchor(j, anchor[0], anchor[1], anchor[2]);
        dJointSetHingeAxis(j, axis[0], axis[1], axis[2]);
        dJointSetHingeParam(j, dParamFMax, dJointGetHingeParam(src, dParamFMax));
        dJointSetHingeParam(j, dParamVel, dJointGetHingeParam(src, dParamVel));
    }
    to->locks[hand] = j;
}

void player_lock_cpy(int from, int to)
{
    player_lockhand_cpy(from, to, BODY_L_HAND);
    player_lockhand_cpy(from, to, BODY_R_HAND);
}

// ---- Player commands

static int selected_player()
{
    return get_gamestate()->selected_player;
}

static int selected_joint()
{
    return get_gamestate()->selected_joint;
}

static void request_on_change(int state)
{
    if (!players_accept_input(false, false))
        return;
    // The ghost and sound are left alone when the state was already pending.
    if (set_mussle_state(selected_player(), selected_joint(), state) == 0)
        command_effects(false);
}

static void request_from_current(int (*next)(int current))
{
    if (!players_accept_input(false, false))
        return;
    // Starts from the effective state, pending or read from the motor, so repeated presses walk on
    // from the last choice. Unlike request_on_change, the effects follow whatever the request
    // returns.
    int s = get_motor_state(selected_player(), selected_joint());
    set_mussle_state(selected_player(), selected_joint(), next(s));
    command_effects(false);
}

void mussle_set_force_forward()
{
    request_on_change(JOINT_STATE_FORWARD);
}

void mussle_set_force_back()
{
    request_on_change(JOINT_STATE_BACK);
}

void mussle_set_prev()
{
    // Steps backwards through 4..1 and wraps round: 3 becomes 2, while 1, like an unset 0, becomes
    // 4.
    request_from_current([](int s) { return s < 2 ? 4 : s - 1; });
}

void mussle_set_next()
{
    // The other way round: 2 becomes 3, and 4 goes back to 1.
    request_from_current([](int s) { return s >= 4 ? 1 : s + 1; });
}

void mussle_toggle_force()
{
    // State 1 turns into 2; anything else, hold and relax included, turns into 1.
    request_from_current([](int s) { return s == 1 ? 2 : 1; });
}

void mussle_toggle_hold()
{
    // State 3 turns into 4; anything else turns into 3.
    request_from_current([](int s) { return s == 3 ? 4 : 3; });
}

// The number of joints for which test(joint) holds; every joint is tested,
// in order.
template <class F> static int count_joints(F test)
{
    int n = 0;
    for (int j = 0; j < NUM_JOINTS; j++)
        if (test(j))
            n++;
    return n;
}

void mussle_undo()
{
    if (!players_accept_input(true, true))
        return;
    int player = selected_player();
    // Fractured joints refuse the request themselves.
    int changed = count_joints([player](int j) {
        // The test does the work here: count_joints visits every joint without stopping early, so
        // each one gets its request. Only a result of 0, a real change, is counted.
        return set_mussle_state(player, j, get_prev_motor_param(player, j)) == 0;
    });
    if (changed > 0)
        command_effects(false);
}

void mussle_toggle_hold_all()
{
    if (!players_accept_input(true, true))
        return;
    int player = selected_player();
    // One held joint is enough to relax the whole figure; only when none holds are all set to
    // hold.
    bool any_hold = count_joints([player](int j) {
                        return get_motor_state(player, j) == JOINT_STATE_HOLD;
                    }) > 0;
    set_all_mussle_state(player, any_hold ? JOINT_STATE_RELAX : JOINT_STATE_HOLD);
    command_effects(true);
}

void mussle_toggle_grips()
{
    if (!players_accept_input(true, false) || (get_gamerules()->flags & RULE_FLAG_NOGRIP))
        return;
    player_t *p = match_player(selected_player());
    if (!p)
        return;
    // Both hands get the same new state. A pending grip on either hand makes it a release, else a
    // pending release makes it a grip. With nothing pending the applied grips decide: if either
    // hand grips, both release, otherwise both grip.
    int state;
    if (p->grips[0] == GRIP_GRIP || p->grips[1] == GRIP_GRIP)
        state = GRIP_RELEASE;
    else if (p->grips[0] == GRIP_RELEASE || p->grips[1] == GRIP_RELEASE ||
             (p->grips[2] != GRIP_GRIP && p->grips[3] != GRIP_GRIP))
        state = GRIP_GRIP;
    else
        state = GRIP_RELEASE;
    set_grip(selected_player(), BODY_L_HAND, state);
    set_grip(selected_player(), BODY_R_HAND, state);
    command_effects(false);
}

int mussle_toggle_grip()
{
    if (!players_accept_input(true, false) || (get_gamerules()->flags & RULE_FLAG_NOGRIP))
        return 0;
    gamestate_t *gs = get_gamestate();
    player_t *p = match_player(gs->selected_player);
    if (!p)
        return 0;
    // The hand follows from the selected joint or body, with the left tested first; any other
    // selection returns 0 and changes nothing.
    int hand;
    if (gs->selected_joint == 11 || gs->selected_body == BODY_L_HAND)
        hand = BODY_L_HAND;
    else if (gs->selected_joint == 10 || gs->selected_body == BODY_R_HAND)
        hand = BODY_R_HAND;
    else
        return 0;
    int slot = hand_slot(hand);
    int pending = p->grips[slot];
    int current = p->grips[slot + 2];
    // A pending choice is reversed first. Only with none pending does the applied grip count: a
    // hand that grips gets a release, and one that is free or released gets a grip.
    int state;
    if (pending == GRIP_GRIP)
        state = GRIP_RELEASE;
    else if (pending == GRIP_RELEASE)
        state = GRIP_GRIP;
    else if (current == GRIP_GRIP)
        state = GRIP_RELEASE;
    else if (current == GRIP_NONE || current == GRIP_RELEASE)
        state = GRIP_GRIP;
    else
        state = GRIP_NONE;
    set_grip(gs->selected_player, hand, state);
    command_effects(false);
    return 1;
}

void mussle_run_opener(int player, const char *line)
{
    if (!line)
        line = "";
    // An opener is up to 20 joint letters followed by two grip signs, left hand first; anything
    // after 22 characters is ignored. "fbhr" sets joints 0 to 3 to states 1, 2, 3 and 4 and leaves
    // the other joints alone.
    size_t len = strnlen(line, 22);
    for (int j = 0; j < NUM_JOINTS; j++) {
        char c = (size_t)j < len ? line[j] : 0;
        int state = c == 'f' ? 1 : c == 'b' ? 2 : c == 'h' ? 3 : c == 'r' ? 4 : 0;
        if (state)
            set_mussle_state(player, j, state);
    }
    if (!(get_gamerules()->flags & RULE_FLAG_NOGRIP)) {
        for (int slot = 0; slot < 2; slot++) {
            char c = (size_t)(20 + slot) < len ? line[20 + slot] : 0;
            // Unlike a joint letter, a missing or unknown sign is written too: GRIP_NONE drops a
            // pending grip.
            int state = c == '+' ? GRIP_GRIP : c == '-' ? GRIP_RELEASE : GRIP_NONE;
            set_grip(player, slot == 0 ? BODY_L_HAND : BODY_R_HAND, state);
        }
    }
    command_effects(false);
}

// ---- Physics step

int get_frame()
{
    return get_worldstate()->match_frame;
}

void set_frame_thrust(int frame)
{
    worldstate_t *w = get_worldstate();
    int n = get_num_fighters();
    for (int i = 0; i < n; i++) {
        // In ghost mode the pushes go to the ghost rows, and the fighters themselves get none.
        int row = w->ghost_mode ? i + w->num_players : i;
        player_t *p = built_row(row);
        if (!p)
            continue;
        for (int b = 0; b < NUM_BODIES; b++) {
            const body_t *def = body_def(row, b);
            // A part with thrust_frames 10 is pushed in frames 0, 10, 20 and so on. The test for
            // more than 0 comes first because it guards the division.
            if (def && def->thrust_frames > 0 && frame % def->thrust_frames == 0)
                dBodySetForce(p->body_ids[b], def->thrust[0], def->thrust[1], def->thrust[2]);
        }
    }
    // The engine clears every body's forces after a step: an object's
    // constant force is set again each frame. A thrust frame's push sets
    // the body's force in its place.
    for (int s = 0; s < MAX_ENV_OBJECTS; s++) {
        GeomObj *obj = w->ghost_mode ? getEnvObjGhost(s) : getEnvObj((unsigned char)s);
        if (!obj)
            continue;
        obj->setForce();
        obj->setThrust(frame);
    }
}

void handle_player_events()
{
    // Covers the ghost rows as well, so a preview applies its copied choices just as the match
    // does.
    for (int row = 0; row < get_num_built_players(); row++) {
        player_t *p = built_row(row);
        if (!p || p->disabled)
            continue;
        for (int j = 0; j < NUM_JOINTS; j++) {
            if (p->joint_states[j] != JOINT_STATE_NONE) {
                set_motor_state(row, j, p->joint_states[j]);
                // From here on only the motor carries the state, and get_motor_state reads it back
                // from there. A later frame does not apply it again.
                p->joint_states[j] = JOINT_STATE_NONE;
            }
        }
        for (int slot = 0; slot < 2; slot++) {
            int state = p->grips[slot];
            if (state == GRIP_NONE)
                continue;
            int hand = slot == 0 ? BODY_L_HAND : BODY_R_HAND;
            // Kept as the applied grip before the pending slot is cleared below, so hand_grip goes
            // on giving the same answer.
            p->grips[slot + 2] = state;
            set_body_sides(row, hand, state == GRIP_GRIP);
            // Only an explicit release lets go of what the hand holds. The pointer is cleared with
            // the joint, because other code takes a set pointer for a live joint.
            if (state == GRIP_RELEASE && p->locks[hand]) {
                dJointDestroy(p->locks[hand]);
                p->locks[hand] = nullptr;
            }
        }
        p->grips[0] = GRIP_NONE;
        p->grips[1] = GRIP_NONE;
    }
}

void world_damping()
{
    blood_damping();
    for (int row = 0; row < get_num_built_players(); row++) {
        player_t *p = built_row(row);
        if (!p || p->disabled)
            continue;
        // Every client damps this way: the force goes to the part whose
        // number is the row's index, not to the part whose velocity was
        // read. Replays of every match depend on it.
        dBodyID damped = p->body_ids[p->index];
        for (int b = 0; b < NUM_BODIES; b++) {
            dBodyID body = p->body_ids[b];
            const dReal *av = dBodyGetAngularVel(body);
            const dReal *lv = dBodyGetLinearVel(body);
            // The engine returns pointers to its own data, so the limits below work on copies.
            double w[3], v[3];
            bool clamped = false;
            for (int a = 0; a < 3; a++) {
                w[a] = av[a];
                if (w[a] > 150) {
                    w[a] = 150;
                    clamped = true;
                } else if (w[a] < -150) {
                    w[a] = -150;
                    clamped = true;
                }
                v[a] = lv[a];
                if (v[a] > 100)
                    v[a] = 10;
                else if (v[a] < -100)
                    v[a] = -10;
            }
            // A part that spins past 150 on any axis is cut back to the limit, loses its torque
            // and causes no damping in this frame: a spin of (200, 5, 0) becomes (150, 5, 0).
            if (clamped) {
                dBodySetTorque(body, 0, 0, 0);
                dBodySetAngularVel(body, w[0], w[1], w[2]);
            } else {
                damp_body(damped, v, w);
            }
        }
    }
}

// A value above the frame's record holds it, and above the match's best
// the best too (NaN beats neither).
static void beat_record(ruler_t &r, int body, int player, double value)
{
    if (!(value > r.value))
        return;
    r.body = body;
    r.player = player;
    r.value = value;
    if (value > r.best_value) {
        r.best_body = body;
        r.best_player = player;
        r.best_value = value;
    }
}

void save_record(int frame)
{
    // Only the frame's records start over; the match's best values stay. Starting from 0 also
    // means that a height of 0 or below sets no record.
    ruler.value = 0;
    speedrec.value = 0;
    for (int i = 0; i < get_num_fighters(); i++) {
        player_t *p = built_row(i);
        if (!p)
            continue;
        for (int b = 0; b < NUM_BODIES; b++) {
            double z = dBodyGetPosition(p->body_ids[b])[2];
            beat_record(ruler, b, i, z);
            double speed = get_vec_mag(dBodyGetLinearVel(p->body_ids[b]));
            beat_record(speedrec, b, i, speed);
        }
    }
    save_record_cache(frame);
}

// The history of a match: every frame, or while trial steps are in use a
// single event at the frame of the freeze.
static void record_history(int force)
{
    worldstate_t *w = get_worldstate();
    if (get_gamestate()->freeze_state == 1) {
        // Trial steps move past the freeze frame, so they do not write over the event saved there.
        if (w->match_frame == w->freeze_frame)
            save_history_event(1, &history_save);
    } else if (w->history_frames < get_num_history()) {
        // The count moves on only when an event was really stored, so the next one takes the
        // following entry. A full history stops recording.
        if (save_history_event(force, get_history(w->history_frames)))
            w->history_frames++;
    }
}

// The end of a finished match, handled once.
static void handle_match_end()
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    bool in_match = gs->replay_mode == 0;
    int n = get_num_fighters();

    game_end_effect(w);
    for (int i = 0; i < n; i++) {
        if (w->losers[i] != -1)
            relax_player(i);
    }
    if (gs->game_type == 1 && in_match)
        record_history(1);
    if (in_match && options[OPT_AUTOSAVE].value)
        hit_button_save_auto(false);
    // The temporary replay is written only when there is at least one fighter and none has an
    // empty name.
    bool named = n > 0;
    for (int i = 0; i < n; i++) {
        if (get_player(i)->name[0] == 0)
            named = false;
    }
    if (named) {
        mkdir_ifneeded("replay/system/temp/");
        set_fight_name("vs");
        save_replay("replay/system/temp/temp.rpl", false);
    }
    // Starts the wait in step_game: an end at frame 500 leads to a restart once match_frame
    // reaches 601. Zero means no wait.
    w->saved_frame = w->match_frame;
    if (gs->game_type == 1 && in_match) {
        // Counting from 0, the first three online ends only raise the count; the fourth asks for a
        // new game and sets it back.
        if (times_replayed < 3) {
            times_replayed++;
        } else {
            hit_button_newgame();
            times_replayed = 0;
        }
    }
}

void step_world(worldstate_t *w)
{
    clear_trigger_actions();
    // Between the tear-down and the build of a world there is nothing to
    // step.
    if (get_world()) {
        // Collisions come first because the contacts they find must exist as joints when the world
        // steps. Those joints are good for one step only, so the group is emptied right after it,
        // before the next frame adds its own.
        collide_frame(get_space());
        dWorldStep(get_world(), stepsize);
        dJointGroupEmpty(get_contactgroup());
        age_blood();
    }
    // Damage is handled after the step, once the frame's collisions have all been seen.
    if (num_damages > 0)
        handle_damages(w->match_frame);
    update_trails();
    play_sounds(w);
}

void step_game(int pause)
{
    (void)pause;
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    const game_rules_t *rules = get_gamerules();
    bool replay = gs->replay_mode != 0;
    int n = get_num_fighters();

    if (!w->game_paused) {
        // The opening move of each fighter, for the scripts.
        if (w->match_frame == 0 && !replay) {
            for (int i = 0; i < n; i++) {
                player_t *p = get_player(i);
                // Must run before handle_player_events, which clears the pending states this text
                // is made from.
                joint_to_input(p->joint_states, p->grips[0], p->grips[1], p->openers.text,
                               sizeof p->openers.text);
            }
        }

        if (replay) {
            // A replay takes its choices from the event list, loaded before they are applied
            // below. The index moves on only when the load returns 0; otherwise the same event is
            // tried again in the next frame.
            if (load_event_full_by_index(w->match_frame, w->replay_index) == 0)
                w->replay_index++;
        } else if (w->ghost_mode == 0) {
            // Recorded while the frame's choices are still pending; handle_player_events below
            // clears them.
            record_history(force_event_save);
        }
        if ((replay || w->ghost_mode == 0) && !w->game_over)
            call_script_hook(&DIRodAvoruvo::enter_frame_callback);

        // match_frame stands still in ghost mode, so the ghost's own position is added. At match
        // frame 100 and ghost position 20, pushes are due as for frame 120.
        int thrust_frame = w->match_frame;
        if (w->ghost_mode)
            thrust_frame += (int)w->ghost_position;
        set_frame_thrust(thrust_frame);
        handle_player_events();

        // The state before the step is saved under the present number, and only then does the
        // counter move on. A ghost saves nothing and leaves the counter alone.
        if (w->ghost_mode == 0) {
            save_player_frame(w->match_frame);
            save_world_frame(w->match_frame);
            fade_ground_impacts(w->match_frame);
            w->match_frame++;
        }

        world_damping();
        if (w->ghost_mode) {
            play_sounds(w);
        } else {
            // Grips are tested for tearing before the step and only in a live match.
            if (!replay && !w->game_over) {
                for (int i = 0; i < n; i++) {
                    tear_locks(i, BODY_L_HAND);
                    tear_locks(i, BODY_R_HAND);
                }
            }
            step_world(w);
        }
    }

    // Breaking.
    if (gs->game_type == 0 && replay && player_cache_state == 0) {
        // An offline replay counts its turn here, because check_unfreeze leaves before its
        // countdown when a replay is on. It pauses when the count reaches 0.
        if (w->turn_frame != 0) {
            w->turn_frame--;
            if (w->turn_frame == 0)
                hit_button_pause(0);
        }
    } else if (!replay && w->ghost_mode == 0 && !w->game_paused && !w->game_over) {
        save_player_joint_stat(w->match_frame);
        if (gs->game_type == 1) {
            for (int i = 0; i < n; i++) {
                player_t *p = get_player(i);
                for (int j = 0; j < NUM_JOINTS; j++) {
                    const player_joint_t *ev = &p->net_joint_events[j];
                    // Online, joints break by the events stored for each fighter, not by
                    // break_joints. An event for frame 250 takes effect at the first check with
                    // match_frame 250 or more, and the test for an intact joint keeps it from
                    // being applied again.
                    if (p->joint_info[j].status == 0 && ev->status != 0 &&
                        ev->status_frame <= w->match_frame)
                        crush_joint(i, j, ev->status);
                }
            }
        } else if (rules->flags & (RULE_FLAG_DISMEMBER | RULE_FLAG_FRACTURE)) {
            for (int i = 0; i < n; i++)
                break_joints(i);
        }
    }

    // Bleeding.
    if (!w->game_paused && (replay || w->ghost_mode == 0)) {
        for (int i = 0; i < n; i++)
            bleed_joints(i);
    }

    // A finished match plays again from its start 100 frames after its end.
    if (w->game_over) {
        if (w->saved_frame != 0 && w->saved_frame + 100 < w->match_frame) {
            if (gs->replay_mode == 2) {
                hit_button_next_replay();
            } else {
                // The cache serves offline, or online after two new games from the server, and
                // only if the whole match fits: match_frame must be below num_cache.
                if (player_cache && (gs->game_type == 0 || gs->server_newgames >= 2)) {
                    if (w->match_frame < num_cache) {
                        player_cache_state = 1;
                    } else {
                        player_cache_state = 0;
                        fprintf(stderr, "replay cache disabled because timex >= cache size\n");
                    }
                }
                hit_button_replay(0);
            }
            // Cleared so that the restart is asked for once and not in every later frame.
            w->saved_frame = 0;
        }
    } else {
        // Looked for only until the match is over, so the end is found and handled once.
        int ended = gs->game_type == 1 ? check_net_winner() : check_winner();
        if (ended && !replay) {
            if (DIRodAvoruvo *lw = get_lua_wrapper())
                lw->end_game_callback(w->end_type);
        }
        // A time limit of -1 skips the end handling; saved_frame then stays unset here, and no
        // restart follows from it.
        if (w->game_over && w->gameover_timelimit != -1)
            handle_match_end();
    }

    // After the timeout an idle offline game turns into a show of replays: mode 2 goes on to the
    // next replay after each end instead of repeating the same one.
    if (w->exhibition_timeout != 0 && gs->frame_tick > w->exhibition_timeout &&
        gs->game_type == 0 && gs->replay_mode == 0) {
        gs->replay_mode = 2;
        hit_button_next_replay();
    }

    save_record(w->match_frame);
}

// The turn length that the next turn would have, without touching the
// turn counter.
static int next_turn_frames(const game_rules_t *rules, int turn)
{
    int count = rules->numturnframes;
    if (count > MAX_TURNFRAMES)
        count = MAX_TURNFRAMES;
    if (count < 1)
        return rules->turnframes[0];
    // The lengths repeat in a cycle: with 50, 30, 20, turn 4 gives index 1 and 30 frames. The
    // correction below is for negative turns, where % gives a negative rest: turn -1 becomes index
    // 2.
    int index = turn % count;
    if (index < 0)
        index += count;
    return rules->turnframes[index];
}

// Advances the turn counter with each call, so call it once per turn; next_turn_frames only looks.
// The extra 1 matches the one run_frame adds.
int get_run_frames()
{
    worldstate_t *w = get_worldstate();
    int frames = next_turn_frames(get_gamerules(), w->match_turn) + 1;
    w->match_turn++;
    return frames;
}

void run_frame(int frames)
{
    worldstate_t *w = get_worldstate();
    if (w->game_paused == 2)
        return;
    const game_rules_t *rules = get_gamerules();
    // A count below 1 asks for the length from the rules. The opening of an online match uses
    // firstturnframes and leaves the turn counter alone, so the cycle starts after it.
    if (frames < 1) {
        if (get_gamestate()->game_type == 1 && w->match_frame < rules->firstturnthreshold) {
            frames = rules->firstturnframes;
        } else {
            frames = next_turn_frames(rules, w->match_turn);
            w->match_turn++;
        }
    }
    // One more than the length, because check_unfreeze lowers the count before testing it for 0.
    w->turn_frame = frames + 1;
    remove_ghost();
    // Tested again because remove_ghost ran in between.
    if (w->game_paused != 2)
        un_pause_game();
}

// ---- Freeze and turn cycle

static bool all_ready()
{
    // Also true when there are no fighters, as in all_state_complete.
    for (int i = 0; i < get_num_fighters(); i++) {
        if (get_player(i)->ready != 1)
            return false;
    }
    return true;
}

static void clear_ready()
{
    for (int i = 0; i < get_num_fighters(); i++)
        get_player(i)->ready = 0;
}

static bool all_state_complete()
{
    for (int i = 0; i < get_num_fighters(); i++) {
        // Compared with the full mask, because any single bit would pass a plain non-zero test.
        if ((get_player(i)->net_state_mask & NET_STATE_COMPLETE) != NET_STATE_COMPLETE)
            return false;
    }
    return true;
}

static void store_prev_motor_params(int player)
{
    if (player < 0 || player >= 4)
        return;
    // get_motor_state prefers pending choices, so this stores the move being committed if it runs
    // before the turn starts.
    for (int j = 0; j < NUM_JOINTS; j++)
        prev_motor_param[player][j] = get_motor_state(player, j);
}

// Online, frozen, with the room full: no selected player commits at once,
// a deadline that has passed commits and is cleared.
static void commit_on_deadline()
{
    gamestate_t *gs = get_gamestate();
    if (gs->game_type != 1 || gs->turn_timeout == 0 ||
        gs->num_bouts < get_worldstate()->num_players)
        return;
    if (gs->selected_player == -1)
        hit_button_step(0);
    if (gs->turn_timeout < gs->frame_tick) {
        hit_button_step(0);
        // Zero means no deadline, so an expired one fires once.
        gs->turn_timeout = 0;
    }
}

void check_unfreeze()
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    force_event_save = 0;

    bool online = gs->game_type == 1;
    if (online && net_is_connected()) {
        // The turn starts only when everyone is ready and the state has arrived in full, either
        // for the whole world or for each fighter.
        bool complete =
            (w->state_mask & NET_STATE_COMPLETE) == NET_STATE_COMPLETE || all_state_complete();
        if (all_ready() && complete) {
            // Cleared before the turn runs, or the next check would start another one.
            clear_ready();
            run_frame(0);
            force_event_save = 1;
        }
    }

    if (gs->replay_mode != 0)
        return;
    // Online the end comes from the network's game information, offline from the world itself.
    if (online ? get_net_gameinfo()->game_over != 0 : w->game_over != 0)
        return;

    if (w->turn_frame != 0) {
        // After a start above, the same call already takes one off: a turn of 50 sets 51 and
        // leaves 50.
        w->turn_frame--;
        if (w->turn_frame == 0) {
            game_enter_freeze();
            play_pause_sounds(w);
        }
    } else {
        commit_on_deadline();
    }
}

void check_freeze()
{
    commit_on_deadline();
}

void game_enter_freeze()
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    int n = get_num_fighters();

    ghost_cache_state = 0;
    w->rt_ghost = 0;

    if (gs->game_type == 1) {
        // The received state replaces the simulated one only if it is complete for every fighter;
        // a partial one is left unused.
        if (all_state_complete()) {
            for (int i = 0; i < n; i++)
                refresh_from_world(i);
            refresh_envobj_from_world();
        }
        // Cleared after the test above has read the masks, and before held input is released,
        // since that may bring in state for the new turn.
        for (int i = 0; i < n; i++)
            get_player(i)->net_state_mask = 0;
        w->state_mask = 0;
        // A faster client's commit for this turn, held while the last one ran.
        release_held_turn_input();
        bool spectator = gs->own_player == -1;
        if (spectator) {
            pause_game();
            if (selected_ghost_mode == 1)
                hit_button_ghost();
            else if (selected_ghost_mode == 2)
                ghost_toggle();
        } else {
            ghost_player(gs->selected_player);
            if (selected_ghost_mode == 2)
                ghost_toggle();
        }
        // A freeze during trial steps (state 1) belongs to the same turn and keeps its deadline,
        // except for a spectator, who gets a new one each time.
        if (gs->freeze_state == 0 || spectator)
            set_turn_timeout();
        // State 2 says that the last turn was committed, so this freeze opens a new one. Its frame
        // becomes the point that trial steps return to, and state 1 allows them again.
        if (gs->freeze_state == 2) {
            set_turn_timeout();
            w->freeze_frame = w->match_frame;
            gs->freeze_state = 1;
        }
        game_alert_effect_stop();
    } else {
        if (selected_ghost_mode == 2 || gs->selected_player == -1)
            ghost_both_player();
        else
            ghost_player(gs->selected_player);
    }

    for (int i = 0; i < n; i++) {
        // turn_sent blocks a second commit in hit_button_step, so it has to be cleared for each
        // new turn.
        get_player(i)->joint_changes = 0;
        get_player(i)->turn_sent = 0;
    }
    call_script_hook(&DIRodAvoruvo::enter_freeze_callback);
}

void hit_button_step(int n)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    const game_rules_t *rules = get_gamerules();

    // Offline the turn starts at once. The states are stored first, because running frames turns
    // the pending choices into motor settings.
    if (gs->game_type != 1) {
        for (int i = 0; i < get_num_fighters(); i++)
            store_prev_motor_params(i);
        play_freeze_exit();
        call_script_hook(&DIRodAvoruvo::exit_freeze_callback);
        run_frame(n);
        return;
    }

    int me = gs->own_player;
    player_t *p = match_player(me);
    // An online commit is ignored while the match runs, without an opponent, while steps are
    // locked, in a replay, or once this player is ready or has sent the turn.
    if (!p || game_is_on() || !have_opponent() || get_step_lock() || p->ready == 1 ||
        p->turn_sent != 0 || gs->replay_mode != 0)
        return;

    if (rules->stepframes && gs->freeze_state == 1) {
        net_send_events(me, 1);
        // Asking for the turn length must not advance the turn counter:
        // the number of trial steps differs from client to client, and
        // every client has to run the same turn lengths.
        int run = next_turn_frames(rules, w->match_turn) + 1;
        // A trial step plays stepframes more frames and commits nothing. With a turn of 50, run is
        // 51, so a trial may start while fewer than 49 frames have been played since the freeze.
        // After that, or with n other than 1, the turn is committed.
        if (n == 1 && w->match_frame - w->freeze_frame < run - 2) {
            p->turn_sent = 0;
            run_frame(rules->stepframes);
            return;
        }
        // Trial steps are undone before the commit, so the real turn starts at the frame where the
        // freeze began.
        if (w->match_frame != w->freeze_frame)
            rewind_game(w->freeze_frame);
        char line[64];
        snprintf(line, sizeof line, "BATCH %i;-1\n", me);
        if (!network || network->send_buf(line) == -1)
            net_error();
        p->turn_sent = 1;
        // Tells game_enter_freeze that the next freeze opens a new turn.
        gs->freeze_state = 2;
    } else {
        // Without trial steps the events are sent at once, and check_unfreeze starts the turn when
        // all fighters are ready.
        net_send_events(me, 0);
        remove_ghost();
        if (all_ready()) {
            clear_ready();
            store_prev_motor_params(me);
        }
    }
}

int set_turn_timeout()
{
    gamestate_t *gs = get_gamestate();
    // A reaction time of 20 at tick 5000 gives a deadline of 25000, which commit_on_deadline
    // compares with frame_tick.
    gs->turn_timeout = get_gamerules()->reactiontime * 1000 + gs->frame_tick;
    return gs->turn_timeout;
}

bool have_opponent()
{
    return get_gamestate()->num_bouts >= get_worldstate()->num_players;
}

void set_player_state(int player, int state)
{
    // The player index arrives in a server line.
    player_t *p = match_player(player);
    if (!p)
        return;
    p->ready = state;
    // The sound follows from everyone's state after the change, so it also plays when this player
    // stops being ready while another still is.
    bool sound = state == 1;
    for (int i = 0; i < get_num_fighters(); i++) {
        if (get_player(i)->ready == 1)
            sound = true;
    }
    if (sound)
        dsPlay(4, 6, 32, 1, 0);
}

void clear_step_session(int player)
{
    if (player_t *p = match_player(player)) {
        p->joint_changes = 0;
        // Lets this player commit again in the same turn, as far as the other conditions of
        // hit_button_step allow.
        p->turn_sent = 0;
    }
}
