/*
 * Turns touching geoms of a physics space into contact joints and game events. collide_frame
 * resets the frame's state and has ODE call nearCallback for pairs that may touch; the callback
 * picks surface values, makes joints within an island's budget and passes points on to
 * dismemberment, gripping, ground impact and damage records. Union-find tables track which bodies
 * the solver will couple, and blood stains wait in a list until the pass ends. Grips are joints
 * outside the contact group, which tear_locks breaks under enough pull. All this state is static,
 * so passes must not overlap.
 */
#include "collide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "beatdown.h"
#include "blood.h"
#include "damage.h"
#include "environment.h"
#include "kv_math.h"
#include "kv_sound.h"
#include "player_cache.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

// The player values serve contacts between two moving bodies when neither is an environment
// object; the ground and blood values serve the rest.
const double player_mu = 0.3;
const double player_bounce = 0.1;
const double player_bounce_vel = 0.05;
const double ground_bounce = 0.1;
const double ground_bounce_vel = 0.3;
const double blood_bounce = 2.0;
const double blood_bounce_vel = 0.01;
const double surface_soft_cfm = 0.1;
const double surface_env_cfm = 0.001;

damage_t damages[MAX_DAMAGES];
// collide_frame does not clear this count: records are appended from its current value and stop at
// MAX_DAMAGES.
int num_damages = 0;

// Scratch for one pair at a time. dJointCreateContact copies its entry, so the next pair may
// overwrite it.
static dContact contact[MAX_CONTACTS];
static int frame_contacts = 0;
static int frame_blood_contacts = 0;
static int frame_figure_contacts = 0;
static int pair_contacts[MAX_PLAYERS][MAX_PLAYERS];
// The limit holds for the pairs of one frame's collide, not for a single
// pair touched on its own.
static bool in_frame = false;

// The islands of a frame, as the solver will see them. A node is a figure
// row (all its parts, dismembered ones too), an environment object with a
// body, or any other moving body (one node for all of those, whose joints
// are walked from the first of them touched: blood drops, which no joint
// holds); the ground and static objects join nothing. Nodes that a joint (a grip, a hinge
// between objects) or one of the frame's contact joints connects share a
// root, which counts the island's contact joints.
static const int OTHER_NODE = MAX_PLAYERS + MAX_ENV_OBJECTS;
static const int NUM_NODES = OTHER_NODE + 1;
// A node that is its own root heads an island, and node_contacts means something only at such a
// root.
static int node_root[NUM_NODES];
static int node_contacts[NUM_NODES];
static bool node_joined[NUM_NODES];
static int island_contacts_max = 0;

// The stains of a frame's blood contacts are made once the collide is
// done, in the order of the contacts: kept apart from the pair tests, the
// cache frame's stain records are written in one go. The bodies do not
// move in between, so the stains come out as if made at each contact.
struct pending_stain_t {
    int drop;
    double speed;
};
static pending_stain_t pending_stains[MAX_BLOOD * 4];
static int num_pending_stains = 0;

static void make_stain(int drop, double speed)
{
    add_blood_contacts(drop, speed);
    save_blood_stain(get_worldstate()->match_frame, drop);
}

static void make_pending_stains()
{
    for (int i = 0; i < num_pending_stains; i++)
        make_stain(pending_stains[i].drop, pending_stains[i].speed);
    num_pending_stains = 0;
}

static bool is_figure(const ent *e);

// Gives -1 for the static world, the row for a figure, and MAX_PLAYERS + 5 for object 5. A body
// without entity data falls into the shared node.
static int node_of(dBodyID body)
{
    if (!body)
        return -1;
    const ent *e = (const ent *)dBodyGetData(body);
    if (e && is_figure(e))
        return e->player;
    if (e && e->kind == ENT_ENVOBJ && e->index >= 0 && e->index < MAX_ENV_OBJECTS)
        return MAX_PLAYERS + e->index;
    return OTHER_NODE;
}

// Finds the root and shortens the path on the way: with links 5 to 3 to 1, looking up 5 links it
// straight to 1.
static int island_of(int node)
{
    while (node_root[node] != node) {
        node_root[node] = node_root[node_root[node]];
        node = node_root[node];
    }
    return node;
}

// Merges two islands and returns the common root. Counts of 12 and 5 become 17 at the new root;
// the old root's count is no longer read.
static int unite(int a, int b)
{
    a = island_of(a);
    b = island_of(b);
    if (a != b) {
        node_root[b] = a;
        node_contacts[a] += node_contacts[b];
    }
    return a;
}

// Puts a node into one island with every node its bodies' joints (other
// than contacts) reach, the first time the frame touches it.
static void join_by_joints(int node, dBodyID body)
{
    if (node < 0 || node_joined[node])
        return;
    // Each node is put on the stack once: a figure with all its parts.
    dBodyID stack[NUM_NODES + NUM_BODIES * MAX_PLAYERS];
    int top = 0;
    auto visit = [&](int n, dBodyID b) {
        // Marked before its bodies are pushed, so a joint leading back here cannot push the node
        // again and overrun the stack.
        node_joined[n] = true;
        if (n < MAX_PLAYERS) {
            // Every part of the figure, also those its joints no longer hold.
            for (int k = 0; k < NUM_BODIES; k++) {
                if (get_player(n)->body_ids[k])
                    stack[top++] = get_player(n)->body_ids[k];
            }
        } else {
            stack[top++] = b;
        }
    };
    visit(node, body);
    while (top > 0) {
        dBodyID b = stack[--top];
        const int n = node_of(b);
        for (int i = 0, joints = dBodyGetNumJoints(b); i < joints; i++) {
            dJointID j = dBodyGetJoint(b, i);
            // Contact joints are left out because nearCallback unites their nodes itself as it
            // makes them.
            if (dJointGetType(j) == dJointTypeContact)
                continue;
            for (int side = 0; side < 2; side++) {
                dBodyID other = dJointGetBody(j, side);
                const int m = node_of(other);
                // One side of the joint is b itself, and a joint to the static world has a null
                // body; neither leads to another node.
                if (m < 0 || m == n)
                    continue;
                // Needed even when m was walked earlier, since its island may still be separate
                // from this one.
                unite(n, m);
                if (!node_joined[m])
                    visit(m, other);
            }
        }
    }
}

void (*collide_frame_hook)(dSpaceID space) = nullptr;

void collide_frame(dSpaceID space)
{
    // Runs while in_frame is false and before the reset, so whatever it does to the counters is
    // wiped below.
    if (collide_frame_hook)
        collide_frame_hook(space);
    frame_contacts = 0;
    frame_blood_contacts = 0;
    frame_figure_contacts = 0;
    memset(pair_contacts, 0, sizeof pair_contacts);
    // Each node must start as its own root; left at zero, they would all count as the island of
    // node 0.
    for (int n = 0; n < NUM_NODES; n++) {
        node_root[n] = n;
        node_contacts[n] = 0;
        node_joined[n] = false;
    }
    island_contacts_max = 0;
    num_pending_stains = 0;
    in_frame = true;
    dSpaceCollide(space, nullptr, nearCallback);
    // Cleared before the stains are made, so a pair collided after the pass is handled without the
    // island budget and gets its stain at once.
    in_frame = false;
    make_pending_stains();
}

int get_frame_contacts()
{
    return frame_contacts;
}

int get_frame_blood_contacts()
{
    return frame_blood_contacts;
}

// The highest count reached by one island. Merging alone does not raise it; the next contact joint
// added to the merged island does.
int get_frame_island_contacts()
{
    return island_contacts_max;
}

int get_frame_figure_contacts()
{
    return frame_figure_contacts;
}

// Counts are kept under both orders, so (a, b) and (b, a) agree. A figure touching itself is not
// counted, so equal rows give 0.
int get_frame_pair_contacts(int a, int b)
{
    if (a < 0 || b < 0 || a >= MAX_PLAYERS || b >= MAX_PLAYERS)
        return 0;
    return pair_contacts[a][b];
}

// Feedback of each row's grip joints, read when a grip may tear.
static dJointFeedback grip_feedback[MAX_PLAYERS][NUM_BODIES];

// Also guarantees that player is a valid row, which callers rely on when they index tables of
// MAX_PLAYERS without a check of their own.
static bool is_figure(const ent *e)
{
    return (e->kind == ENT_BODY || e->kind == ENT_JOINT) && e->player >= 0 &&
           e->player < MAX_PLAYERS;
}

static body_t *figure_body_def(const ent *e)
{
    if (!is_figure(e) || e->index < 0 || e->index >= NUM_BODIES)
        return nullptr;
    body_t *t = get_kv_world()->body_tables[e->player];
    return t ? &t[e->index] : nullptr;
}

// Without a definition the flags read as 0, so each bit test on them fails.
static int body_flags(const ent *e)
{
    body_t *b = figure_body_def(e);
    return b ? b->flag : 0;
}

static envObj_data_t *object_def(const ent *e)
{
    if (e->kind != ENT_ENVOBJ || e->index < 0 || e->index >= MAX_ENV_OBJECTS)
        return nullptr;
    return &get_kv_world()->env_objects[e->index];
}

// Grip-state slots of a hand: pending, then applied.
static int pending_slot(int hand)
{
    return hand == BODY_L_HAND ? 0 : 1;
}

static int applied_slot(int hand)
{
    return hand == BODY_L_HAND ? 2 : 3;
}

// A hand does not collide with the static object that it holds.
static bool holds_static(const ent *hand, const ent *obj, dGeomID obj_geom)
{
    if (!is_figure(hand) || hand->kind != ENT_BODY ||
        (hand->index != BODY_R_HAND && hand->index != BODY_L_HAND))
        return false;
    // A gripped object that has a body is skipped through its grip joint in nearCallback. A static
    // one has no body for that test to see, so the hand's lock is compared instead.
    if (obj->kind != ENT_ENVOBJ || dGeomGetBody(obj_geom))
        return false;
    player_t *p = get_player(hand->player);
    return p->locks[hand->index] && p->lock_partner[hand->index] == obj->index;
}

// Looks at the applied grip state, not at the lock, so it is true before the joint exists and
// while it holds.
static bool grips_with(const ent *e, int hand)
{
    if (!is_figure(e) || e->kind != ENT_BODY || e->index != hand)
        return false;
    return get_player(e->player)->grips[applied_slot(hand)] == GRIP_GRIP;
}

// Only marks the joint as hit; nothing is destroyed here, in the middle of the collide pass.
static void request_dismember(const ent *e)
{
    if (!is_figure(e) || e->joint < 0 || e->joint >= NUM_JOINTS)
        return;
    get_player(e->player)->joint_info[e->joint].hit = 1;
}

// Touch dismemberment; true when the contact is absorbed.
static bool touch_dismember(const ent *e1, const ent *e2)
{
    const bool env1 = e1->kind == ENT_ENVOBJ, env2 = e2->kind == ENT_ENVOBJ;
    if (env1 != env2) {
        const ent *obj = env1 ? e1 : e2;
        const ent *other = env1 ? e2 : e1;
        envObj_data_t *od = object_def(obj);
        // Bits 2 or 4 on the object dismember, and bit 2 on the body part protects it. An object
        // flag of 0x42 requests the dismemberment and absorbs the contact; a flag of 2 requests it
        // but lets damage be recorded.
        if (od && (od->flag & (2 | 4)) && is_figure(other) && !(body_flags(other) & 2)) {
            request_dismember(other);
            return (od->flag & 0x40) != 0;
        }
        return false;
    }
    if (!is_figure(e1) || !is_figure(e2))
        return false;
    // At most one side loses a joint per contact. If both parts carry only bit 4 and both limbs
    // are 20 or less, e2 is the one hit.
    if (e1->limb <= 20 && (body_flags(e1) & (2 | 4)) && !(body_flags(e2) & 2))
        request_dismember(e2);
    else if (e2->limb <= 20 && (body_flags(e2) & (2 | 4)) && !(body_flags(e1) & 2))
        request_dismember(e1);
    return false;
}

// Hands and feet, by the rules' sumo value.
static bool is_hand_or_foot(int limb, int sumo)
{
    if (sumo == 0)
        return limb == 11 || limb == 12 || limb == 19 || limb == 20;
    if (sumo == 1)
        return limb == 11 || limb == 12 || limb == 19 || limb == 20 || limb == 31 || limb == 32 ||
               limb == 39 || limb == 40;
    return false;
}

static bool records_damage(const ent *e1, const ent *e2, const double *pos)
{
    game_rules_t *r = get_gamerules();
    const bool fig1 = is_figure(e1), fig2 = is_figure(e2);
    if (fig1 && fig2) {
        bool same = e1->player == e2->player;
        if (!same && get_worldstate()->num_teams >= 2)
            same = get_player(e1->player)->team == get_player(e2->player)->team;
        // With damage 0 only contacts between opponents count, with 2 only those within a figure
        // or team, and with 1 both kinds. Team mates count as the same side only from two teams
        // up.
        return same ? r->damage != 0 : r->damage != 2;
    }
    if (!fig1 && !fig2)
        return r->damage != 0;
    if (e1->kind != ENT_ENVOBJ && e2->kind != ENT_ENVOBJ) {
        // Tested before the rule flag, so outside the dojo even hands and feet are recorded.
        if (r->dojosize && point_outside_dojo(pos))
            return true;
        if (!(r->flags & RULE_FLAG_DQ))
            return true;
        return !is_hand_or_foot(e1->limb, r->sumo) && !is_hand_or_foot(e2->limb, r->sumo);
    }
    return true;
}

// Takes the next slot without a bounds test; the caller must have checked num_damages against
// MAX_DAMAGES.
static void record_damage(dJointID c, const ent *e1, const ent *e2, dBodyID b1, dBodyID b2,
                          const double *pos)
{
    damage_t *d = &damages[num_damages++];
    memset(d, 0, sizeof(*d));
    // ODE writes the forces here during the world step, so the entry has to stay in place as long
    // as the contact joint exists.
    dJointSetFeedback(c, &d->feedback);
    d->damage_index[0] = e1->limb;
    d->damage_index[1] = e2->limb;
    d->player[0] = is_figure(e1) ? e1->player : -1;
    d->player[1] = is_figure(e2) ? e2->player : -1;
    // If either side has no body, cross and impact stay 0 from the memset.
    if (b1 && b2) {
        const dReal *v1 = dBodyGetLinearVel(b1);
        const dReal *v2 = dBodyGetLinearVel(b2);
        d->cross[0] = v1[1] * v2[2] - v1[2] * v2[1];
        d->cross[1] = v1[2] * v2[0] - v1[0] * v2[2];
        d->cross[2] = v1[0] * v2[1] - v1[1] * v2[0];
        d->impact = get_impact(v1, v2);
    }
    memcpy(d->pos, pos, sizeof(d->pos));
    // Between two figures kind and extra stay 0; if neither side is a figure, e1 supplies them.
    const ent *other = !is_figure(e1) ? e1 : !is_figure(e2) ? e2 : nullptr;
    if (other) {
        d->kind = (uint8_t)other->kind;
        d->extra = other->hardness;
    }
}

// Handles one candidate pair: filters it, fills the surface values, asks ODE for the touching
// points, then makes a joint for each point and derives game events from it. It also works outside
// collide_frame, where no island limit applies.
void nearCallback(void *data, dGeomID o1, dGeomID o2)
{
    (void)data;
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    // Parts joined by a hinge or a grip would otherwise push against their own joint. Contact
    // joints are excluded from the test, so an earlier contact does not hide the pair.
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact))
        return;
    ent *e1 = (ent *)dGeomGetData(o1);
    ent *e2 = (ent *)dGeomGetData(o2);
    // Every geom that can touch something carries an entity; one without
    // is left out rather than read.
    if (!e1 || !e2)
        return;
    if (holds_static(e1, e2, o2) || holds_static(e2, e1, o1))
        return;

    world_t *w = get_kv_world();
    game_rules_t *r = get_gamerules();
    worldstate_t *ws = get_worldstate();
    const bool env1 = e1->kind == ENT_ENVOBJ, env2 = e2->kind == ENT_ENVOBJ;

    double mu, bounce, bounce_vel;
    // A blood drop touching a moving body part also lands here and takes the player values.
    if (b1 && b2 && !env1 && !env2) {
        mu = player_mu;
        bounce = player_bounce;
        bounce_vel = player_bounce_vel;
    } else {
        mu = w->ground_friction;
        if (e1->kind == ENT_BLOOD || e2->kind == ENT_BLOOD) {
            bounce = blood_bounce;
            bounce_vel = blood_bounce_vel;
        } else {
            bounce_vel = ground_bounce_vel;
            bounce = ground_bounce;
            // Friction 0.5 and 1.5 give mu 1.0, and bounce 0.5 and 0.4 give 0.2. The bounce
            // velocity remains the ground's, and blood on an object never gets this far.
            if ((env1 || env2) && w->custom_surface) {
                mu = (e1->friction + e2->friction) / 2;
                bounce = e1->bounce * e2->bounce;
            }
        }
    }
    const double cfm = (env1 || env2) ? surface_env_cfm : surface_soft_cfm;

    // A rule value of 0 still allows 8 points, and the upper bound keeps the loop and dCollide
    // inside the contact array.
    const int n = std::clamp((int)r->maxcontacts, 8, MAX_CONTACTS);
    for (int i = 0; i < n; i++) {
        contact[i].surface.mode = dContactBounce | dContactSoftCFM;
        contact[i].surface.mu = mu;
        contact[i].surface.bounce = bounce;
        contact[i].surface.bounce_vel = bounce_vel;
        contact[i].surface.soft_cfm = cfm;
    }
    const bool figures = is_figure(e1) && is_figure(e2) && e1->player != e2->player;
    // The stride makes dCollide write only the geom member of each contact, so the surfaces filled
    // in above survive.
    int found = dCollide(o1, o2, n, &contact[0].geom, sizeof(dContact));
    if (found <= 0)
        return;

    dWorldID world = get_world();
    dJointGroupID group = get_contactgroup();
    // Blood drops make one joint each, at most MAX_BLOOD a frame, in islands
    // of their own; the limit is on the joints between figures, objects and
    // the ground, which the solver couples.
    const bool blood = e1->kind == ENT_BLOOD || e2->kind == ENT_BLOOD;
    const bool bounded = in_frame && !blood;
    int node1 = -1, node2 = -1;
    if (bounded) {
        node1 = node_of(b1);
        node2 = node_of(b2);
        // The joints are followed before any counting, so contacts already held by figures
        // gripping each other are added into one total.
        join_by_joints(node1, b1);
        join_by_joints(node2, b2);
    }
    int drop = -1;
    for (int i = 0; i < found; i++) {
        // Once the island's share of the solver is spent, the pairs collided
        // after this add nothing to it this frame.
        if (bounded) {
            // Looked up anew for each point, since the previous one may have united the islands.
            // With 30 and 12 contacts held is 42; after the merge both roots are equal and the 43
            // is counted once.
            const int r1 = node1 >= 0 ? island_of(node1) : -1;
            const int r2 = node2 >= 0 ? island_of(node2) : -1;
            const int held =
                (r1 >= 0 ? node_contacts[r1] : 0) + (r2 >= 0 && r2 != r1 ? node_contacts[r2] : 0);
            // Leaves before the joint is made, so the remaining points cause no grip,
            // dismemberment or damage either.
            if (held >= MAX_ISLAND_CONTACTS)
                break;
            const int r = r1 >= 0 && r2 >= 0 ? unite(r1, r2) : r1 >= 0 ? r1 : r2;
            if (r >= 0) {
                node_contacts[r]++;
                if (node_contacts[r] > island_contacts_max)
                    island_contacts_max = node_contacts[r];
            }
        }
        if (figures) {
            frame_figure_contacts++;
            pair_contacts[e1->player][e2->player]++;
            pair_contacts[e2->player][e1->player]++;
        }
        frame_contacts++;
        if (blood)
            frame_blood_contacts++;
        // Made before the game rules are consulted: an absorbed contact still pushes the bodies
        // apart and only loses its trigger check and damage record.
        dJointID c = dJointCreateContact(world, group, &contact[i]);
        dJointAttach(c, b1, b2);
        // The drop keeps this single joint; leaving the loop also skips grips and damage for
        // blood.
        if (e1->kind == ENT_BLOOD) {
            drop = e1->drop;
            break;
        }
        if (e2->kind == ENT_BLOOD) {
            drop = e2->drop;
            break;
        }
        const double *pos = contact[i].geom.pos;

        bool absorbed = false;
        // Each side must have a body or be an environment object, which lets static objects be
        // gripped.
        if ((b1 || env1) && (b2 || env2) && !ws->game_paused && e1->kind != ENT_GROUND &&
            e2->kind != ENT_GROUND) {
            if ((r->flags & RULE_FLAG_DISMEMBER) && e1->player != e2->player)
                absorbed = touch_dismember(e1, e2);

            const ent *hand = nullptr, *other = nullptr;
            // Left hands come before right ones and e1 before e2; one contact serves one hand,
            // even when two gripping hands touch.
            if (grips_with(e1, BODY_L_HAND)) {
                hand = e1;
                other = e2;
            } else if (grips_with(e2, BODY_L_HAND)) {
                hand = e2;
                other = e1;
            } else if (grips_with(e1, BODY_R_HAND)) {
                hand = e1;
                other = e2;
            } else if (grips_with(e2, BODY_R_HAND)) {
                hand = e2;
                other = e1;
            }
            if (hand) {
                int other_player = is_figure(other) ? other->player : -1;
                if (grip_player(hand->player, other_player, hand->index, other->index, pos))
                    absorbed = true;
            }
        }

        // The impact sounds read how fast the figure's parts hit the ground.
        if (!ws->ghost_mode && (e1->kind == ENT_GROUND || e2->kind == ENT_GROUND)) {
            const ent *part = e1->kind == ENT_GROUND ? e2 : e1;
            dBodyID body = e1->kind == ENT_GROUND ? b2 : b1;
            if (is_figure(part) && body)
                get_player(part->player)->ground_impact +=
                    (float)get_vec_mag(dBodyGetLinearVel(body));
        }

        // Goes on instead of leaving the loop, because later points still need their joints when
        // the damage table is full.
        if (ws->ghost_mode || absorbed || num_damages >= MAX_DAMAGES)
            continue;
        check_mod_trigger(e1, e2);
        if (records_damage(e1, e2, pos))
            record_damage(c, e1, e2, b1, b2, pos);
    }

    if (drop >= 0) {
        blood_t *b = get_blood(drop);
        double speed = (b && b->body) ? get_vec_mag(dBodyGetLinearVel(b->body)) : 0.0;
        if (!in_frame) {
            make_stain(drop, speed);
        } else {
            // A full list is written out early, so no stain is dropped and the order of contacts
            // holds.
            if (num_pending_stains == (int)(sizeof pending_stains / sizeof pending_stains[0]))
                make_pending_stains();
            pending_stains[num_pending_stains++] = {drop, speed};
        }
        blood_decrease_age(drop, 20);
    }
}

// Locks a hand to an object or a figure's part. The result tells whether the contact is absorbed,
// not whether a grip was made: gripping a figure returns 0 even on success.
int grip_player(int player, int other_player, int hand, int other_index, const double *pos)
{
    player_t *p = get_player(player);
    if (!p || (hand != BODY_R_HAND && hand != BODY_L_HAND) || !p->body_ids[hand])
        return 0;
    // One lock per hand. Touching the object already held still absorbs the contact, while
    // anything else is ignored until the lock is gone.
    if (p->locks[hand])
        return (other_player < 0 && other_index == p->lock_partner[hand]) ? 1 : 0;

    world_t *w = get_kv_world();
    worldstate_t *ws = get_worldstate();
    dBodyID target;
    int partner;
    if (other_player < 0) {
        if (other_index < 0 || other_index >= MAX_ENV_OBJECTS)
            return 0;
        if (w->env_objects[other_index].flag & 0x10)
            return 0;
        GeomObj *obj =
            ws->ghost_mode ? getEnvObjGhost(other_index) : getEnvObj((unsigned char)other_index);
        if (!obj)
            return 0;
        // For an object without a body this is null, and dJointAttach then ties the hand to the
        // static world.
        target = obj->body;
        partner = other_index;
    } else {
        player_t *q = get_player(other_player);
        body_t *t = (other_player < MAX_PLAYERS) ? w->body_tables[other_player] : nullptr;
        if (!q || other_index < 0 || other_index >= NUM_BODIES || !q->body_ids[other_index])
            return 0;
        if (t && (t[other_index].flag & 0x10))
            return 0;
        target = q->body_ids[other_index];
        // No object has index -1, so a hand gripping a figure never matches in holds_static.
        partner = -1;
    }
    p->lock_partner[hand] = partner;

    dWorldID world = get_world();
    dBodyID hand_body = p->body_ids[hand];
    const bool ball = get_gamerules()->grabmode == 1;
    // Group 0 keeps the grip out of the contact group, so emptying that group leaves it alone and
    // it must be destroyed by itself.
    dJointID j = ball ? dJointCreateBall(world, 0) : dJointCreateHinge(world, 0);
    dJointAttach(j, hand_body, target);
    // An object is held at the point of contact, a figure halfway between the two bodies: x of 0
    // and 0.2 gives 0.1.
    double anchor[3];
    if (other_player < 0) {
        memcpy(anchor, pos, sizeof(anchor));
    } else {
        const dReal *a = dBodyGetPosition(hand_body);
        const dReal *b = dBodyGetPosition(target);
        for (int k = 0; k < 3; k++)
            anchor[k] = (a[k] + b[k]) / 2;
    }
    if (ball) {
        dJointSetBallAnchor(j, anchor[0], anchor[1], anchor[2]);
    } else {
        dJointSetHingeAnchor(j, anchor[0], anchor[1], anchor[2]);
        // With the motor's default target speed of 0, this force limit acts as friction against
        // turning.
        dJointSetHingeParam(j, dParamFMax, 100);
        if (other_player < 0) {
            const dReal *R = dBodyGetRotation(hand_body);
            dJointSetHingeAxis(j, R[0], R[1], R[2]);
        }
    }
    // ODE keeps only the pointer, so the storage must outlive the joint; each player and hand has
    // its own entry.
    dJointSetFeedback(j, &grip_feedback[player][hand]);
    p->locks[hand] = j;
    if (player == 0 || player == 1)
        play_grip(player);
    return other_player < 0 ? 1 : 0;
}

void tear_locks(int player, int hand)
{
    game_rules_t *r = get_gamerules();
    // A threshold of 0 turns tearing off, and hinge grips, made in the other grab modes, are never
    // torn here.
    if (!r->tearthreshold || r->grabmode != 1)
        return;
    player_t *p = get_player(player);
    if (!p || (hand != BODY_R_HAND && hand != BODY_L_HAND) || !p->locks[hand])
        return;
    dJointID j = p->locks[hand];
    dJointFeedback *fb = dJointGetFeedback(j);
    if (!fb)
        return;
    dBodyID b1 = dJointGetBody(j, 0);
    dBodyID b2 = dJointGetBody(j, 1);
    if (!b1)
        return;
    const dReal *p1 = dBodyGetPosition(b1);
    Vector3 d;
    if (b2) {
        const dReal *p2 = dBodyGetPosition(b2);
        d = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
    } else {
        d = {p1[0], p1[1], p1[2]};
    }
    normalize(d);
    Vector3 f = {fb->f1[0], fb->f1[1], fb->f1[2]};
    // The force is weighted by its angle to the line between the bodies. A force of 50 gives 0 at
    // 0 degrees, 50 at 90 and 100 at 180, and a pull equal to the threshold still holds.
    double pull = angle_deg(d, f) / 90 * magnitude(f);
    if (pull > r->tearthreshold) {
        p->grips[pending_slot(hand)] = GRIP_RELEASE;
        // grips_with reads this slot, so the next contact does not lock the hand again straight
        // away.
        p->grips[applied_slot(hand)] = GRIP_RELEASE;
        set_body_sides(player, hand, false);
        dJointDestroy(j);
        // A null lock is what allows grip_player to make a new joint for this hand.
        p->locks[hand] = nullptr;
    }
}

int point_outside_dojo(const double *pos)
{
    game_rules_t *r = get_gamerules();
    if (r->dojotype == 0) {
        // A square centred on (1, -0.1): dojosize 400 gives half 2, so x runs from -1 to 3 and y
        // from -2.1 to 1.9. Height is ignored and the edge counts as inside.
        double half = r->dojosize * 0.005;
        double dx = pos[0] - 1;
        double dy = pos[1] + 0.1;
        return dx > half || dx < -half || dy > half || dy < -half;
    }
    // A circle about the same centre, where dojosize 400 gives a radius of 4.
    if (r->dojotype == 1) {
        double dx = pos[0] - 1;
        double dy = pos[1] + 0.1f;
        return sqrt(dx * dx + dy * dy) > r->dojosize * 0.01;
    }
    // For any other dojotype no point is outside.
    return 0;
}
