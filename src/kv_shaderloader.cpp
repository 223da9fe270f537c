/*
 * Builds a table of OpenGL shader programs and chooses which of them stand behind the vir_
 * variables. load_shaders compiles and links each row of the table, stores the program id in the
 * row's sh_ variable and marks the row loaded. It then runs assess_features, which turns the
 * loaded marks into support levels, and perform_shader_virtualization, which weighs those levels
 * against the options array and copies sh_ ids into vir_ variables. The options are both input and
 * output: a feature whose programs did not load has its option set to 0. unload_shaders releases
 * what the table owns, and needs the GL context still current.
 */
#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kv_shaderloader.h"

#include "kv_shader_sources.h"
#include "options.h"

// Each holds the GL id of one table row, written by load_shaders; 0 means the program did not
// link. The table points at these variables, so one without a row stays 0.
unsigned int sh_diff, sh_difftex, sh_ground, sh_copy, sh_ghost, sh_simp, sh_simptex, sh_topsimptex,
    sh_simpd, sh_simpdtex, sh_stain, sh_staincopy, sh_ground_ao4, sh_ground_ao6, sh_ground_ao12,
    sh_diff_ao4, sh_diff_ao6, sh_diff_ao12, sh_difftex_ao4, sh_difftex_ao6, sh_difftex_ao12,
    sh_difftex_tcgen, sh_difftex_tcgen_ao4, sh_difftex_tcgen_ao6, sh_difftex_tcgen_ao12,
    sh_difftex_bump, sh_difftex_ao4_bump, sh_difftex_ao6_bump, sh_difftex_ao12_bump,
    sh_difftex_tcgen_bump, sh_difftex_tcgen_ao4_bump, sh_difftex_tcgen_ao6_bump,
    sh_difftex_tcgen_ao12_bump, sh_blood, sh_blood_1, sh_shadow, sh_shadow_floor, sh_combine,
    sh_smooth, sh_final, sh_depthfilter, sh_gaussian, sh_anaglyph, sh_texture, sh_texturecolor,
    sh_color, sh_raytrace, sh_reflection, sh_capsulereflection, sh_refbackground,
    sh_diff_ao12_shiny, sh_difftex_ao12_shiny, sh_difftexbump_ao12_shiny, sh_blur, sh_texture3d,
    sh_texture3dcolor, sh_color3d, sh_texture3dvertcolor, sh_vertcolor3d;
// Indexed directly by object count, so the sizes are one more than the largest count: 6 spheres, 4
// cylinders, 2 boxes. Element 0 has no row and stays 0.
unsigned int sh_raytracespheres[7], sh_raytracecylinders[5], sh_raytraceboxes[3];

// Plain copies of sh_ ids, not references. After programs are loaded again the copies are stale
// until perform_shader_virtualization runs.
unsigned int vir_simp, vir_simpd, vir_simptex, vir_simpdtex, vir_diff, vir_difftex, vir_ground,
    vir_copy, vir_ghost, vir_topsimptex, vir_stain, vir_staincopy, vir_shadow, vir_shadow_floor,
    vir_combine, vir_smooth, vir_final, vir_blood, vir_difftex_tcgen, vir_difftex_bump,
    vir_difftex_tcgen_bump, vir_objdiff, vir_objdifftex, vir_objdifftex_bump, vir_depthfilter,
    vir_gaussian, vir_anaglyph, vir_texture, vir_blur;

int basic = 1;
// Holds the larger of the two fluid bits found among loaded rows, not their union: 0x10 if
// sh_blood loaded, otherwise 0x8 if sh_blood_1 did, otherwise 0.
int fluid_blood_levels = 0;
// Goes with the program chosen for vir_ground: 4, 6 or 12 for the ambient-occlusion variants, 0
// for the plain one or when soft shadows are off.
int groundao_count = 0;
static int can_dof = 1;
static float Focal_Length = 0.97f;
static float F_Stop = 150.0f;

// When set to a row's name, load_shader_program spoils that program's fragment source so that it
// fails as if the driver had rejected it, which exercises the fallbacks. Null leaves all programs
// alone.
const char *shader_refused_program = nullptr;

// The stringized variable name becomes the row's name, so logs and shader_refused_program use the
// sh_ spelling. The macro takes vertex before fragment while the struct stores fragment first;
// both are source strings, so a swap would still compile.
#define ROW(name, vertex, fragment, features, effects)                                             \
    {"", #name, &name, nullptr, fragment, vertex, features, 0, effects, 0, 0}
// Same as ROW, but with fraytrace as the include text, which load_shader_program places ahead of
// the fragment source.
#define TRACE_ROW(name, vertex, fragment, features, effects)                                       \
    {"", #name, &name, fraytrace, fragment, vertex, features, 0, effects, 0, 0}
// Puts the object count into the shader text as a constant. For count 3 the fragment source starts
// with "const int ocount = 3;" and the id lands in element 3 of the array. The braces need the
// vertex shader vdiff, as all counts share it.
#define COUNT_ROW(name, count, fragment)                                                           \
    {"const int ocount = " #count ";\n", #name, &name[count], fraytrace, fragment, vdiff,          \
     SHF_RAYTRACE, 0, 0, 0, 0}
// One program per object count, from 1 up to the size of the shape's list.
#define COUNT_ROWS_2(name, fragment) COUNT_ROW(name, 1, fragment), COUNT_ROW(name, 2, fragment)
#define COUNT_ROWS_4(name, fragment)                                                               \
    COUNT_ROWS_2(name, fragment), COUNT_ROW(name, 3, fragment), COUNT_ROW(name, 4, fragment)
#define COUNT_ROWS_6(name, fragment)                                                               \
    COUNT_ROWS_4(name, fragment), COUNT_ROW(name, 5, fragment), COUNT_ROW(name, 6, fragment)

// Loops over this table stop at the first null name, so new rows go before the terminator. The
// features column is a bit set: a row such as 0x140 carries two bits and is found by queries for
// either bit, while exact queries need the whole value. A 1 in the last macro argument makes
// load_shaders put the item-effects text first in place of the row's prefix.
shader_entry_t shaders[] = {
    ROW(sh_diff, vdiff, fdiff, 0x1, 1),
    ROW(sh_difftex, vdifftex, fdifftex, 0x1, 1),
    ROW(sh_ground, vground, fground, 0x1, 0),
    ROW(sh_copy, vcopy, fcopy, 0x1, 0),
    ROW(sh_ghost, vghost, fghost, 0x1, 1),
    ROW(sh_simp, vdiff, fsimp, 0x1, 0),
    ROW(sh_simptex, vdifftex, fsimptex, 0x1, 0),
    ROW(sh_topsimptex, vdifftex, ftropsimptex, 0x1, 0),
    ROW(sh_simpd, vdiff, fsimpd, 0x1, 0),
    ROW(sh_simpdtex, vdifftex, fsimpdtex, 0x1, 0),
    ROW(sh_stain, vstain, fstain, 0x1, 0),
    ROW(sh_staincopy, vcopycolor, fstaincopy, 0x1, 0),
    ROW(sh_ground_ao4, vground, fground_ao4, 0x20, 0),
    ROW(sh_ground_ao6, vground, fground_ao6, 0x40, 0),
    ROW(sh_ground_ao12, vground, fground_ao12, 0x80, 0),
    ROW(sh_diff_ao4, vdiff, fdiff_ao4, 0x20, 1),
    ROW(sh_diff_ao6, vdiff, fdiff_ao6, 0x40, 1),
    ROW(sh_diff_ao12, vdiff, fdiff_ao12, 0x80, 1),
    ROW(sh_difftex_ao4, vdifftex, fdifftex_ao4, 0x20, 1),
    ROW(sh_difftex_ao6, vdifftex, fdifftex_ao6, 0x40, 1),
    ROW(sh_difftex_ao12, vdifftex, fdifftex_ao12, 0x80, 1),
    ROW(sh_difftex_tcgen, vdifftex_tcgen, fdifftex, 0x100, 1),
    // The level-4 sphere-mapped program the ambient-occlusion selection
    // names; without it that level would leave sphere-mapped objects
    // without a program.
    ROW(sh_difftex_tcgen_ao4, vdifftex_tcgen, fdifftex_ao4, 0x120, 1),
    ROW(sh_difftex_tcgen_ao6, vdifftex_tcgen, fdifftex_ao6, 0x140, 1),
    ROW(sh_difftex_tcgen_ao12, vdifftex_tcgen, fdifftex_ao12, 0x180, 1),
    ROW(sh_difftex_bump, vdifftex_bump, fdifftex_bump, 0x200, 1),
    ROW(sh_difftex_ao4_bump, vdifftex_bump, fdifftex_ao4_bump, 0x220, 1),
    ROW(sh_difftex_ao6_bump, vdifftex_bump, fdifftex_ao6_bump, 0x240, 1),
    ROW(sh_difftex_ao12_bump, vdifftex_bump, fdifftex_ao12_bump, 0x280, 1),
    ROW(sh_difftex_tcgen_bump, vdifftex_tcgen_bump, fdifftex_bump, 0x300, 1),
    ROW(sh_difftex_tcgen_ao4_bump, vdifftex_tcgen_bump, fdifftex_ao4_bump, 0x320, 1),
    ROW(sh_difftex_tcgen_ao6_bump, vdifftex_tcgen_bump, fdifftex_ao6_bump, 0x340, 1),
    ROW(sh_difftex_tcgen_ao12_bump, vdifftex_tcgen_bump, fdifftex_ao12_bump, 0x380, 1),
    ROW(sh_blood, vblood, fblood, 0x10, 0),
    ROW(sh_blood_1, vblood, fblood_1, 0x8, 0),
    ROW(sh_shadow, vshadow, fshadow, 0x3, 0),
    ROW(sh_shadow_floor, vshadowb, fcopyb, 0x3, 0),
    ROW(sh_combine, vnoop, fcombine, 0x4, 0),
    ROW(sh_smooth, vnoop, fsmooth, 0x4, 0),
    ROW(sh_final, vnoop, ffinal, 0x4, 0),
    ROW(sh_depthfilter, vnoop, fdepthfilter, 0x800, 0),
    ROW(sh_gaussian, vnoop, fgaussian, 0x800, 0),
    ROW(sh_anaglyph, vnoop, fanaglyph, 0x1000, 0),
    ROW(sh_texture, vnoop, ftexture, 0x1, 0),
    ROW(sh_texturecolor, vnoop, ftexturecolor, 0x1, 0),
    ROW(sh_color, vnoop, fcolor, 0x1, 0),
    TRACE_ROW(sh_raytrace, vraytrace, ffullscreenraytrace, 0x2000, 0),
    TRACE_ROW(sh_reflection, vreflection, freflection, 0x2000, 0),
    TRACE_ROW(sh_capsulereflection, vcapsulereflection, freflection, 0x2000, 0),
    TRACE_ROW(sh_refbackground, vdiff, frefbackground, 0x2000, 0),
    TRACE_ROW(sh_diff_ao12_shiny, vdiff, fdiff_ao12_reflective, 0x2000, 1),
    TRACE_ROW(sh_difftex_ao12_shiny, vdifftex, fdifftex_ao12_reflective, 0x2000, 1),
    TRACE_ROW(sh_difftexbump_ao12_shiny, vdifftex_bump, fdifftexbump_ao12_reflective, 0x2000, 1),
    COUNT_ROWS_6(sh_raytracespheres, fraytracespheres),
    COUNT_ROWS_4(sh_raytracecylinders, fraytracecylinders),
    COUNT_ROWS_2(sh_raytraceboxes, fraytraceboxes),
    ROW(sh_blur, vdifftex, fblur, 0x1, 0),
    ROW(sh_texture3d, vtexture, ftexture, 0x1, 0),
    ROW(sh_texture3dcolor, vtexture, ftexturecolor, 0x1, 0),
    ROW(sh_color3d, vtexture, fcolor, 0x1, 0),
    ROW(sh_texture3dvertcolor, vtexture, ftexturevertcolor, 0x1, 0),
    ROW(sh_vertcolor3d, vtexture, fvertcolor, 0x1, 0),
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0},
};

#undef ROW
#undef TRACE_ROW
#undef COUNT_ROW
#undef COUNT_ROWS_2
#undef COUNT_ROWS_4
#undef COUNT_ROWS_6

// A driver's compile or link log, with the program it belongs to, goes to
// standard error so that stderr.txt says why a program was refused.
static void report_log(const char *what, const char *name, const char *log)
{
    // An empty log means the driver had nothing to say. Warnings from a successful compile are
    // printed too, so output here does not by itself mean failure.
    if (log[0])
        fprintf(stderr, "%s: %s\n%s\n", what, name, log);
}

// Compiles and links one program and returns its id, or 0 if linking failed. The fragment source
// is first, then include, then fragment; first and include may be null. On success the two shader
// objects stay attached and their ids are handed to the caller, which must release them as
// unload_shaders does. On failure everything created here is deleted and both ids are set to 0.
unsigned int load_shader_program(const char *vertex, const char *include, const char *fragment,
                                 const char *name, const char *first, unsigned int *vertex_shader,
                                 unsigned int *fragment_shader)
{
    // One buffer shared by all calls, so this function must not run on two threads at once. It is
    // emptied before each query so that an earlier log cannot be printed again.
    static char log[10000];
    GLuint program = glCreateProgram();

    GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    *vertex_shader = vs;
    glShaderSource(vs, 1, &vertex, nullptr);
    glCompileShader(vs);
    log[0] = 0;
    glGetShaderInfoLog(vs, sizeof log, nullptr, log);
    report_log("VS program", name, log);

    GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    *fragment_shader = fs;
    // GLSL needs a name declared before its use, so the prefix with its constants or functions
    // comes ahead of the text that may refer to it.
    std::string source = first ? first : "";
    if (include)
        source += include;
    source += fragment;
    // The appended line is not valid GLSL, so the compile fails and the ordinary failure path
    // below is taken.
    if (shader_refused_program && name && strcmp(shader_refused_program, name) == 0)
        source += "\nthis program is refused;\n";
    const char *text = source.c_str();
    // OpenGL copies the source during this call, so the local string may go away afterwards. The
    // null length array means the text is read up to its terminating zero.
    glShaderSource(fs, 1, &text, nullptr);
    glCompileShader(fs);
    log[0] = 0;
    glGetShaderInfoLog(fs, sizeof log, nullptr, log);
    report_log("fragment program", name, log);

    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = 0;
    // Compile status is not queried separately: a shader that failed to compile also makes the
    // link fail, so this one check covers all three steps.
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        log[0] = 0;
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        fprintf(stderr, "failed: %s\n", name);
        report_log("link", name, log);
        // Nothing keeps a program that did not link.
        glDetachShader(program, vs);
        // Detaching comes before deletion because OpenGL only flags an attached shader and keeps
        // it alive until it is detached.
        glDetachShader(program, fs);
        glDeleteShader(vs);
        glDeleteShader(fs);
        glDeleteProgram(program);
        *vertex_shader = *fragment_shader = 0;
        return 0;
    }
    return program;
}

// Builds all rows, then derives the feature state and the vir_ choices. Returns 0 when the basic
// programs all loaded and 1 otherwise; failure of an optional program does not change the result.
// When programs are already loaded, call unload_shaders first, since the stored ids are
// overwritten without being deleted.
int load_shaders()
{
    bool effects = options[OPT_ITEMEFFECTS].value == 1;
    for (shader_entry_t *row = shaders; row->name; row++) {
        // Rows with item_effects ignore their own prefix and get one of two interchangeable texts,
        // feffects or feffectsnone.
        const char *first = row->item_effects ? (effects ? feffects : feffectsnone) : row->prefix;
        row->loaded = 0;
        unsigned int id = load_shader_program(row->vertex, row->include, row->fragment, row->name,
                                               first, &row->vertex_shader, &row->fragment_shader);
        // A row that fails with item effects gets a second try without them. Only if that succeeds
        // are the effects to blame, and then they are switched off for the remaining rows as well.
        // If both tries fail, the option stays on and the next such row starts with effects again.
        if (!id && row->item_effects && effects) {
            id = load_shader_program(row->vertex, row->include, row->fragment, row->name,
                                     feffectsnone, &row->vertex_shader, &row->fragment_shader);
            if (id) {
                fprintf(stderr, "Item effects have been disabled. Please make sure your graphics "
                                "card uses the latest drivers and supports OpenGL 2.0\n");
                options[OPT_ITEMEFFECTS].value = 0;
                effects = false;
            }
        }
        if (id)
            row->loaded = 1;
        *row->program = id;
    }
    // The order matters: the selection below reads basic and fluid_blood_levels, which this call
    // sets from the loaded marks.
    assess_features();
    perform_shader_virtualization();
    return basic == 1 ? 0 : 1;
}

// Frees the programs and shaders of loaded rows. The sh_ and vir_ variables keep their old
// numbers, which no longer name live programs, so nothing should be drawn with them until the next
// load.
void unload_shaders()
{
    for (shader_entry_t *row = shaders; row->name; row++) {
        if (!row->loaded)
            continue;
        GLuint program = *row->program;
        glDetachShader(program, row->fragment_shader);
        glDeleteShader(row->fragment_shader);
        glDetachShader(program, row->vertex_shader);
        glDeleteShader(row->vertex_shader);
        // A program that is current is only flagged for deletion, so it is unbound first to let
        // the delete take effect at once.
        glUseProgram(0);
        glDeleteProgram(program);
        // The row no longer owns a program: a second unload deletes nothing.
        row->loaded = 0;
    }
}

// Whether every row whose features match (exactly, or by any of the bits)
// loaded.
static bool all_loaded(int features, bool exact)
{
    // With exact false, a query for 0x3 covers rows marked 0x1 as well as 0x3. With exact true, a
    // query for 0x300 covers the 0x300 row but not 0x320. If no row matches, the answer is true.
    for (const shader_entry_t *row = shaders; row->name; row++) {
        bool match = exact ? row->features == features : (row->features & features) != 0;
        if (match && !row->loaded)
            return false;
    }
    return true;
}

// Whether every program of features loaded, said on standard error; when
// not, the option is switched off.
static bool offer(int features, bool exact, const char *supported, const char *unsupported,
                  int option)
{
    if (all_loaded(features, exact)) {
        fputs(supported, stderr);
        return true;
    }
    fputs(unsupported, stderr);
    options[option].value = 0;
    return false;
}

// Must run after the loading loop, as it relies on the loaded marks. One missing basic program
// clears basic, and one missing ray-tracing program turns that option off. It never turns an
// option on.
void assess_features()
{
    basic = all_loaded(SHF_BASIC, false) ? 1 : 0;
    if (!all_loaded(SHF_RAYTRACE, true))
        options[OPT_RAYTRACING].value = 0;
    fluid_blood_levels = 0;
    // Fluid blood needs only one of its programs, so the best loaded one counts, unlike the
    // all-or-nothing tests above.
    for (const shader_entry_t *row = shaders; row->name; row++)
        if (row->loaded && (row->features & 0x18) > fluid_blood_levels)
            fluid_blood_levels = row->features & 0x18;
}

// The highest ambient-occlusion bit among the loaded rows whose features
// have every bit of `with` and none of `without`.
static int ao_level(int with, int without)
{
    // Stays 0 when no loaded row qualifies, which callers take as unsupported. If the level-12 row
    // is missing but the level-6 row loaded, the result is SHF_AO6. Passing 0 as without excludes
    // nothing.
    int level = 0;
    for (const shader_entry_t *row = shaders; row->name; row++) {
        if (!row->loaded || (row->features & with) != with || (row->features & without))
            continue;
        int ao = row->features & (SHF_AO4 | SHF_AO6 | SHF_AO12);
        if (ao > level)
            level = ao;
    }
    // The highest bit alone.
    if (level & SHF_AO12)
        return SHF_AO12;
    if (level & SHF_AO6)
        return SHF_AO6;
    return level;
}

// The programs of each ambient-occlusion level.
struct AoPrograms {
    // The members point at the sh_ variables instead of holding ids, because this table is set up
    // before any program exists. Dereference them only after load_shaders has filled the variables
    // in.
    int level;
    unsigned *diff, *difftex, *difftex_bump, *tcgen, *tcgen_bump;
};
static const AoPrograms ao_table[] = {
    {SHF_AO12, &sh_diff_ao12, &sh_difftex_ao12, &sh_difftex_ao12_bump, &sh_difftex_tcgen_ao12,
     &sh_difftex_tcgen_ao12_bump},
    {SHF_AO6, &sh_diff_ao6, &sh_difftex_ao6, &sh_difftex_ao6_bump, &sh_difftex_tcgen_ao6,
     &sh_difftex_tcgen_ao6_bump},
    {SHF_AO4, &sh_diff_ao4, &sh_difftex_ao4, &sh_difftex_ao4_bump, &sh_difftex_tcgen_ao4,
     &sh_difftex_tcgen_ao4_bump},
};

static const AoPrograms &ao_programs(int level)
{
    for (const AoPrograms &p : ao_table)
        if (p.level == level)
            return p;
    // Any level without an entry gets the last one, SHF_AO4. Callers rule out level 0 beforehand;
    // ao_text falls back to "4" in the same way.
    return ao_table[2];
}

static const char *ao_text(int level)
{
    return level == SHF_AO12 ? "12" : level == SHF_AO6 ? "6" : "4";
}

// Chooses the program behind each vir_ variable from what loaded and what the options ask for. The
// steps run in order because later ones replace earlier choices: step 1 sets the plain vir_ground,
// vir_diff and vir_difftex, and steps 2 and 4 may put ambient-occlusion variants over them. An
// unsupported request clears its option and leaves the earlier choice in place, except in steps 6
// and 7, which set their variables to 0.
void perform_shader_virtualization()
{
    // 1. Base.
    if (options[OPT_SHADERS].value) {
        if (basic == 1) {
            vir_simp = sh_simp;
            vir_simpd = sh_simpd;
            vir_simptex = sh_simptex;
            vir_simpdtex = sh_simpdtex;
            vir_diff = sh_diff;
            vir_difftex = sh_difftex;
            vir_ground = sh_ground;
            vir_copy = sh_copy;
            vir_ghost = sh_ghost;
            vir_topsimptex = sh_topsimptex;
            vir_stain = sh_stain;
            vir_staincopy = sh_staincopy;
            vir_shadow = sh_shadow;
            vir_shadow_floor = sh_shadow_floor;
            vir_difftex_tcgen = sh_difftex_tcgen;
            vir_blur = sh_blur;
            vir_objdiff = sh_diff;
            vir_objdifftex = sh_difftex;
        } else {
            options[OPT_SHADERS].value = 0;
            fprintf(stderr, "Unable to support shaders at all. You might want to try updating "
                            "your graphics driver if you have not done so.\n");
        }
    }

    // 2. Floor.
    groundao_count = 0;
    if (options[OPT_SOFTSHADOW].value) {
        const shader_entry_t *best = nullptr;
        // Floor programs are recognised by sharing the vertex source pointer vground. Their
        // feature values rise with quality, 0x1, 0x20, 0x40, 0x80, so the largest loaded value is
        // the best; with 0x80 missing, 0x40 wins and the count becomes 6.
        for (const shader_entry_t *row = shaders; row->name; row++)
            if (row->loaded && row->vertex == vground && (!best || row->features > best->features))
                best = row;
        if (best) {
            vir_ground = *best->program;
            groundao_count = best->features == SHF_AO4    ? 4
                             : best->features == SHF_AO6  ? 6
                             : best->features == SHF_AO12 ? 12
                                                          : 0;
        }
    }

    // 3. Fluid blood.
    if (options[OPT_FLUID].value) {
        // The stronger bit is tested first so that sh_blood is preferred whenever it loaded.
        if (fluid_blood_levels & SHF_FLUID2)
            vir_blood = sh_blood;
        else if (fluid_blood_levels & SHF_FLUID1)
            vir_blood = sh_blood_1;
        else
            options[OPT_FLUID].value = 0;
    }

    // 4. Bump mapping and ambient occlusion.
    bool bump = options[OPT_BUMPMAPPING].value != 0;
    bool ao = options[OPT_AMBIENTOCCLUSION].value != 0;
    if (bump && !ao) {
        // Both the plain and the sphere-mapped bump programs are needed, since either kind of
        // object may be drawn. Exact matching keeps the combined ambient-occlusion variants out of
        // the test, so their failure does not cost plain bump mapping.
        if (all_loaded(SHF_BUMP, true) && all_loaded(SHF_BUMP | SHF_TCGEN, true)) {
            fprintf(stderr, "Bumpmapping supported\n");
            vir_difftex_bump = vir_objdifftex_bump = sh_difftex_bump;
            vir_difftex_tcgen_bump = sh_difftex_tcgen_bump;
        } else {
            options[OPT_BUMPMAPPING].value = 0;
            fprintf(stderr, "Bumpmapping not supported\n");
        }
    } else if (ao && !bump) {
        // The level is read from sphere-mapped rows without bump mapping. vir_objdiff and
        // vir_objdifftex are not touched here and keep the plain programs from step 1.
        int level = ao_level(SHF_TCGEN, SHF_BUMP);
        if (level) {
            fprintf(stderr, "Ambient Occlusion supported (level %s of 12)\n", ao_text(level));
            const AoPrograms &p = ao_programs(level);
            vir_diff = *p.diff;
            vir_difftex = *p.difftex;
            vir_difftex_tcgen = *p.tcgen;
        } else {
            fprintf(stderr, "Ambient Occlusion not supported (level 0 of 12)\n");
            options[OPT_AMBIENTOCCLUSION].value = 0;
        }
    } else if (ao && bump) {
        // Here a row must have both bits, so only the sphere-mapped bump variants set the level.
        // The whole set for that level is then taken, which keeps all surfaces at the same
        // quality.
        int level = ao_level(SHF_TCGEN | SHF_BUMP, 0);
        if (level) {
            fprintf(stderr, "Ambient Occlusion + Bumpmapping supported (level %s of 12)\n",
                    ao_text(level));
            const AoPrograms &p = ao_programs(level);
            vir_diff = *p.diff;
            vir_difftex = *p.difftex;
            vir_difftex_bump = *p.difftex_bump;
            vir_difftex_tcgen = *p.tcgen;
            vir_difftex_tcgen_bump = *p.tcgen_bump;
            // Objects use the bump program without ambient occlusion, matching the plain programs
            // in vir_objdiff and vir_objdifftex.
            vir_objdifftex_bump = sh_difftex_bump;
        } else {
            fprintf(stderr, "Ambient Occlusion + Bumpmapping (together) not supported (level 0 "
                            "of 12) - try enabling 1 by 1\n");
            options[OPT_AMBIENTOCCLUSION].value = 0;
            options[OPT_BUMPMAPPING].value = 0;
        }
    }

    // 5. Motion blur.
    if (options[OPT_MOTIONBLUR].value &&
        offer(SHF_MOTIONBLUR, false, "Motion blur -might- be supported! Attempting to init...\n",
              "Motion Blur not supported!\n", OPT_MOTIONBLUR)) {
        vir_combine = sh_combine;
        vir_smooth = sh_smooth;
        vir_final = sh_final;
    }

    // 6. Depth of field, whatever the option.
    if (offer(SHF_DOF, true, "Depth of field supported!\n", "Depth of field not supported!\n",
              OPT_DEPTHOFFIELD)) {
        vir_depthfilter = sh_depthfilter;
        vir_gaussian = sh_gaussian;
    } else {
        vir_depthfilter = vir_gaussian = 0;
        // Success does not set this back to 1, so a support_dof(0) made earlier remains in force
        // until support_dof is called with a nonzero value.
        can_dof = 0;
    }

    // 7. Anaglyph.
    if (options[OPT_ANAGLYPHIC].value) {
        // Asked only when the option is on, so no message appears and both variables keep their
        // values when it is off.
        if (offer(SHF_ANAGLYPH, true, "Anaglyphic rendering supported!\n",
                  "Anaglyphic rendering not supported!\n", OPT_ANAGLYPHIC)) {
            vir_anaglyph = sh_anaglyph;
            vir_texture = sh_texture;
        } else {
            vir_anaglyph = vir_texture = 0;
        }
    }
}

void support_dof(int can)
{
    can_dof = can;
}

bool dof_supported()
{
    return can_dof != 0;
}

// Stores the two values as given, with no range check; the getters below hand them back unchanged.
// Until the first call they return 0.97 and 150.
void set_dof_focus(float focal_length, float f_stop)
{
    Focal_Length = focal_length;
    F_Stop = f_stop;
}

float get_dof_focalLength()
{
    return Focal_Length;
}

float get_dof_fStop()
{
    return F_Stop;
}
