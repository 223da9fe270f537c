// The abstract renderer. One instance at a time, behind the global `render`;
// the drawing facade creates, starts, stops and deletes it. The base class
// owns the slot objects, the shared textures and display lists and the
// fixed-function camera, colour and 2D state that both renderers inherit.
#pragma once

class Texture2;
class TinyOBJ;
struct HairPoint;
struct custom_hair_t;
struct SDL_Surface;

// Per-object effects of the shader renderer; null means none.
struct RENDEREFFECTS {
    int celShaded;
    float fresnelGlow;
    float *fresnelGlowColor;
    int dithering;
    float pixelSize;
};

// A point, and a rotation as a row-major 3 x 3 matrix.
struct VECTOR {
    float x, y, z;
};
struct MATRIX {
    float m[9];
};

// A small float matrix, column-major like OpenGL's; identity when square.
template <int R, int C> struct ARCMAT {
    float m[R * C];
    ARCMAT()
    {
        for (int c = 0; c < C; c++)
            for (int r = 0; r < R; r++)
                m[c * R + r] = (r == c) ? 1.0f : 0.0f;
    }
};

// The GUI texture table, addressed by id (the row index); the row after the
// last one has neither folder nor name.
struct render_texture_t {
    int id;
    const char *folder;
    const char *name;
    Texture2 *texture;
};
enum { RENDER_TEXTURE_ROWS = 10, RENDER_TEXTURE_LOADED_ROWS = 9 };
extern render_texture_t textures[RENDER_TEXTURE_ROWS];
// The two country-flag atlas textures.
extern Texture2 *flag_atlas[2];

// The current drawing colour (r, g, b, a) read by every primitive.
extern float drawing_color[4];

// The world editor's switch: players drawn as wire frames.
extern unsigned char wireframe_player;

// Uploads an SDL surface's RGBA pixels as level 0 of the texture given.
unsigned int surface_to_texture(SDL_Surface *surface, unsigned int texture);

// The draw3d slot of both renderers: one textured quad in the scene, with
// multiplying blending when multiply is set.
void draw_image3d(const Texture2 &texture, float x, float y, float z, float scale, bool multiply);

// The Line slot's segment of both renderers, in the colour they set: no
// texture, culling and lighting on afterwards.
void draw_line_segment(const float *from, const float *to, float width);

// Pushes the projection and the model-view matrices and loads both with
// the identity (the model-view current afterwards), for a pass drawn in
// clip space.
void push_identity_matrices();

// The filters and the wrap (s and t alike) of the texture bound to target.
void texture_sampling(unsigned int target, int min_filter, int mag_filter, int wrap);
// Corner c (0..3, counter-clockwise from the lower left) of the square of
// half side `half` about the origin in the plane z = 0, with its texture
// coordinate (the lower left 0, 0).
void square_corner(int c, float half);

// Every slot object of the renderer: (type, name, array dimensions; none
// for the single world-model slots). Creation, deletion, the members and
// the facade's mirrors walk this one list, in this order.
#define RENDER_SLOTS(X)                                                                            \
    X(Texture2, ani_head_textures, [4][8])                                                         \
    X(Texture2, body_textures, [4][21])                                                            \
    X(Texture2, body_bumpmap_textures, [4][21])                                                    \
    X(Texture2, joint_textures, [4][20])                                                           \
    X(Texture2, joint_bumpmap_textures, [4][20])                                                   \
    X(Texture2, booster_texture, [4])                                                              \
    X(Texture2, icon_texture, [4])                                                                 \
    X(Texture2, clan_icon_texture, [4])                                                            \
    X(Texture2, ground_texture, [4])                                                               \
    X(Texture2, dq_texture, [4])                                                                   \
    X(Texture2, hair_texture, [4])                                                                 \
    X(Texture2, body_obj_texture, [4][23])                                                         \
    X(Texture2, joint_obj_texture, [4][20])                                                        \
    X(Texture2, floor_obj_texture, [4][4])                                                         \
    X(Texture2, belt_obj_texture, [4])                                                             \
    X(Texture2, flag_obj_texture, [4])                                                             \
    X(Texture2, usergroup_obj_texture, [4])                                                        \
    X(Texture2, body_obj_bumpmap_texture, [4][23])                                                 \
    X(Texture2, floor_obj_bumpmap_texture, [4][4])                                                 \
    X(Texture2, belt_obj_bumpmap_texture, [4])                                                     \
    X(Texture2, flag_obj_bumpmap_texture, [4])                                                     \
    X(Texture2, usergroup_obj_bumpmap_texture, [4])                                                \
    X(Texture2, joint_obj_bumpmap_texture, [4][20])                                                \
    X(Texture2, comicfx_textures, [4][67])                                                         \
    X(Texture2, envobj_model_texture, [128])                                                       \
    X(Texture2, envobj_model_bumpmap_texture, [128])                                               \
    X(Texture2, luaobj_model_texture, [128])                                                       \
    X(Texture2, luaobj_model_bumpmap_texture, [128])                                               \
    X(TinyOBJ, body_obj, [4][23])                                                                  \
    X(TinyOBJ, joint_obj, [4][20])                                                                 \
    X(TinyOBJ, floor_obj, [4][4])                                                                  \
    X(TinyOBJ, belt_obj, [4])                                                                      \
    X(TinyOBJ, flag_obj, [4])                                                                      \
    X(TinyOBJ, usergroup_obj, [4])                                                                 \
    X(TinyOBJ, envobj_model, [128])                                                                \
    X(TinyOBJ, luaobj_model, [128])                                                                \
    X(Texture2, world_model_texture, )                                                             \
    X(TinyOBJ, world_model, )                                                                      \
    X(Texture2, world_model_bumpmap_texture, )

class Render
{
  public:
    Render();
    virtual ~Render();

    virtual void SetFov(float fov);
    virtual void Init();
    virtual bool Start();
    virtual void Stop();
    virtual void BeginAll();
    virtual void EndAll();
    virtual void BeginFrame();
    virtual void EndFrame();
    virtual void AABB(const float *pos, const float *half_extents, const float *R);
    virtual void CappedCylinder(const float *pos, const float *lin_vel, const float *ang_vel,
                                const float *R, float length, float radius, int type,
                                Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects);
    virtual void Box(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                     const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                     RENDEREFFECTS *effects, bool gradient);
    virtual void Sphere(const float *pos, const float *lin_vel, const float *ang_vel,
                        const float *R, float radius, int type, Texture2 *texture,
                        Texture2 *bumpmap, RENDEREFFECTS *effects);
    virtual void CappedCylinderOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                                     const float *R, float length, float radius, int type,
                                     Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects);
    virtual void BoxOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                          const float *R, const float *sides, int type, Texture2 *texture,
                          Texture2 *bumpmap, RENDEREFFECTS *effects);
    virtual void SphereOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                             const float *R, float radius, int type, Texture2 *texture,
                             Texture2 *bumpmap, int detail, RENDEREFFECTS *effects);
    virtual void Line(const float *from, const float *to, float width);
    virtual void SphereHalf(const float *pos, const float *R, float radius, int type, int joint,
                            Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects);
    virtual void Square(float x, float y, float z, float ignored, float border, float size);
    virtual void Disk3d(const float *pos, float inner, float outer, int slices, int loops,
                        float start, float sweep, int blend, Texture2 *texture);
    virtual void BloodImpact(const float *pos, const float *vel, float size, float *colour,
                             float *rands);
    virtual void GetBloodRand(float *out);
    virtual void Blob(const double *pos, const double *vel, float radius, int flag);
    virtual void BlobD(const double *pos, const double *vel, float radius, int flag);
    virtual void PrepareBloodDrawing();
    virtual void UnprepareBloodDrawing();
    virtual void Disk(float x, float y, float inner, float outer, int slices, int loops,
                      float start, float sweep, int blend);
    virtual void Cylinder(const float *pos, const float *R, float length, float radius);
    virtual void InitSky();
    virtual void ClearBloodStains();
    virtual void drawBloodStains();
    virtual void EnterBlob();
    virtual void Quad(float x, float y, float z, float size);
    virtual void SetTransform(const float *pos, const float *R);
    virtual void SetMaterialColor(float r, float g, float b, float a);
    virtual void setColor_fur(float r, float g, float b, float a);
    virtual void setColorShiny(float r, float g, float b, float a);
    virtual void Triangle(const float *pos, const float *R, const float *a, const float *b,
                          const float *c, int solid);
    virtual void Tri(float *a, float *b, float *c);
    virtual void setUpNormalLighting();
    virtual void SetBackgroundColor(float r, float g, float b);
    virtual void setUpLighting_fur();
    virtual void EnterViewport(float *xy, float *size, float *target);
    virtual void EnterViewportX(float *xy, float *size, float *eye, float *target);
    virtual void EnterViewportD(double *xy, double *size, double *target);
    virtual void EnterOrtho();
    virtual void ExitOrtho();
    virtual void Square2D(float x1, float y1, float x2, float y2);
    virtual void Square2D_1(float x1, float y1, float x2, float y2);
    virtual void FilledSquare2D(float x1, float y1, float x2, float y2);
    virtual void Line2D(float x1, float y1, float x2, float y2, float width);
    virtual void JointAxisIndicator(const double *pos, const double *R, const float *axis,
                                    float angle, float radius);
    virtual void SetHighlightColor(float r, float g, float b);
    virtual void SetColor(float r, float g, float b);
    virtual void SetColorAlpha(float r, float g, float b, float a);
    virtual void SetColorKeepAlpha(float r, float g, float b);
    virtual void ScreenCoords(float x, float y, float z, double *out);
    virtual void WorldCoords(float x, float y, double *near_point, double *far_point);
    virtual void DrawSingleHair(HairPoint *points, custom_hair_t *hair, int colour, float alpha,
                                int player, VECTOR root, MATRIX m, int index, bool shadow);
    virtual void Hair(HairPoint *points, custom_hair_t *hair, int colour, float alpha, int player,
                      VECTOR root, MATRIX m, int stride, int count, bool shadow);
    virtual void ClearStainVertex();
    virtual void LoadBodyObj(int player, int body, TinyOBJ *model, bool bump);
    virtual void DrawBodyObj(int player, int body, const float *pos, const float *R,
                             const float *scale, Texture2 *texture, Texture2 *bumpmap, bool ghost,
                             bool shadow);
    virtual void LoadFloorObj(int player, int slot, TinyOBJ *model, bool bump);
    virtual void DrawFloorObj(int player, int slot, const float *pos, const float *R,
                              const float *scale, Texture2 *texture, Texture2 *bumpmap,
                              bool shadow);
    virtual void LoadJointObj(int player, int joint, TinyOBJ *model, bool bump);
    virtual void DrawJointObj(int player, int joint, const float *pos, const float *R,
                              const float *scale, Texture2 *texture, Texture2 *bumpmap, bool ghost,
                              bool shadow);
    virtual void LoadBeltObj(int player, TinyOBJ *model, int row, float row_height, bool bump);
    virtual void DrawBeltObj(int player, const float *pos, const float *R, const float *scale,
                             Texture2 *texture, Texture2 *bumpmap, bool shadow);
    virtual void LoadFlagObj(int player, TinyOBJ *model, int cell, bool bump);
    virtual void DrawFlagObj(int player, const float *pos, const float *R, const float *scale,
                             Texture2 *texture, Texture2 *bumpmap, bool shadow);
    virtual void LoadUsergroupObj(int player, TinyOBJ *model, int row, float row_height, bool bump);
    virtual void DrawUsergroupObj(int player, const float *pos, const float *R, const float *scale,
                                  Texture2 *texture, Texture2 *bumpmap, bool shadow);
    virtual bool LoadEnvobjModel(int index, TinyOBJ *model, bool bump);
    virtual void CappedCylinderEnvModel(int index, const float *pos, const float *lin_vel,
                                        const float *ang_vel, const float *R, float length,
                                        float radius, int type, Texture2 *texture,
                                        Texture2 *bumpmap, bool flag);
    virtual void BoxEnvModel(int index, const float *pos, const float *lin_vel,
                             const float *ang_vel, const float *R, const float *sides, int type,
                             Texture2 *texture, Texture2 *bumpmap, bool flag);
    virtual void SphereEnvModel(int index, const float *pos, const float *lin_vel,
                                const float *ang_vel, const float *R, float radius, int type,
                                Texture2 *texture, Texture2 *bumpmap, bool flag);
    virtual bool LoadWorldModel(TinyOBJ *model, bool bump);
    virtual void DrawWorldModel(Texture2 *texture, bool shadow);
    virtual bool LoadLuaobjModel(int index, TinyOBJ *model, bool bump);
    virtual bool LoadOrbModel(int orb, TinyOBJ *model);
    virtual void BoxLuaModel(int index, const float *pos, const float *lin_vel,
                             const float *ang_vel, const float *R, const float *sides, int type,
                             Texture2 *texture, Texture2 *bumpmap, bool flag,
                             RENDEREFFECTS *effects);
    virtual void BoxLuaModelOrtho(int index, const float *pos, const float *lin_vel,
                                  const float *ang_vel, const float *R, const float *sides,
                                  int type, Texture2 *texture, Texture2 *bumpmap, bool flag,
                                  RENDEREFFECTS *effects);
    virtual void OrbModel(int orb, const float *pos, const float *lin_vel, const float *ang_vel,
                          const float *R, const float *sides, int type, Texture2 *texture,
                          bool flag);
    virtual void draw3d(const Texture2 &texture, float x, float y, float z, float scale,
                        bool multiply);
    virtual void drawTexture(float x1, float y1, float x2, float y2, float s1, float t1, float s2,
                             float t2);
    virtual void drawRectangle(float x1, float y1, float x2, float y2);
    virtual void CappedCylinderEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                                   const float *R, float length, float radius, int type,
                                   Texture2 *texture, Texture2 *bumpmap, bool flag,
                                   RENDEREFFECTS *effects);
    virtual void BoxEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                        const float *R, const float *sides, int type, Texture2 *texture,
                        Texture2 *bumpmap, bool flag, RENDEREFFECTS *effects);
    virtual void SphereEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                           const float *R, float radius, int type, Texture2 *texture,
                           Texture2 *bumpmap, bool flag, RENDEREFFECTS *effects);
    virtual void SphereHalfEnv(const float *pos, const float *R, float radius, int type, int joint,
                               Texture2 *texture, Texture2 *bumpmap, bool flag,
                               RENDEREFFECTS *effects);
    virtual void PrimitiveObjDump() = 0;
    virtual void gui_transTranslate(float dx, float dy);
    virtual void gui_transScale(float s);
    virtual void gui_pushMatrix();
    virtual void gui_popMatrix();
    virtual void gui_rotate(float degrees);

    // Shared resources (created by the constructor, freed by DeleteRender).
    void InitTextures();
    void DeleteRender();
    unsigned int createtexture(unsigned char *rgba, int width, int height);
    void create_env_texture();
    void generateDisplayLists();
    void drawPatch(float *a, float *b, float *c, int depth);

    // Drawing modes of the fixed-function primitives.
    void setShadowTransform();
    void setupDrawingMode();
    void setShadowDrawingMode();
    void SetEffectUniforms(unsigned int program, RENDEREFFECTS *effects);

    int GetPrevTimex() const { return prev_timex; }
    void SetPrevTimex(int frame) { prev_timex = frame; }

#define RENDER_DECLARE_SLOT(type, name, dims) type *name dims;
    RENDER_SLOTS(RENDER_DECLARE_SLOT)
#undef RENDER_DECLARE_SLOT

    float aCap, caCap, saCap;
    float nyCapsule[39], nzCapsule[39], nxCapsule[39];
    float nx2Capsule[39], ny2Capsule[39], nz2Capsule[39];

    // One field of view for both the base and the subclasses, so that
    // ExitOrtho restores whatever SetFov stored last.
    float fov;
    ARCMAT<4, 4> projection_matrix;
    ARCMAT<4, 4> modelview_matrix;
    ARCMAT<4, 4> modelview_projection_matrix;
    ARCMAT<4, 4> texture_matrix;
    int sphere_subdivisions;
    int capsule_segments;
    float blob_matrix[16];
    unsigned int env_texture;
    unsigned int blood_texture;
    unsigned int display_lists[10];
    int prev_timex;

  protected:
    // For renderers that hold no GL resources (test doubles): sets the
    // members' defaults and leaves every slot empty, touching no GL state.
    struct NoResources {
    };
    explicit Render(NoResources);

    // The colour of a hair strand: the one given, else the hair's, else
    // palette row 1; null for an id outside the palette.
    static const float *strand_colour(int colour, const custom_hair_t &hair);
    // One fluid drop: the drawing colour, the list scaled by radius at pos
    // under the blob matrix.
    void draw_blob(const double *pos, float radius, unsigned int list);

  private:
    void set_defaults();
};

// Index of each shared display list in `display_lists`.
enum {
    DL_ICOSPHERE,
    DL_SPHERE12,
    DL_SPHERE24,
    DL_DISK8,
    DL_DISK_XZ24,
    DL_SQUARE,
    DL_WIRE_CUBE,
    DL_CAPSULE_SIDE,
    DL_CAPSULE_TOP,
    DL_CAPSULE_BOTTOM
};

extern Render *render;
// Whether depth of field is available (its shader programs loaded).
bool dof_supported();
// The depth-of-field focus (set_dof_focus, get_dof_focalLength,
// get_dof_fStop) lives with the shader programs: kv_shaderloader.h.

class RENDEROBJECT;
// One row per half-sphere kind. The fixed-function renderer cuts a sphere
// with the clip plane (kept: a x + b y + c z + d >= 0) and turns the cap
// disk by the rotation (degrees, axis); the shader renderer turns its
// half-sphere meshes by the angles a (about x) and b (about y) and draws the
// two meshes its start points the row at (levels 4 and 3 of the kind).
struct joint_param_t {
    double plane[4];
    int rotation[4];
    float a, b;
    RENDEROBJECT *mesh;
    RENDEROBJECT *mesh2;
};
extern joint_param_t joint_param[4];
