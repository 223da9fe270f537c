/*
 * Creates, runs and deletes the renderer, and passes the program's drawing calls on to it through
 * the global render pointer. dsSimulationLoop sets that pointer to null and enters the platform
 * loop; dsStartGraphics has to run before any call that uses render without a null check. A start
 * copies the renderer's slot pointers and capsule tables into globals of the same names, and
 * dsStopGraphics zeroes the slot pointers again. Calls that take a body's vectors as doubles
 * narrow them to float first. The blood and stain calls do nothing while there is no renderer, so
 * a match can step without a window.
 */
#include <cstring>

#include "drawstuff.h"
#include "player_customs.h"

#include "RenderBasic.h"
#include "RenderShader.h"
#include "options.h"
#include "sdl.h"
#include "simloop.h"
#include "struct.h"
#include "texture.h"
#include "TinyOBJ.h"
#include "drawstuff_slots.h"
#include "kv_draw_util.h"
#include "ZudiColor.h"

// Set from the choice of renderer before its Start is tried: 1 for RenderShader, 0 for
// RenderBasic.
int old_render = 0;
int old_soft_shadow = 0;
int old_ambient_occlusion = 0;
int old_high_dpi = 0;
// Raised only around the second step call in dsDrawFrame. It is private to this file, and
// dsFrameSkip lets other code read it.
static bool frame_skip = false;
float background_color[4] = {1.0f, 1.0f, 1.0f, 0.0f};

// RENDER_SLOTS applies a macro to each (type, name, dims) row. The same list gives the definitions
// here, the extern declarations in the header, the zeroing in ForgetRenderValues and the copying
// in ValuesFromRender, so the four cannot drift apart. A row (T, x, [4]) becomes T *x [4]; here.
#define DEFINE_SLOT(type, name, dims) type *name dims;
RENDER_SLOTS(DEFINE_SLOT)
#undef DEFINE_SLOT

float aCap, caCap, saCap;
float nxCapsule[40], nyCapsule[40], nzCapsule[40];
float nx2Capsule[40], ny2Capsule[40], nz2Capsule[40];

// These names are not renderer slots, so they outlive dsStopGraphics, and dsReloadLuaObj can load
// the same models into the next renderer.
std::string luaobj_name[128];

// ---- start-up, restart and frame ----

void dsSimulationLoop(int, char **, int, int, dsFunctions *fns)
{
    // Resets r, g and b; the fourth float keeps its value.
    background_color[0] = background_color[1] = background_color[2] = 1.0f;
    // Null until dsStartGraphics runs, which is what the checks in dsStopGraphics, dsSetFov,
    // dsInitSky and if_render test.
    render = nullptr;
    background_init();
    dsPlatformSimLoop(fns);
}

// Expects no live renderer: render is simply overwritten, so an earlier one must have gone through
// dsStopGraphics first.
void dsStartGraphics()
{
    if (options[OPT_SHADERS].value) {
        render = new RenderShader();
        old_render = 1;
    } else {
        render = new RenderBasic();
        old_render = 0;
    }
    // Done before Start, so code reached from Start already finds the globals pointing at this
    // renderer's slots. It is a one-time copy: a slot pointer replaced later in the renderer would
    // not show up in the globals.
    ValuesFromRender();
    if (!render->Start()) {
        // The mirrors still point at slots of the renderer deleted here, so they are copied again
        // from the replacement before that one starts.
        delete render;
        render = new RenderBasic();
        ValuesFromRender();
        render->Start();
        // With the option cleared, the next dsStartGraphics goes straight to RenderBasic unless
        // the option is switched on again.
        options[OPT_SHADERS].value = 0;
    }
    // Read after the start, so these hold the option values the renderer is now running with.
    old_soft_shadow = options[OPT_SOFTSHADOW].value;
    old_ambient_occlusion = options[OPT_AMBIENTOCCLUSION].value;
    old_high_dpi = options[OPT_HIGHDPI].value;
}

// Takes things down from the outside in: first the threads and queues that hold pointers into the
// slots, then the textures of the context, then the renderer, and last the mirrors. A second call
// returns at once, because render is null by then.
void dsStopGraphics()
{
    if (!render)
        return;
    // Item loaders write into the slot objects this deletes, and their
    // findings point at the trail textures that go with the renderer.
    join_customs_threads();
    // Has to follow the join, or a worker that is still running could add a result to the list
    // just emptied.
    clear_customs_results();
    // Queued jobs point into the slot objects this deletes.
    dsClearAsyncQueues();
    // Textures of this renderer's context, made when first drawn.
    release_menu_textures();
    render->Stop();
    delete render;
    render = nullptr;
    // Code that tests a slot pointer, such as dsReloadLuaObj, depends on this: a pointer left over
    // from the deleted renderer would pass the test and be used.
    ForgetRenderValues();
}

// Has no null check, so dsStartGraphics must have run.
void dsInit()
{
    render->Init();
}

// At option value 30 one displayed frame carries two steps, so 30 frames advance the game by 60
// steps, as many as 60 frames with one step each. At other values there is one step a frame.
void dsDrawFrame(int, int, dsFunctions *fns, int pause)
{
    // While the game is minimized the steps below still run; only the drawing around them is left
    // out.
    if (!frame_skip && !IsGameMinimized())
        render->BeginFrame();
    // Runs once for each displayed frame, not once for each step, and also while minimized.
    update_entropy();
    if (fns->step)
        fns->step(pause);
    if (options[OPT_FRAMERATE].value == 30) {
        // The flag covers just this call, so step code can ask dsFrameSkip whether it is in the
        // extra step. It must be lowered again before the next frame, because BeginFrame is
        // skipped while it is up.
        frame_skip = true;
        if (fns->step)
            fns->step(pause);
        frame_skip = false;
    }
    if (IsGameMinimized())
        return;
    render->EndFrame();
    // Comes after the steps, so the renderer is given the match frame as the last step left it. A
    // frame that returned early for a minimized game does not change it.
    render->SetPrevTimex(get_worldstate()->match_frame);
}

bool dsFrameSkip()
{
    return frame_skip;
}

void ForgetRenderValues()
{
// sizeof(name) is the size of the whole array for a row with dims and of one pointer for a row
// without, so a single memset fits both. The capsule numbers are left alone, since they are plain
// values and point at nothing in the renderer.
#define FORGET(type, name, dims) memset(&name, 0, sizeof(name));
    RENDER_SLOTS(FORGET)
#undef FORGET
}

void ValuesFromRender()
{
// Copies the pointers, not the objects behind them: afterwards the globals and the renderer share
// the same slot objects, which go away with the renderer. The size comes from the global, so the
// member of the same name needs the same dims.
#define MIRROR(type, name, dims) memcpy(&name, &render->name, sizeof(name));
    RENDER_SLOTS(MIRROR)
#undef MIRROR
    aCap = render->aCap;
    caCap = render->caCap;
    saCap = render->saCap;
    // The size comes from the renderer's array here, so that array must not be larger than the 40
    // floats of the global.
    memcpy(nxCapsule, render->nxCapsule, sizeof(render->nxCapsule));
    memcpy(nyCapsule, render->nyCapsule, sizeof(render->nyCapsule));
    memcpy(nzCapsule, render->nzCapsule, sizeof(render->nzCapsule));
    memcpy(nx2Capsule, render->nx2Capsule, sizeof(render->nx2Capsule));
    memcpy(ny2Capsule, render->ny2Capsule, sizeof(render->ny2Capsule));
    memcpy(nz2Capsule, render->nz2Capsule, sizeof(render->nz2Capsule));
}

// Loads each named slot again and empties those with no name or whose load failed. A failed load
// leaves the name in place, so the next restart tries it again.
void dsReloadLuaObj()
{
    for (int slot = 0; slot < 128; slot++) {
        // The argument is the slot's own string buffer, and on success the loader assigns it back
        // to the same string, which std::string allows.
        if (!luaobj_name[slot].empty() && dsLoadLuaobjModel(slot, luaobj_name[slot].c_str()) == 0)
            continue;
        if (!luaobj_model[slot])
            continue; // no renderer: nothing is loaded
        // Both calls are needed: with a checksum left behind, lua_model_loaded would still report
        // a model, and a later load of the same file would skip the parse.
        luaobj_model[slot]->Clear();
        luaobj_model[slot]->ClearChecksum();
        luaobj_model_texture[slot]->unloadTexture();
        luaobj_model_bumpmap_texture[slot]->unloadTexture();
    }
}


// ---- drawing operations ----

static void to_float(const double *in, float *out, int n)
{
    // n is 3 for a vector and 12 for a rotation. A float keeps about seven significant digits of
    // each double.
    for (int i = 0; i < n; i++)
        out[i] = (float)in[i];
}

// The physics engine's vectors of one body as floats.
struct BodyF {
    // The rotation keeps its three rows of four, so row 1, column 2 is R[1 * 4 + 2] = R[6]. Only
    // three values of each vector are read. The arrays live in the caller's BodyF on the stack, so
    // the pointers passed to the renderer are good only during that call.
    float pos[3], lin_vel[3], ang_vel[3], R[12];
    BodyF(const double *p, const double *lv, const double *av, const double *r)
    {
        to_float(p, pos, 3);
        to_float(lv, lin_vel, 3);
        to_float(av, ang_vel, 3);
        to_float(r, R, 12);
    }
};

// Sets the material colour, which is a different renderer call from the one behind
// dsSetColorAlpha.
void setColor(float r, float g, float b, float a)
{
    render->SetMaterialColor(r, g, b, a);
}
// This and the other forwarders that write render-> without a check need a started renderer.
void dsSetTransform(const float *position, const float *rotation)
{
    render->SetTransform(position, rotation);
}
void dsSetColor(float r, float g, float b)
{
    render->SetColor(r, g, b);
}
void dsSetColorAlpha(float r, float g, float b, float a)
{
    render->SetColorAlpha(r, g, b, a);
}
void dsSetColorKeepAlpha(float r, float g, float b)
{
    render->SetColorKeepAlpha(r, g, b);
}
void dsSetHighlightColor(float r, float g, float b)
{
    render->SetHighlightColor(r, g, b);
}
// Reads three floats, so a plain r, g, b array is enough.
void dsSetBackgroundColor(const float *rgb)
{
    render->SetBackgroundColor(rgb[0], rgb[1], rgb[2]);
}
void dsSetFov(float degrees)
{
    // Before the renderer starts (or after it stops) there is nothing to set.
    if (render)
        render->SetFov(degrees);
}
void dsEnterViewport(float *xy, float *size, float *target)
{
    render->EnterViewport(xy, size, target);
}
void dsEnterOrtho()
{
    render->EnterOrtho();
}
void dsExitOrtho()
{
    render->ExitOrtho();
}
void dsScreenCoords(float x, float y, float z, double *out)
{
    render->ScreenCoords(x, y, z, out);
}
void dsWorldCoords(float x, float y, double *near_point, double *far_point)
{
    render->WorldCoords(x, y, near_point, far_point);
}
void dsInitSky()
{
    // The same rule as in dsSetFov: without a renderer the request is dropped, not kept for later.
    if (render)
        render->InitSky();
}

// The match steps without a window too (tests, headless runs): its blood
// and stain calls then have no renderer to reach and do nothing.
template <class... Params, class... Args>
static void if_render(void (Render::*slot)(Params...), Args... args)
{
    // slot is a pointer to a member function, so a virtual member still runs the override of the
    // current renderer. Args is deduced separately from Params, which lets an argument convert to
    // the parameter type at this call. The member named by the caller must not be overloaded, or
    // Params cannot be deduced.
    if (render)
        (render->*slot)(args...);
}

void dsClearBloodStains()
{
    if_render(&Render::ClearBloodStains);
}
void dsClearStainVertex()
{
    if_render(&Render::ClearStainVertex);
}
void dsBloodImpactD(const float *position, const float *velocity, float size, float *colour,
                    float *rands)
{
    if_render(&Render::BloodImpact, position, velocity, size, colour, rands);
}
// Without a renderer nothing is written, and out keeps what the caller put there.
void dsGetBloodRands(float *out)
{
    if_render(&Render::GetBloodRand, out);
}
void dsPrepareBloodDrawing()
{
    if_render(&Render::PrepareBloodDrawing);
}
void dsUnPrepareBloodDrawing()
{
    if_render(&Render::UnprepareBloodDrawing);
}
void dsEnterBlob()
{
    if_render(&Render::EnterBlob);
}
// The position and velocity are handed on as doubles, unlike those of the bodies further down,
// which are converted first.
void dsDrawBlobD(const double *pos, const double *vel, float radius, int flag)
{
    if_render(&Render::BlobD, pos, vel, radius, flag);
}
// From here on the forwarders call render directly again, so they need a started renderer.
void dsDrawQuad(float x, float y, float z, float size)
{
    render->Quad(x, y, z, size);
}

void dsDrawSquare(float x, float y, float z, float ignored, float border, float size)
{
    render->Square(x, y, z, ignored, border, size);
}
void dsDrawDisk(float x, float y, float inner, float outer, int slices, int loops, float start,
                float sweep, int blend)
{
    render->Disk(x, y, inner, outer, slices, loops, start, sweep, blend);
}
// The form without a texture argument makes the same renderer call with a null texture.
void dsDrawDisk3d(const float *pos, float inner, float outer, int slices, int loops, float start,
                  float sweep, int blend)
{
    render->Disk3d(pos, inner, outer, slices, loops, start, sweep, blend, nullptr);
}
void dsDrawDisk3d(const float *pos, float inner, float outer, int slices, int loops, float start,
                  float sweep, int blend, Texture2 *texture)
{
    render->Disk3d(pos, inner, outer, slices, loops, start, sweep, blend, texture);
}
void dsDrawTri(float *a, float *b, float *c)
{
    render->Tri(a, b, c);
}
void dsDrawLineD(const float *from, const float *to, float width)
{
    render->Line(from, to, width);
}
void dsDrawSquare2D(float x1, float y1, float x2, float y2)
{
    render->Square2D(x1, y1, x2, y2);
}
void dsDrawFilledSquare2D(float x1, float y1, float x2, float y2)
{
    render->FilledSquare2D(x1, y1, x2, y2);
}
void dsDrawLine2D(float x1, float y1, float x2, float y2, float width)
{
    render->Line2D(x1, y1, x2, y2, width);
}

// The table's last row has no texture, and callers pass the id as a plain
// number: only rows 0 to 8 holding a texture are drawn.
static Texture2 *table_texture(int id)
{
    // The range is tested before the table is indexed. A row within range may hold a null pointer
    // as well, so the three callers below test the answer and draw nothing for null.
    if (id < 0 || id >= RENDER_TEXTURE_LOADED_ROWS)
        return nullptr;
    return textures[id].texture;
}

void dsDrawGuichanImage2d(int id, float x, float y)
{
    if (Texture2 *t = table_texture(id))
        t->draw2d_guichan(x, y);
}
// One scale serves both axes, so the picture keeps its proportions.
void dsDrawScaledImage2d(int id, float x, float y, float scale)
{
    if (Texture2 *t = table_texture(id))
        t->draw2d(x, y, scale, scale);
}
void dsDrawImage3d(int id, float x, float y, float z, bool flag)
{
    if (Texture2 *t = table_texture(id))
        render->draw3d(*t, x, y, z, 1.0f, flag);
}

// The compiler picks between this and the double version by pointer type, so position, velocities,
// rotation and sides must all be float or all be double.
void dsDrawBoxD(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                RENDEREFFECTS *effects, bool gradient)
{
    render->Box(pos, lin_vel, ang_vel, R, sides, type, texture, bumpmap, effects, gradient);
}
void dsDrawCappedCylinderD(const float *pos, const float *lin_vel, const float *ang_vel,
                           const float *R, float length, float radius, int type, Texture2 *texture,
                           Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    render->CappedCylinder(pos, lin_vel, ang_vel, R, length, radius, type, texture, bumpmap,
                           effects);
}
void dsDrawSphereD(const float *pos, const float *lin_vel, const float *ang_vel, const float *R,
                   float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                   RENDEREFFECTS *effects)
{
    render->Sphere(pos, lin_vel, ang_vel, R, radius, type, texture, bumpmap, effects);
}

// BodyF holds what all shapes share; a box also has three side lengths, which are converted
// separately in each box call.
void dsDrawBoxD(const double *pos, const double *lin_vel, const double *ang_vel, const double *R,
                const double *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                RENDEREFFECTS *effects, bool gradient)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    float s[3];
    to_float(sides, s, 3);
    render->Box(b.pos, b.lin_vel, b.ang_vel, b.R, s, type, texture, bumpmap, effects, gradient);
}
void dsDrawCappedCylinderD(const double *pos, const double *lin_vel, const double *ang_vel,
                           const double *R, float length, float radius, int type, Texture2 *texture,
                           Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    render->CappedCylinder(b.pos, b.lin_vel, b.ang_vel, b.R, length, radius, type, texture, bumpmap,
                           effects);
}
void dsDrawSphereD(const double *pos, const double *lin_vel, const double *ang_vel, const double *R,
                   float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                   RENDEREFFECTS *effects)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    render->Sphere(b.pos, b.lin_vel, b.ang_vel, b.R, radius, type, texture, bumpmap, effects);
}
void dsDrawBoxDOrtho(const double *pos, const double *lin_vel, const double *ang_vel,
                     const double *R, const double *sides, int type, Texture2 *texture,
                     Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    float s[3];
    to_float(sides, s, 3);
    render->BoxOrtho(b.pos, b.lin_vel, b.ang_vel, b.R, s, type, texture, bumpmap, effects);
}
void dsDrawCappedCylinderDOrtho(const double *pos, const double *lin_vel, const double *ang_vel,
                                const double *R, float length, float radius, int type,
                                Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    render->CappedCylinderOrtho(b.pos, b.lin_vel, b.ang_vel, b.R, length, radius, type, texture,
                                bumpmap, effects);
}
void dsDrawSphereDOrtho(const double *pos, const double *lin_vel, const double *ang_vel,
                        const double *R, float radius, int type, Texture2 *texture,
                        Texture2 *bumpmap, int detail, RENDEREFFECTS *effects)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    render->SphereOrtho(b.pos, b.lin_vel, b.ang_vel, b.R, radius, type, texture, bumpmap, detail,
                        effects);
}
// Takes no velocities, so position and rotation are converted by hand instead of through BodyF.
void dsDrawSphereHalfD(const double *pos, const double *R, float radius, int type, int joint,
                       Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    float p[3], r[12];
    to_float(pos, p, 3);
    to_float(R, r, 12);
    render->SphereHalf(p, r, radius, type, joint, texture, bumpmap, effects);
}
void dsDrawBoxEnvD(const double *pos, const double *lin_vel, const double *ang_vel, const double *R,
                   const double *sides, int type, Texture2 *texture, Texture2 *bumpmap, bool flag,
                   RENDEREFFECTS *effects)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    float s[3];
    to_float(sides, s, 3);
    render->BoxEnv(b.pos, b.lin_vel, b.ang_vel, b.R, s, type, texture, bumpmap, flag, effects);
}
void dsDrawCappedCylinderEnvD(const double *pos, const double *lin_vel, const double *ang_vel,
                              const double *R, float length, float radius, int type,
                              Texture2 *texture, Texture2 *bumpmap, bool flag,
                              RENDEREFFECTS *effects)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    render->CappedCylinderEnv(b.pos, b.lin_vel, b.ang_vel, b.R, length, radius, type, texture,
                              bumpmap, flag, effects);
}
void dsDrawSphereEnvD(const double *pos, const double *lin_vel, const double *ang_vel,
                      const double *R, float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                      bool flag, RENDEREFFECTS *effects)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    render->SphereEnv(b.pos, b.lin_vel, b.ang_vel, b.R, radius, type, texture, bumpmap, flag,
                      effects);
}
void dsDrawBoxEnvModelD(int index, const double *pos, const double *lin_vel, const double *ang_vel,
                        const double *R, const double *sides, int type, Texture2 *texture,
                        Texture2 *bumpmap, bool flag)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    float s[3];
    to_float(sides, s, 3);
    render->BoxEnvModel(index, b.pos, b.lin_vel, b.ang_vel, b.R, s, type, texture, bumpmap, flag);
}
void dsDrawCappedCylinderEnvModelD(int index, const double *pos, const double *lin_vel,
                                   const double *ang_vel, const double *R, float length,
                                   float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                                   bool flag)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    render->CappedCylinderEnvModel(index, b.pos, b.lin_vel, b.ang_vel, b.R, length, radius, type,
                                   texture, bumpmap, flag);
}
void dsDrawSphereEnvModelD(int index, const double *pos, const double *lin_vel,
                           const double *ang_vel, const double *R, float radius, int type,
                           Texture2 *texture, Texture2 *bumpmap, bool flag)
{
    BodyF b(pos, lin_vel, ang_vel, R);
    render->SphereEnvModel(index, b.pos, b.lin_vel, b.ang_vel, b.R, radius, type, texture, bumpmap,
                           flag);
}

// The order of the tests matters: the range before the table is indexed, then the pointer, which
// is null without a renderer, then the checksum, whose first character is zero once the slot has
// been emptied.
static bool lua_model_loaded(int slot)
{
    return slot >= 0 && slot < 128 && luaobj_model[slot] && luaobj_model[slot]->checksum[0];
}

void dsDrawBoxLuaModelD(int slot, const double *pos, const double *lin_vel, const double *ang_vel,
                        const double *R, const double *sides, int type, bool flag,
                        RENDEREFFECTS *effects)
{
    if (!lua_model_loaded(slot))
        return;
    BodyF b(pos, lin_vel, ang_vel, R);
    float s[3];
    to_float(sides, s, 3);
    // Both textures come from the slot itself, which is why callers pass none.
    render->BoxLuaModel(slot, b.pos, b.lin_vel, b.ang_vel, b.R, s, type, luaobj_model_texture[slot],
                        luaobj_model_bumpmap_texture[slot], flag, effects);
}
void dsDrawBoxLuaModelDOrtho(int slot, const double *pos, const double *lin_vel,
                             const double *ang_vel, const double *R, const double *sides, int type,
                             bool flag, RENDEREFFECTS *effects)
{
    // Tested before the conversion and before the slot's texture tables are indexed, so a bad slot
    // number from a script ends here.
    if (!lua_model_loaded(slot))
        return;
    BodyF b(pos, lin_vel, ang_vel, R);
    float s[3];
    to_float(sides, s, 3);
    render->BoxLuaModelOrtho(slot, b.pos, b.lin_vel, b.ang_vel, b.R, s, type,
                             luaobj_model_texture[slot], luaobj_model_bumpmap_texture[slot], flag,
                             effects);
}

void dsDrawHair(HairPoint *points, custom_hair_t *hair, int colour, float alpha, int player,
                VECTOR root, MATRIX m, int stride, int count, bool shadow)
{
    render->Hair(points, hair, colour, alpha, player, root, m, stride, count, shadow);
}
// Neither player nor slot is range-checked on the way, here or in the object calls below; the
// caller must pass valid ones.
void dsDrawBodyObj(int player, int slot, const float *position, const float *rotation,
                   const float *scale, Texture2 *texture, Texture2 *bumpmap, bool ghost,
                   bool shadow)
{
    render->DrawBodyObj(player, slot, position, rotation, scale, texture, bumpmap, ghost, shadow);
}
void dsDrawJointObj(int player, int slot, const float *position, const float *rotation,
                    const float *scale, Texture2 *texture, Texture2 *bumpmap, bool ghost,
                    bool shadow)
{
    render->DrawJointObj(player, slot, position, rotation, scale, texture, bumpmap, ghost, shadow);
}
void dsDrawFloorObj(int player, int slot, const float *position, const float *rotation,
                    const float *scale, Texture2 *texture, Texture2 *bumpmap, bool shadow)
{
    render->DrawFloorObj(player, slot, position, rotation, scale, texture, bumpmap, shadow);
}
void dsDrawBeltObj(int player, const float *position, const float *rotation, const float *scale,
                   Texture2 *texture, Texture2 *bumpmap, bool shadow)
{
    render->DrawBeltObj(player, position, rotation, scale, texture, bumpmap, shadow);
}
void dsDrawFlagObj(int player, const float *position, const float *rotation, const float *scale,
                   Texture2 *texture, Texture2 *bumpmap, bool shadow)
{
    render->DrawFlagObj(player, position, rotation, scale, texture, bumpmap, shadow);
}
void dsDrawUsergroupObj(int player, const float *position, const float *rotation,
                        const float *scale, Texture2 *texture, Texture2 *bumpmap, bool shadow)
{
    render->DrawUsergroupObj(player, position, rotation, scale, texture, bumpmap, shadow);
}
void dsDrawWorldModel(Texture2 *texture, bool shadow)
{
    render->DrawWorldModel(texture, shadow);
}

