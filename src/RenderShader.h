// The GLSL renderer: records the frame's 3D objects between BeginAll and
// EndAll and draws them in deferred passes. This module holds the record,
// its start and stop, the graphics report, the built-in meshes with their
// buffer builders, and the render targets with the floor-patch grid.
#pragma once

#include <map>
#include <vector>

#include <GL/glew.h>

#include "RENDEROBJECT.h"
#include "kv_math.h"
#include "gui_transform.h"
#include "render.h"

// A drawable mesh and, second, the shadow-volume mesh of the same geometry.
struct MESHPAIR {
    RENDEROBJECT mesh;
    RENDEROBJECT shadow;
};

// One deferred 3D object of a frame.
struct STOREDOBJECT {
    float position[3];
    float model_matrix[9];
    float color[4];
    float highlight[3];
    int texture_mode;
    bool translucent;
    float konstant;
    int shape;
    float reflect_radius;
    int material;
    RENDEROBJECT *env_mesh;
    RENDEROBJECT *mesh;
    RENDEROBJECT *mirror_mesh;
    Texture2 *texture;
    Texture2 *bump_texture;
    RENDEREFFECTS *effects;
};

// One shape of the ray-traced reflection set.
struct RayTraceObj {
    int type; // 0 sphere, 1 capsule, 2 box
    float position[3];
    float radius;
    float planes[24];
    float color[3];
    float bound_radius;
};

// An ambient-occlusion sphere.
struct OCCLUDER {
    float x, y, z, radius;
};

// A floor vertex of a stained patch (40 bytes).
struct STAINVERTEX {
    float position[3];
    float unused0;
    unsigned char color[8];
    float texcoord[2];
    float unused1[2];
};
static_assert(sizeof(STAINVERTEX) == 40, "STAINVERTEX layout");

// The key of a stained floor patch: ordered by colour, then by tile.
struct HASH_VALUE {
    long tile;
    long colour;
    bool operator<(const HASH_VALUE &o) const
    {
        return colour != o.colour ? colour < o.colour : tile < o.tile;
    }
};

// One off-screen framebuffer with its colour texture.
struct RENDERTARGET {
    GLuint framebuffer;
    GLuint texture;
    int width;
    int height;
};

// One cell of the floor-patch grid: its texture coordinates and the stain
// bookkeeping of the blood-stain code.
struct FLOORPATCH {
    float u, v;
    long colour;
};

// A splat vertex waiting to be painted into the stain texture (36 bytes):
// stain-target clip position, splat direction, offset from the splat
// centre (-1 to 1 across it) and the shift between its two copies.
struct PRESTAINVERTEX {
    float position[3];
    float direction[3];
    float splat[3];
};
static_assert(sizeof(PRESTAINVERTEX) == 36, "PRESTAINVERTEX layout");

// One fluid blood drop of the frame, linked to the drops before and after
// it in its stream.
struct BLOODBLOB {
    float position[3];
    float velocity[3];
    float radius;
    unsigned char color[8];
    BLOODBLOB *neighbours[4];
};

// One corner of a drop's screen-facing quad (168 bytes).
struct BLOODVERTEX {
    float corner[3];
    float unused0;
    float position[3];
    float velocity_radius[4];
    float neighbour0[4];
    float unused1[3];
    float neighbour2[4];
    float unused2[3];
    float neighbour1[4];
    float unused3[11];
    unsigned char color[4];
    float unused4;
};
static_assert(sizeof(BLOODVERTEX) == 168, "BLOODVERTEX layout");

// A stream of drops: where its newest drop is and its two newest drops.
struct BLOBSLOT {
    float position[3];
    BLOODBLOB *newest;
    BLOODBLOB *second;
};

// The environment merged into one mesh each frame, mirrored in every
// reflective figure sphere and capsule.
class EnvScene
{
  public:
    EnvScene();
    void build(const STOREDOBJECT *first, const STOREDOBJECT *end, const STOREDOBJECT *first2,
               const STOREDOBJECT *end2);
    void render(const STOREDOBJECT *first, const STOREDOBJECT *end);

    RENDEROBJECT mesh;
    std::vector<unsigned> indices;
    std::vector<ENVVERT> vertices;
};

struct lighting_model_t {
    const char *name;
};
extern const lighting_model_t lighting_models[];

// Set by Start on GPUs whose screen copies must be powers of two.
extern int cell_texturesizehack;

// Failures a test can ask for, as a broken driver would give them.
struct render_shader_faults_t {
    // A render target (by index) whose framebuffer stays incomplete; -1 none.
    int incomplete_target;
    // An extension the capability check treats as absent; null none.
    const char *hidden_extension;
};
extern render_shader_faults_t render_shader_faults;

// Debug lines of the shader renderer: the formatted text and a newline on
// standard output.
void debuglog(const char *format, ...) __attribute__((format(printf, 1, 2)));

class RenderShader : public Render
{
  public:
    enum {
        MAX_STORED = 512,
        MAX_OCCLUDERS = 512,
        MAX_TARGETS = 16,
        FLOOR_PATCHES = 128 * 128,
        MAX_BLOBS = 512,
    };

    RenderShader();
    ~RenderShader() override;

    bool Start() override;
    void Stop() override;
    void SetHighlightColor(float r, float g, float b) override;
    // Writes cube.obj, sphere.obj, halfsphere1..4.obj and capsule.obj in the
    // working folder from the finest built-in meshes.
    void PrimitiveObjDump() override;
    // Writes one drawable mesh (its CPU copy of VERTEX records and indices)
    // as an OBJ file; a mesh without that copy gives an empty file.
    static void ExportRenderToObj(const RENDEROBJECT *mesh, const char *path);

    // OBJ models: load slots build a slot's mesh, draw slots record it.
    void LoadBodyObj(int player, int body, TinyOBJ *model, bool bump) override;
    void DrawBodyObj(int player, int body, const float *pos, const float *R, const float *scale,
                     Texture2 *texture, Texture2 *bumpmap, bool ghost, bool shadow) override;
    void LoadFloorObj(int player, int slot, TinyOBJ *model, bool bump) override;
    void DrawFloorObj(int player, int slot, const float *pos, const float *R, const float *scale,
                      Texture2 *texture, Texture2 *bumpmap, bool shadow) override;
    void LoadJointObj(int player, int joint, TinyOBJ *model, bool bump) override;
    void DrawJointObj(int player, int joint, const float *pos, const float *R, const float *scale,
                      Texture2 *texture, Texture2 *bumpmap, bool ghost, bool shadow) override;
    void LoadBeltObj(int player, TinyOBJ *model, int row, float row_height, bool bump) override;
    void DrawBeltObj(int player, const float *pos, const float *R, const float *scale,
                     Texture2 *texture, Texture2 *bumpmap, bool shadow) override;
    void LoadFlagObj(int player, TinyOBJ *model, int cell, bool bump) override;
    void DrawFlagObj(int player, const float *pos, const float *R, const float *scale,
                     Texture2 *texture, Texture2 *bumpmap, bool shadow) override;
    void LoadUsergroupObj(int player, TinyOBJ *model, int row, float row_height,
                          bool bump) override;
    void DrawUsergroupObj(int player, const float *pos, const float *R, const float *scale,
                          Texture2 *texture, Texture2 *bumpmap, bool shadow) override;
    bool LoadEnvobjModel(int index, TinyOBJ *model, bool bump) override;
    void CappedCylinderEnvModel(int index, const float *pos, const float *lin_vel,
                                const float *ang_vel, const float *R, float length, float radius,
                                int type, Texture2 *texture, Texture2 *bumpmap,
                                bool flag) override;
    void BoxEnvModel(int index, const float *pos, const float *lin_vel, const float *ang_vel,
                     const float *R, const float *sides, int type, Texture2 *texture,
                     Texture2 *bumpmap, bool flag) override;
    void SphereEnvModel(int index, const float *pos, const float *lin_vel, const float *ang_vel,
                        const float *R, float radius, int type, Texture2 *texture,
                        Texture2 *bumpmap, bool flag) override;
    bool LoadWorldModel(TinyOBJ *model, bool bump) override;
    void DrawWorldModel(Texture2 *texture, bool shadow) override;
    bool LoadLuaobjModel(int index, TinyOBJ *model, bool bump) override;
    void BoxLuaModel(int index, const float *pos, const float *lin_vel, const float *ang_vel,
                     const float *R, const float *sides, int type, Texture2 *texture,
                     Texture2 *bumpmap, bool flag, RENDEREFFECTS *effects) override;
    void BoxLuaModelOrtho(int index, const float *pos, const float *lin_vel,
                          const float *ang_vel, const float *R, const float *sides, int type,
                          Texture2 *texture, Texture2 *bumpmap, bool flag,
                          RENDEREFFECTS *effects) override;

    // The graphics report (the line is kept in problem_string).
    void zudi_problem_string_startup();
    int zudi_check_shader();
    void zudi_problem_string_write_to_file();

    // Built-in meshes, made by Start in this order.
    void createglobe();
    void createbrick();
    void creategradientcube();
    void createcapsule();
    void createhalfsphere();
    void createhalfsphere2();
    void createhalfsphere3();
    void createhalfsphere4();
    void createsky();

    // Mesh buffer builders.
    void createelementbuffer(RENDEROBJECT *mesh, const void *vertices, size_t stride,
                             int triangles, int rule);
    bool createelementbufferobj(RENDEROBJECT *mesh, const VERTEX *vertices, int triangles,
                                int type);
    void createhairbuffer(RENDEROBJECT *mesh, const void *vertices, size_t stride, int triangles,
                          int rule);
    void updatehairbuffer(RENDEROBJECT *mesh, const VERTEX *vertices, int rule);
    void updatehairbuffershadow(RENDEROBJECT *mesh, const SHADOWVERTEX *vertices, int rule);

    // Render targets.
    int initshadowbuffers();
    // Appends one target; false when its framebuffer is incomplete.
    bool e_CreateOneShadowBuffer(int width, int height);
    void undo_targets(int checkpoint);
    void init_floor_patches();

    // Operations every pass shares.
    void p_SetRenderTarget(long index);
    void setMatrices(GLuint program);
    void setstates();
    void unsetvbos();
    void o_SetCameraforObject(const MATRIX &m, const VECTOR &p);
    void mirrorViewMatrix();

    // The frame: the sky and lists at its start, the passes at its end.
    void BeginAll() override;
    void EndAll() override;
    void draw3d(const Texture2 &texture, float x, float y, float z, float scale,
                bool multiply) override;
    void InitSky() override;

    // Floor, sky and sun.
    void a_drawdojo();
    void dojo_bigpatch(const VECTOR &centre);
    void a_drawsky(bool with_sun, int halves);
    void a_drawsun();

    // Reflections and blood, drawn by the passes.
    void drawRayTracedCharacters_and_noraytraceSpecialObj();
    void reflection_raytrace_pass_optimized();
    void drawblood();
    void drawblood_up(float move);
    void bloodVertexSetup();

    // Blood stains on the floor and fluid drops.
    void storestainsub(const VECTOR &position, const VECTOR &direction, float size,
                       const float *colour);
    void build_floor_filling_vertices();
    void drawBloodStains() override;
    void BloodImpact(const float *pos, const float *vel, float size, float *colour,
                     float *rands) override;
    void GetBloodRand(float *out) override;
    void Blob(const double *pos, const double *vel, float radius, int flag) override;
    void BlobD(const double *pos, const double *vel, float radius, int flag) override;
    void ClearBloodStains() override;
    void ClearStainVertex() override;

    // Hair: one tube mesh a strand, recorded with the figures.
    void DrawSingleHair(HairPoint *points, custom_hair_t *hair, int colour, float alpha,
                        int player, VECTOR origin, MATRIX m, int index, bool shadow) override;
    void Hair(HairPoint *points, custom_hair_t *hair, int colour, float alpha, int player,
              VECTOR origin, MATRIX m, int stride, int count, bool shadow) override;

    // Stored objects and their drawing.
    void drawObjs(bool mirrored);
    void drawObjsSub(unsigned program, STOREDOBJECT *first, STOREDOBJECT *end,
                     int *stencil_counter, bool mirrored, bool stencil_equal);
    virtual unsigned zorudu_select_shader(STOREDOBJECT *object);
    void set_occluder_constants(const VECTOR &position, unsigned program);

    // Recording slots of the figure and environment primitives.
    void CappedCylinder(const float *pos, const float *lin_vel, const float *ang_vel,
                        const float *R, float length, float radius, int type, Texture2 *texture,
                        Texture2 *bumpmap, RENDEREFFECTS *effects) override;
    void Box(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
             const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
             RENDEREFFECTS *effects, bool gradient) override;
    void Sphere(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                RENDEREFFECTS *effects) override;
    void SphereHalf(const float *pos, const float *R, float radius, int type, int joint,
                    Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects) override;
    void CappedCylinderEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                           const float *R, float length, float radius, int type,
                           Texture2 *texture, Texture2 *bumpmap, bool flag,
                           RENDEREFFECTS *effects) override;
    void BoxEnv(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                const float *sides, int type, Texture2 *texture, Texture2 *bumpmap, bool flag,
                RENDEREFFECTS *effects) override;
    void SphereEnv(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                   float radius, int type, Texture2 *texture, Texture2 *bumpmap, bool flag,
                   RENDEREFFECTS *effects) override;
    void SphereHalfEnv(const float *pos, const float *R, float radius, int type, int joint,
                       Texture2 *texture, Texture2 *bumpmap, bool flag,
                       RENDEREFFECTS *effects) override;
    // Immediate slots.
    void CappedCylinderOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                             const float *R, float length, float radius, int type,
                             Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects) override;
    void BoxOrtho(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                  const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                  RENDEREFFECTS *effects) override;
    void SphereOrtho(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                     float radius, int type, Texture2 *texture, Texture2 *bumpmap, int detail,
                     RENDEREFFECTS *effects) override;
    void Line(const float *from, const float *to, float width) override;
    void Square(float x, float y, float z, float ignored, float border, float size) override;
    void Disk3d(const float *pos, float inner, float outer, int slices, int loops, float start,
                float sweep, int blend, Texture2 *texture) override;

    // The ray-traced reflection set of the frame.
    void raytracer_addObj(int type, const VECTOR &position, const MATRIX &m, float half_length,
                          const float *colour);

    // Screen passes at the end of the frame: depth of field and blur.
    void preparedepthtexture();
    void depthoffield();
    void fullscreenquad(bool reset_matrices, int width_div, int height_div);

    std::vector<RayTraceObj> raytrace_objects;
    EnvScene envscene;
    float floor_alpha;
    float highlight_color[3];
    char problem_string[4096];
    bool translucent;
    float eye_position[3];
    GLuint sky_texture;
    GLuint white_texture;
    OCCLUDER occluders[MAX_OCCLUDERS];
    OCCLUDER *occluders_end;
    MESHPAIR primitive_meshes[24];
    MESHPAIR hair_meshes[4][16];
    MESHPAIR body_models[4][23];
    MESHPAIR floor_models[4][4];
    MESHPAIR belt_models[4], flag_models[4], usergroup_models[4];
    MESHPAIR envobj_models[128];
    MESHPAIR joint_models[4][20];
    MESHPAIR world_model_meshes;
    MESHPAIR luaobj_models[128];
    Texture2 *empty_texture;
    float model_offset[3];
    STOREDOBJECT stored_characters[MAX_STORED];
    STOREDOBJECT *stored_characters_end;
    STOREDOBJECT stored_objects[MAX_STORED];
    STOREDOBJECT *stored_objects_end;
    STOREDOBJECT stored_translucent[MAX_STORED];
    STOREDOBJECT *stored_translucent_end;
    const lighting_model_t *lighting_model;
    std::vector<STAINVERTEX> stain_vertices;
    MESHPAIR halfsphere_meshes[4][6];
    // The 2D transform of the GUI slots; EndAll leaves it at the pixel mapping.
    GuiTransform gui;
    MESHPAIR sky_mesh;
    MESHPAIR globe_meshes_polar[6];
    MESHPAIR halfsphere_meshes_polar[4][6];
    int render_target_count;
    RENDERTARGET render_targets[MAX_TARGETS];
    GLenum texture_target;
    int stain_target;
    int anaglyph_target;
    GLuint sky_texture_small;
    FLOORPATCH floor_patches[FLOOR_PATCHES];
    std::map<HASH_VALUE, int> stain_map;
    int stained_patch_count;
    std::vector<PRESTAINVERTEX> prestain_vertices;
    BLOODBLOB blood_blobs[MAX_BLOBS];
    BLOODBLOB *blood_blobs_end;
    BLOBSLOT blob_slots[5];
    BLOODVERTEX blood_particles[6 * MAX_BLOBS];
    BLOODVERTEX *blood_particles_end;
    RANDOM random;
    long current_render_target;
    GLuint dof_texture, depth_texture;
    // Set when this frame dropped a record from a full array (said once).
    bool overflow_told;
    // Sticky: an upload into a mesh failed since the start.
    bool upload_failed;
    // A buffer name could not be made: the start fails.
    bool buffer_name_failed;

  private:
    enum Kind { FIGURE, ENVIRONMENT };
    struct Shape;
    // The new record, or null when its list is full.
    STOREDOBJECT *record(const Shape &shape, Kind kind, bool flag, int type, Texture2 *texture,
                Texture2 *bumpmap, RENDEREFFECTS *effects);
    // The frame's recorded lists and drops emptied, as at its start.
    void empty_frame_lists();
    void add_occluder(float x, float y, float z, float radius);
    inline bool box_recorded(int type, const float *pos, float hx, float hy, float hz);
    inline bool sphere_recorded(int type, const float *pos, float radius);
    // SphereHalf and SphereHalfEnv: the half sphere of a joint_param row
    // (0..3), recorded as kind.
    void record_half_sphere(const float *pos, const float *R, float radius, int type, int joint,
                            Kind kind, bool flag, Texture2 *texture, Texture2 *bumpmap,
                            RENDEREFFECTS *effects);
    void record_model(const Shape &s, bool flag, int type, Texture2 *texture,
                      Texture2 *bumpmap, RENDEREFFECTS *effects);
    void record_box_model(RENDEROBJECT *mesh, bool env, const float *pos, const float *R,
                          const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                          bool flag, RENDEREFFECTS *effects);
    bool load_model(MESHPAIR &pair, TinyOBJ *model, int row, float row_height, int cell);
    void record_item(MESHPAIR &pair, const float *pos, const float *R, const float *scale,
                     Texture2 *texture, Texture2 *bumpmap, bool ghost, bool ghost_translucent,
                     bool env);
    void overflow(const char *message);
    void immediate(const Shape &shape, int type, Texture2 *texture, Texture2 *bumpmap,
                   RENDEREFFECTS *effects, bool with_effects);
    void append_report(const char *text);
    void set_lighting_model(const char *name);
    void upload(RENDEROBJECT *mesh, const char *data, size_t stride, int vcount,
                const unsigned *idx, int icount, bool keep);
    void build_pair(MESHPAIR &pair, std::vector<VERTEX> &tris, int rule);
    void delete_targets();
    bool programs_loaded;
    // The overlay pass draws over the scene's depth (RenderShader_overlay.cpp).
    void EnterOrtho() override;
    void ExitOrtho() override;
    // The 2D transform of rotated text; no drawing operation applies it.
    void gui_transTranslate(float dx, float dy) override;
    void gui_rotate(float degrees) override;
    void gui_pushMatrix() override;
    void gui_popMatrix() override;
};
