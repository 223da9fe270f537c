#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>

#include "RenderBasic.h"

#include "blood.h"
#include "camera.h"
#include "kv_bumpy.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"

RenderBasic::RenderBasic()
{
    bumpy_enabled = false;
    bumpy_sphere = nullptr;
    bumpy_box = nullptr;
    bumpy_capped_cylinder = nullptr;
    for (int i = 0; i < 128; i++) {
        envobj_bumpy[i] = luaobj_bumpy[i] = nullptr;
        envobj_model_list[i] = luaobj_model_list[i] = 0;
    }
    for (int p = 0; p < 4; p++) {
        for (int i = 0; i < 23; i++) {
            body_obj_bumpy[p][i] = nullptr;
            body_obj_list[p][i] = 0;
        }
        for (int i = 0; i < 20; i++) {
            joint_obj_bumpy[p][i] = nullptr;
            joint_obj_list[p][i] = 0;
        }
        for (int i = 0; i < 4; i++) {
            floor_obj_bumpy[p][i] = nullptr;
            floor_obj_list[p][i] = 0;
        }
        belt_obj_bumpy[p] = flag_obj_bumpy[p] = usergroup_obj_bumpy[p] = nullptr;
        belt_obj_list[p] = flag_obj_list[p] = usergroup_obj_list[p] = 0;
        orb_model_list[p] = 0;
    }
    world_model_bumpy = nullptr;
    world_model_list = 0;
    near_plane = 0.1f;
    fov = 50.0f;
}

static void delete_list(unsigned int &list)
{
    if (list)
        glDeleteLists(list, 1);
    list = 0;
}

RenderBasic::~RenderBasic()
{
    for (int p = 0; p < 4; p++) {
        for (unsigned int &l : body_obj_list[p])
            delete_list(l);
        for (unsigned int &l : floor_obj_list[p])
            delete_list(l);
        for (unsigned int &l : joint_obj_list[p])
            delete_list(l);
        delete_list(belt_obj_list[p]);
        delete_list(flag_obj_list[p]);
        delete_list(usergroup_obj_list[p]);
        delete_list(orb_model_list[p]);
    }
    for (int i = 0; i < 128; i++) {
        delete_list(envobj_model_list[i]);
        delete_list(luaobj_model_list[i]);
    }
    delete_list(world_model_list);
    DeleteRender();
}

void RenderBasic::SetFov(float new_fov)
{
    fov = new_fov;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, (float)options[OPT_WIDTH].value / (float)options[OPT_HEIGHT].value,
                   near_plane, 1000.0);
    glMatrixMode(GL_MODELVIEW);
}

bool RenderBasic::Start()
{
    GenerateBumpyMaps();
    return true;
}

void RenderBasic::Stop()
{
    DestroyBumpyMaps();
}

void RenderBasic::GenerateBumpyMaps()
{
    bumpy_sphere = nullptr;
    bumpy_box = nullptr;
    bumpy_capped_cylinder = nullptr;
    if (options[OPT_GLEEINIT].value == 0 || !BUMPY_GEOM::BumpmappingSupported() ||
        options[OPT_BUMPMAPPING].value == 0 || options[OPT_BODYTEXTURES].value == 0) {
        bumpy_enabled = false;
        fprintf(stderr, "Extensions for bump mapping unsupported\n");
        options[OPT_BUMPMAPPING].value = 0;
        return;
    }
    bumpy_enabled = true;
    BUMPY_GEOM::CreateNormalisationCubeMapTexture();
    bumpy_sphere = new BUMPY_SPHERE();
    bumpy_box = new BUMPY_BOX();
    bumpy_capped_cylinder = new BUMPY_CAPPED_CYLINDER();
    for (int i = 0; i < 128; i++)
        envobj_bumpy[i] = luaobj_bumpy[i] = nullptr;
    for (int p = 0; p < 4; p++) {
        for (BUMPY_OBJ *&b : body_obj_bumpy[p])
            b = nullptr;
        for (BUMPY_OBJ *&b : floor_obj_bumpy[p])
            b = nullptr;
        for (BUMPY_OBJ *&b : joint_obj_bumpy[p])
            b = nullptr;
        belt_obj_bumpy[p] = flag_obj_bumpy[p] = usergroup_obj_bumpy[p] = nullptr;
    }
    world_model_bumpy = nullptr;
}

static void delete_bumpy(BUMPY_OBJ *&b)
{
    delete b;
    b = nullptr;
}

void RenderBasic::DestroyBumpyMaps()
{
    BUMPY_GEOM::DestroyCubeMapTexture();
    delete bumpy_sphere;
    delete bumpy_box;
    delete bumpy_capped_cylinder;
    bumpy_sphere = nullptr;
    bumpy_box = nullptr;
    bumpy_capped_cylinder = nullptr;
    for (int i = 0; i < 128; i++)
        delete_bumpy(envobj_bumpy[i]);
    for (int i = 0; i < 128; i++)
        delete_bumpy(luaobj_bumpy[i]);
    for (int p = 0; p < 4; p++) {
        for (BUMPY_OBJ *&b : body_obj_bumpy[p])
            delete_bumpy(b);
        for (BUMPY_OBJ *&b : floor_obj_bumpy[p])
            delete_bumpy(b);
        delete_bumpy(belt_obj_bumpy[p]);
        delete_bumpy(flag_obj_bumpy[p]);
        delete_bumpy(usergroup_obj_bumpy[p]);
        for (BUMPY_OBJ *&b : joint_obj_bumpy[p])
            delete_bumpy(b);
    }
    delete_bumpy(world_model_bumpy);
}

void RenderBasic::BeginAll()
{
    worldstate_t *ws = get_worldstate();
    if (wireframe_player)
        glPolygonMode(GL_FRONT, GL_LINE);
    draw_env_aabb(ws);
    draw_textures();
    glPolygonMode(GL_FRONT, GL_FILL);
    if (displays[get_game_display()].world)
        draw_ground_texture();
    draw_dojo(&game_rules);
    draw_ground_impact(ws);
}

void RenderBasic::EndAll()
{
    if (options[OPT_BLOOD].value != 0)
        draw_blood();
    NearDepthCorrection();
}

void RenderBasic::NearDepthCorrection()
{
    float d = dsGetNearestBodyDistToCamera();
    float plane;
    if (d > 150.0f)
        plane = 5.0f;
    else if (d > 100.0f)
        plane = 4.0f;
    else if (d > 75.0f)
        plane = 3.0f;
    else if (d > 40.0f)
        plane = 2.0f;
    else if (d > 1.7f)
        plane = 1.0f;
    else
        plane = 0.1f;
    if (plane != near_plane) {
        near_plane = plane;
        SetFov(fov);
    }
}

void RenderBasic::InitSky()
{
    int display = get_game_display();
    if (display == 0 || display == 16 || display == 18)
        colorset_nomenus();
    else
        colorset_menus();
}

void RenderBasic::PrimitiveObjDump() {}

// The primitives, model slots and scene quad are drawn with the visible
// match; until then they draw nothing, and the model slots refuse.
void RenderBasic::CappedCylinder(const float *, const float *, const float *, const float *, float,
                                 float, int, Texture2 *, Texture2 *, RENDEREFFECTS *)
{
}
void RenderBasic::Box(const float *, const float *, const float *, const float *, const float *,
                      int, Texture2 *, Texture2 *, RENDEREFFECTS *, bool)
{
}
void RenderBasic::Sphere(const float *, const float *, const float *, const float *, float, int,
                         Texture2 *, Texture2 *, RENDEREFFECTS *)
{
}
void RenderBasic::CappedCylinderOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                                      const float *R, float length, float radius, int type,
                                      Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    CappedCylinder(pos, lin_vel, ang_vel, R, length, radius, type, texture, bumpmap, effects);
}
void RenderBasic::BoxOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                           const float *R, const float *sides, int type, Texture2 *texture,
                           Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    Box(pos, lin_vel, ang_vel, R, sides, type, texture, bumpmap, effects, false);
}
void RenderBasic::SphereOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                              const float *R, float radius, int type, Texture2 *texture,
                              Texture2 *bumpmap, int, RENDEREFFECTS *effects)
{
    Sphere(pos, lin_vel, ang_vel, R, radius, type, texture, bumpmap, effects);
}
void RenderBasic::CappedCylinderEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                                    const float *R, float length, float radius, int type,
                                    Texture2 *texture, Texture2 *bumpmap, bool,
                                    RENDEREFFECTS *effects)
{
    CappedCylinder(pos, lin_vel, ang_vel, R, length, radius, type, texture, bumpmap, effects);
}
void RenderBasic::BoxEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                         const float *R, const float *sides, int type, Texture2 *texture,
                         Texture2 *bumpmap, bool, RENDEREFFECTS *effects)
{
    Box(pos, lin_vel, ang_vel, R, sides, type, texture, bumpmap, effects, false);
}
void RenderBasic::SphereEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                            const float *R, float radius, int type, Texture2 *texture,
                            Texture2 *bumpmap, bool, RENDEREFFECTS *effects)
{
    Sphere(pos, lin_vel, ang_vel, R, radius, type, texture, bumpmap, effects);
}
void RenderBasic::SphereHalfEnv(const float *pos, const float *R, float radius, int type, int joint,
                                Texture2 *texture, Texture2 *bumpmap, bool, RENDEREFFECTS *effects)
{
    SphereHalf(pos, R, radius, type, joint, texture, bumpmap, effects);
}
void RenderBasic::Line(const float *, const float *, float) {}
void RenderBasic::SphereHalf(const float *, const float *, float, int, int, Texture2 *, Texture2 *,
                             RENDEREFFECTS *)
{
}
void RenderBasic::Square(float, float, float, float, float, float) {}
void RenderBasic::Disk3d(const float *, float, float, int, int, float, float, int, Texture2 *) {}
void RenderBasic::Blob(const double *, const double *, float, int) {}
void RenderBasic::BlobD(const double *pos, const double *vel, float radius, int flag)
{
    Blob(pos, vel, radius, flag);
}
void RenderBasic::LoadBodyObj(int, int, TinyOBJ *, bool) {}
void RenderBasic::DrawBodyObj(int, int, const float *, const float *, const float *, Texture2 *,
                              Texture2 *, bool, bool)
{
}
void RenderBasic::LoadFloorObj(int, int, TinyOBJ *, bool) {}
void RenderBasic::DrawFloorObj(int, int, const float *, const float *, const float *, Texture2 *,
                               Texture2 *, bool)
{
}
void RenderBasic::LoadJointObj(int, int, TinyOBJ *, bool) {}
void RenderBasic::DrawJointObj(int, int, const float *, const float *, const float *, Texture2 *,
                               Texture2 *, bool, bool)
{
}
void RenderBasic::LoadBeltObj(int, TinyOBJ *, int, float, bool) {}
void RenderBasic::DrawBeltObj(int, const float *, const float *, const float *, Texture2 *,
                              Texture2 *, bool)
{
}
void RenderBasic::LoadFlagObj(int, TinyOBJ *, int, bool) {}
void RenderBasic::DrawFlagObj(int, const float *, const float *, const float *, Texture2 *,
                              Texture2 *, bool)
{
}
void RenderBasic::LoadUsergroupObj(int, TinyOBJ *, int, float, bool) {}
void RenderBasic::DrawUsergroupObj(int, const float *, const float *, const float *, Texture2 *,
                                   Texture2 *, bool)
{
}
bool RenderBasic::LoadEnvobjModel(int, TinyOBJ *, bool)
{
    return false;
}
void RenderBasic::CappedCylinderEnvModel(int, const float *, const float *, const float *,
                                         const float *, float, float, int, Texture2 *, Texture2 *,
                                         bool)
{
}
void RenderBasic::BoxEnvModel(int, const float *, const float *, const float *, const float *,
                              const float *, int, Texture2 *, Texture2 *, bool)
{
}
void RenderBasic::SphereEnvModel(int, const float *, const float *, const float *, const float *,
                                 float, int, Texture2 *, Texture2 *, bool)
{
}
bool RenderBasic::LoadWorldModel(TinyOBJ *, bool)
{
    return false;
}
void RenderBasic::DrawWorldModel(Texture2 *, bool) {}
bool RenderBasic::LoadLuaobjModel(int, TinyOBJ *, bool)
{
    return false;
}
bool RenderBasic::LoadOrbModel(int, TinyOBJ *)
{
    return false;
}
void RenderBasic::BoxLuaModel(int, const float *, const float *, const float *, const float *,
                              const float *, int, Texture2 *, Texture2 *, bool, RENDEREFFECTS *)
{
}
void RenderBasic::BoxLuaModelOrtho(int, const float *, const float *, const float *, const float *,
                                   const float *, int, Texture2 *, Texture2 *, bool,
                                   RENDEREFFECTS *)
{
}
void RenderBasic::OrbModel(int, const float *, const float *, const float *, const float *,
                           const float *, int, Texture2 *, bool)
{
}
void RenderBasic::draw3d(const Texture2 &, float, float, float, float, bool) {}
