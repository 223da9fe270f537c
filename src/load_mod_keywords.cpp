// The world-file keyword parser: one table of keyword rows, read by one
// line reader. A row is either a keyword with a handler of its own or a
// value of the selected body, joint, object or object joint (its argument
// reader, count, bound and scale, and the field it sets in each section).
#include "load_mod.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "damage.h"
#include "figure.h"
#include "kv_chat.h"
#include "load_mod_local.h"
#include "options.h"
#include "rules.h"
#include "string_util.h"
#include "util.h"
#include "world.h"
#include "world_shader.h"

namespace load_mod_parser
{

int player_index = 0;
int all_players_same = 1;
int changed_version = 0;
int changed_player_obj = 0;

} // namespace load_mod_parser

using namespace load_mod_parser;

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
int body_index = -1;
int joint_index = -1;
int envobj_index = 0;
int envobj_joint_index = 0;

constexpr double DEG2RAD = M_PI / 180.0;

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
    return read_number_list(p, max, out, [](const char *s, char **end) { return strtod(s, end); });
}

// The values are read as doubles and stored as floats for the physics
// engine: each stays within the bounds of load_mod.h.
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
    if (world_values_bounded(v, n, limit))
        return 0;
    if (!all_finite(v, n)) {
        log_print("arguments negative\n");
        return 1;
    }
    for (int i = 0; i < n; i++) {
        if (!value_in_bounds(v[i], limit)) {
            log_print("argument out of range (%g)\n", v[i]);
            return 1;
        }
    }
    return 1;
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

// ---- The keyword rows

// The rows a line can change a field of, in the order of a keyword row's
// fields.
enum { AT_BODY, AT_JOINT, AT_OBJ, AT_OBJJOINT, AT_ROWS };

// A field of the selected row: its offset and the writer for its type;
// no writer where that section's rows have no such field.
struct field_t {
    size_t off;
    void (*write)(void *field, const double *v, int n, double scale);
};

template <class T> void write_as(void *field, const double *v, int n, double scale)
{
    put((T *)field, v, n, scale);
}
template <class T> constexpr field_t field_at(size_t off)
{
    return {off, write_as<std::remove_all_extents_t<T>>};
}
#define AT(row, member) field_at<decltype(row::member)>(offsetof(row, member))
constexpr field_t NO{0, nullptr};

// A value row marks the figure as changed by the file when it sets a body
// or joint field (the replay version then follows the figure's).
const int MARKS_FIGURE = 1;
// sides: a body's box must have a volume.
const int SOLID = 2;

struct mod_cmd_t {
    const char *keyword;
    int (*handler)(const mod_cmd_t &row, const char *param);
    int mask;
    int needs_param;
    // The rows that set_values (or the sides reader) serves: the reader of
    // the argument, the count of numbers it reads (sides: the fewest it
    // accepts), their bound and scale, the field of each section, the
    // refusal of any other section, a check once the field is known.
    int (*read)(const mod_cmd_t &row, const char *param, double *v);
    int count;
    double limit;
    double scale;
    std::array<field_t, AT_ROWS> at;
    const char *refusal;
    int (*check)(const double *v, const char *param);
    int flags;
};

// The selected row and which of a keyword row's fields applies to it
// (*at); nullptr in a section with no rows.
void *selected_row(int *at)
{
    switch (target) {
    case T_BODY:
        *at = AT_BODY;
        return cur_body();
    case T_JOINT:
        *at = AT_JOINT;
        return cur_joint();
    case T_ENVOBJ:
        *at = AT_OBJ;
        return cur_obj();
    case T_ENVJOINT:
        *at = AT_OBJJOINT;
        return cur_objjoint();
    }
    return nullptr;
}

void store(const field_t &f, void *row, const double *v, int n, double scale = 1)
{
    if (f.write)
        f.write((char *)row + f.off, v, n, scale);
}

// The argument of a value row, read into v; 0 when accepted.

int read_numbers(const mod_cmd_t &row, const char *param, double *v)
{
    return read_exact(param, row.count, v, row.keyword, row.limit);
}

// One number as atof reads it (text reads as 0).
int read_number(const mod_cmd_t &row, const char *param, double *v)
{
    v[0] = atof(param);
    return refuse_nonfinite(v, 1, row.limit);
}

int read_any_number(const mod_cmd_t &, const char *param, double *v)
{
    v[0] = atof(param);
    return 0;
}

int read_int(const mod_cmd_t &, const char *param, double *v)
{
    v[0] = atoi(param);
    return 0;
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

int read_switch(const mod_cmd_t &row, const char *param, double *v)
{
    int i;
    if (read_01(param, row.keyword, &i))
        return 1;
    v[0] = i;
    return 0;
}

int read_range(const mod_cmd_t &row, const char *param, double *v)
{
    if (read_numbers(row, param, v))
        return 1;
    if (v[0] < v[1]) {
        log_print("high stop < low stop (\"%s\")\n", param);
        return 1;
    }
    return 0;
}

int read_shape(const mod_cmd_t &, const char *param, double *v)
{
    if (!strcmp(param, "sphere"))
        v[0] = SHAPE_SPHERE;
    else if (!strcmp(param, "box"))
        v[0] = SHAPE_BOX;
    else if (!strcmp(param, "cylinder"))
        v[0] = SHAPE_CCYLINDER;
    else {
        log_print("No such shape (%s)\n", param);
        return 1;
    }
    return 0;
}

int read_material(const mod_cmd_t &, const char *param, double *v)
{
    if (!strcmp(param, "flesh"))
        v[0] = 0;
    else if (!strcmp(param, "steel"))
        v[0] = 1;
    else {
        log_print("Unknown material (%s)\n", param);
        return 1;
    }
    return 0;
}

int read_hardness(const mod_cmd_t &, const char *param, double *v)
{
    double h = atof(param);
    if (std::isnan(h))
        h = 0;
    v[0] = h < 0 ? 0 : h > 10 ? 10 : h;
    return 0;
}

// A negative threshold is the rules' value: -1 from version 13 on.
int read_dm_threshold(const mod_cmd_t &, const char *param, double *v)
{
    int n = atoi(param);
    if (n < 0)
        n = (changed_version && mod_version >= 13) ? -1 : 0;
    v[0] = n;
    return 0;
}

// A hinge turns about a direction: the physics engine refuses none.
int check_axis(const double *v, const char *param)
{
    if ((float)v[0] == 0 && (float)v[1] == 0 && (float)v[2] == 0) {
        log_print("invalid axis (\"%s\")\n", param);
        return 1;
    }
    return 0;
}

// A body's mass is its density times its volume: it must be positive.
int check_density(const double *v, const char *)
{
    if (!std::isfinite(v[0]) || v[0] <= 0) {
        log_print("arguments negative\n");
        return 1;
    }
    return refuse_nonfinite(v, 1) || refuse_tiny(v, 1, WORLD_MASS_MIN);
}

// The reader of the value rows: the argument, then the field the row names
// for the selected body, joint, object or object joint.
int set_values(const mod_cmd_t &row, const char *param)
{
    double v[4];
    if (row.read(row, param, v))
        return 1;
    if (no_selection())
        return 0;
    int at;
    void *selected = selected_row(&at);
    if (!selected || !row.at[at].write) {
        log_print("%s", row.refusal);
        return 1;
    }
    if (row.check && row.check(v, param))
        return 1;
    store(row.at[at], selected, v, row.count, row.scale);
    if ((row.flags & MARKS_FIGURE) && (at == AT_BODY || at == AT_JOINT))
        changed_player_obj = 1;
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
template <int section> int mod_cmd_open(const mod_cmd_t &, const char *)
{
    return open_section(section);
}
int mod_cmd_none(const mod_cmd_t &, const char *)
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

int mod_cmd_body(const mod_cmd_t &, const char *param)
{
    return select_row(get_body_index(param), "body", param, &body_index, &joint_index, T_BODY);
}

int mod_cmd_joint(const mod_cmd_t &, const char *param)
{
    return select_row(get_joint_index(param), "joint", param, &joint_index, &body_index, T_JOINT);
}

int mod_cmd_player(const mod_cmd_t &, const char *param)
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

int mod_cmd_env_obj(const mod_cmd_t &, const char *param)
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

int mod_cmd_env_obj_joint(const mod_cmd_t &, const char *param)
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

int mod_cmd_version(const mod_cmd_t &, const char *param)
{
    mod_version = atoi(param);
    changed_version = 1;
    set_replay_version(mod_version);
    return 0;
}

int mod_cmd_message(const mod_cmd_t &, const char *param)
{
    n_strncpyz(mod_message, param, sizeof mod_message);
    if (get_gamestate()->replay_mode == 0 && !mod_message_quiet)
        push_chat_message(mod_message, 4);
    return 0;
}

int mod_cmd_gravity(const mod_cmd_t &, const char *param)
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

int mod_cmd_numplayers(const mod_cmd_t &, const char *param)
{
    set_game_rule("numplayers", param, &mod_game_rules);
    return 0;
}

int mod_cmd_world_shader(const mod_cmd_t &, const char *param)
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

// ---- Values of the selection that set_values does not serve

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

// The refusal of sides that cannot size the shape; nullptr when they fit.
// A mass spread over a flat box has no inertia, which the physics engine
// refuses: a solid box needs three sides.
const char *sides_misfit(const double *v, int shape, bool solid)
{
    if (shape == SHAPE_CCYLINDER && !(v[0] > 0 && v[1] > 0))
        return "invalid cylinder body size";
    if (shape == SHAPE_SPHERE && !(v[0] > 0))
        return "invalid sphere body size";
    if (shape == SHAPE_BOX && solid && !(v[0] > 0 && v[1] > 0 && v[2] > 0))
        return "invalid box size";
    return nullptr;
}

// Checks sides against the shape they size; 0 when acceptable.
int check_sides(const double *v, int shape, bool solid)
{
    if (refuse_negative(v) || refuse_tiny(v, 3, WORLD_SIZE_MIN))
        return 1;
    if (const char *refusal = sides_misfit(v, shape, solid)) {
        log_print("%s\n", refusal);
        return 1;
    }
    return 0;
}

// sides and alt_sides: up to three sizes, at least row.count of them; the
// size checks come first whatever the section. A shape line may follow
// the sides of a body or object, so those are held against its shape only
// once the file is read (check_sized_rows); the grip sides of alt_sides
// against the body's shape of the moment.
int mod_cmd_sides(const mod_cmd_t &row, const char *param)
{
    double v[3] = {0, 0, 0};
    if (read_floats(param, 3, v) < row.count) {
        log_print("not enough arguments to %s\n", row.keyword);
        return 1;
    }
    if (refuse_nonfinite(v, 3, WORLD_LENGTH_LIMIT))
        return 1;
    if (no_selection())
        return 0;
    int at;
    void *selected = selected_row(&at);
    if (selected && row.at[at].write) {
        if (row.flags & SOLID) {
            if (refuse_negative(v) || refuse_tiny(v, 3, WORLD_SIZE_MIN))
                return 1;
        } else if (check_sides(v, cur_body()->shape, false)) {
            return 1;
        }
        store(row.at[at], selected, v, 3);
        return 0;
    }
    if (refuse_negative(v))
        return 1;
    log_print("%s statement out of context\n", row.keyword);
    return 1;
}

int mod_cmd_radius(const mod_cmd_t &, const char *param)
{
    double r = fabs(atof(param));
    if (refuse_nonfinite(&r, 1, WORLD_LENGTH_LIMIT) || refuse_tiny(&r, 1, WORLD_SIZE_MIN))
        return 1;
    if (no_selection())
        return 0;
    if (target == T_BODY) {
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

int mod_cmd_color(const mod_cmd_t &, const char *param)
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

int mod_cmd_thrust(const mod_cmd_t &, const char *param)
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

int mod_cmd_mass(const mod_cmd_t &, const char *param)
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

int mod_cmd_bounce(const mod_cmd_t &, const char *param)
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

int mod_cmd_friction(const mod_cmd_t &, const char *param)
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

int mod_cmd_use_model(const mod_cmd_t &, const char *param)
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

int mod_cmd_model_name(const mod_cmd_t &, const char *param)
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

// ---- Triggers

int mod_cmd_trig_id(const mod_cmd_t &, const char *param)
{
    return set_trigger(cur_trigger, "target %i doesn't support triggers\n", [&](trigger_t *t) {
        t->trig_id = atoi(param);
        memset(t->trig_color, 0, sizeof t->trig_color);
        t->trig_color_set = 0;
        t->color_active = 0;
        t->sound_played = 0;
    });
}

int mod_cmd_trig_mask(const mod_cmd_t &, const char *param)
{
    return set_trigger(cur_trigger, "target doesn't support triggers %i\n",
                       [&](trigger_t *t) { t->trig_mask = atoi(param); });
}

int mod_cmd_trig_action(const mod_cmd_t &, const char *param)
{
    return set_trigger(cur_trigger, "target %i doesn't support triggers\n",
                       [&](trigger_t *t) { t->trig_action = atoi(param); });
}

int mod_cmd_trig_color(const mod_cmd_t &, const char *param)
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

int mod_cmd_trig_sound(const mod_cmd_t &, const char *param)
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

int mod_cmd_trig_score(const mod_cmd_t &, const char *param)
{
    return set_trigger(score_trigger, "target %i doesn't support score\n",
                       [&](trigger_t *t) { t->trig_score = atoi(param); });
}

int mod_cmd_trig_score_once(const mod_cmd_t &, const char *param)
{
    return set_trigger(score_trigger, "target %i doesn't support score\n",
                       [&](trigger_t *t) { t->trig_score_once = atoi(param) != 0 ? 1 : 0; });
}

// ---- The table

// The rows of the three kinds: a keyword with a handler of its own, a value
// of the selection and the sides.
constexpr mod_cmd_t key(const char *keyword, int (*handler)(const mod_cmd_t &, const char *),
                        int mask, int needs_param)
{
    mod_cmd_t row{};
    row.keyword = keyword;
    row.handler = handler;
    row.mask = mask;
    row.needs_param = needs_param;
    return row;
}

constexpr mod_cmd_t value(const char *keyword, int mask,
                          int (*read)(const mod_cmd_t &, const char *, double *), int count,
                          double limit, double scale, std::array<field_t, AT_ROWS> at,
                          const char *refusal, int (*check)(const double *, const char *) = nullptr,
                          int flags = 0)
{
    mod_cmd_t row = key(keyword, set_values, mask, 1);
    row.read = read;
    row.count = count;
    row.limit = limit;
    row.scale = scale;
    row.at = at;
    row.refusal = refusal;
    row.check = check;
    row.flags = flags;
    return row;
}

constexpr mod_cmd_t sides(const char *keyword, int mask, int fewest,
                          std::array<field_t, AT_ROWS> at, int flags)
{
    mod_cmd_t row =
        value(keyword, mask, nullptr, fewest, WORLD_LENGTH_LIMIT, 1, at, nullptr, nullptr, flags);
    row.handler = mod_cmd_sides;
    return row;
}

// A value row's fields: body, joint, object, object joint.
#define B(m) AT(body_t, m)
#define J(m) AT(joint_t, m)
#define O(m) AT(envObj_data_t, m)
#define OJ(m) AT(envJoint_data_t, m)

constexpr double LEN = WORLD_LENGTH_LIMIT, VAL = WORLD_VALUE_LIMIT;

// The keyword rows (find_row looks a keyword up).
const mod_cmd_t mod_cmds[] = {
    key("joint", mod_cmd_joint, 0x1, 1),
    key("body", mod_cmd_body, 0x1, 1),
    key("world", mod_cmd_open<T_WORLD>, 0x1, 0),
    key("gravity", mod_cmd_gravity, 0x1, 1),
    key("friction", mod_cmd_friction, 0x18, 1),
    key("bounce", mod_cmd_bounce, 0x10, 1),
    key("version", mod_cmd_version, 0x1, 1),
    key("message", mod_cmd_message, 0x1, 1),
    sides("sides", 0x14, 1, {B(sides), NO, O(sides), NO}, SOLID),
    sides("alt_sides", 0x14, 2, {B(grip_sides), NO, NO, NO}, 0),
    value("range", 0x14, read_range, 2, VAL, 1, {NO, J(range), NO, OJ(range)},
          "range statement out of context\n"),
    value("strength", 0x14, read_number, 1, VAL, 1, {NO, J(strength), NO, OJ(strength)},
          "strength statement out of context\n"),
    value("velocity", 0x14, read_number, 1, VAL, 1, {NO, J(velocity), NO, OJ(velocity)},
          "velocity statement out of context\n"),
    value("pos", 0x16, read_numbers, 3, LEN, 1, {B(pos), J(pos), O(pos), OJ(pos)},
          "pos statement out of context\n", nullptr, MARKS_FIGURE),
    key("radius", mod_cmd_radius, 0x16, 1),
    value("shape", 0x14, read_shape, 1, VAL, 1, {B(shape), NO, O(shape), NO},
          "shape statement out of context\n"),
    value("material", 0x16, read_material, 1, VAL, 1, {B(material), J(material), O(material), NO},
          "material statement out of context\n"),
    value("flag", 0x14, read_int, 1, VAL, 1, {B(flag), J(flag), O(flag), NO},
          "flag statement out of context\n"),
    key("color", mod_cmd_color, 0x1e, 1),
    value("visible", 0x14, read_switch, 1, VAL, 1, {NO, NO, O(visible), OJ(visible)},
          "visible statement out of context\n"),
    value("force", 0x14, read_numbers, 3, VAL, 1, {B(force), NO, O(force), NO},
          "force statement out of context\n"),
    key("thrust", mod_cmd_thrust, 0x14, 1),
    key("blood", mod_cmd_open<T_BLOOD>, 0x1, 0),
    value("rot", 0x16, read_numbers, 3, VAL, DEG2RAD, {B(rot), NO, O(rot), NO},
          "rotate statement out of context\n"),
    value("axis", 0x2, read_numbers, 3, VAL, 1, {NO, J(axis), NO, OJ(axis)},
          "axis statement out of context\n", check_axis),
    key("hold", mod_cmd_open<T_HOLD>, 0x1, 0),
    key("relax", mod_cmd_open<T_RELAX>, 0x1, 0),
    key("hold_active", mod_cmd_open<T_HOLD_ACTIVE>, 0x1, 0),
    key("relax_active", mod_cmd_open<T_RELAX_ACTIVE>, 0x1, 0),
    key("player", mod_cmd_player, 0x1, 1),
    key("gamerule", mod_cmd_open<T_GAMERULE>, 0x1, 0),
    key("env_obj", mod_cmd_env_obj, 0x1, 1),
    key("mass", mod_cmd_mass, 0x10, 1),
    value("density", 0x4, read_any_number, 1, VAL, 1, {B(density), NO, NO, NO},
          "density statement out of context\n", check_density),
    value("dm_threshold", 0x2, read_dm_threshold, 1, VAL, 1, {NO, J(dm_threshold), NO, NO},
          "dm_threshold statement out of context\n"),
    key("env_obj_joint", mod_cmd_env_obj_joint, 0x1, 1),
    key("trig_id", mod_cmd_trig_id, 0x16, 1),
    key("trig_mask", mod_cmd_trig_mask, 0x16, 1),
    key("trig_action", mod_cmd_trig_action, 0x16, 1),
    key("trig_color", mod_cmd_trig_color, 0x16, 1),
    key("trig_sound", mod_cmd_trig_sound, 0x16, 1),
    key("trig_score", mod_cmd_trig_score, 0x16, 1),
    key("trig_score_once", mod_cmd_trig_score_once, 0x16, 1),
    key("dismember", mod_cmd_none, 0x16, 0),
    value("point_hit", 0x16, read_int, 1, VAL, 1, {B(point_hit), J(point_hit), NO, NO},
          "point_hit statement out of context\n"),
    value("point_dm", 0x16, read_int, 1, VAL, 1, {NO, J(point_dm), NO, NO},
          "point_dm statement out of context\n"),
    key("world_shader", mod_cmd_world_shader, 0x8, 1),
    key("use_model", mod_cmd_use_model, 0x18, 1),
    key("model_name", mod_cmd_model_name, 0x18, 1),
    value("hardness", 0x16, read_hardness, 1, VAL, 1, {B(hardness), J(hardness), O(hardness), NO},
          "Unexpected hardness command\n"),
    key("numplayers", mod_cmd_numplayers, 0x1, 1),
    key(nullptr, nullptr, 0, 0),
};

// The rows by the first letter of their keyword, in table order: a line
// is compared with those alone (a world loads some thousand lines).
struct keyword_index_t {
    std::vector<const mod_cmd_t *> rows[128];
    keyword_index_t()
    {
        for (const mod_cmd_t *row = mod_cmds; row->keyword; row++)
            rows[(unsigned char)row->keyword[0] & 127].push_back(row);
    }
};

// The row of the keyword of klen bytes at s; nullptr for none.
const mod_cmd_t *find_row(const char *s, size_t klen)
{
    static const keyword_index_t index;
    unsigned char first = (unsigned char)s[0];
    if (first >= 128)
        return nullptr;
    for (const mod_cmd_t *row : index.rows[first])
        if (strncmp(row->keyword, s, klen) == 0 && row->keyword[klen] == 0)
            return row;
    return nullptr;
}

} // namespace

namespace load_mod_parser
{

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
    const mod_cmd_t *row = find_row(s, klen);
    if (!row) {
        if (editor)
            log_print("parse_mod_cmd no op found %s\n", s);
        else
            fprintf(stderr, "parse_mod_cmd no op found %s\n", s);
        return;
    }
    if (!row->needs_param) {
        row->handler(*row, nullptr);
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
    row->handler(*row, param);
}

void check_sized_rows()
{
    const char *shapes[] = {"sphere", "box", "cylinder"}; // by SHAPE_*
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        envObj_data_t *o = &mod_world.env_objects[i];
        if (!o->defined)
            continue;
        if (const char *refusal = sides_misfit(o->sides, o->shape, true)) {
            log_print("Environment object %d refused: %s (%g %g %g for a %s), sides 0.5 0.5 0.5 "
                      "kept\n",
                      i + 1, refusal, o->sides[0], o->sides[1], o->sides[2],
                      o->shape < 3 ? shapes[o->shape] : "box");
            o->sides[0] = o->sides[1] = o->sides[2] = 0.5;
        }
    }
    for (int b = 0; b < MOD_BLOCKS; b++) {
        for (int i = 0; i < NUM_BODIES; i++) {
            body_t *r = &mod_bodies[b][i];
            double v[3] = {r->sides[0], r->sides[1], r->sides[2]};
            if (const char *refusal = sides_misfit(v, r->shape, true)) {
                log_print("Body %s refused: %s (%g %g %g for a %s), its default shape "
                          "and sides kept\n",
                          default_bodies[i].name ? default_bodies[i].name : "?", refusal, v[0],
                          v[1], v[2], r->shape >= 0 && r->shape < 3 ? shapes[r->shape] : "box");
                r->shape = default_bodies[i].shape;
                memcpy(r->sides, default_bodies[i].sides, sizeof r->sides);
            }
        }
    }
}

void reset()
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

void start_player_file(int player)
{
    player_index = player;
    all_players_same = 0;
    target = T_NONE;
    clear_selection();
    mod_message[0] = 0;
    mod_version = 0;
}

} // namespace load_mod_parser

bool world_values_bounded(const double *v, int n, double limit)
{
    for (int i = 0; i < n; i++)
        if (!value_in_bounds(v[i], limit))
            return false;
    return true;
}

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
