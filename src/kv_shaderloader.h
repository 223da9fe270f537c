// The built-in shader programs: one table of 70 rows compiled and linked at
// each start of the shader renderer, the feature assessment that switches
// off the options whose programs failed, and the virtual program slots the
// renderer draws with. Also the depth-of-field capability and focus.
#pragma once

struct shader_entry_t {
    const char *prefix;
    const char *name;
    unsigned int *program;
    const char *include;
    const char *fragment;
    const char *vertex;
    int features;
    int loaded;
    int item_effects;
    unsigned int vertex_shader;
    unsigned int fragment_shader;
};

// Feature bits of a row.
enum {
    SHF_BASIC = 0x1,
    SHF_SHADOW = 0x2,
    SHF_MOTIONBLUR = 0x4,
    SHF_FLUID1 = 0x8,
    SHF_FLUID2 = 0x10,
    SHF_AO4 = 0x20,
    SHF_AO6 = 0x40,
    SHF_AO12 = 0x80,
    SHF_TCGEN = 0x100,
    SHF_BUMP = 0x200,
    SHF_DOF = 0x800,
    SHF_ANAGLYPH = 0x1000,
    SHF_RAYTRACE = 0x2000,
};

// The program table, ended by an all-zero row.
extern shader_entry_t shaders[];

// Program slots, one per row (the ray-trace object programs by count).
extern unsigned int sh_diff, sh_difftex, sh_ground, sh_copy, sh_ghost, sh_simp, sh_simptex,
    sh_topsimptex, sh_simpd, sh_simpdtex, sh_stain, sh_staincopy, sh_ground_ao4, sh_ground_ao6,
    sh_ground_ao12, sh_diff_ao4, sh_diff_ao6, sh_diff_ao12, sh_difftex_ao4, sh_difftex_ao6,
    sh_difftex_ao12, sh_difftex_tcgen, sh_difftex_tcgen_ao4, sh_difftex_tcgen_ao6,
    sh_difftex_tcgen_ao12, sh_difftex_bump, sh_difftex_ao4_bump, sh_difftex_ao6_bump,
    sh_difftex_ao12_bump, sh_difftex_tcgen_bump, sh_difftex_tcgen_ao4_bump,
    sh_difftex_tcgen_ao6_bump, sh_difftex_tcgen_ao12_bump, sh_blood, sh_blood_1, sh_shadow,
    sh_shadow_floor, sh_combine, sh_smooth, sh_final, sh_depthfilter, sh_gaussian, sh_anaglyph,
    sh_texture, sh_texturecolor, sh_color, sh_raytrace, sh_reflection, sh_capsulereflection,
    sh_refbackground, sh_diff_ao12_shiny, sh_difftex_ao12_shiny, sh_difftexbump_ao12_shiny,
    sh_blur, sh_texture3d, sh_texture3dcolor, sh_color3d, sh_texture3dvertcolor, sh_vertcolor3d;
extern unsigned int sh_raytracespheres[7], sh_raytracecylinders[5], sh_raytraceboxes[3];

// Virtual slots: the program drawn for each role, 0 for none.
extern unsigned int vir_simp, vir_simpd, vir_simptex, vir_simpdtex, vir_diff, vir_difftex,
    vir_ground, vir_copy, vir_ghost, vir_topsimptex, vir_stain, vir_staincopy, vir_shadow,
    vir_shadow_floor, vir_combine, vir_smooth, vir_final, vir_blood, vir_difftex_tcgen,
    vir_difftex_bump, vir_difftex_tcgen_bump, vir_objdiff, vir_objdifftex, vir_objdifftex_bump,
    vir_depthfilter, vir_gaussian, vir_anaglyph, vir_texture, vir_blur;

extern int basic;
extern int fluid_blood_levels;
extern int groundao_count;

// Loads every row, assesses the features and fills the virtual slots; 0
// when every basic row linked, 1 otherwise.
int load_shaders();
// Deletes every loaded program and its shader objects.
void unload_shaders();
// The linked program, or 0 when linking failed; the shader objects' ids go
// to the two out-parameters.
unsigned int load_shader_program(const char *vertex, const char *include, const char *fragment,
                                 const char *name, const char *first, unsigned int *vertex_shader,
                                 unsigned int *fragment_shader);
void assess_features();
void perform_shader_virtualization();

void support_dof(int can);
bool dof_supported();
void set_dof_focus(float focal_length, float f_stop);
float get_dof_focalLength();
float get_dof_fStop();

// For tests: the row of this name gets a fragment source the driver
// refuses (null: none), as a broken driver would.
extern const char *shader_refused_program;
