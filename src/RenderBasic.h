// The fixed-function renderer: draws every operation at once, with planar
// shadows and, where the hardware allows, bump-mapped primitives.
#pragma once

#include "render.h"

// Only pointers to these four types are declared here, so the names alone are enough. Code that
// calls into or deletes one of the objects needs its full definition first.
class BUMPY_SPHERE;
class BUMPY_BOX;
class BUMPY_CAPPED_CYLINDER;
class BUMPY_OBJ;

// Each loadable model has a slot made of two parallel members, an unsigned int list and a
// BUMPY_OBJ pointer, found at the same indices in their arrays. The private helpers take such a
// pair, whichever model it belongs to, so a new kind of model needs both members, with equal
// dimensions. Orbs are the exception and have a list only.
class RenderBasic : public Render
{
  public:
    // Corners (x, y, z signs of the half sides) and texture coordinates of
    // the box's six faces, in the order +z, -z, +y, -y, +x, -x.
    struct BoxFace {
        // One normal serves all four corners, so a face is lit as flat.
        float normal[3];
        // Each entry is a sign to be multiplied by half the side length. With sides 2, 4, 6 the
        // corner (1, -1, 1) lies at (1, -2, 3), so one table fits a box of any size.
        float corner[4][3];
        // Runs parallel to corner: entry i belongs to corner i, so reordering one array means
        // reordering the others.
        float tex[4][2];
        // A second set of coordinates for the same four corners, which lets a face carry a
        // different texture layout without a second copy of its geometry.
        float gradient_tex[4][2];
    };
    // Shared by all instances and defined once in a source file. Index 0 is the +z face and index
    // 5 the -x face, and code that picks a face by number depends on that order.
    static const BoxFace box_faces[6];

    RenderBasic();
    // Being an override, it relies on a virtual destructor in the base, so deleting the renderer
    // through a Render pointer also runs this one.
    ~RenderBasic() override;

    void SetFov(float fov) override;
    bool Start() override;
    void Stop() override;
    // Operations are drawn at once instead of being recorded, so the order of the calls between
    // here and EndAll is the order in which they reach the screen.
    void BeginAll() override;
    void EndAll() override;
    void CappedCylinder(const float *pos, const float *lin_vel, const float *ang_vel,
                        const float *R, float length, float radius, int type, Texture2 *texture,
                        Texture2 *bumpmap, RENDEREFFECTS *effects) override;
    void Box(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
             const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
             RENDEREFFECTS *effects, bool gradient) override;
    void Sphere(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                RENDEREFFECTS *effects) override;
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
    void SphereHalf(const float *pos, const float *R, float radius, int type, int joint,
                    Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects) override;
    void Square(float x, float y, float z, float ignored, float border, float size) override;
    void Disk3d(const float *pos, float inner, float outer, int slices, int loops, float start,
                float sweep, int blend, Texture2 *texture) override;
    void Blob(const double *pos, const double *vel, float radius, int flag) override;
    void BlobD(const double *pos, const double *vel, float radius, int flag) override;
    void InitSky() override;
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
                                int type, Texture2 *texture, Texture2 *bumpmap, bool flag) override;
    void BoxEnvModel(int index, const float *pos, const float *lin_vel, const float *ang_vel,
                     const float *R, const float *sides, int type, Texture2 *texture,
                     Texture2 *bumpmap, bool flag) override;
    void SphereEnvModel(int index, const float *pos, const float *lin_vel, const float *ang_vel,
                        const float *R, float radius, int type, Texture2 *texture,
                        Texture2 *bumpmap, bool flag) override;
    bool LoadWorldModel(TinyOBJ *model, bool bump) override;
    void DrawWorldModel(Texture2 *texture, bool shadow) override;
    bool LoadLuaobjModel(int index, TinyOBJ *model, bool bump) override;
    // Takes no bump flag, unlike the other model loaders, because an orb slot has no BUMPY_OBJ to
    // fill.
    bool LoadOrbModel(int orb, TinyOBJ *model) override;
    void BoxLuaModel(int index, const float *pos, const float *lin_vel, const float *ang_vel,
                     const float *R, const float *sides, int type, Texture2 *texture,
                     Texture2 *bumpmap, bool flag, RENDEREFFECTS *effects) override;
    void BoxLuaModelOrtho(int index, const float *pos, const float *lin_vel, const float *ang_vel,
                          const float *R, const float *sides, int type, Texture2 *texture,
                          Texture2 *bumpmap, bool flag, RENDEREFFECTS *effects) override;
    void OrbModel(int orb, const float *pos, const float *lin_vel, const float *ang_vel,
                  const float *R, const float *sides, int type, Texture2 *texture,
                  bool flag) override;
    void draw3d(const Texture2 &texture, float x, float y, float z, float scale,
                bool multiply) override;
    void CappedCylinderEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                           const float *R, float length, float radius, int type, Texture2 *texture,
                           Texture2 *bumpmap, bool flag, RENDEREFFECTS *effects) override;
    void BoxEnv(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                const float *sides, int type, Texture2 *texture, Texture2 *bumpmap, bool flag,
                RENDEREFFECTS *effects) override;
    void SphereEnv(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                   float radius, int type, Texture2 *texture, Texture2 *bumpmap, bool flag,
                   RENDEREFFECTS *effects) override;
    void SphereHalfEnv(const float *pos, const float *R, float radius, int type, int joint,
                       Texture2 *texture, Texture2 *bumpmap, bool flag,
                       RENDEREFFECTS *effects) override;
    void PrimitiveObjDump() override;

    // Picks the near plane from the camera's distance to the nearest figure
    // and reloads the projection when it changes.
    void NearDepthCorrection();

    // None of the fields from here on has an initializer, so each must be assigned before it is
    // first read; a pointer or list tested earlier holds an indeterminate value.
    bool bumpy_enabled;
    BUMPY_SPHERE *bumpy_sphere;
    BUMPY_BOX *bumpy_box;
    BUMPY_CAPPED_CYLINDER *bumpy_capped_cylinder;
    // Parallel to envobj_model_list: valid indices are 0 to 127, and a raw array does not check
    // them.
    BUMPY_OBJ *envobj_bumpy[128];
    BUMPY_OBJ *luaobj_bumpy[128];
    // The first index runs from 0 to 3 and the second from 0 to 22, the same shape as
    // body_obj_list. Changing one bound means changing the other.
    BUMPY_OBJ *body_obj_bumpy[4][23];
    BUMPY_OBJ *floor_obj_bumpy[4][4];
    BUMPY_OBJ *belt_obj_bumpy[4];
    BUMPY_OBJ *flag_obj_bumpy[4];
    BUMPY_OBJ *usergroup_obj_bumpy[4];
    BUMPY_OBJ *joint_obj_bumpy[4][20];
    BUMPY_OBJ *world_model_bumpy;
    // Holds OpenGL list names. glGenLists returns 0 only when it fails, so 0 is never the name of
    // a usable list.
    unsigned int body_obj_list[4][23];
    unsigned int floor_obj_list[4][4];
    unsigned int belt_obj_list[4];
    unsigned int flag_obj_list[4];
    unsigned int usergroup_obj_list[4];
    unsigned int joint_obj_list[4][20];
    unsigned int envobj_model_list[128];
    unsigned int luaobj_model_list[128];
    // The one list array without a BUMPY_OBJ partner, as neither LoadOrbModel nor OrbModel takes
    // anything for bump mapping.
    unsigned int orb_model_list[4];
    unsigned int world_model_list;
    // Has to outlive the frame, since NearDepthCorrection can only tell that the near plane
    // changed by comparing with the value of an earlier call.
    float near_plane;

  private:
    // Takes both halves of a slot by reference so that it can replace the stored list and pointer
    // themselves. Pass the array elements, not copies, or the new values are lost.
    void compile_slot(unsigned int &list, BUMPY_OBJ *&bumpy, TinyOBJ *model, bool bump);
    // Gets the slot by value, so it can draw it but not replace it. A single scale covers both the
    // list and the bump-mapped form.
    void draw_item_slot(unsigned int list, BUMPY_OBJ *bumpy, const float *pos, const float *R,
                        const float *scale, Texture2 *texture, Texture2 *bumpmap, bool shadow);
    // Takes separate scales for the list and for the bump-mapped form, because the two need not be
    // built at the same unit size. The caller supplies both, whichever of them is drawn.
    void draw_env_slot(unsigned int list, BUMPY_OBJ *bumpy, const float *pos, const float *R,
                       const float *list_scale, const float *bumpy_scale, int type,
                       Texture2 *texture, Texture2 *bumpmap);
    // Unit geometry of the primitives, in the current transform.
    void drawCappedCylinder(float length, float radius);
    // Has no position or rotation parameter, so the caller must have set the transform beforehand.
    void drawBox(const float *sides);
    void drawBoxGradient(const float *sides);
    void GenerateBumpyMaps();
    void DestroyBumpyMaps();
};
