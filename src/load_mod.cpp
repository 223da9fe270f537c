#include "load_mod.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "damage.h"
#include "dirfiles.h"
#include "figure.h"
#include "kv_chat.h"
#include "kv_game.h"
#include "options.h"
#include "rules.h"
#include "save_file.h"
#include "sdl.h"
#include "string_util.h"
#include "util.h"
#include "world.h"
#include "world_shader.h"

#define MOD_BLOCKS 4

world_t mod_world;
body_t mod_bodies[MOD_BLOCKS][NUM_BODIES + 1];
joint_t mod_joints[MOD_BLOCKS][NUM_JOINTS + 1];
int mod_version = 0;
char mod_message[256];
bool mod_message_quiet = false;

char consoleMessage[2048];
int consolePos = 0;
bool consoleUpdate = false;

namespace
{

// Sections a line can open; the numbers show in some refusals.
enum {
    T_NONE = 0,
    T_BODY = 1,
    T_JOINT = 2,
    T_WORLD = 3,
    T_BLOOD = 4,
    T_HOLD = 5,
    T_HOLD_ACTIVE = 6,
    T_RELAX = 7,
    T_RELAX_ACTIVE = 8,
    T_ENVOBJ = 9,
    T_ENVJOINT = 10,
    T_GAMERULE = 11,
};

int target = T_NONE;
int player_index = 0;
int all_players_same = 1;
int body_index = -1;
int joint_index = -1;
int envobj_index = 0;
int envobj_joint_index = 0;
int changed_version = 0;
int changed_player_obj = 0;

char prevMessage[2048];
int sameMessage = 0;
char consoleMessage2[2048];
// A world the player named on the command line by a path of their own:
// the path, and the base name the rules carry for it.
char cmdline_path[4096];
char cmdline_base[256];

// Where the repeat count of the last message starts (its newline when it
// has one), so a count is written before the line end, never over text.
int lastLineEnd = 0;

const double DEG2RAD = M_PI / 180.0;

body_t *cur_body()
{
    return body_index >= 0 ? &mod_bodies[player_index][body_index] : nullptr;
}

joint_t *cur_joint()
{
    return joint_index >= 0 ? &mod_joints[player_index][joint_index] : nullptr;
}

envObj_data_t *cur_obj()
{
    return &mod_world.env_objects[envobj_index];
}

envJoint_data_t *cur_objjoint()
{
    return &mod_world.env_joints[envobj_joint_index];
}

// Reads up to max "%f" numbers separated by white space; the count read.
int read_floats(const char *p, int max, double *out)
{
    int n = 0;
    while (n < max) {
        char *end;
        double v = strtod(p, &end);
        if (end == p)
            break;
        out[n++] = v;
        p = end;
    }
    return n;
}

// The values are read as doubles and stored as floats for the physics
// engine, which fails an internal check (ending the program) on infinite,
// zero or absurd sizes and masses. Every value stays within these bounds:
// lengths (positions, sides, radii) within WORLD_LENGTH_LIMIT, the other
// quantities (forces, thrusts, strengths, masses, ...) within
// WORLD_VALUE_LIMIT, and a size or mass that must be positive at least
// WORLD_SIZE_MIN or WORLD_MASS_MIN. Shipped worlds stay far inside them.
const double WORLD_LENGTH_LIMIT = 1e4;
const double WORLD_VALUE_LIMIT = 1e6;
const double WORLD_SIZE_MIN = 1e-4;
const double WORLD_MASS_MIN = 1e-6;
// A world file is text of a few kilobytes (the editor writes at most some
// thousand lines); a larger one is refused before it is read, and one load
// reports at most this many messages.
const long WORLD_FILE_LIMIT = 2 * 1024 * 1024;
const int WORLD_MESSAGE_LIMIT = 100;
int load_messages = -1; // messages of the running load; -1 outside a load

// NaN and infinity reach the physics engine as sizes, masses and forces
// that it cannot handle: they are refused like negative sizes.
bool all_finite(const double *v, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

int refuse_nonfinite(const double *v, int n, double limit = WORLD_VALUE_LIMIT)
{
    if (!all_finite(v, n)) {
        log_print("arguments negative\n");
        return 1;
    }
    for (int i = 0; i < n; i++) {
        if (fabs(v[i]) > limit) {
            log_print("argument out of range (%g)\n", v[i]);
            return 1;
        }
    }
    return 0;
}

// A positive size or mass below min would reach the engine as zero.
int refuse_tiny(const double *v, int n, double min)
{
    for (int i = 0; i < n; i++) {
        if (v[i] > 0 && v[i] < min) {
            log_print("argument out of range (%g)\n", v[i]);
            return 1;
        }
    }
    return 0;
}

// Reads exactly n numbers (more are ignored); refuses with the keyword's
// "not enough arguments" line or a non-finite or unbounded value.
int read_exact(const char *param, int n, double *out, const char *keyword,
               double limit = WORLD_VALUE_LIMIT)
{
    if (read_floats(param, n, out) < n) {
        log_print("not enough arguments to %s\n", keyword);
        return 1;
    }
    return refuse_nonfinite(out, n, limit);
}

// A line of the body or joint section while no row is selected (after an
// unknown name) is passed over quietly.
bool no_selection()
{
    return (target == T_BODY && body_index < 0) || (target == T_JOINT && joint_index < 0);
}

trigger_t *cur_trigger()
{
    if (target == T_BODY)
        return cur_body() ? &cur_body()->trigger : nullptr;
    if (target == T_JOINT)
        return cur_joint() ? &cur_joint()->trigger : nullptr;
    if (target == T_ENVOBJ)
        return &cur_obj()->trigger;
    return nullptr;
}

// Copies n values into a field of the selection, scaled.
template <class T> void put(T *field, const double *v, int n, double scale = 1)
{
    for (int i = 0; i < n; i++)
        field[i] = (T)(v[i] * scale);
}

// The kind of row a keyword has no field in.
struct no_field_t {
};
const no_field_t no_field{};

template <class R, class F, class V> bool store(R *row, F R::*field, V v)
{
    row->*field = (F)v;
    return true;
}
template <class R, class V> bool store(R *, no_field_t, V)
{
    return false;
}

// Stores one value in the field a keyword names in the selected body,
// joint or object; a section whose rows have no such field refuses the
// line with refusal.
template <class B, class J, class O, class V>
int set_selected(V v, B body, J joint, O obj, const char *refusal)
{
    if (no_selection())
        return 0;
    if ((target == T_BODY && store(cur_body(), body, v)) ||
        (target == T_JOINT && store(cur_joint(), joint, v)) ||
        (target == T_ENVOBJ && store(cur_obj(), obj, v)))
        return 0;
    log_print("%s", refusal);
    return 1;
}

// Sets the trigger that pick finds for the selection; a section without
// one refuses the line with refusal (a format taking the section's number),
// quietly when there is none.
template <class F> int set_trigger(trigger_t *(*pick)(), const char *refusal, F set)
{
    if (no_selection())
        return 0;
    trigger_t *t = pick();
    if (!t) {
        if (refusal)
            log_print(refusal, target);
        return 1;
    }
    set(t);
    return 0;
}

// ---- Section and selection keywords

void clear_selection()
{
    body_index = -1;
    joint_index = -1;
}

int open_section(int code)
{
    target = code;
    clear_selection();
    return 0;
}

// world, gamerule, blood, hold, relax, hold_active, relax_active.
template <int section> int mod_cmd_open(const char *)
{
    return open_section(section);
}
int mod_cmd_none(const char *)
{
    return 0;
}

// Selects row (of kind, named by param) in index and clears the other
// selection; an unknown name leaves nothing selected.
int select_row(int row, const char *kind, const char *param, int *index, int *other, int section)
{
    if (row < 0) {
        log_print("no such %s %s\n", kind, param);
        *index = -1;
        return 1;
    }
    *index = row;
    *other = -1;
    target = section;
    return 0;
}

int mod_cmd_body(const char *param)
{
    return select_row(get_body_index(param), "body", param, &body_index, &joint_index, T_BODY);
}

int mod_cmd_joint(const char *param)
{
    return select_row(get_joint_index(param), "joint", param, &joint_index, &body_index, T_JOINT);
}

int mod_cmd_player(const char *param)
{
    int n = atoi(param);
    if (n < 0 || n >= MOD_BLOCKS) {
        log_print("Invalid player index: %s\n", param);
        return 1;
    }
    player_index = n;
    all_players_same = 0;
    return 0;
}

int mod_cmd_env_obj(const char *param)
{
    int n = atoi(param);
    if (n < 1 || n > MAX_ENV_OBJECTS) {
        log_print("Environment object out of range (%s)\n", param);
        target = T_NONE;
        return 1;
    }
    envobj_index = n - 1;
    mod_world.env_objects[envobj_index].defined = 1;
    target = T_ENVOBJ;
    clear_selection();
    return 0;
}

int mod_cmd_env_obj_joint(const char *param)
{
    int j = 0, o1 = 0, o2 = 0;
    int n = sscanf(param, "%i %i %i", &j, &o1, &o2);
    if (n < 3 || j < 1 || j > MAX_ENV_JOINTS || o1 < 1 || o1 > 17 || o2 < 1 || o2 > 17 ||
        o1 == o2) {
        log_print("Environment object joint parameter(s) invalid (env_obj_joint %s)\n", param);
        target = T_NONE;
        return 1;
    }
    if (!mod_world.env_objects[o1 - 1].defined || !mod_world.env_objects[o2 - 1].defined) {
        log_print("Environment object joint refers to a non defined obj (env_obj_joint %s)\n",
                  param);
        target = T_NONE;
        return 1;
    }
    envobj_joint_index = j - 1;
    envJoint_data_t *oj = cur_objjoint();
    oj->defined = 1;
    oj->object1 = o1 - 1;
    oj->object2 = o2 - 1;
    target = T_ENVJOINT;
    clear_selection();
    return 0;
}

// ---- Top-level values

int mod_cmd_version(const char *param)
{
    mod_version = atoi(param);
    changed_version = 1;
    set_replay_version(mod_version);
    return 0;
}

int mod_cmd_message(const char *param)
{
    n_strncpyz(mod_message, param, sizeof mod_message);
    if (get_gamestate()->replay_mode == 0 && !mod_message_quiet)
        push_chat_message(mod_message, 4);
    return 0;
}

int mod_cmd_gravity(const char *param)
{
    double v[3];
    if (read_floats(param, 3, v) == 3) {
        float g[3] = {(float)v[0], (float)v[1], (float)v[2]};
        if (!gravity_acceptable(g)) {
            log_print("gravity out of range (\"%s\")\n", param);
            return 1;
        }
    }
    set_game_rule("gravity", param, &mod_game_rules);
    return 0;
}

int mod_cmd_numplayers(const char *param)
{
    set_game_rule("numplayers", param, &mod_game_rules);
    return 0;
}

int mod_cmd_world_shader(const char *param)
{
    if (!options[OPT_WORLDSHADER].value)
        return 0;
    char name[256];
    n_strncpyz(name, param, sizeof name);
    char *trimmed = strip(name);
    // The file lives in data/shader/; a world may not name anything else.
    const char *path =
        !strncmp(trimmed, "data/shader/", 12) ? va("%s", trimmed) : va("data/shader/%s", trimmed);
    if (!path_is_safe(trimmed, false) || load_world_shader_newgame(path) != 0) {
        push_chat_message(va("unable to load %s", trimmed), 4);
        return 1;
    }
    return 0;
}

// ---- Values of the selection

int mod_cmd_pos(const char *param)
{
    double v[3];
    if (read_exact(param, 3, v, "pos", WORLD_LENGTH_LIMIT))
        return 1;
    if (no_selection())
        return 0;
    switch (target) {
    case T_BODY:
        put(cur_body()->pos, v, 3);
        changed_player_obj = 1;
        return 0;
    case T_JOINT:
        put(cur_joint()->pos, v, 3);
        changed_player_obj = 1;
        return 0;
    case T_ENVOBJ:
        put(cur_obj()->pos, v, 3);
        return 0;
    case T_ENVJOINT:
        put(cur_objjoint()->pos, v, 3);
        return 0;
    }
    log_print("pos statement out of context\n");
    return 1;
}

int mod_cmd_rot(const char *param)
{
    double v[3];
    if (read_exact(param, 3, v, "rot"))
        return 1;
    if (no_selection())
        return 0;
    if (target == T_BODY) {
        put(cur_body()->rot, v, 3, DEG2RAD);
        return 0;
    }
    if (target == T_ENVOBJ) {
        put(cur_obj()->rot, v, 3, DEG2RAD);
        return 0;
    }
    log_print("rotate statement out of context\n");
    return 1;
}

// A negative size is refused whatever the shape.
int refuse_negative(const double *v)
{
    for (int i = 0; i < 3; i++) {
        if (v[i] < 0) {
            log_print("arguments negative\n");
            return 1;
        }
    }
    return 0;
}

// Checks sides against the shape they size; 0 when acceptable.
int check_sides(const double *v, int shape, bool body)
{
    if (refuse_negative(v) || refuse_tiny(v, 3, WORLD_SIZE_MIN))
        return 1;
    if (shape == SHAPE_CCYLINDER && !(v[0] > 0 && v[1] > 0)) {
        log_print("invalid cylinder body size\n");
        return 1;
    }
    if (shape == SHAPE_SPHERE && !(v[0] > 0)) {
        log_print("invalid sphere body size\n");
        return 1;
    }
    // A mass spread over a flat box has no inertia, which the physics
    // engine refuses.
    if (shape == SHAPE_BOX && body && !(v[0] > 0 && v[1] > 0 && v[2] > 0)) {
        log_print("arguments negative\n");
        return 1;
    }
    return 0;
}

// sides and alt_sides: up to three sizes, at least min_args of them.
int read_sides(const char *param, int min_args, const char *keyword, double *v)
{
    if (read_floats(param, 3, v) < min_args) {
        log_print("not enough arguments to %s\n", keyword);
        return 1;
    }
    return refuse_nonfinite(v, 3, WORLD_LENGTH_LIMIT);
}

// The size checks come first whatever the section.
int sides_out_of_context(const double *v, const char *keyword)
{
    if (refuse_negative(v))
        return 1;
    log_print("%s statement out of context\n", keyword);
    return 1;
}

int mod_cmd_sides(const char *param)
{
    double v[3] = {0, 0, 0};
    if (read_sides(param, 1, "sides", v))
        return 1;
    if (no_selection())
        return 0;
    if (target == T_BODY) {
        if (check_sides(v, cur_body()->shape, true))
            return 1;
        put(cur_body()->sides, v, 3);
        return 0;
    }
    if (target == T_ENVOBJ) {
        if (check_sides(v, cur_obj()->shape, true))
            return 1;
        put(cur_obj()->sides, v, 3);
        return 0;
    }
    return sides_out_of_context(v, "sides");
}

int mod_cmd_alt_sides(const char *param)
{
    double v[3] = {0, 0, 0};
    if (read_sides(param, 2, "alt_sides", v))
        return 1;
    if (no_selection())
        return 0;
    if (target == T_BODY) {
        if (check_sides(v, cur_body()->shape, false))
            return 1;
        put(cur_body()->grip_sides, v, 3);
        return 0;
    }
    return sides_out_of_context(v, "alt_sides");
}

int mod_cmd_radius(const char *param)
{
    double r = fabs(atof(param));
    if (refuse_nonfinite(&r, 1, WORLD_LENGTH_LIMIT) || refuse_tiny(&r, 1, WORLD_SIZE_MIN))
        return 1;
    if (no_selection())
        return 0;
    if (target == T_BODY) {
        if (cur_body()->shape != SHAPE_BOX && !(r > 0)) {
            log_print(cur_body()->shape == SHAPE_SPHERE ? "invalid sphere body size\n"
                                                        : "invalid cylinder body size\n");
            return 1;
        }
        cur_body()->sides[0] = (float)r;
        return 0;
    }
    if (target == T_JOINT) {
        cur_joint()->radius = (float)r;
        return 0;
    }
    log_print("Unexpected radius command\n");
    return 1;
}

int shape_code(const char *word)
{
    if (!strcmp(word, "sphere"))
        return SHAPE_SPHERE;
    if (!strcmp(word, "box"))
        return SHAPE_BOX;
    if (!strcmp(word, "cylinder"))
        return SHAPE_CCYLINDER;
    return -1;
}

int mod_cmd_shape(const char *param)
{
    int s = shape_code(param);
    if (s < 0) {
        log_print("No such shape (%s)\n", param);
        return 1;
    }
    return set_selected(s, &body_t::shape, no_field, &envObj_data_t::shape,
                        "shape statement out of context\n");
}

int mod_cmd_material(const char *param)
{
    int m;
    if (!strcmp(param, "flesh"))
        m = 0;
    else if (!strcmp(param, "steel"))
        m = 1;
    else {
        log_print("Unknown material (%s)\n", param);
        return 1;
    }
    return set_selected(m, &body_t::material, &joint_t::material, &envObj_data_t::material,
                        "material statement out of context\n");
}

int mod_cmd_flag(const char *param)
{
    return set_selected(atoi(param), &body_t::flag, &joint_t::flag, &envObj_data_t::flag,
                        "flag statement out of context\n");
}

int mod_cmd_color(const char *param)
{
    double v[4] = {0, 0, 0, 1.0};
    if (read_floats(param, 4, v) < 3) {
        log_print("not enough arguments to color\n");
        return 1;
    }
    if (no_selection())
        return 0;
    switch (target) {
    case T_BODY:
        put(cur_body()->color, v, 3);
        return 0;
    case T_JOINT:
        put(cur_joint()->color, v, 3);
        return 0;
    case T_ENVOBJ:
        put(cur_obj()->color, v, 4);
        return 0;
    case T_WORLD:
        for (int c = 0; c < 20; c++)
            put(mod_world.color_scheme[c], v, 3);
        return 0;
    case T_BLOOD:
    case T_HOLD:
    case T_HOLD_ACTIVE:
    case T_RELAX:
    case T_RELAX_ACTIVE:
        return 0;
    }
    log_print("color statement out of context\n");
    return 1;
}

int read_01(const char *param, const char *keyword, int *out)
{
    int v;
    if (sscanf(param, "%i", &v) < 1) {
        log_print("not enough arguments to %s\n", keyword);
        return 1;
    }
    if (v != 0 && v != 1) {
        log_print("%s can only be set to 1 or 0\n", keyword);
        return 1;
    }
    *out = v;
    return 0;
}

int mod_cmd_visible(const char *param)
{
    int v;
    if (read_01(param, "visible", &v))
        return 1;
    if (target == T_ENVOBJ) {
        cur_obj()->visible = v;
        return 0;
    }
    if (target == T_ENVJOINT) {
        cur_objjoint()->visible = v;
        return 0;
    }
    if (no_selection())
        return 0;
    log_print("visible statement out of context\n");
    return 1;
}

int mod_cmd_force(const char *param)
{
    double v[3];
    if (read_exact(param, 3, v, "force"))
        return 1;
    if (no_selection())
        return 0;
    float *f = target == T_BODY     ? cur_body()->force
               : target == T_ENVOBJ ? cur_obj()->force
                                    : nullptr;
    if (!f) {
        log_print("force statement out of context\n");
        return 1;
    }
    put(f, v, 3);
    return 0;
}

int mod_cmd_thrust(const char *param)
{
    int frames;
    double v[3];
    int n = sscanf(param, "%i %lf %lf %lf", &frames, &v[0], &v[1], &v[2]);
    if (n < 4) {
        log_print("not enough arguments to thrust\n");
        return 1;
    }
    if (frames < 1) {
        log_print("invalid frames input to thrust\n");
        return 1;
    }
    if (refuse_nonfinite(v, 3))
        return 1;
    if (no_selection())
        return 0;
    int32_t *tf;
    float *t;
    if (target == T_BODY) {
        tf = &cur_body()->thrust_frames;
        t = cur_body()->thrust;
    } else if (target == T_ENVOBJ) {
        tf = &cur_obj()->thrust_frames;
        t = cur_obj()->thrust;
    } else {
        log_print("thrust statement out of context\n");
        return 1;
    }
    *tf = frames;
    put(t, v, 3);
    return 0;
}

int mod_cmd_range(const char *param)
{
    double v[2];
    if (read_exact(param, 2, v, "range"))
        return 1;
    if (v[0] < v[1]) {
        log_print("high stop < low stop (\"%s\")\n", param);
        return 1;
    }
    if (no_selection())
        return 0;
    float *r = target == T_JOINT      ? cur_joint()->range
               : target == T_ENVJOINT ? cur_objjoint()->range
                                      : nullptr;
    if (!r) {
        log_print("range statement out of context\n");
        return 1;
    }
    put(r, v, 2);
    return 0;
}

// strength and velocity: one number for a joint or an object joint.
int joint_scalar(const char *param, size_t joint_off, size_t objjoint_off, const char *keyword)
{
    double v = atof(param);
    if (refuse_nonfinite(&v, 1))
        return 1;
    if (no_selection())
        return 0;
    if (target == T_JOINT) {
        *(float *)((char *)cur_joint() + joint_off) = (float)v;
        return 0;
    }
    if (target == T_ENVJOINT) {
        *(float *)((char *)cur_objjoint() + objjoint_off) = (float)v;
        return 0;
    }
    log_print("%s statement out of context\n", keyword);
    return 1;
}

int mod_cmd_strength(const char *param)
{
    return joint_scalar(param, offsetof(joint_t, strength), offsetof(envJoint_data_t, strength),
                        "strength");
}

int mod_cmd_velocity(const char *param)
{
    return joint_scalar(param, offsetof(joint_t, velocity), offsetof(envJoint_data_t, velocity),
                        "velocity");
}

int mod_cmd_axis(const char *param)
{
    double v[3];
    if (read_exact(param, 3, v, "axis"))
        return 1;
    if (no_selection())
        return 0;
    float *a = target == T_JOINT      ? cur_joint()->axis
               : target == T_ENVJOINT ? cur_objjoint()->axis
                                      : nullptr;
    if (!a) {
        log_print("axis statement out of context\n");
        return 1;
    }
    // A hinge turns about a direction: the physics engine refuses none.
    if ((float)v[0] == 0 && (float)v[1] == 0 && (float)v[2] == 0) {
        log_print("invalid axis (\"%s\")\n", param);
        return 1;
    }
    put(a, v, 3);
    return 0;
}

int mod_cmd_mass(const char *param)
{
    double m = atof(param);
    // A negative or unbounded mass is one the physics engine refuses.
    if (!std::isfinite(m) || m < 0) {
        log_print("arguments negative\n");
        return 1;
    }
    if (refuse_nonfinite(&m, 1) || refuse_tiny(&m, 1, WORLD_MASS_MIN))
        return 1;
    if (target != T_ENVOBJ) {
        log_print("mass statement out of context\n");
        return 1;
    }
    cur_obj()->mass = m == 0 ? (double)1e-6f : m;
    return 0;
}

int mod_cmd_density(const char *param)
{
    double d = atof(param);
    if (no_selection())
        return 0;
    if (target != T_BODY) {
        log_print("density statement out of context\n");
        return 1;
    }
    // A body's mass is its density times its volume: it must be positive.
    if (!std::isfinite(d) || d <= 0) {
        log_print("arguments negative\n");
        return 1;
    }
    if (refuse_nonfinite(&d, 1) || refuse_tiny(&d, 1, WORLD_MASS_MIN))
        return 1;
    cur_body()->density = (float)d;
    return 0;
}

int mod_cmd_bounce(const char *param)
{
    double b = atof(param);
    if (refuse_nonfinite(&b, 1))
        return 1;
    if (target != T_ENVOBJ) {
        log_print("bounce statement out of context\n");
        return 1;
    }
    cur_obj()->bounce = b;
    mod_world.custom_surface = 1;
    return 0;
}

int mod_cmd_friction(const char *param)
{
    double f = atof(param);
    if (refuse_nonfinite(&f, 1))
        return 1;
    if (target == T_ENVOBJ) {
        cur_obj()->friction = f;
        mod_world.custom_surface = 1;
        return 0;
    }
    mod_world.ground_friction = (float)f;
    return 0;
}

int mod_cmd_hardness(const char *param)
{
    double h = atof(param);
    if (std::isnan(h))
        h = 0;
    h = h < 0 ? 0 : h > 10 ? 10 : h;
    return set_selected(h, &body_t::hardness, &joint_t::hardness, &envObj_data_t::hardness,
                        "Unexpected hardness command\n");
}

int mod_cmd_use_model(const char *param)
{
    int v;
    if (read_01(param, "use_model", &v))
        return 1;
    if (target == T_ENVOBJ)
        cur_obj()->use_model = (uint8_t)v;
    else
        mod_world.use_model = (uint8_t)v;
    return 0;
}

int mod_cmd_model_name(const char *param)
{
    // The name becomes a path under data/mod_assets/ when the model loads.
    if (!path_is_safe(param, false)) {
        log_print("Refused model name %s\n", param);
        return 1;
    }
    if (target == T_ENVOBJ)
        n_strncpyz(cur_obj()->model_name, param, sizeof cur_obj()->model_name);
    else
        n_strncpyz(mod_world.model_name, param, sizeof mod_world.model_name);
    return 0;
}

int mod_cmd_dm_threshold(const char *param)
{
    int n = atoi(param);
    if (n < 0)
        n = (changed_version && mod_version >= 13) ? -1 : 0;
    return set_selected(n, no_field, &joint_t::dm_threshold, no_field,
                        "dm_threshold statement out of context\n");
}

int mod_cmd_point_hit(const char *param)
{
    return set_selected(atoi(param), &body_t::point_hit, &joint_t::point_hit, no_field,
                        "point_hit statement out of context\n");
}

int mod_cmd_point_dm(const char *param)
{
    return set_selected(atoi(param), no_field, &joint_t::point_dm, no_field,
                        "point_dm statement out of context\n");
}

// ---- Triggers

int mod_cmd_trig_id(const char *param)
{
    return set_trigger(cur_trigger, "target %i doesn't support triggers\n", [&](trigger_t *t) {
        t->trig_id = atoi(param);
        memset(t->trig_color, 0, sizeof t->trig_color);
        t->trig_color_set = 0;
        t->color_active = 0;
        t->sound_played = 0;
    });
}

int mod_cmd_trig_mask(const char *param)
{
    return set_trigger(cur_trigger, "target doesn't support triggers %i\n",
                       [&](trigger_t *t) { t->trig_mask = atoi(param); });
}

int mod_cmd_trig_action(const char *param)
{
    return set_trigger(cur_trigger, "target %i doesn't support triggers\n",
                       [&](trigger_t *t) { t->trig_action = atoi(param); });
}

int mod_cmd_trig_color(const char *param)
{
    double v[4];
    if (read_floats(param, 4, v) < 4) {
        log_print("not enough arguments to color\n");
        return 1;
    }
    return set_trigger(cur_trigger, nullptr, [&](trigger_t *t) {
        put(t->trig_color, v, 4);
        t->trig_color_set = 1;
        t->color_active = 0;
    });
}

int mod_cmd_trig_sound(const char *param)
{
    return set_trigger(cur_trigger, "target %i doesn't support sounds\n", [&](trigger_t *t) {
        t->trig_sound = (int8_t)(atoi(param) & 0xff);
        t->sound_played = 0;
    });
}

trigger_t *score_trigger()
{
    if (target == T_BODY || target == T_JOINT)
        return cur_trigger();
    return nullptr;
}

int mod_cmd_trig_score(const char *param)
{
    return set_trigger(score_trigger, "target %i doesn't support score\n",
                       [&](trigger_t *t) { t->trig_score = atoi(param); });
}

int mod_cmd_trig_score_once(const char *param)
{
    return set_trigger(score_trigger, "target %i doesn't support score\n",
                       [&](trigger_t *t) { t->trig_score_once = atoi(param) != 0 ? 1 : 0; });
}

struct mod_cmd_t {
    const char *keyword;
    int (*handler)(const char *param);
    int mask;
    int needs_param;
};

const mod_cmd_t mod_cmds[] = {
    {"joint", mod_cmd_joint, 0x1, 1},
    {"body", mod_cmd_body, 0x1, 1},
    {"world", mod_cmd_open<T_WORLD>, 0x1, 0},
    {"gravity", mod_cmd_gravity, 0x1, 1},
    {"friction", mod_cmd_friction, 0x18, 1},
    {"bounce", mod_cmd_bounce, 0x10, 1},
    {"version", mod_cmd_version, 0x1, 1},
    {"message", mod_cmd_message, 0x1, 1},
    {"sides", mod_cmd_sides, 0x14, 1},
    {"alt_sides", mod_cmd_alt_sides, 0x14, 1},
    {"range", mod_cmd_range, 0x14, 1},
    {"strength", mod_cmd_strength, 0x14, 1},
    {"velocity", mod_cmd_velocity, 0x14, 1},
    {"pos", mod_cmd_pos, 0x16, 1},
    {"radius", mod_cmd_radius, 0x16, 1},
    {"shape", mod_cmd_shape, 0x14, 1},
    {"material", mod_cmd_material, 0x16, 1},
    {"flag", mod_cmd_flag, 0x14, 1},
    {"color", mod_cmd_color, 0x1e, 1},
    {"visible", mod_cmd_visible, 0x14, 1},
    {"force", mod_cmd_force, 0x14, 1},
    {"thrust", mod_cmd_thrust, 0x14, 1},
    {"blood", mod_cmd_open<T_BLOOD>, 0x1, 0},
    {"rot", mod_cmd_rot, 0x16, 1},
    {"axis", mod_cmd_axis, 0x2, 1},
    {"hold", mod_cmd_open<T_HOLD>, 0x1, 0},
    {"relax", mod_cmd_open<T_RELAX>, 0x1, 0},
    {"hold_active", mod_cmd_open<T_HOLD_ACTIVE>, 0x1, 0},
    {"relax_active", mod_cmd_open<T_RELAX_ACTIVE>, 0x1, 0},
    {"player", mod_cmd_player, 0x1, 1},
    {"gamerule", mod_cmd_open<T_GAMERULE>, 0x1, 0},
    {"env_obj", mod_cmd_env_obj, 0x1, 1},
    {"mass", mod_cmd_mass, 0x10, 1},
    {"density", mod_cmd_density, 0x4, 1},
    {"dm_threshold", mod_cmd_dm_threshold, 0x2, 1},
    {"env_obj_joint", mod_cmd_env_obj_joint, 0x1, 1},
    {"trig_id", mod_cmd_trig_id, 0x16, 1},
    {"trig_mask", mod_cmd_trig_mask, 0x16, 1},
    {"trig_action", mod_cmd_trig_action, 0x16, 1},
    {"trig_color", mod_cmd_trig_color, 0x16, 1},
    {"trig_sound", mod_cmd_trig_sound, 0x16, 1},
    {"trig_score", mod_cmd_trig_score, 0x16, 1},
    {"trig_score_once", mod_cmd_trig_score_once, 0x16, 1},
    {"dismember", mod_cmd_none, 0x16, 0},
    {"point_hit", mod_cmd_point_hit, 0x16, 1},
    {"point_dm", mod_cmd_point_dm, 0x16, 1},
    {"world_shader", mod_cmd_world_shader, 0x8, 1},
    {"use_model", mod_cmd_use_model, 0x18, 1},
    {"model_name", mod_cmd_model_name, 0x18, 1},
    {"hardness", mod_cmd_hardness, 0x16, 1},
    {"numplayers", mod_cmd_numplayers, 0x1, 1},
    {nullptr, nullptr, 0, 0},
};

void parse_line(const char *line, bool editor)
{
    char copy[256];
    size_t n = strnlen(line, sizeof copy - 1);
    memcpy(copy, line, n);
    copy[n] = 0;
    char *s = strip(copy);
    if (!s[0] || s[0] == '#')
        return;

    if (target == T_GAMERULE) {
        char word[256], rest[256];
        rest[0] = 0;
        if (sscanf(s, "%255s %255[^\n]", word, rest) >= 1) {
            int r = editor ? set_gamerule_value(word, rest, &mod_game_rules)
                           : set_game_rule(word, rest, &mod_game_rules);
            if (r == 0)
                return;
        }
    }

    char *blank = strchr(s, ' ');
    size_t klen = blank ? (size_t)(blank - s) : strlen(s);
    const mod_cmd_t *row = mod_cmds;
    for (; row->keyword; row++)
        if (row->keyword[0] == s[0] && strncmp(row->keyword, s, klen) == 0 &&
            row->keyword[klen] == 0)
            break;
    if (!row->keyword) {
        if (editor)
            log_print("parse_mod_cmd no op found %s\n", s);
        else
            fprintf(stderr, "parse_mod_cmd no op found %s\n", s);
        return;
    }
    if (!row->needs_param) {
        row->handler(nullptr);
        return;
    }
    if (!blank) {
        log_print("%s needs a parameter\n", row->keyword);
        return;
    }
    const char *param = blank + 1;
    while (*param == ' ' || *param == '\t')
        param++;
    if (!*param) {
        log_print("load is empty for key %s\n", s);
        return;
    }
    row->handler(param);
}

// A joint between objects whose file gave it no axis would be a hinge
// about nothing: it is left out with a message.
void drop_axisless_joints()
{
    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        envJoint_data_t *oj = &mod_world.env_joints[j];
        if (oj->defined && oj->axis[0] == 0 && oj->axis[1] == 0 && oj->axis[2] == 0) {
            log_print("Environment object joint %d has no axis\n", j + 1);
            oj->defined = 0;
        }
    }
}

void reset_objects(bool surface_defaults)
{
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        envObj_data_t *o = &mod_world.env_objects[i];
        memset(o, 0, sizeof(*o));
        o->pos[2] = 0.25;
        o->net_pos[2] = 0.25;
        o->shape = SHAPE_BOX;
        o->sides[0] = o->sides[1] = o->sides[2] = 0.5;
        o->mass = 0.1;
        o->color[1] = 1.0f;
        o->color[3] = 1.0f;
        o->visible = 1;
        o->material = 1;
        o->bounce = 0.1f;
        if (surface_defaults) {
            o->friction = 10000;
            o->hardness = 1.0;
        }
    }
    memset(mod_world.env_joints, 0, sizeof(mod_world.env_joints));
    for (int b = 0; b < MOD_BLOCKS; b++) {
        memcpy(mod_bodies[b], default_bodies, sizeof(mod_bodies[b]));
        memcpy(mod_joints[b], default_joints, sizeof(mod_joints[b]));
        for (int j = 0; j <= NUM_JOINTS; j++)
            mod_joints[b][j].dm_threshold = -1;
    }
    mod_world.use_model = 0;
    mod_world.model_name[0] = 0;
}

void reset_parser()
{
    target = T_NONE;
    player_index = 0;
    all_players_same = 1;
    clear_selection();
    envobj_index = 0;
    envobj_joint_index = 0;
    mod_message[0] = 0;
    mod_version = 0;
}

bool world_file_too_large(FILE *f, const char *name)
{
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= WORLD_FILE_LIMIT)
        return false;
    log_print("World file %s refused: not a file of at most %li bytes\n", name, WORLD_FILE_LIMIT);
    return true;
}

// Reads f line by line (a line longer than the buffer arrives in pieces).
void parse_file(FILE *f, bool editor)
{
    char buf[2048];
    while (fgets(buf, sizeof buf, f))
        parse_line(buf, editor);
}

int load(const char *name, bool is_path, bool editor)
{
    char n[256];
    n_strncpyz(n, name ? name : "", sizeof n);

    init_game_rules(!editor && get_gamestate()->game_type == 1, &mod_game_rules);
    n_strncpyz(mod_game_rules.mod, n, sizeof mod_game_rules.mod);

    mod_world.custom_surface = 0;
    reset_objects(true);
    reset_parser();
    set_world_defaults(&mod_world);

    FILE *f = nullptr;
    if (cmdline_path[0] && strcmp(n, cmdline_base) == 0)
        f = fopen(cmdline_path, "r");
    // A name from a server, a replay or a rule becomes a path under
    // data/mod/: one that could leave that folder is never opened. A path
    // is what the player typed on the command line.
    if (f) {
    } else if (is_path && n[0]) {
        f = fopen(kvdata(n, 0), "r");
    } else if (path_is_safe(n, false)) {
        f = fopen(kvdata(va("data/mod/%s", n), 0), "r");
    }
    if (!f && path_is_safe(n, false)) {
        find_mod(n);
        f = fopen(kvdata(va("data/mod/%s", n), 0), "r");
    }
    if (!f) {
        log_print("Unable to open mod data/mod/%s\n", n);
        return 1;
    }

    if (world_file_too_large(f, n)) {
        fclose(f);
        return 1;
    }
    changed_version = 0;
    changed_player_obj = 0;
    set_replay_version(13);
    load_messages = 0;
    parse_file(f, editor);
    drop_axisless_joints();
    load_messages = -1;
    if (!changed_version && changed_player_obj)
        set_replay_version(10);
    fclose(f);
    return 0;
}

// Whether entry names a world file equal to base.
bool world_entry_is(const char *entry, const char *base)
{
    return strstr(entry, ".kvm") && strcmp(entry, base) == 0;
}

} // namespace

int get_body_index(const char *name)
{
    for (int i = 0; i < NUM_BODIES; i++)
        if (bodies[i].name && strcmp(name, bodies[i].name) == 0)
            return i;
    return -1;
}

int get_joint_index(const char *name)
{
    for (int i = 0; i < NUM_JOINTS; i++)
        if (joints[i].name && strcmp(name, joints[i].name) == 0)
            return i;
    if (strcmp(name, "l_axilla") == 0)
        return 7;
    return -1;
}

void parse_mod_cmd(const char *line)
{
    parse_line(line, false);
}

void parse_modmaker_cmd(const char *line)
{
    parse_line(line, true);
}

void log_print(const char *fmt, ...)
{
    if (get_gamestate()->game_type == 1)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(consoleMessage2, sizeof consoleMessage2, fmt, ap);
    va_end(ap);

    if (strcmp(consoleMessage2, prevMessage) != 0) {
        // A hostile file of a million bad lines would write a line each.
        if (load_messages >= 0 && load_messages++ >= WORLD_MESSAGE_LIMIT) {
            if (load_messages == WORLD_MESSAGE_LIMIT + 1) {
                const char *more = "Too many messages: the rest of this world's are left out\n";
                fputs(more, stderr);
                push_chat_message(more, 4);
            }
            return;
        }
        fputs(consoleMessage2, stderr);
        char chat[2048];
        n_strncpyz(chat, consoleMessage2, sizeof chat);
        push_chat_message(strip(chat), 4);
        int len = (int)strlen(consoleMessage2);
        if (consolePos + len + 1 > (int)sizeof consoleMessage) {
            consolePos = 0;
            consoleMessage[0] = 0;
        }
        memcpy(consoleMessage + consolePos, consoleMessage2, len + 1);
        lastLineEnd = consolePos + len;
        if (len > 0 && consoleMessage2[len - 1] == '\n')
            lastLineEnd--;
        consolePos += len;
        n_strncpyz(prevMessage, consoleMessage2, sizeof prevMessage);
        sameMessage = 0;
    } else {
        sameMessage++;
        // The count goes before the line end and replaces the last count.
        char tail[32];
        bool newline = consolePos > lastLineEnd;
        snprintf(tail, sizeof tail, " x%i%s", sameMessage + 1, newline ? "\n" : "");
        int tlen = (int)strlen(tail);
        if (lastLineEnd + tlen + 1 <= (int)sizeof consoleMessage) {
            memcpy(consoleMessage + lastLineEnd, tail, tlen + 1);
            consolePos = lastLineEnd + tlen;
        }
    }
    consoleUpdate = true;
    fflush(stderr);
}

void log_clear()
{
    consoleMessage[0] = 0;
    consolePos = 0;
    lastLineEnd = 0;
    prevMessage[0] = 0;
    sameMessage = 0;
    consoleUpdate = true;
}

void find_mod(char *name)
{
    const char *slash = strrchr(name, '/');
    char base[256];
    n_strncpyz(base, slash ? slash + 1 : name, sizeof base);
    // The listings exist once start-up made them.
    if (dirfiles.size() <= 2)
        return;

    refresh_mods_list("", -1);
    // Copy the top-level listing: each subfolder look-up re-reads list 2.
    kv_vector<char *> *top = get_dir_files(2);
    int count = top ? top->size() : 0;
    char(*entries)[DIRFILES_NAME_SIZE] = new char[count > 0 ? count : 1][DIRFILES_NAME_SIZE];
    for (int i = 0; i < count; i++)
        n_strncpyz(entries[i], (*top)[i], DIRFILES_NAME_SIZE);

    for (int i = 0; i < count; i++) {
        const char *e = entries[i];
        if (strstr(e, ".kvm")) {
            if (strcmp(e, base) == 0)
                break;
            continue;
        }
        if (strcmp(e, "..") == 0 || strcmp(e, ".") == 0)
            continue;
        refresh_mods_list(e, -1);
        kv_vector<char *> *sub = get_dir_files(2);
        int m = sub ? sub->size() : 0;
        for (int k = 0; k < m; k++) {
            if (world_entry_is((*sub)[k], base)) {
                char found[256];
                snprintf(found, sizeof found, "%s/%s", e, (*sub)[k]);
                n_strncpyz(name, found, 256);
                refresh_mods_list("", -1);
                delete[] entries;
                return;
            }
        }
    }
    refresh_mods_list("", -1);
    delete[] entries;
}

void set_command_line_world(const char *path)
{
    n_strncpyz(cmdline_path, path ? path : "", sizeof cmdline_path);
    const char *slash = strrchr(cmdline_path, '/');
    n_strncpyz(cmdline_base, slash ? slash + 1 : cmdline_path, sizeof cmdline_base);
}

bool world_file_found(const char *name)
{
    if (!name || !path_is_safe(name, false))
        return false;
    if (cmdline_path[0] && strcmp(name, cmdline_base) == 0)
        return true;
    if (file_exists(kvdata(va("data/mod/%s", name), 0)))
        return true;
    char n[256];
    n_strncpyz(n, name, sizeof n);
    find_mod(n);
    return strcmp(n, name) != 0;
}

int file_load_mod(const char *name, bool is_path)
{
    return load(name, is_path, false);
}

int file_load_modmaker(const char *name)
{
    return load(name, false, true);
}

world_t *get_mod_world()
{
    if (all_players_same) {
        for (int s = 0; s < MAX_PLAYERS; s++) {
            mod_world.body_tables[s] = mod_bodies[0];
            mod_world.joint_tables[s] = mod_joints[0];
        }
    } else {
        int n = get_worldstate()->num_players;
        if (n < 1 || n > MOD_BLOCKS)
            n = n < 1 ? 1 : MOD_BLOCKS;
        for (int s = 0; s < MAX_PLAYERS; s++) {
            mod_world.body_tables[s] = mod_bodies[s == 0 ? 0 : s % n];
            mod_world.joint_tables[s] = mod_joints[s == 0 ? 0 : s % n];
        }
    }
    mod_world.version = mod_version;
    n_strncpyz(mod_world.message, mod_message, sizeof mod_world.message);
    return &mod_world;
}

void init_mod_world_environment()
{
    reset_objects(false);
}

int load_custom_mod(int player, const char *name)
{
    player_index = (player >= 0 && player < MOD_BLOCKS) ? player : 0;
    all_players_same = 0;
    target = T_NONE;
    clear_selection();
    mod_message[0] = 0;
    mod_version = 0;
    // The player's name becomes the folder of custom/<name>/.
    if (!path_is_safe(name, true)) {
        fprintf(stderr, "Refused player folder \"%s\"\n", name ? name : "");
        return 1;
    }
    FILE *f = fopen(kvdata(va("custom/%s/rpg.kvm", name), 0), "r");
    if (!f) {
        printf("Unable to open mod custom/%s/rpg.kvm\n", name);
        return 1;
    }
    if (world_file_too_large(f, name)) {
        fclose(f);
        return 1;
    }
    load_messages = 0;
    parse_file(f, false);
    drop_axisless_joints();
    load_messages = -1;
    fclose(f);
    return 0;
}
