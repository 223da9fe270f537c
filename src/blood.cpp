#include "blood.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collide.h"
#include "drawstuff.h"
#include "kv_math.h"
#include "options.h"
#include "palette.h"
#include "player_cache.h"
#include "render.h"
#include "sdl.h"
#include "struct.h"
#include "world.h"

blood_t blood[MAX_BLOOD];
int blood_index = 0;
ground_impact_t ground_impacts[MAX_GROUND_IMPACTS];

static double blood_contacts = 0;
static int num_blood_contacts = 0;
static float default_blood_color[3];

// A spent drop is switched off: the engine leaves its velocities and its
// force alone, so every frame's damping adds the same force once more, and
// the sum reaches the first step of the drop's next flight. The frames are
// counted instead, and the sum is made, addition by addition as the frames
// would have made it, when the drop next changes (settle_drop).
static long damping_frames = 0;    // blood_damping calls with drops
static bool held[MAX_BLOOD];       // spent and off, its damping counted
static long held_since[MAX_BLOOD]; // damping_frames when it was held
// Where a held drop's body is and how it moved, as the cache frames record
// them: it stays there until settle_drop lets it go.
static float held_motion[MAX_BLOOD][2][3];
// The drops' masses, fixed when the pool is built: the damping of every
// frame needs them.
static double drop_mass[MAX_BLOOD];

// The item record's blood and ground-impact colours; 0 means "none" and
// selects the defaults.
static int blood_color_item(int player)
{
    player_t *p = get_player(player);
    return p ? p->custom.blood_color : 0;
}

static int impact_color_item(int player)
{
    player_t *p = get_player(player);
    return p ? p->custom.impact_color : 0;
}

// The drawing facade needs a renderer; a headless match (tests, the
// benchmark) has none, and only the drawing is skipped.
static bool can_draw()
{
    return render != nullptr;
}

blood_t *get_blood(int i)
{
    if (i < 0 || i >= MAX_BLOOD)
        return nullptr;
    return &blood[i];
}

// The drops are destroyed with the world; without one there is nothing to
// move.
static bool have_drops()
{
    return get_world() && blood[0].body;
}

// The drop's force gets the damping of the frames it was held for; it is
// damped frame by frame again from now on.
static void settle_drop(int i)
{
    if (!held[i])
        return;
    held[i] = false;
    blood_t *b = &blood[i];
    long frames = damping_frames - held_since[i];
    if (frames <= 0 || !b->body)
        return;
    double f[3], t[3];
    damping_of(drop_mass[i], dBodyGetLinearVel(b->body), dBodyGetAngularVel(b->body), f, t);
    const dReal *fa = dBodyGetForce(b->body);
    const dReal *ta = dBodyGetTorque(b->body);
    double force[3] = {fa[0], fa[1], fa[2]}, torque[3] = {ta[0], ta[1], ta[2]};
    for (long n = 0; n < frames; n++) {
        for (int k = 0; k < 3; k++) {
            force[k] += f[k];
            torque[k] += t[k];
        }
    }
    dBodySetForce(b->body, force[0], force[1], force[2]);
    dBodySetTorque(b->body, torque[0], torque[1], torque[2]);
}

void blood_motion(int particle, float *pos, float *vel)
{
    if (held[particle]) {
        memcpy(pos, held_motion[particle][0], sizeof held_motion[particle][0]);
        memcpy(vel, held_motion[particle][1], sizeof held_motion[particle][1]);
        return;
    }
    const dReal *p = dBodyGetPosition(blood[particle].body);
    const dReal *v = dBodyGetLinearVel(blood[particle].body);
    for (int k = 0; k < 3; k++) {
        pos[k] = (float)p[k];
        vel[k] = (float)v[k];
    }
}

void blood_settle(int particle)
{
    if (particle >= 0 && particle < MAX_BLOOD)
        settle_drop(particle);
}

// What every world's pool is made of, the same each time a world is
// built (every replay read builds one): worked out once.
struct drop_figures_t {
    dMass mass;
    float base_size[MAX_BLOOD];
};

static const drop_figures_t &drop_figures()
{
    static const drop_figures_t figures = [] {
        drop_figures_t f;
        dMassSetBoxTotal(&f.mass, 0.1, 1, 1, 1);
        for (int i = 0; i < MAX_BLOOD; i++)
            f.base_size[i] = fabsf(2.0f * sinf(tanf((float)i))) * 0.01f + 0.005f;
        return f;
    }();
    return figures;
}

// Where a drop is put away, in the pool just built as after every wipe:
// at its place, off (body and geom), unturned, still and without force.
// What a held drop had gathered of damping goes too (settle_drop would
// hand it on): each match starts every drop alike, whatever the last one
// left in it, or a match and its replay would bleed apart.
static void put_away(int i)
{
    dBodyID body = blood[i].body;
    held[i] = false;
    const dQuaternion unturned = {1, 0, 0, 0};
    dBodySetPosition(body, 0, i + 20, i + 2);
    dBodySetQuaternion(body, unturned);
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
    dBodyDisable(body);
    dGeomDisable(blood[i].geom);
}

void create_blood()
{
    dWorldID world = get_world();
    dSpaceID space = get_space();
    const drop_figures_t &figures = drop_figures();
    const float friction = get_kv_world()->ground_friction;
    for (int i = 0; i < MAX_BLOOD; i++) {
        blood_t *b = &blood[i];
        b->body = dBodyCreate(world);
        dBodySetMass(b->body, &figures.mass);
        drop_mass[i] = figures.mass.mass;
        b->geom = dCreateSphere(space, 0.1);
        ent *e = new_entity();
        e->player_ptr = nullptr;
        e->player = -1;
        e->kind = ENT_BLOOD;
        e->index = i;
        e->joint = -1;
        e->limb = -1;
        e->drop = i;
        e->friction = friction;
        e->bounce = blood_bounce;
        e->hardness = 1.0;
        dGeomSetData(b->geom, e);
        dBodySetData(b->body, e);
        dGeomSetCategoryBits(b->geom, categories_bits[CAT_ROW_BLOOD]);
        dGeomSetCollideBits(b->geom, collision_bits[CAT_ROW_BLOOD]);
        dGeomSetBody(b->geom, b->body);
        put_away(i);
        b->base_size = figures.base_size[i];
    }
    get_color(20, default_blood_color);
}

// Palette colour of the drop's owner, in normalised form for the shader
// renderer.
static void owner_blood_color(int owner, float *rgb)
{
    int id = blood_color_item(owner);
    if (options[OPT_SHADERS].value)
        get_color_normalized(id, rgb);
    else
        get_color(id, rgb);
}

void player_bleed2(int player, int index, const double *pos, const double *direction, double speed,
                   double size_factor)
{
    if (!options[OPT_BLOOD].value || !have_drops())
        return;
    int slot = blood_index >= MAX_BLOOD ? 0 : blood_index;
    blood_index = slot + 1;
    settle_drop(slot);
    blood_t *b = &blood[slot];
    float size = (float)(b->base_size * size_factor);
    if (size < 0.01f)
        size = 0.01f;
    else if (size > 0.05f)
        size = 0.03f;
    b->size = size;
    b->age = 200;
    b->color_index = blood_color_item(player);
    b->owner = player;
    get_color(b->color_index, b->color);
    b->index = index;
    dBodyEnable(b->body);
    dGeomEnable(b->geom);
    dBodySetPosition(b->body, pos[0] + b->base_size, pos[1] + b->base_size, pos[2] + b->base_size);
    dBodySetAngularVel(b->body, 0, 0, 0);
    dBodySetLinearVel(b->body, direction[0] * speed, direction[1] * speed, direction[2] * speed);
}

void player_bleed(int player, int index, double x, double y, double z, const double *direction)
{
    (void)direction;
    if (!options[OPT_BLOOD].value || !have_drops())
        return;
    if (blood_index > MAX_BLOOD - 2)
        blood_index = 0;
    settle_drop(blood_index);
    blood_t *b = &blood[blood_index];
    b->age = 200;
    b->color_index = blood_color_item(player);
    b->owner = player;
    b->index = index;
    dBodyEnable(b->body);
    dGeomEnable(b->geom);
    dBodySetPosition(b->body, x, y, z);
    dBodySetAngularVel(b->body, 0, 0, 0);
    dBodySetLinearVel(b->body, 0, 0, 0);
    blood_index++;
}

void bleed_joints(int player)
{
    player_t *p = get_player(player);
    if (!p)
        return;
    for (int j = 0; j < NUM_JOINTS; j++) {
        if (p->joint_info[j].status == 1)
            joint_bleed(player, j);
    }
}

// World position of the sphere inside joint geom j.
static void joint_sphere_pos(player_t *p, int j, double *out)
{
    double R[12];
    dGeomTransGet(p->joint_geoms[j], out, R);
}

void joint_bleed(int player, int joint)
{
    if (!options[OPT_BLOOD].value)
        return;
    player_t *p = get_player(player);
    if (!p || joint < 0 || joint >= NUM_JOINTS || !p->joint_geoms[joint])
        return;
    const dReal *pp = dGeomGetPosition(p->joint_geoms[joint]);
    double q[3];
    joint_sphere_pos(p, joint, q);
    double d[3] = {q[0] - pp[0], q[1] - pp[1], q[2] - pp[2]};
    double *u = normalize_vec(d);
    double dir[3] = {u[0], u[1], u[2]};

    dBodyID carrier = dGeomGetBody(p->joint_geoms[joint]);
    double speed = carrier ? get_vec_mag(dBodyGetLinearVel(carrier)) : 0.0;
    player_joint_t *ji = &p->joint_info[joint];
    double g = fabs(speed - ji->bleed_speed);
    if (g > 20)
        g = 20;
    ji->bleed_speed = speed;
    for (int h = 4; g > 0 && h < 10; h++) {
        double l = 1 - dir[2] + 0.05 * g;
        if (l < 0)
            break;
        player_bleed2(player, joint + 21, q, dir, h, l);
        g -= 10;
    }
    ji->bleed_time -= 1;
    if (options[OPT_BLOOD].value == 2 && joint == 0)
        neck_bleed(player);
}

void neck_bleed(int player)
{
    player_t *p = get_player(player);
    if (!p || !p->body_ids[1] || !p->joint_geoms[1])
        return;
    const dReal *b = dBodyGetPosition(p->body_ids[1]);
    double q[3];
    joint_sphere_pos(p, 1, q);
    double v[3] = {q[0] - b[0], q[1] - b[1], q[2] - b[2]};
    double *n = normalize_vec(v);
    double u[3] = {n[0], n[1], n[2]};
    int r1 = rand() % 100;
    int r2 = rand() % 100;
    double f1 = r1 / 200.0 - 0.25;
    double f2 = r2 / 200.0 - 0.25;
    double pos[3] = {b[0] - v[0], b[1] - v[1], b[2] - v[2]};
    double dir[3] = {f1 - u[0], f2 - u[1], -u[2] - f1};
    player_bleed2(player, 1, pos, dir, f1 + 4, 2 + u[2] + f1);
}

void blood_damping()
{
    if (!have_drops())
        return;
    damping_frames++;
    for (int i = 0; i < MAX_BLOOD; i++) {
        if (blood[i].age == 0 || held[i])
            continue;
        dBodyID body = blood[i].body;
        double f[3], t[3];
        damping_of(drop_mass[i], dBodyGetLinearVel(body), dBodyGetAngularVel(body), f, t);
        dBodyAddForce(body, f[0], f[1], f[2]);
        dBodyAddTorque(body, t[0], t[1], t[2]);
    }
}

void add_blood_contacts(int particle, double speed)
{
    blood_t *b = get_blood(particle);
    if (!b || !b->body)
        return;
    blood_contacts += b->size * speed * 100;
    num_blood_contacts++;
    float rands[16];
    memset(rands, 0, sizeof(rands));
    if (can_draw())
        dsGetBloodRands(rands);
    save_blood_stain_rand(get_worldstate()->match_frame, rands, particle);
    if (!can_draw() || IsGameMinimized())
        return;
    const dReal *p = dBodyGetPosition(b->body);
    const dReal *v = dBodyGetLinearVel(b->body);
    float pos[3] = {(float)p[0], (float)p[1], (float)p[2]};
    float vel[3] = {(float)v[0], (float)v[1], (float)v[2]};
    float colour[3];
    if (b->color_index) {
        if (options[OPT_SHADERS].value)
            owner_blood_color(b->owner, b->color);
        memcpy(colour, b->color, sizeof(colour));
    } else {
        memcpy(colour, default_blood_color, sizeof(colour));
    }
    dsBloodImpactD(pos, vel, b->size, colour, rands);
}

void blood_decrease_age(int particle, int amount)
{
    blood_t *b = get_blood(particle);
    if (!b)
        return;
    settle_drop(particle);
    b->age -= amount;
}

double get_blood_contacts()
{
    return blood_contacts;
}

int get_num_blood_contacts()
{
    return num_blood_contacts;
}

void set_blood_contacts(double amount)
{
    blood_contacts = amount;
    num_blood_contacts = 0;
}

void set_blood_color(const float *rgb)
{
    memcpy(default_blood_color, rgb, sizeof(default_blood_color));
}

void set_blood_color(int index)
{
    for (int i = 0; i < MAX_BLOOD; i++)
        blood[i].color_index = index;
}

void enable_blood()
{
    if (!have_drops())
        return;
    for (int i = 0; i < MAX_BLOOD; i++) {
        if (blood[i].age > 0)
            dBodyEnable(blood[i].body);
    }
}

void disable_blood()
{
    if (!have_drops())
        return;
    for (int i = 0; i < MAX_BLOOD; i++)
        dBodyDisable(blood[i].body);
}

void wipe_blood()
{
    blood_contacts = 0;
    if (have_drops()) {
        for (int k = 0; k < MAX_BLOOD; k++)
            put_away(k);
    }
    for (int k = 0; k < MAX_BLOOD; k++) {
        blood[k].age = 0;
        blood[k].color_index = 0;
        blood[k].index = 0;
    }
    blood_index = 0;
}

void age_blood()
{
    if (!have_drops())
        return;
    const worldstate_t *ws = get_worldstate();
    const bool ages = !ws->ghost_mode && !ws->game_paused;
    for (int i = 0; i < MAX_BLOOD; i++) {
        blood_t *b = &blood[i];
        if (b->age >= 1)
            continue;
        // A held drop was switched off when it was held, and only
        // settle_drop lets it fly again.
        if (!held[i]) {
            dBodyDisable(b->body);
            dGeomDisable(b->geom);
        }
        if (ages)
            b->age -= 1;
        if (b->age < 0 && !held[i]) {
            held[i] = true;
            held_since[i] = damping_frames;
            const dReal *p = dBodyGetPosition(b->body);
            const dReal *v = dBodyGetLinearVel(b->body);
            for (int k = 0; k < 3; k++) {
                held_motion[i][0][k] = (float)p[k];
                held_motion[i][1][k] = (float)v[k];
            }
        }
    }
}

void draw_blood()
{
    if (!have_drops() || !can_draw())
        return;
    dsEnterBlob();
    dsPrepareBloodDrawing();
    for (int i = 0; i < MAX_BLOOD; i++) {
        blood_t *b = &blood[i];
        if (b->age < 1)
            continue;
        const dReal *p = dBodyGetPosition(b->body);
        const dReal *v = dBodyGetLinearVel(b->body);
        double pos[3] = {p[0], p[1], p[2] - (0.1 - b->size)};
        float colour[3];
        if (blood_color_item(b->owner))
            owner_blood_color(b->owner, colour);
        else
            memcpy(colour, default_blood_color, sizeof(colour));
        dsSetColor(colour[0], colour[1], colour[2]);
        dsDrawBlobD(pos, v, b->size, b->index);
    }
    dsUnPrepareBloodDrawing();
}

ground_impact_t *get_ground_impact(int player)
{
    if (player < 0 || player >= MAX_GROUND_IMPACTS)
        return nullptr;
    return &ground_impacts[player];
}

static int ground_impact_color(int player, player_t *p)
{
    int c = impact_color_item(player);
    return c ? c : p->color;
}

void set_player_ground_impact(worldstate_t *ws, int player, player_t *p)
{
    ground_impact_t *g = get_ground_impact(player);
    if (!g || !p)
        return;
    g->frame = ws->match_frame;
    g->color = ground_impact_color(player, p);
    memcpy(g->pos, ws->impact_point[player], sizeof(g->pos));
    g->fade = 99;
}

void set_player_timed_ground_impact(int player, const double *pos)
{
    ground_impact_t *g = get_ground_impact(player);
    player_t *p = get_player(player);
    if (!g || !p)
        return;
    g->color = ground_impact_color(player, p);
    memcpy(g->pos, pos, sizeof(g->pos));
}

void clear_ground_impact(int player)
{
    ground_impact_t *g = get_ground_impact(player);
    if (g)
        memset(g, 0, sizeof(*g));
}

void clear_ground_impacts()
{
    memset(ground_impacts, 0, sizeof(ground_impacts));
    int n = get_worldstate()->num_players;
    for (int i = 0; i < n && i < MAX_GROUND_IMPACTS; i++)
        ground_impacts[i].frame = -1;
}

void fade_ground_impacts(int frame)
{
    const game_rules_t *rules = get_gamerules();
    for (int i = 0; i < get_num_fighters(); i++) {
        const player_t *p = get_player(i);
        ground_impact_t *g = &ground_impacts[i];
        if (rules->dqtimeout != 0 && p->dq_ground_frames != 0 && p->dq_last_frame == frame)
            continue;
        if (g->fade <= 0)
            continue;
        if (g->fade == 100 && g->frame != frame)
            continue;
        g->fade -= 1;
    }
}
