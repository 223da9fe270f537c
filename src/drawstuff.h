// The drawing facade: the only door into the renderer for the rest of the
// program. It owns the current renderer, brackets every displayed frame and
// forwards each drawing call to the renderer.
#pragma once

#include <string>

#include "render.h"

// Callbacks the game hands to the simulation loop. The facade and the
// platform loop only read it; a null entry is never called.
struct dsFunctions {
    void (*start)();
    void (*step)(int pause);
    int (*command)(int key, int scancode, int modifiers, int down);
    void (*mouse)(int type, int button, int x, int y);
    void (*mousewheel)(int x, int y);
    void (*pick)(int modifiers, int state, double *ray_start, double *ray_end, int x, int y);
    void (*stop)();
};

// What the last dsStartGraphics chose and the graphics options it ran with;
// the graphics restart compares them with the options.
extern int old_render;
extern int old_soft_shadow;
extern int old_ambient_occlusion;
extern int old_high_dpi;

// Clear colour r, g, b and one spare float, written by SetBackgroundColor.
extern float background_color[4];

// Mirrors of the renderer's slot objects, re-pointed after every start.
#define DECLARE_SLOT(type, name, dims) extern type *name dims;
RENDER_SLOTS(DECLARE_SLOT)
#undef DECLARE_SLOT

// Copies of the renderer's capsule constants and normal tables (39 used).
extern float aCap, caCap, saCap;
extern float nxCapsule[40], nyCapsule[40], nzCapsule[40];
extern float nx2Capsule[40], ny2Capsule[40], nz2Capsule[40];

// ---- start-up, restart and frame ----

// Sets the drawing defaults and enters the platform loop; returns when the
// program ends. argc, argv, width and height are not used.
void dsSimulationLoop(int argc, char **argv, int width, int height, dsFunctions *fns);
// The platform's main routine (window, events, frame loop).
void dsPlatformSimLoop(dsFunctions *fns);

// Creates and starts the renderer chosen by option "shaders", falling back
// to the fixed-function one (and clearing "shaders") when it cannot start.
void dsStartGraphics();
// Stops and deletes the renderer; render is null afterwards.
void dsStopGraphics();
void dsInit();
// One displayed frame: BeginFrame, the step callback (twice at 30 fps),
// EndFrame. width and height are not used.
void dsDrawFrame(int width, int height, dsFunctions *fns, int pause);
// True only while the second step of a 30 fps frame runs.
bool dsFrameSkip();
void ValuesFromRender();
// Empties those mirrors once the renderer they came from is deleted: a
// script's unload or a reload until the next start then finds no slot.
void ForgetRenderValues();
// Reloads every named script model after a graphics restart.
void dsReloadLuaObj();

// Script model slots: the name each was last loaded from, and the loader.
extern std::string luaobj_name[128];
int dsLoadLuaobjModel(int slot, const char *name);
// Empties the slot and unloads its two textures.
void dsUnloadLuaobjModel(int slot);

// Per frame on the main thread: uploads what the item loaders finished.
void dsLoadAsyncGraphics();

// ---- drawing operations, each forwarded to the renderer ----

void setColor(float r, float g, float b, float a);
void dsSetTransform(const float *position, const float *rotation);
void dsSetColor(float r, float g, float b);
void dsSetColorAlpha(float r, float g, float b, float a);
void dsSetColorKeepAlpha(float r, float g, float b);
void dsSetHighlightColor(float r, float g, float b);
void dsSetBackgroundColor(const float *rgb);
void dsSetFov(float degrees);
void dsEnterViewport(float *xy, float *size, float *target);
void dsEnterOrtho();
void dsExitOrtho();
void dsScreenCoords(float x, float y, float z, double *out);
void dsWorldCoords(float x, float y, double *near_point, double *far_point);
void dsInitSky();

void dsClearBloodStains();
void dsClearStainVertex();
void dsBloodImpactD(const float *position, const float *velocity, float size, float *colour,
                    float *rands);
void dsGetBloodRands(float *out);
void dsPrepareBloodDrawing();
void dsUnPrepareBloodDrawing();
void dsEnterBlob();
void dsDrawBlobD(const double *pos, const double *vel, float radius, int flag);
void dsDrawQuad(float x, float y, float z, float size);

void dsDrawSquare(float x, float y, float z, float ignored, float border, float size);
void dsDrawDisk(float x, float y, float inner, float outer, int slices, int loops, float start,
                float sweep, int blend);
void dsDrawDisk3d(const float *pos, float inner, float outer, int slices, int loops, float start,
                  float sweep, int blend);
void dsDrawDisk3d(const float *pos, float inner, float outer, int slices, int loops, float start,
                  float sweep, int blend, Texture2 *texture);
void dsDrawTri(float *a, float *b, float *c);
void dsDrawLineD(const float *from, const float *to, float width);
void dsDrawSquare2D(float x1, float y1, float x2, float y2);
void dsDrawFilledSquare2D(float x1, float y1, float x2, float y2);
void dsDrawLine2D(float x1, float y1, float x2, float y2, float width);

// Rows 0 to 8 of the renderer's shared texture table.
void dsDrawGuichanImage2d(int id, float x, float y);
void dsDrawScaledImage2d(int id, float x, float y, float scale);
void dsDrawImage3d(int id, float x, float y, float z, bool flag);

// Primitives. The float versions pass their arguments on; the double
// versions take the physics engine's vectors (a rotation is 12 values, three
// rows of four) and convert them.
void dsDrawBoxD(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                RENDEREFFECTS *effects, bool gradient);
void dsDrawCappedCylinderD(const float *pos, const float *lin_vel, const float *ang_vel,
                           const float *R, float length, float radius, int type, Texture2 *texture,
                           Texture2 *bumpmap, RENDEREFFECTS *effects);
void dsDrawSphereD(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                   float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                   RENDEREFFECTS *effects);
void dsDrawBoxD(const double *pos, const double *lin_vel, const double *ang_vel, const double *R,
                const double *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                RENDEREFFECTS *effects, bool gradient);
void dsDrawCappedCylinderD(const double *pos, const double *lin_vel, const double *ang_vel,
                           const double *R, float length, float radius, int type, Texture2 *texture,
                           Texture2 *bumpmap, RENDEREFFECTS *effects);
void dsDrawSphereD(const double *pos, const double *lin_vel, const double *ang_vel, const double *R,
                   float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                   RENDEREFFECTS *effects);
void dsDrawBoxDOrtho(const double *pos, const double *lin_vel, const double *ang_vel,
                     const double *R, const double *sides, int type, Texture2 *texture,
                     Texture2 *bumpmap, RENDEREFFECTS *effects);
void dsDrawCappedCylinderDOrtho(const double *pos, const double *lin_vel, const double *ang_vel,
                                const double *R, float length, float radius, int type,
                                Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects);
void dsDrawSphereDOrtho(const double *pos, const double *lin_vel, const double *ang_vel,
                        const double *R, float radius, int type, Texture2 *texture,
                        Texture2 *bumpmap, int detail, RENDEREFFECTS *effects);
void dsDrawSphereHalfD(const double *pos, const double *R, float radius, int type, int joint,
                       Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects);
void dsDrawBoxEnvD(const double *pos, const double *lin_vel, const double *ang_vel, const double *R,
                   const double *sides, int type, Texture2 *texture, Texture2 *bumpmap, bool flag,
                   RENDEREFFECTS *effects);
void dsDrawCappedCylinderEnvD(const double *pos, const double *lin_vel, const double *ang_vel,
                              const double *R, float length, float radius, int type,
                              Texture2 *texture, Texture2 *bumpmap, bool flag,
                              RENDEREFFECTS *effects);
void dsDrawSphereEnvD(const double *pos, const double *lin_vel, const double *ang_vel,
                      const double *R, float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                      bool flag, RENDEREFFECTS *effects);
void dsDrawBoxEnvModelD(int index, const double *pos, const double *lin_vel, const double *ang_vel,
                        const double *R, const double *sides, int type, Texture2 *texture,
                        Texture2 *bumpmap, bool flag);
void dsDrawCappedCylinderEnvModelD(int index, const double *pos, const double *lin_vel,
                                   const double *ang_vel, const double *R, float length,
                                   float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                                   bool flag);
void dsDrawSphereEnvModelD(int index, const double *pos, const double *lin_vel,
                           const double *ang_vel, const double *R, float radius, int type,
                           Texture2 *texture, Texture2 *bumpmap, bool flag);
// Draw nothing for a slot outside 0..127 or with no model loaded.
void dsDrawBoxLuaModelD(int slot, const double *pos, const double *lin_vel, const double *ang_vel,
                        const double *R, const double *sides, int type, bool flag,
                        RENDEREFFECTS *effects);
void dsDrawBoxLuaModelDOrtho(int slot, const double *pos, const double *lin_vel,
                             const double *ang_vel, const double *R, const double *sides, int type,
                             bool flag, RENDEREFFECTS *effects);

void dsDrawHair(HairPoint *points, custom_hair_t *hair, int colour, float alpha, int player,
                VECTOR root, MATRIX m, int stride, int count, bool shadow);
void dsDrawBodyObj(int player, int slot, const float *position, const float *rotation,
                   const float *scale, Texture2 *texture, Texture2 *bumpmap, bool ghost,
                   bool shadow);
void dsDrawJointObj(int player, int slot, const float *position, const float *rotation,
                    const float *scale, Texture2 *texture, Texture2 *bumpmap, bool ghost,
                    bool shadow);
void dsDrawFloorObj(int player, int slot, const float *position, const float *rotation,
                    const float *scale, Texture2 *texture, Texture2 *bumpmap, bool shadow);
void dsDrawBeltObj(int player, const float *position, const float *rotation, const float *scale,
                   Texture2 *texture, Texture2 *bumpmap, bool shadow);
void dsDrawFlagObj(int player, const float *position, const float *rotation, const float *scale,
                   Texture2 *texture, Texture2 *bumpmap, bool shadow);
void dsDrawUsergroupObj(int player, const float *position, const float *rotation,
                        const float *scale, Texture2 *texture, Texture2 *bumpmap, bool shadow);
void dsDrawWorldModel(Texture2 *texture, bool shadow);

// The players' object, texture and model slots.
#include "drawstuff_slots.h"
