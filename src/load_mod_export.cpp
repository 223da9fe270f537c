// World file writers: the plain style of /exportworld and /exportrules and
// the editor's Export and working copy.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "figure.h"
#include "kv_game.h"
#include "load_mod.h"
#include "rules.h"
#include "save_file.h"
#include "string_util.h"
#include "world.h"
#include "world_shader.h"

// Turns a world definition and match rules back into the keyword lines that parse_line reads. Each
// exporter opens a KvmWriter, gives up with 1 if that failed, sends its text through line() and
// returns what finish() reports. export_world puts out full body and joint rows, while
// export_editor first marks the rows that differ from the defaults and writes just those. The
// reader depends on the order of lines: version before joint thresholds, world-wide friction and
// model lines before the first env_obj, and objects before the joints that link them. MOD_BLOCKS
// bounds the player tables walked here.
#define MOD_BLOCKS 4

// ---- Writers

namespace
{

// Rotations are held in radians and written in degrees; the parser scales rot lines by pi / 180 on
// the way back. A stored 1.5707963 is written as about 90.
const double RAD2DEG = 57.29577951308232;

// The colour line of a body part or joint in the plain style and in the
// editor's.
const char *const PLAIN_COLOR = "      color %f %f %f";
const char *const EDITOR_COLOR = "      color %.8f %.8f %.8f";

// One world file being written: every line through the one save routine,
// so a failed write or close keeps the old file and reports 1.
class KvmWriter
{
  public:
    // A failed open is logged here and shows afterwards as a null fp(): line() then writes nothing
    // and finish() returns 1. scratch is for a file that is rewritten often and gives up the sync.
    KvmWriter(const char *path, const char *eol, bool scratch = false) : eol(eol)
    {
        n_strncpyz(name, path, sizeof name);
        if (scratch)
            save.skipSync();
        if (!save.open(path, "w"))
            log_print("Unable to open %s %s\n", path, strerror(errno));
    }
    bool ok() const { return save.fp() != nullptr; }
    // fmt carries no line end, since eol is added after it. The format attribute counts the
    // implicit this as argument 1, hence 2 and 3. Write errors are not looked at here; the result
    // comes from finish().
    void line(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!save.fp())
            return;
        va_list ap;
        va_start(ap, fmt);
        vfprintf(save.fp(), fmt, ap);
        va_end(ap);
        fputs(eol, save.fp());
    }
    // Must follow the last line(): the result of the whole file is known only once commit() has
    // answered.
    int finish()
    {
        if (!save.fp())
            return 1;
        if (!save.commit()) {
            log_print("Unable to write %s\n", name);
            return 1;
        }
        return 0;
    }

  private:
    SaveFile save;
    // Kept as a pointer, not copied, so the text must outlive the writer; the callers pass string
    // literals.
    const char *eol;
    // A copy of the path for the message in finish().
    char name[512];
};

// The inverse of the parser's read_shape. A value without a word gives nullptr, and callers must
// test for it before printing.
const char *shape_word(int shape)
{
    switch (shape) {
    case SHAPE_SPHERE:
        return "sphere";
    case SHAPE_BOX:
        return "box";
    case SHAPE_CCYLINDER:
        return "cylinder";
    }
    return nullptr;
}

// The inverse of read_material: 0 is flesh, 1 is steel, and any other value gives nullptr so that
// no line is written for it.
const char *material_word(int material)
{
    return material == 0 ? "flesh" : material == 1 ? "steel" : nullptr;
}

// The player count comes from the current world state, not from the world being exported, and is
// held within 1 to MOD_BLOCKS because it indexes the player tables: 0 gives 1, and 6 gives 4.
int num_match_players()
{
    int n = get_worldstate()->num_players;
    return n < 1 ? 1 : n > MOD_BLOCKS ? MOD_BLOCKS : n;
}

// The section stays open until another section keyword is read, and meanwhile the parser offers
// each line to the rules before it looks for a keyword. Row 0 of settings is skipped, and the
// first row without a name ends the list.
void write_rules(KvmWriter &w, const game_rules_t *rules)
{
    int form = get_gamestate()->game_type;
    w.line("gamerule");
    for (int i = 1; i < NUM_SETTINGS_LOOKUP && settings[i].name; i++)
        w.line("   %s %s", settings[i].name, get_game_rule(settings[i].name, form, rules));
}

// Trigger lines of a body part, joint or object; fmt4 is the colour form.
void write_trigger(KvmWriter &w, const char *ind, const trigger_t &t, const char *fmt4, bool score,
                   bool all)
{
    // An id of 0 stands for no trigger, so the other trigger fields are not written either.
    if (!t.trig_id)
        return;
    // The id has to come before the colour: reading trig_id clears trig_color and trig_color_set,
    // so a colour line above it would be lost on load.
    w.line("%strig_id %i", ind, t.trig_id);
    w.line("%strig_mask %i", ind, t.trig_mask);
    w.line("%strig_action %i", ind, t.trig_action);
    // Tested even when every value is wanted, because reading a trig_color line sets
    // trig_color_set: writing an unset colour would load back as a set one.
    if (t.trig_color_set) {
        char f[64];
        // Builds the line's format from the colour form; the doubled percent sign leaves the %s
        // for the indent. With "%.2f" the result is "%strig_color %.2f %.2f %.2f %.2f".
        snprintf(f, sizeof f, "%%strig_color %s %s %s %s", fmt4, fmt4, fmt4, fmt4);
        w.line(f, ind, t.trig_color[0], t.trig_color[1], t.trig_color[2], t.trig_color[3]);
    }
    if (all || t.trig_sound >= 1)
        w.line("%strig_sound %i", ind, t.trig_sound);
    // Objects pass false, because the parser accepts the score lines only in a body or joint
    // section.
    if (!score)
        return;
    if (all || t.trig_score)
        w.line("%strig_score %i", ind, t.trig_score);
    if (all || t.trig_score_once)
        w.line("%strig_score_once %i", ind, all ? t.trig_score_once : 1);
}

// Compares exactly, with no tolerance, so even a difference smaller than the printed decimals
// counts as a change.
bool differs3(const float *a, const float *b)
{
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
}

// The lines a body part and a joint share, in the file's order: flag,
// material, colour (its line's format color_line), trigger (c4 its colour
// form) and points per hit, each where the writer writes every value (all)
// or it differs from the default d.
template <class R>
void write_part_tail(KvmWriter &w, const R &r, const R &d, const char *color_line, const char *c4,
                     bool all)
{
    // With all set, d has no effect on what is written, which is why export_world can pass the row
    // itself as its own default.
    if (all || r.flag != d.flag)
        w.line("      flag %d", r.flag);
    // A material without a word is left out even when every value is wanted, as the parser would
    // refuse the line.
    if ((all || r.material != d.material) && material_word(r.material))
        w.line("      material %s", material_word(r.material));
    if (all || differs3(r.color, d.color))
        w.line(color_line, r.color[0], r.color[1], r.color[2]);
    write_trigger(w, "      ", r.trigger, c4, true, all);
    if (all || r.point_hit != d.point_hit)
        w.line("      point_hit %d", r.point_hit);
}

// The hinge of a figure's joint or of an object joint in the plain style,
// each line indented by ind.
template <class R> void write_hinge(KvmWriter &w, const char *ind, const R &r)
{
    w.line("%spos %f %f %f", ind, r.pos[0], r.pos[1], r.pos[2]);
    w.line("%saxis %f %f %f", ind, r.axis[0], r.axis[1], r.axis[2]);
    // range[0] is the high stop and range[1] the low one; the parser refuses a range whose first
    // number is smaller than its second.
    w.line("%srange %f %f", ind, r.range[0], r.range[1]);
    w.line("%sstrength %f", ind, r.strength);
    w.line("%svelocity %f", ind, r.velocity);
}

// The world's figure colour: a file sets the first 20 entries of the colour
// scheme to one colour, so only that form can be written; another scheme
// is said once, not dropped silently.
void write_world_color(KvmWriter &w, const world_t *world)
{
    // Must match the number of entries that mod_cmd_color fills for a colour line in the world
    // section.
    const int n = 20;
    bool uniform = true, changed = false;
    for (int c = 0; c < n; c++) {
        if (differs3(world->color_scheme[c], world->color_scheme[0]))
            uniform = false;
        if (differs3(world->color_scheme[c], default_color_scheme[c]))
            changed = true;
    }
    if (!changed)
        return;
    if (!uniform) {
        // Kept for the life of the program, since the working copy is written at every edit and
        // would otherwise log the same line each time.
        static bool said = false;
        if (!said)
            log_print("The world's colour scheme has more than one colour: not written\n");
        said = true;
        return;
    }
    const float *c = world->color_scheme[0];
    // The section line is needed: the same color keyword sets a body, joint or object when one of
    // those is selected.
    w.line("world");
    w.line("   color %.8f %.8f %.8f", c[0], c[1], c[2]);
}

} // namespace

int export_gamerules(world_t *world, const char *path)
{
    (void)world;
    KvmWriter w(path, "\r\n");
    if (!w.ok())
        return 1;
    // These are the rules in force; the editor's writers use mod_game_rules instead.
    write_rules(w, &game_rules);
    return w.finish();
}

int export_world(world_t *world, const char *path)
{
    KvmWriter w(path, "\r\n");
    if (!w.ok())
        return 1;
    // Without a version line, the joints' default damage threshold (-1)
    // would load back as 0.
    w.line("version %i", get_gamestate()->replay_version);
    // Has to stand before any env_obj line, because inside an object section friction sets that
    // object's own value. The same holds for use_model and model_name below. A friction of 10000
    // is left out.
    if (world->ground_friction != 10000)
        w.line("friction %f", world->ground_friction);
    if (world->model_name[0]) {
        w.line("use_model %i", world->use_model);
        w.line("model_name %s", world->model_name);
    }
    int n = num_match_players();
    for (int p = 0; p < n; p++) {
        // Player numbers start at 0 in the file, while objects and object joints start at 1.
        w.line("player %d", p);
        const body_t *bt = world->body_tables[p];
        const joint_t *jt = world->joint_tables[p];
        // A player without a body table keeps its player line but gets no body rows; the joint
        // loop below treats a missing table the same way.
        for (int b = 0; bt && b < NUM_BODIES; b++) {
            const body_t &r = bt[b];
            w.line("   body %s", bodies[b].name);
            if (shape_word(r.shape))
                w.line("      shape %s", shape_word(r.shape));
            w.line("      sides %f %f %f", r.sides[0], r.sides[1], r.sides[2]);
            // The grip sizes are written for the two hands only.
            if (b == BODY_R_HAND || b == BODY_L_HAND)
                w.line("      alt_sides %f %f %f", r.grip_sides[0], r.grip_sides[1],
                       r.grip_sides[2]);
            w.line("      pos %f %f %f", r.pos[0], r.pos[1], r.pos[2]);
            w.line("      rot %f %f %f", r.rot[0] * RAD2DEG, r.rot[1] * RAD2DEG,
                   r.rot[2] * RAD2DEG);
            w.line("      density %f", r.density);
            w.line("      force %f %f %f", r.force[0], r.force[1], r.force[2]);
            // The parser refuses a thrust of fewer than 1 frame, so a row without thrust gets no
            // line.
            if (r.thrust_frames)
                w.line("      thrust %i %f %f %f", r.thrust_frames, r.thrust[0], r.thrust[1],
                       r.thrust[2]);
            write_part_tail(w, r, r, PLAIN_COLOR, "%.8f", true);
            w.line("      hardness %f", r.hardness);
        }
        for (int j = 0; jt && j < NUM_JOINTS; j++) {
            const joint_t &r = jt[j];
            w.line("   joint %s", joints[j].name);
            w.line("      radius %f", r.radius);
            write_hinge(w, "      ", r);
            w.line("      dm_threshold %i", r.dm_threshold);
            write_part_tail(w, r, r, PLAIN_COLOR, "%.8f", true);
            w.line("      point_dm %d", r.point_dm);
            w.line("      hardness %f", r.hardness);
        }
    }
    // Undefined slots are skipped without renumbering: an object in slot 4 is written as env_obj 5
    // even if slot 3 is empty, so the object joints still point at the right one.
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        const envObj_data_t &o = world->env_objects[i];
        if (!o.defined)
            continue;
        w.line("env_obj %d", i + 1);
        if (shape_word(o.shape))
            w.line("   shape %s", shape_word(o.shape));
        w.line("   pos %f %f %f", o.pos[0], o.pos[1], o.pos[2]);
        w.line("   mass %f", o.mass);
        w.line("   color %f %f %f %f", o.color[0], o.color[1], o.color[2], o.color[3]);
        w.line("   visible %i", o.visible);
        w.line("   rot %f %f %f", o.rot[0] * RAD2DEG, o.rot[1] * RAD2DEG, o.rot[2] * RAD2DEG);
        w.line("   sides %f %f %f", o.sides[0], o.sides[1], o.sides[2]);
        w.line("   force %f %f %f", o.force[0], o.force[1], o.force[2]);
        if (o.thrust_frames)
            w.line("   thrust %i %f %f %f", o.thrust_frames, o.thrust[0], o.thrust[1], o.thrust[2]);
        if (material_word(o.material))
            w.line("   material %s", material_word(o.material));
        w.line("   flag %d", o.flag);
        // Reading either line sets custom_surface, so they are written only for a world that
        // already has it; otherwise the reloaded world would gain the setting.
        if (world->custom_surface) {
            w.line("      bounce %f", o.bounce);
            w.line("      friction %.2f", o.friction);
        }
        if (o.hardness != 1.0)
            w.line("      hardness %f", o.hardness);
        write_trigger(w, "   ", o.trigger, "%.8f", false, true);
        if (o.model_name[0]) {
            w.line("      use_model %i", o.use_model);
            w.line("      model_name %s", o.model_name);
        }
    }
    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        const envJoint_data_t &oj = world->env_joints[j];
        if (!oj.defined)
            continue;
        // Objects must already be in the file, since the parser refuses a joint that names an
        // undefined one. All three numbers are stored from 0 and written from 1: slot 0 linking
        // objects 0 and 3 becomes "env_obj_joint 1 1 4".
        w.line("env_obj_joint %i %i %i", j + 1, oj.object1 + 1, oj.object2 + 1);
        write_hinge(w, "   ", oj);
        w.line("   visible %i", oj.visible);
    }
    return w.finish();
}

namespace
{

// Decides whether export_editor writes the row at all, so a field added to the writer must be
// added here too, or a row changed in that field alone is dropped. Thrust is judged by its frames
// and a trigger by its id.
bool body_changed(const body_t &r, const body_t &d)
{
    return r.shape != d.shape || differs3(r.pos, d.pos) || differs3(r.rot, d.rot) ||
           differs3(r.sides, d.sides) || differs3(r.grip_sides, d.grip_sides) ||
           r.density != d.density || differs3(r.force, d.force) ||
           r.thrust_frames != d.thrust_frames || r.flag != d.flag ||
           r.trigger.trig_id != d.trigger.trig_id || r.point_hit != d.point_hit ||
           r.hardness != d.hardness || r.material != d.material || differs3(r.color, d.color);
}

// The joint counterpart of body_changed, with the same duty to cover the fields written. Here d
// comes from reset_joint, not straight from default_joints.
bool joint_changed(const joint_t &r, const joint_t &d)
{
    return differs3(r.pos, d.pos) || differs3(r.axis, d.axis) || r.radius != d.radius ||
           r.range[0] != d.range[0] || r.range[1] != d.range[1] || r.strength != d.strength ||
           r.velocity != d.velocity || r.dm_threshold != d.dm_threshold ||
           r.trigger.trig_id != d.trigger.trig_id || r.point_hit != d.point_hit ||
           r.point_dm != d.point_dm || r.hardness != d.hardness || r.flag != d.flag ||
           r.material != d.material || differs3(r.color, d.color);
}

// A joint as a load leaves it when no line changed it: the rules' damage
// threshold (-1).
joint_t reset_joint(int j)
{
    // Works on a copy, so default_joints stays as it is. Comparing with that table directly would
    // mark an untouched joint as changed wherever its threshold there is not -1.
    joint_t d = default_joints[j];
    d.dm_threshold = -1;
    return d;
}

// The editor's two writers: `all` is the working copy (every value),
// otherwise Export (values that differ from the defaults).
int export_editor(world_t *world, const char *name, bool all)
{
    // Zero match frames or reaction time are replaced by 500 and 15 in mod_game_rules itself, so
    // the new values remain after the export.
    if (mod_game_rules.matchframes == 0)
        mod_game_rules.matchframes = 500;
    if (mod_game_rules.reactiontime == 0)
        mod_game_rules.reactiontime = 15;

    // The ending is looked for anywhere in the name: "arena" becomes "arena.kvm", while
    // "arena.kvm" and "arena.kvm.old" are used as they are.
    char path[512];
    if (strstr(name, ".kvm"))
        n_strncpyz(path, name, sizeof path);
    else
        snprintf(path, sizeof path, "%s.kvm", name);

    int n = num_match_players();
    // The changed rows of every player, before the first line is written.
    // A row equal to the default is what the loader starts from, so even
    // the working copy leaves it out: the copy stays small enough to be
    // written and read back at every edit.
    bool bchanged[MOD_BLOCKS][NUM_BODIES] = {};
    bool jchanged[MOD_BLOCKS][NUM_JOINTS] = {};
    // A player without tables leaves its flags false, so nothing is written for it beyond the
    // player line.
    for (int p = 0; p < n; p++) {
        for (int b = 0; world->body_tables[p] && b < NUM_BODIES; b++)
            bchanged[p][b] = body_changed(world->body_tables[p][b], default_bodies[b]);
        for (int j = 0; world->joint_tables[p] && j < NUM_JOINTS; j++)
            jchanged[p][j] = joint_changed(world->joint_tables[p][j], reset_joint(j));
    }

    // Only the working copy is opened as scratch, since it is rewritten at every edit; an Export
    // keeps the sync.
    KvmWriter w(path, "\n", all);
    if (!w.ok())
        return 1;
    const char *c4 = all ? "%.8f" : "%.2f";
    // The parser skips this line because it starts with #.
    w.line("#!/usr/bin/kavoslam");
    // Must precede the joints: a negative dm_threshold is read as -1 only after a version line of
    // 13 or more, and as 0 otherwise.
    w.line("version %i", get_gamestate()->replay_version);
    if (mod_message[0])
        w.line("message %s", mod_message);
    const char *shader = get_world_shader_filename();
    if (shader && shader[0])
        w.line("world_shader %s", shader);
    write_rules(w, &mod_game_rules);
    if (world->ground_friction != 10000)
        w.line("friction %f", world->ground_friction);
    if (all) {
        w.line("use_model %i", world->use_model);
        if (world->model_name[0]) {
            w.line("model_name %s", world->model_name);
        } else {
            char base[256];
            // With no world model named, the working copy takes the world file's own name without
            // its ending: "arena.kvm" gives "model_name arena". The cut is made in a local copy so
            // that the rule keeps its value, and an empty name gives no line because the parser
            // needs a parameter.
            n_strncpyz(base, mod_game_rules.mod, sizeof base);
            if (char *k = strstr(base, ".kvm"))
                *k = 0;
            if (base[0])
                w.line("model_name %s", base);
        }
    } else if (world->model_name[0]) {
        w.line("use_model %i", world->use_model);
        w.line("model_name %s", world->model_name);
    }

    write_world_color(w, world);

    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        envObj_data_t &o = world->env_objects[i];
        if (!o.defined)
            continue;
        w.line("env_obj %d", i + 1);
        // An unknown shape is written as a box here, whereas export_world leaves the line out.
        w.line("   shape %s", shape_word(o.shape) ? shape_word(o.shape) : "box");
        // The numbers tested here and below are the values Export treats as an object's defaults.
        // They must agree with what a load starts an object from, or an omitted line would come
        // back as a different value.
        if (all || o.pos[0] != 0 || o.pos[1] != 0 || o.pos[2] != 0.25)
            w.line("   pos %.2f %.2f %.2f", o.pos[0], o.pos[1], o.pos[2]);
        if (all || !(o.mass == 0.1))
            w.line("   mass %.4f", o.mass);
        if (all || !(o.color[0] == 0 && o.color[1] == 1 && o.color[2] == 0 && o.color[3] == 1)) {
            char f[64];
            // The format is put together first because the number of decimals depends on the
            // writer: 8 for the working copy, 2 for Export.
            snprintf(f, sizeof f, "   color %s %s %s %s", c4, c4, c4, c4);
            w.line(f, o.color[0], o.color[1], o.color[2], o.color[3]);
        }
        if (all || o.visible == 0)
            w.line("   visible %i", o.visible);
        w.line("   rot %.2f %.2f %.2f", o.rot[0] * RAD2DEG, o.rot[1] * RAD2DEG, o.rot[2] * RAD2DEG);
        if (all || !(o.sides[0] == 0.5 && o.sides[1] == 0.5 && o.sides[2] == 0.5))
            w.line("   sides %.2f %.2f %.2f", o.sides[0], o.sides[1], o.sides[2]);
        w.line("   force %.2f %.2f %.2f", o.force[0], o.force[1], o.force[2]);
        if (o.thrust_frames)
            w.line("   thrust %i %.2f %.2f %.2f", o.thrust_frames, o.thrust[0], o.thrust[1],
                   o.thrust[2]);
        // The editor's objects keep their material across its reloads.
        if (material_word(o.material) && (all || o.material != 1))
            w.line("   material %s", material_word(o.material));
        w.line("   flag %d", o.flag);
        w.line("   bounce %f", o.bounce);
        w.line("   friction %.2f", o.friction);
        if (o.hardness != 1.0)
            w.line("   hardness %f", o.hardness);
        write_trigger(w, "   ", o.trigger, c4, false, all);
        if (all || o.model_name[0]) {
            w.line("   use_model %i", o.use_model);
            // The working copy gives a nameless object a model name from its number, so object 3
            // gets env_obj3 and carries that name once the copy is loaded.
            if (o.model_name[0])
                w.line("   model_name %s", o.model_name);
            else
                w.line("   model_name env_obj%i", i + 1);
        }
    }

    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        const envJoint_data_t &oj = world->env_joints[j];
        if (!oj.defined)
            continue;
        w.line("env_obj_joint %i %i %i", j + 1, oj.object1 + 1, oj.object2 + 1);
        // For an object joint Export takes zero as the default of each value and leaves it out.
        if (all || oj.pos[0] || oj.pos[1] || oj.pos[2])
            w.line("   pos %.2f %.2f %.2f", oj.pos[0], oj.pos[1], oj.pos[2]);
        if (all || oj.axis[0] || oj.axis[1] || oj.axis[2])
            w.line("   axis %.2f %.2f %.2f", oj.axis[0], oj.axis[1], oj.axis[2]);
        if (all || oj.range[0] || oj.range[1])
            w.line("   range %.2f %.2f", oj.range[0], oj.range[1]);
        if (all || oj.strength)
            w.line("   strength %.2f", oj.strength);
        if (all || oj.velocity)
            w.line("   velocity %.2f", oj.velocity);
        if (all || oj.visible)
            w.line("   visible %i", oj.visible);
    }

    // A player line only chooses the block that later rows go to; it is the body and joint lines
    // that leave the object section. It is written even when the player has no changed rows.
    for (int p = 0; p < n; p++) {
        w.line("player %d", p);
        const body_t *bt = world->body_tables[p];
        const joint_t *jt = world->joint_tables[p];
        for (int b = 0; bt && b < NUM_BODIES; b++) {
            if (!bchanged[p][b])
                continue;
            const body_t &r = bt[b];
            const body_t &d = default_bodies[b];
            w.line("   body %s", bodies[b].name);
            if ((all || r.shape != d.shape) && shape_word(r.shape))
                w.line("      shape %s", shape_word(r.shape));
            if (all || differs3(r.sides, d.sides))
                w.line("      sides %.2f %.2f %.2f", r.sides[0], r.sides[1], r.sides[2]);
            if ((b == BODY_R_HAND || b == BODY_L_HAND) &&
                (all || differs3(r.grip_sides, d.grip_sides)))
                w.line("      alt_sides %.2f %.2f %.2f", r.grip_sides[0], r.grip_sides[1],
                       r.grip_sides[2]);
            // Written for every changed row, even at its default: pos is the keyword whose row
            // carries MARKS_FIGURE, so reading it is what sets changed_player_obj. A row changed
            // only in density would otherwise load without that mark.
            w.line("      pos %.2f %.2f %.2f", r.pos[0], r.pos[1], r.pos[2]);
            if (all || differs3(r.rot, d.rot))
                w.line("      rot %.2f %.2f %.2f", r.rot[0] * RAD2DEG, r.rot[1] * RAD2DEG,
                       r.rot[2] * RAD2DEG);
            if (all || r.density != d.density)
                w.line("      density %.4f", r.density);
            if (all || differs3(r.force, d.force))
                w.line("      force %.2f %.2f %.2f", r.force[0], r.force[1], r.force[2]);
            if (r.thrust_frames)
                w.line(all ? "      thrust %i %.2f %.2f %.2f" : "      thrust %i %f %f %f",
                       r.thrust_frames, r.thrust[0], r.thrust[1], r.thrust[2]);
            write_part_tail(w, r, d, EDITOR_COLOR, c4, all);
            if (all || r.hardness != d.hardness)
                w.line("      hardness %f", r.hardness);
        }
        for (int j = 0; jt && j < NUM_JOINTS; j++) {
            if (!jchanged[p][j])
                continue;
            const joint_t &r = jt[j];
            // The same reset row that jchanged was computed against, so the threshold of -1 counts
            // as the default in both places.
            const joint_t d = reset_joint(j);
            w.line("   joint %s", joints[j].name);
            if (all || r.radius != d.radius)
                w.line("      radius %.2f", r.radius);
            // Written without a test for the same reason as a body's pos.
            w.line("      pos %.2f %.2f %.2f", r.pos[0], r.pos[1], r.pos[2]);
            if (all || differs3(r.axis, d.axis))
                w.line("      axis %.2f %.2f %.2f", r.axis[0], r.axis[1], r.axis[2]);
            // Both stops are written when either differs, because the parser needs two numbers.
            if (all || r.range[0] != d.range[0] || r.range[1] != d.range[1])
                w.line("      range %.2f %.2f", r.range[0], r.range[1]);
            if (all || r.strength != d.strength)
                w.line("      strength %.2f", r.strength);
            if (all || r.velocity != d.velocity)
                w.line("      velocity %.2f", r.velocity);
            if (all || r.dm_threshold != d.dm_threshold)
                w.line("      dm_threshold %i", r.dm_threshold);
            write_part_tail(w, r, d, EDITOR_COLOR, c4, all);
            if (all || r.point_dm != d.point_dm)
                w.line("      point_dm %d", r.point_dm);
            if (all || r.hardness != d.hardness)
                w.line("      hardness %f", r.hardness);
        }
    }
    int result = w.finish();
    // Only a finished Export is announced; the working copy would fill the log at every edit.
    if (result == 0 && !all)
        log_print("Exported mod to: %s\n", path);
    return result;
}

} // namespace

int export_world_gamerules(world_t *world, const char *name)
{
    return export_editor(world, name, false);
}

int export_world_gamerules_fast(world_t *world, const char *name)
{
    return export_editor(world, name, true);
}
