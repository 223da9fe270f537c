/*
 * Turns contacts and joint loads of the physics into injury, points, broken joints and finally a
 * winner. handle_damages empties the contact list through damage_limb, which also marks the limbs
 * hit; break_joints uses those marks, since a joint just hit breaks more easily. Ground contacts
 * feed the disqualification count, and touching trigger points gather bits in trigger_action.
 * check_winner weighs all of these in a fixed order, while check_net_winner applies results
 * received from the game server. Both end a match through set_game_over_type, and heal_players
 * mends the figures afterwards.
 */
#include "damage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "collide.h"
#include "figure.h"
#include "kv_game.h"
#include "kv_math.h"
#include "kv_sound.h"
#include "lua_wrapper.h"
#include "player_cache.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "util.h"
#include "world.h"

// Bits gathered by check_mod_trigger and read by trigger_check_winner: 1 lets player 0 win, 2 lets
// player 1 win, and both together, 3, make a draw. They stay set until clear_trigger_actions.
int trigger_action = 0;

// ---- Definitions of the world in use

static body_t *body_def(int player, int body)
{
    // An index out of range and a player without a table both give null, so callers handle them
    // alike as no definition.
    if (player < 0 || player >= MAX_PLAYERS || body < 0 || body >= NUM_BODIES)
        return nullptr;
    body_t *t = get_kv_world()->body_tables[player];
    return t ? &t[body] : nullptr;
}

static joint_t *joint_def(int player, int joint)
{
    if (player < 0 || player >= MAX_PLAYERS || joint < 0 || joint >= NUM_JOINTS)
        return nullptr;
    joint_t *t = get_kv_world()->joint_tables[player];
    return t ? &t[joint] : nullptr;
}

// The sphere inside a joint geom. Figures keep their joint spheres in geom
// transforms, which the engine now marks deprecated in favour of offsets.
static dGeomID joint_sphere(dGeomID transform)
{
    if (!transform)
        return nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return dGeomTransformGetGeom(transform);
#pragma GCC diagnostic pop
}

// A fighter of the match (rows past the match's fighters are ghosts).
static player_t *fighter(int player)
{
    // The bound is the number of fighters in the match, so fire_trigger gets null for a ghost and
    // charges it nothing.
    if (player < 0 || player >= get_worldstate()->num_players || player >= MAX_FIGHTERS)
        return nullptr;
    return get_player(player);
}

static bool is_online()
{
    return get_gamestate()->game_type == 1;
}

// ---- Damage

void handle_damages(int frame)
{
    for (int k = 0; k < num_damages && k < MAX_DAMAGES; k++) {
        damage_t *d = &damages[k];
        double force = get_vec_len(d->feedback.f1);
        // Ground and environment contacts carry a factor of their own in extra; other kinds keep
        // the plain length of the force.
        if (d->kind == ENT_GROUND || d->kind == ENT_ENVOBJ)
            force *= d->extra;
        double impact = d->impact;

        // The side without a player is the ground, so the flag belongs to the opposite side:
        // player[1] below 0 means that side 0 touched the ground.
        bool ground1 = d->player[1] < 0 && d->kind == ENT_GROUND;
        bool ground2 = d->player[0] < 0 && d->kind == ENT_GROUND;

        // Both sides are charged, each with the other as its opponent; for a side without a player
        // damage_limb returns 0.
        float d1 = damage_limb(d->player[0], d->player[1], d->damage_index[0], ground1, d->pos,
                               (float)force, (float)impact);
        float d2 = damage_limb(d->player[1], d->player[0], d->damage_index[1], ground2, d->pos,
                               (float)force, (float)impact);

        save_player_injury(frame, d->player[0], d->damage_index[0], d1, (float)force);
        save_player_injury(frame, d->player[1], d->damage_index[1], d2, (float)force);

        if (!ground1 && !ground2 && force > 0.1) {
            // The side that took more damage bleeds; when both took the same it is side 1.
            int side = d1 > d2 ? 0 : 1;
            // Only a figure's part bleeds: the mark is indexed by side, not
            // by player, since with more than two fighters the player index
            // runs past the two sides.
            const bool holds_player[2] = {d->player[0] >= 0, d->player[1] >= 0};
            if (holds_player[side]) {
                // The speed reaches its cap at a force of 100; a force of 40 gives 0.04.
                double speed = force / 1000;
                if (speed > 0.1)
                    speed = 0.1;
                player_bleed2(d->player[side], d->damage_index[side], d->pos, d->cross, speed,
                              force);
            }
        }
    }
    // Emptied here so that no contact is charged twice.
    num_damages = 0;
}

// These parts may touch the ground inside the dojo without feeding the disqualification count; a
// sumo value of 1 adds four more.
static bool is_hand_or_foot(int index, int sumo)
{
    if (index == 11 || index == 12 || index == 19 || index == 20)
        return true;
    return sumo == 1 && (index == 31 || index == 32 || index == 39 || index == 40);
}

// A field of the body part or joint behind a damage index; 0 without one.
static int limb_value(int player, int index, int32_t body_t::*of_body, int32_t joint_t::*of_joint)
{
    // Damage indices run through the body parts first and then the joints, so NUM_BODIES + 3 is
    // joint 3. The member pointers let flag and point_hit share this one lookup.
    if (index >= NUM_BODIES) {
        joint_t *j = joint_def(player, index - NUM_BODIES);
        return j ? j->*of_joint : 0;
    }
    body_t *b = body_def(player, index);
    return b ? b->*of_body : 0;
}

static int limb_flags(int player, int index)
{
    return limb_value(player, index, &body_t::flag, &joint_t::flag);
}

static int limb_multiplier(int player, int index)
{
    return limb_value(player, index, &body_t::point_hit, &joint_t::point_hit);
}

// The ground-touch timing of the disqualification test.
static void ground_timing(int player, player_t *p, const double *pos, bool outside)
{
    worldstate_t *ws = get_worldstate();
    game_rules_t *r = get_gamerules();
    set_player_timed_ground_impact(player, pos);
    if (p->dq)
        return;
    int duration;
    // The count starts when none is running or when its start lies more than dqtimeout frames
    // back. With a timeout of 10 and a start at frame 100, a touch at 110 has a duration of 10 and
    // disqualifies, while one at 111 starts again from 0. With a timeout of 0 the first touch is
    // enough.
    if (p->dq_first_frame == 0 || ws->match_frame - p->dq_first_frame > r->dqtimeout) {
        p->dq_first_frame = ws->match_frame;
        duration = 0;
    } else {
        duration = ws->match_frame - p->dq_first_frame;
    }
    p->dq_ground_frames = duration;
    p->dq_last_frame = ws->match_frame;

    // Online the game server decides.
    if (is_online())
        return;
    // Outside the dojo the duration doesn't matter if the lowest bit of dqflag is set.
    if (duration >= r->dqtimeout || (outside && (r->dqflag & 1))) {
        // The value 1 is what check_winner counts and what check_disqualified turns into a lost
        // match.
        p->dq = 1;
        if (player < MAX_FIGHTERS)
            memcpy(ws->impact_point[player], pos, sizeof(ws->impact_point[player]));
        if (r->pointthreshold <= 0) {
            p->injury += 3000;
            p->score -= 3000;
        }
        p->dq_ground_frames = 0;
        p->dq_first_frame = 0;
    }
}

// Charges one side of a contact. index is a damage index, and other is the opponent, below 0 when
// there is none. The result is the damage charged, 0 if there was none; hit marks are written even
// when points don't count.
float damage_limb(int player, int other, int index, bool ground, const double *pos, float force,
                  float impact)
{
    player_t *p = (player >= 0 && player < MAX_PLAYERS) ? get_player(player) : nullptr;
    if (!p || index < 0 || index >= NUM_LIMBS)
        return 0;
    worldstate_t *ws = get_worldstate();
    game_rules_t *r = get_gamerules();

    // This comes before the force test because even a soft touch counts towards disqualification.
    if (ground && !ws->game_over && !ws->ghost_mode) {
        // Outside the dojo each part counts, hands and feet included, even without the
        // disqualification flag. Inside, a part counts only under that flag and only if neither
        // the list nor bit 0x20 of its definition allows it.
        bool outside = r->dojosize != 0 && point_outside_dojo(pos);
        bool allowed = is_hand_or_foot(index, r->sumo) || (limb_flags(player, index) & 0x20);
        if (outside || (!allowed && (r->flags & RULE_FLAG_DQ)))
            ground_timing(player, p, pos, outside);
    }

    if (force < 1.0f || impact < 1.0f)
        return 0;
    // A full mark to begin with; a force that stays within the point threshold lowers it further
    // down.
    p->limb_hit[index] = 1.0f;
    p->limb_fade[index] = 1.0f;

    float damage = 0;
    // Online, hits before firstturnthreshold leave their marks but cost nothing.
    if (!ws->game_over && !(is_online() && ws->match_frame < r->firstturnthreshold)) {
        int m = limb_multiplier(player, index);
        int pt = r->pointthreshold;
        // Without a threshold damage grows evenly with force; with one it comes in whole steps.
        // For a threshold of 10 and a multiplier of 5, a force of 37 gives 3 * 5 = 15, while a
        // force of 6 gives no damage and a mark of 0.6. A force of exactly 10 gives no damage
        // either, and its mark is held at 0.75.
        if (pt <= 0) {
            damage = m * force;
        } else if (force > pt) {
            damage = floor(force / pt) * m;
        } else {
            float shade = force / pt;
            if (shade > 0.75f)
                shade = 0.75f;
            p->limb_hit[index] = shade;
            p->limb_fade[index] = shade;
        }
        p->injury += damage;
        player_t *o = (other >= 0 && other < MAX_PLAYERS) ? get_player(other) : nullptr;
        // Points go to the opponent; damage from the ground or from oneself comes off the player's
        // own score instead.
        if (!o || other == player)
            p->score -= damage;
        else
            o->score += damage;
    }

    // The head gathers the raw force, whatever its multiplier, and also after the match is over.
    if (index == 0)
        p->head_impact += force;
    return damage;
}

// ---- Breaking joints

static double break_base(int player, int joint, double angle)
{
    // Player and joint are not tested here: get_break_force and get_fract_force have done so
    // before calling.
    player_t *p = get_player(player);
    double force = joint == 0 ? 100 : 220;
    // These four joints gain strength as the angle rises: 220 at the lower stop, 320 halfway, and
    // 420 at the upper stop or beyond. Equal stops are left out because they would divide by zero.
    if (joint == 6 || joint == 9 || joint == 16 || joint == 17) {
        double lo = p->joint_info[joint].lo_stop;
        double hi = p->joint_info[joint].hi_stop;
        if (hi != lo)
            force += 200 * ((hi < angle ? hi : angle) - lo) / (hi - lo);
    }
    // Fixed strength, which no hit mark lowers.
    if (joint == 18 || joint == 19)
        return 350;
    // A full hit mark takes away three quarters: 220 falls to 55. The marks of joints follow those
    // of the body parts, hence the offset.
    return force * (1 - 0.75 * p->limb_hit[joint + NUM_BODIES]);
}

static double scale_by_threshold(double force, int threshold)
{
    // The threshold is a percentage, so 50 halves the force; both 0 and 100 leave it as it is.
    if (threshold != 0 && threshold != 100)
        return force * threshold * 0.01;
    return force;
}

double get_break_force(int player, int joint, double angle)
{
    joint_t *def = joint_def(player, joint);
    if (!def || !get_player(player))
        return 0;
    // A definition of -1 hands the choice to the game rules; another value, 0 included, replaces
    // them for this joint.
    int threshold =
        def->dm_threshold == -1 ? get_gamerules()->dismemberthreshold : def->dm_threshold;
    return scale_by_threshold(break_base(player, joint, angle), threshold);
}

// Shares break_base with get_break_force, but takes its percentage from the game rules alone, as
// joints have no fracture threshold of their own here.
double get_fract_force(int player, int joint, double angle)
{
    if (!joint_def(player, joint) || !get_player(player))
        return 0;
    return scale_by_threshold(break_base(player, joint, angle), get_gamerules()->fracturethreshold);
}

// Fills out with one load per axis: the square of the force plus the square of the torque on the
// hinge's first body. No root is taken, so a force of 15 without torque gives 225, already above a
// strength of 220. The return value is the third load alone; break_joints reads all three from
// out.
double get_joint_feedback(int player, int joint, double *out)
{
    player_t *p = get_player(player);
    if (!p || joint < 0 || joint >= NUM_JOINTS) {
        out[0] = out[1] = out[2] = 0;
        return 0;
    }
    const dJointFeedback *fb = &p->feedback[joint];
    for (int i = 0; i < 3; i++)
        out[i] = fb->f1[i] * fb->f1[i] + fb->t1[i] * fb->t1[i];
    return out[2];
}

void break_joints(int player)
{
    player_t *p = get_player(player);
    if (!p)
        return;
    game_rules_t *r = get_gamerules();
    const bool dismember = r->flags & RULE_FLAG_DISMEMBER;
    const bool fracture = r->flags & RULE_FLAG_FRACTURE;
    for (int j = 0; j < NUM_JOINTS; j++) {
        player_joint_t *ji = &p->joint_info[j];
        // Skipping broken joints keeps crush_joint from charging the same break again on the next
        // call.
        if (ji->status != JOINT_INTACT)
            continue;
        // hit holds the kind of a break already ordered, so it needs no load and applies even with
        // both rules switched off.
        if (ji->hit) {
            crush_joint(player, j, ji->hit);
            continue;
        }
        if (!p->hinges[j] || (!dismember && !fracture))
            continue;
        double angle = dJointGetHingeAngle(p->hinges[j]);
        double dm_force = get_break_force(player, j, angle);
        double fr_force = get_fract_force(player, j, angle);
        double load[3];
        get_joint_feedback(player, j, load);
        const bool at_stop = angle <= ji->lo_stop || angle >= ji->hi_stop;
        // The hinge axes of the built-in figure decide which loads count,
        // also in worlds that redefine the joints.
        const float *axis = joints[j].axis;
        for (int a = 0; a < 3; a++) {
            // A hinge turns freely about its axis, so load along that axis counts only once the
            // joint is pressed against a stop.
            if (axis[a] != 0 && !at_stop)
                continue;
            // The first axis over a limit decides and later axes are not looked at. On one axis
            // the dismember limit is tested first, so a load above both limits tears the joint
            // off.
            if (dismember) {
                if (load[a] > dm_force) {
                    crush_joint(player, j, JOINT_DISMEMBERED);
                    break;
                }
                if (fracture && load[a] > fr_force) {
                    crush_joint(player, j, JOINT_FRACTURED);
                    break;
                }
            } else if (load[a] > fr_force) {
                crush_joint(player, j, JOINT_FRACTURED);
                break;
            }
        }
    }
}

void crush_joint(int player, int joint, int kind)
{
    player_t *p = get_player(player);
    if (!p || joint < 0 || joint >= NUM_JOINTS)
        return;
    player_joint_t *ji = &p->joint_info[joint];
    // Set before fracture_joint runs, because that function leaves the joint state alone when the
    // status already says fractured.
    ji->status = kind;
    ji->status_kind = kind;
    ji->bleed_time = 30;
    ji->hit = 0;
    p->crush_count++;
    save_player_dismember(player, joint);

    const bool over = get_worldstate()->game_over;
    joint_t *def = joint_def(player, joint);
    const int points = def ? def->point_dm : 0;
    if (kind == JOINT_DISMEMBERED) {
        if (p->hinges[joint]) {
            dVector3 anchor;
            // The anchor is read while the hinge still holds its bodies; loosen_joint below
            // detaches them.
            dJointGetHingeAnchor(p->hinges[joint], anchor);
            player_bleed(player, joint + NUM_BODIES, anchor[0], anchor[1], anchor[2], nullptr);
        }
        loosen_joint(player, joint);
        // After the end of the match a joint can still break, but the points stay as they were.
        if (!over) {
            p->injury += points;
            p->score -= points;
        }
        relax_player(player);
        p->crush_sound = joint == 0 ? 66 : 22;
    } else if (kind == JOINT_FRACTURED) {
        fracture_joint(player, joint);
        if (!over) {
            p->injury += points;
            p->score -= points;
        }
        p->crush_sound = joint == 0 ? 57 : 22;
    }
}

void dismember_joint(int player, int joint)
{
    crush_joint(player, joint, JOINT_DISMEMBERED);
}

void loosen_joint(int player, int joint)
{
    player_t *p = get_player(player);
    if (!p || joint < 0 || joint >= NUM_JOINTS)
        return;
    // Both body parts the hinge held and the joint's own geom get the collision bits of
    // dismembered parts. The built-in joints table tells which two parts these are.
    const uint64_t loose = categories_bits[CAT_ROW_DISMEMBERED];
    dGeomID g1 = p->body_geoms[joints[joint].body1];
    dGeomID g2 = p->body_geoms[joints[joint].body2];
    if (g1)
        dGeomSetCollideBits(g1, loose);
    if (g2)
        dGeomSetCollideBits(g2, loose);
    if (p->joint_geoms[joint])
        dGeomSetCollideBits(p->joint_geoms[joint], loose);
    // Detached, not destroyed: a hinge without bodies acts on nothing, and heal_players can attach
    // the same one again.
    if (p->hinges[joint])
        dJointAttach(p->hinges[joint], nullptr, nullptr);
}

void fracture_joint(int player, int joint)
{
    player_t *p = get_player(player);
    if (!p || joint < 0 || joint >= NUM_JOINTS)
        return;
    player_joint_t *ji = &p->joint_info[joint];
    dJointID h = p->hinges[joint];
    if (h) {
        // The fractured range replaces the normal one until heal_players sets lo_stop and hi_stop
        // again.
        dJointSetHingeParam(h, dParamLoStop, ji->fract_lo_stop);
        dJointSetHingeParam(h, dParamHiStop, ji->fract_hi_stop);
    }
    if (dGeomID sphere = joint_sphere(p->joint_geoms[joint]))
        dGeomSphereSetRadius(sphere, get_joint_radius(player, joint));
    if (h) {
        // With a maximum force of 0 the hinge motor is off, so the joint hangs limp between its
        // stops.
        dJointSetHingeParam(h, dParamVel, 0);
        dJointSetHingeParam(h, dParamFMax, 0);
    }
    // A call through crush_joint skips this, since the status is already set; a direct call on a
    // joint not yet fractured also switches it to relaxed.
    if (ji->status != JOINT_FRACTURED) {
        p->joint_states[joint] = JOINT_STATE_RELAX;
        p->joint_state_time[joint] = get_gamestate()->frame_tick;
    }
}

// ---- Healing, disabling, grips

static void clear_trigger_marks(trigger_t *t)
{
    // These marks live in the world's definitions, not in the player, so they would carry over
    // into the next match if nobody cleared them.
    t->sound_played = 0;
    t->spare = 0;
    t->color_active = 0;
    // Once-only trigger points count once per match.
    t->score_given = 0;
}

// Mends the figures in place instead of rebuilding them: hinges emptied by loosen_joint get their
// bodies back, stops and collision bits return to normal, and points and counts start from zero.
void heal_players()
{
    worldstate_t *ws = get_worldstate();
    int n = ws->num_players;
    if (n <= 0)
        return;
    for (int i = 0; i < n && i < MAX_PLAYERS; i++) {
        player_t *p = get_player(i);
        memset(p->limb_hit, 0, sizeof(p->limb_hit));
        memset(p->limb_fade, 0, sizeof(p->limb_fade));
        p->injury = 0;
        p->score = 0;
        p->head_impact = 0;
        p->crush_count = 0;
        // A crush count back at 0 must not read as a crush not yet heard.
        p->crush_sounded = 0;
        p->dq = 0;
        p->dq_first_frame = 0;
        p->dq_ground_frames = 0;
        memset(p->swoosh, 0, sizeof(p->swoosh));
        p->ready = 0;
        p->joint_changes = 0;
        p->turn_sent = 0;
        for (int k = 0; k < 4; k++)
            p->grips[k] = 0;
        p->realtime_mussle_frame = -1;

        for (int b = 0; b < NUM_BODIES; b++) {
            if (!p->body_geoms[b])
                continue;
            // Undoes the bits set by loosen_joint. A body part meets the ground only if the
            // built-in table says so, while the joint geoms below get the ground bit without a
            // test.
            uint64_t mask = p->collide_bits;
            if (bodies[b].ground_collide)
                mask |= CAT_GROUND;
            dGeomSetCollideBits(p->body_geoms[b], mask);
        }
        for (int j = 0; j < NUM_JOINTS; j++) {
            if (p->joint_geoms[j]) {
                dGeomSetCollideBits(p->joint_geoms[j], p->collide_bits | CAT_GROUND);
                if (dGeomID sphere = joint_sphere(p->joint_geoms[j]))
                    dGeomSphereSetRadius(sphere, get_joint_radius(i, j));
            }
            player_joint_t *ji = &p->joint_info[j];
            if (p->hinges[j]) {
                dJointAttach(p->hinges[j], p->body_ids[joints[j].body1],
                             p->body_ids[joints[j].body2]);
                dJointSetHingeParam(p->hinges[j], dParamLoStop, ji->lo_stop);
                dJointSetHingeParam(p->hinges[j], dParamHiStop, ji->hi_stop);
            }
            ji->status = 0;
            ji->status_kind = 0;
            ji->hit = 0;
            memset(&p->net_joint_events[j], 0, sizeof(p->net_joint_events[j]));
            p->joint_states[j] = 0;
            memset(&p->feedback[j], 0, sizeof(p->feedback[j]));
        }
        for (int b = 0; b < NUM_BODIES; b++) {
            if (body_t *d = body_def(i, b))
                clear_trigger_marks(&d->trigger);
        }
        for (int j = 0; j < NUM_JOINTS; j++) {
            if (joint_t *d = joint_def(i, j))
                clear_trigger_marks(&d->trigger);
        }
        if (p->body_geoms[BODY_L_HAND])
            set_body_sides(i, BODY_L_HAND, false);
        if (p->body_geoms[BODY_R_HAND])
            set_body_sides(i, BODY_R_HAND, false);
        // Counts up from the right hand to the left, so it relies on BODY_R_HAND not being greater
        // than BODY_L_HAND.
        for (int hand = BODY_R_HAND; hand <= BODY_L_HAND; hand++) {
            if (p->locks[hand]) {
                dJointDestroy(p->locks[hand]);
                p->locks[hand] = nullptr;
            }
        }
        if (p->body_ids[0])
            set_mass(i);
    }
}

void disable_player(int player)
{
    player_t *p = get_player(player);
    if (!p)
        return;
    // Bodies and geoms are both switched off: a disabled body is no longer stepped, but contacts
    // made by a geom still in use could wake it. Empty slots are skipped.
    for (int b = 0; b < NUM_BODIES; b++) {
        if (p->body_ids[b])
            dBodyDisable(p->body_ids[b]);
        if (p->body_geoms[b])
            dGeomDisable(p->body_geoms[b]);
    }
    for (int j = 0; j < NUM_JOINTS; j++) {
        if (p->joint_geoms[j])
            dGeomDisable(p->joint_geoms[j]);
    }
    p->disabled = 1;
}

void remove_player_locks(int player)
{
    player_t *p = get_player(player);
    if (!p)
        return;
    for (int b = 0; b < NUM_BODIES - 1; b++) {
        if (p->locks[b]) {
            dJointDestroy(p->locks[b]);
            // Cleared so that neither this function nor heal_players destroys the same joint
            // twice.
            p->locks[b] = nullptr;
        }
    }
}

void set_replay_version(int version)
{
    get_gamestate()->replay_version = version;
}

// ---- Disqualification and winner

void set_game_over_type(int type, const int *winners, const int *losers)
{
    worldstate_t *ws = get_worldstate();
    // Cleared before the arguments are read, so winners and losers must not point at the arrays in
    // ws.
    for (int i = 0; i < MAX_FIGHTERS; i++) {
        ws->winners[i] = -1;
        ws->losers[i] = -1;
    }
    for (int i = 0; i < ws->num_players && i < MAX_PLAYERS; i++) {
        player_t *p = get_player(i);
        p->dq_first_frame = 0;
        p->dq_ground_frames = 0;
    }
    for (int i = 0; i < MAX_FIGHTERS; i++) {
        // A list of player numbers becomes a table indexed by player: {2, -1, -1, -1} sets
        // ws->winners[2] to 2 and leaves the rest at -1. A null list names nobody.
        if (winners && winners[i] >= 0 && winners[i] < MAX_FIGHTERS)
            ws->winners[winners[i]] = winners[i];
        if (losers && losers[i] >= 0 && losers[i] < MAX_FIGHTERS)
            ws->losers[losers[i]] = losers[i];
    }
    ws->end_type = type;
    ws->game_over = 1;
    ws->end_frame = ws->match_frame;
    save_game_over(ws);
}

static void end_one_winner(int type, int winner, int loser)
{
    // Passing -1 as the loser leaves the loser table empty, as decide_by_points does when it names
    // only a winner.
    const int w[MAX_FIGHTERS] = {winner, -1, -1, -1};
    const int l[MAX_FIGHTERS] = {loser, -1, -1, -1};
    set_game_over_type(type, w, l);
}

static void deselect(int player)
{
    gamestate_t *gs = get_gamestate();
    if (gs->selected_player == player)
        gs->selected_player = -1;
}

static void make_loser(int player)
{
    worldstate_t *ws = get_worldstate();
    ws->losers[player] = player;
    ws->winners[player] = -1;
}

// Disqualification by ground contacts; may end the match.
static void check_disqualified(int dq_count)
{
    worldstate_t *ws = get_worldstate();
    gamestate_t *gs = get_gamestate();
    int n = ws->num_players < MAX_FIGHTERS ? ws->num_players : MAX_FIGHTERS;

    for (int i = 0; i < n; i++) {
        player_t *p = get_player(i);
        // The loser mark makes this run once for each fall: a player already listed as loser is
        // passed over on later frames.
        if (p->dq == 1 && ws->losers[i] != i) {
            set_player_ground_impact(ws, i, p);
            if (gs->selected_player == i)
                gs->selected_player = -1;
            relax_player(i);
            make_loser(i);
        }
    }

    if (ws->num_teams >= 2) {
        // Per team: 0 in, else the dq value of the team-mate that put it
        // out.
        int out[MAX_FIGHTERS] = {0, 0, 0, 0};
        for (int i = 0; i < n; i++) {
            player_t *p = get_player(i);
            if (ws->losers[i] == i && p->dq && p->team >= 0 && p->team < MAX_FIGHTERS &&
                !out[p->team])
                out[p->team] = p->dq;
        }
        int teams_out = 0;
        for (int t = 0; t < MAX_FIGHTERS; t++)
            teams_out += out[t] != 0;
        for (int i = 0; i < n; i++) {
            player_t *p = get_player(i);
            if (p->team < 0 || p->team >= MAX_FIGHTERS || !out[p->team] || p->dq)
                continue;
            // Team-mates of a fallen fighter go out too, but with 3 instead of 1. That keeps them
            // out of dq_count and out of the loop above, which both look for 1.
            p->dq = out[p->team] != 1 ? out[p->team] : 3;
            ws->winners[i] = -1;
            relax_player(i);
            ws->losers[i] = i;
        }
        // The match ends when no more than one team is left: with 3 teams, two out are enough.
        if (teams_out >= ws->num_teams - 1) {
            int w[MAX_FIGHTERS] = {-1, -1, -1, -1};
            int l[MAX_FIGHTERS] = {-1, -1, -1, -1};
            for (int i = 0; i < n; i++) {
                player_t *p = get_player(i);
                bool team_out = p->team >= 0 && p->team < MAX_FIGHTERS && out[p->team];
                (team_out ? l : w)[i] = i;
            }
            set_game_over_type(END_DQ, w, l);
        }
    } else if (dq_count >= ws->num_players - 1) {
        // Without teams, 3 disqualified of 4 fighters end the match and the one whose dq is still
        // 0 wins. If all went out together, the winner list stays empty.
        int w[MAX_FIGHTERS] = {-1, -1, -1, -1};
        int l[MAX_FIGHTERS] = {-1, -1, -1, -1};
        for (int i = 0; i < n; i++)
            (get_player(i)->dq == 0 ? w : l)[i] = i;
        set_game_over_type(END_DQ, w, l);
    }
}

// The match frames ran out: points decide.
static void decide_by_points()
{
    worldstate_t *ws = get_worldstate();
    game_rules_t *r = get_gamerules();
    int n = ws->num_players < MAX_FIGHTERS ? ws->num_players : MAX_FIGHTERS;
    if (n >= 2) {
        // tie tells whether the top score is shared: scores of 10, 30, 30 set it, and a fourth of
        // 40 clears it again. With more than two fighters a shared top score is a draw.
        int hi = int_of(get_player(0)->score), lo = hi, top = 0;
        bool tie = false;
        for (int i = 1; i < n; i++) {
            int s = int_of(get_player(i)->score);
            if (s > hi) {
                hi = s;
                top = i;
                tie = false;
            } else if (s == hi) {
                tie = true;
            }
            if (s < lo)
                lo = s;
        }
        // When all scores are equal this block is skipped and drawwinner decides.
        if (hi != lo) {
            if (n == 2) {
                if (get_player(1)->score > get_player(0)->score)
                    end_one_winner(END_WIN, 1, 0);
                else
                    end_one_winner(END_WIN, 0, 1);
            } else if (tie) {
                set_game_over_type(END_DRAW, nullptr, nullptr);
            } else {
                end_one_winner(END_WIN, top, -1);
            }
            return;
        }
    }
    // The rule holds the winner's number plus one: 1 is player 0 and 2 is player 1, while other
    // values give a draw. A match with a single fighter also ends up here.
    if (r->drawwinner == 2)
        end_one_winner(END_WIN, 1, -1);
    else if (r->drawwinner == 1)
        end_one_winner(END_WIN, 0, -1);
    else
        set_game_over_type(END_DRAW, nullptr, nullptr);
}

// Returns 1 once the match has ended, with turn_frame set back to 0. Triggers come first and win
// points second, and either returns at once; only then are the frame limit and disqualification
// looked at.
int check_winner()
{
    worldstate_t *ws = get_worldstate();
    game_rules_t *r = get_gamerules();

    if (trigger_check_winner()) {
        ws->turn_frame = 0;
        return 1;
    }

    int wp = r->winpoint;
    if (wp > 0 && ws->num_players >= 2) {
        player_t *p0 = get_player(0), *p1 = get_player(1);
        bool decided = true;
        // The draw is judged by both scores, a win by the opponent's injury, and only for players
        // 0 and 1. The comparisons are strict, so a number equal to winpoint decides nothing yet.
        if (p0->score > wp && p1->score > wp)
            set_game_over_type(END_DRAW, nullptr, nullptr);
        else if (p1->injury > wp)
            end_one_winner(END_WIN, 0, 1);
        else if (p0->injury > wp)
            end_one_winner(END_WIN, 1, 0);
        else
            decided = false;
        if (decided) {
            ws->turn_frame = 0;
            return 1;
        }
    }

    // A dojo size is enough to switch this on, because leaving the dojo can disqualify without the
    // flag.
    const bool dq_rules = (r->flags & RULE_FLAG_DQ) || r->dojosize;
    int dq_count = 0;
    if (dq_rules) {
        for (int i = 0; i < ws->num_players && i < MAX_FIGHTERS; i++)
            dq_count += get_player(i)->dq == 1;
    }

    if (ws->match_frame >= r->matchframes)
        decide_by_points();

    // Runs after the points, so on the last frame a disqualification that ends the match replaces
    // the result by points.
    if (dq_rules)
        check_disqualified(dq_count);

    if (ws->game_over) {
        ws->turn_frame = 0;
        return 1;
    }
    return 0;
}

// Received entries apply only on the frame they name: one whose frame differs from match_frame is
// passed over. Calls therefore have to keep step with the match frames, or a fall or the end of
// the match is missed.
int check_net_winner()
{
    worldstate_t *ws = get_worldstate();
    game_rules_t *r = get_gamerules();
    net_gameinfo_t *gi = get_net_gameinfo();
    int n = ws->num_players < MAX_FIGHTERS ? ws->num_players : MAX_FIGHTERS;

    if ((r->flags & RULE_FLAG_DQ) || r->dojosize) {
        for (int i = 0; i < n; i++) {
            if (gi->lost_value[i] != 1 || gi->lost_frame[i] != ws->match_frame)
                continue;
            player_t *p = get_player(i);
            // The position is filled in first, because set_player_ground_impact is handed ws.
            for (int k = 0; k < 3; k++)
                ws->impact_point[i][k] = gi->lost_pos[i][k];
            set_player_ground_impact(ws, i, p);
            p->dq = gi->lost_value[i];
            relax_player(i);
            deselect(i);
            make_loser(i);
        }
    }

    if (!gi->game_over || gi->game_over_frame != ws->match_frame)
        return 0;

    set_game_over_type(gi->result_type, gi->winners, gi->losers);
    for (int i = 0; i < n; i++) {
        player_t *p = get_player(i);
        // The received totals replace those that damage_limb and crush_joint added up here.
        p->injury = gi->injury[i];
        p->score = gi->score[i];
    }
    ws->net_end_type = gi->final_value;
    return 1;
}

// The trigger record of an entity in the world in use.
static trigger_t *entity_trigger(const ent *e)
{
    switch (e->kind) {
    case ENT_BODY: {
        body_t *b = body_def(e->player, e->index);
        return b ? &b->trigger : nullptr;
    }
    case ENT_JOINT: {
        // A joint entity is looked up by its joint field, where a body part uses index.
        joint_t *j = joint_def(e->player, e->joint);
        return j ? &j->trigger : nullptr;
    }
    case ENT_ENVOBJ:
        if (e->index < 0 || e->index >= MAX_ENV_OBJECTS)
            return nullptr;
        return &get_kv_world()->env_objects[e->index].trigger;
    default:
        // Other kinds have no trigger record, and the null makes check_mod_trigger stop before
        // anything fires.
        return nullptr;
    }
}

static void fire_trigger(const ent *e, trigger_t *t)
{
    t->color_active = t->trig_color_set;
    if (e->kind == ENT_BODY || e->kind == ENT_JOINT) {
        player_t *p = fighter(e->player);
        if (p && (!t->trig_score_once || !t->score_given)) {
            // Trigger points are added to the injury of the fighter whose part was touched, not to
            // a score; environment objects charge nobody.
            p->injury += t->trig_score;
            if (t->trig_score_once)
                t->score_given = 1;
        }
    }
    if (!t->sound_played) {
        // The cast keeps the sound number within 0 to 255, so -1 is passed as 255.
        play_trigger_action((unsigned int)(uint8_t)t->trig_sound);
        // A touch can last many frames, so this mark lets the sound play once; for body parts and
        // joints heal_players clears it.
        t->sound_played = 1;
    }
}

void check_mod_trigger(ent *e1, ent *e2)
{
    if (!e1 || !e2)
        return;
    trigger_t *p = entity_trigger(e1);
    trigger_t *q = entity_trigger(e2);
    if (!p || !q)
        return;
    // The match has to hold both ways: a point with id 1 and mask 2 fires only with one that has
    // bit 2 in its id and bit 1 in its mask.
    if (!(q->trig_mask & p->trig_id) || !(q->trig_id & p->trig_mask))
        return;
    trigger_action |= p->trig_action | q->trig_action;
    fire_trigger(e1, p);
    fire_trigger(e2, q);
    // Scripts are told last, after the marks and points are set; a side without a player is passed
    // as -1.
    if (DIRodAvoruvo *lua = get_lua_wrapper())
        lua->trigger_callback(e1->player >= 0 ? e1->player : -1, e2->player >= 0 ? e2->player : -1,
                              e1->index, e2->index);
}

int trigger_check_winner()
{
    switch (trigger_action) {
    case 0:
        return 0;
    case 1:
        relax_player(1);
        end_one_winner(END_TRIGGER, 0, 1);
        return 1;
    case 2:
        relax_player(0);
        end_one_winner(END_TRIGGER, 1, 0);
        return 1;
    case 3:
        set_game_over_type(END_DRAW, nullptr, nullptr);
        return 1;
    default:
        // Bits beyond the lowest two match no case: 5 ends nothing, although it contains 1.
        printf("unknown trigger %i\n", trigger_action);
        return 0;
    }
}

void clear_trigger_actions()
{
    // Has to happen before the next match, or trigger_check_winner would end it at once with the
    // old bits.
    trigger_action = 0;
}
