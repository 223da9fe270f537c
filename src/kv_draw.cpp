/*
 * Draws one frame of the game: 2D screens, or the 3D match with its figures, environment, ghosts,
 * markers and HUD. draw_all is the entry and sets the order: simulation steps first, then the
 * scene between the renderer's BeginAll and EndAll, then what is drawn on top. Figures and objects
 * go through helpers that read poses from the ODE geometries, while ghosts are interpolated from
 * cached frames. Colour is drawer state, so it must be set before the shape it applies to. Effects
 * records and the ghost position with its alpha are shared through file-level variables.
 */
#include <GL/glew.h>

#include "kv_draw.h"
#include "kv_draw_hud_parts.h"

#include <cmath>
#include <cstring>
#include <deque>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "camera.h"
#include "camera_keyframe.h"
#include "chat_cache.h"
#include "drawstuff.h"
#include "environment.h"
#include "events.h"
#include "figure.h"
#include "font.h"
#include "gui/confirmationbox.h"
#include "gui/coregui.h"
#include "hair.h"
#include "kv_bout.h"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "kv_game_camera.h"
#include "kv_math.h"
#include "kv_network.h"
#include "kv_particle.h"
#include "lua_wrapper.h"
#include "options.h"
#include "palette.h"
#include "player_cache.h"
#include "render.h"
#include "replay_play.h"
#include "sdl.h"
#include "struct.h"
#include "texture.h"
#include "trail_emitter.h"
#include "world.h"

// Figures keep their joint spheres in geom transforms, which the physics
// engine marks deprecated in favour of geom offsets.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

double sj_xyz[3];
// Element 0 is the frame position in the ghost cache, with a fraction between two frames; element
// 1 is the alpha of the ghosts. update_ghost_playback writes both, and draw_player_ghosts reads
// them straight afterwards.
float ghost_playback[2];

namespace
{

const double D_ZERO[3] = {0, 0, 0};
const float F_ZERO[3] = {0, 0, 0};
// Rotations are 3x4 row by row, as ODE stores them: the fourth number of a row is padding, so the
// ones sit at indices 0, 5 and 10.
const float F_IDENTITY[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
const double D_IDENTITY[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
const float WHITE[3] = {1, 1, 1};

// Palette rows used by name.
enum {
    COLOR_WHITE = 1,
    COLOR_RED = 2,
    COLOR_BLACK = 7,
    COLOR_GREY = 8,
    COLOR_RELAX = 21,
    COLOR_HOLD = 23,
    COLOR_FRACTURE = 25
};

// Effects records handed to the renderer must live until the frame's
// EndAll; the next frame releases them.
std::deque<RENDEREFFECTS> frame_effects;

// What the world pass decided for each environment slot this frame.
unsigned char env_draw_primitive[MAX_ENV_OBJECTS];
unsigned char env_draw_model[MAX_ENV_OBJECTS];

// True for any nonzero value. An option with several levels, such as OPT_EFFECTS, has to be read
// through its value instead.
bool opt(int id)
{
    return options[id].value != 0;
}

bool loaded(const Texture2 *t)
{
    return t && t->isLoaded();
}

// The GUI table's row without a file: "no texture".
Texture2 *no_texture()
{
    return textures[8].texture;
}

Texture2 *or_none(Texture2 *t)
{
    return t ? t : no_texture();
}

// The per-player texture arrays have rows for asset slots 0..3 only.
bool has_slot(int slot)
{
    // Slots at or above MAX_FIGHTERS can still have world tables, so a figure there is drawn
    // without textures instead of reading past these arrays.
    return slot >= 0 && slot < MAX_FIGHTERS;
}
Texture2 *body_texture(int slot, int part)
{
    return has_slot(slot) ? body_textures[slot][part] : nullptr;
}
Texture2 *body_bumpmap(int slot, int part)
{
    return has_slot(slot) ? body_bumpmap_textures[slot][part] : nullptr;
}
Texture2 *joint_texture(int slot, int joint)
{
    return has_slot(slot) ? joint_textures[slot][joint] : nullptr;
}
Texture2 *joint_bumpmap(int slot, int joint)
{
    return has_slot(slot) ? joint_bumpmap_textures[slot][joint] : nullptr;
}

const body_t *world_body(int slot, int part)
{
    // The world tables run to MAX_PLAYERS, further than the texture arrays, and a slot may have no
    // table. Callers must test for null before they look at the trigger. The part index is not
    // checked, so it must come from a loop over the bodies.
    if (slot < 0 || slot >= MAX_PLAYERS || !kv_world.body_tables[slot])
        return nullptr;
    return &kv_world.body_tables[slot][part];
}
const joint_t *world_joint(int slot, int joint)
{
    if (slot < 0 || slot >= MAX_PLAYERS || !kv_world.joint_tables[slot])
        return nullptr;
    return &kv_world.joint_tables[slot][joint];
}

// Head views hide the own head: nothing of body 0 or the neck is drawn.
bool head_hidden(int slot)
{
    // Mode 1 is tied to slot 0 and mode 2 to slot 1, so a figure in another slot keeps its head in
    // either view.
    return (camera_mode == 1 && slot == 0) || (camera_mode == 2 && slot == 1);
}

// Team colours count only when the rules have teams.
int team_color(const player_t *p)
{
    return get_gamerules()->teams >= 2 ? p->color : 0;
}

int ghost_color(const player_t *p)
{
    // The player's own ghost colour wins; 0 means none was chosen, and then the team colour is
    // used, which is itself 0 without teams.
    return p->custom.ghost_color ? p->custom.ghost_color : team_color(p);
}

// Turns a player's effect setting into the record the drawers take. The type is a set of bits: 1
// is cel shading, 2 glow, 4 dithering. Type 5 thus gives cel shading and dithering with the glow
// at 0, and a dither size of 0 switches dithering off even when its bit is set.
RENDEREFFECTS *make_effects(const custom_effect_t &e)
{
    // A deque keeps the addresses of its elements when it grows at the end, so pointers given out
    // earlier in the frame stay valid. A vector could move them while the renderer still holds
    // them.
    frame_effects.emplace_back();
    RENDEREFFECTS *r = &frame_effects.back();
    r->celShaded = e.type & 1;
    r->fresnelGlow = (e.type & 2) ? (float)e.glow_intensity : 0.0f;
    r->fresnelGlowColor = const_cast<float *>(get_color3f(e.glow_color));
    int pixel_size = (e.type & 4) ? e.dither_pixel_size : 0;
    r->dithering = pixel_size > 0;
    r->pixelSize = (float)pixel_size;
    return r;
}

void set_rgb_alpha(const float *rgb, float alpha)
{
    dsSetColorAlpha(rgb[0], rgb[1], rgb[2], alpha);
}

// 0.7 of the world's colour over 0.3 of the given one.
void world_mix(const float *world, const float *c, float *out)
{
    // A world value of 1 over an own value of 0.5 gives 0.85. Each component is read before it is
    // written, so out may be the same array as c, and the joint drawers rely on that.
    for (int k = 0; k < 3; k++)
        out[k] = 0.7f * world[k] + 0.3f * c[k];
}

void lighten(float *c, float white_share)
{
    // A share of 0.7 turns a component of 0.2 into 0.7 + 0.3 * 0.2 = 0.76; a component that is
    // already 1 stays 1.
    for (int k = 0; k < 3; k++)
        c[k] = white_share * WHITE[k] + (1.0f - white_share) * c[k];
}

// Position, velocities and rotation of a geometry, or of the sphere inside
// a geometry transform (which then is returned as the shape).
struct GeomPose {
    // For a geometry transform this is the sphere inside it, so sizes must be asked of this shape
    // and not of the geometry passed in.
    dGeomID shape;
    double pos[3];
    double R[12];
    // Both velocities point into the physics body, or to D_ZERO without one. They are not copies,
    // so a pose is for immediate drawing and must not outlive the body.
    const double *lin_vel;
    const double *ang_vel;
};

bool geom_pose(dGeomID g, GeomPose *out)
{
    // A null geometry gives false here, which lets the drawing functions take missing parts
    // without a test of their own.
    if (!g)
        return false;
    dBodyID body = dGeomGetBody(g);
    out->lin_vel = body ? dBodyGetLinearVel(body) : D_ZERO;
    out->ang_vel = body ? dBodyGetAngularVel(body) : D_ZERO;
    out->shape = g;
    // The body belongs to the transform, so the velocities above come from the outer geometry,
    // while position and rotation have to be those of the inner one. An empty transform, or one
    // around something other than a sphere, yields false and is not drawn.
    if (dGeomGetClass(g) == dGeomTransformClass) {
        out->shape = dGeomTransGet(g, out->pos, out->R);
        return out->shape && dGeomGetClass(out->shape) == dSphereClass;
    }
    const dReal *p = dGeomGetPosition(g);
    const dReal *R = dGeomGetRotation(g);
    // The byte counts are those of double arrays, so ODE has to be built with dReal as double;
    // with single precision these copies would read the wrong amount.
    memcpy(out->pos, p, sizeof out->pos);
    memcpy(out->R, R, sizeof out->R);
    return true;
}

// The geometry at its pose through the drawer of its shape, the sizes
// scaled: sphere(pose, radius), box(pose, sides), capsule(pose, length,
// radius). Other shapes are not drawn.
template <typename Sphere, typename Box, typename Capsule>
void draw_posed(dGeomID geom, float scale, Sphere sphere, Box box, Capsule capsule)
{
    GeomPose g;
    if (!geom_pose(geom, &g))
        return;
    switch (dGeomGetClass(g.shape)) {
    case dSphereClass:
        sphere(g, (float)dGeomSphereGetRadius(g.shape) * scale);
        break;
    case dBoxClass: {
        dVector3 l;
        dGeomBoxGetLengths(g.shape, l);
        // Only the sizes are scaled and the position is left alone, so a shape grows around its
        // own centre. The joint flash depends on this.
        const double sides[3] = {l[0] * scale, l[1] * scale, l[2] * scale};
        box(g, sides);
        break;
    }
    case dCapsuleClass: {
        dReal radius, length;
        dGeomCapsuleGetParams(g.shape, &radius, &length);
        capsule(g, (float)length * scale, (float)radius * scale);
        break;
    }
    default:
        break;
    }
}

void to_float(const double *in, float *out, int n)
{
    for (int k = 0; k < n; k++)
        out[k] = (float)in[k];
}

void to_double(const float *in, double *out, int n)
{
    for (int k = 0; k < n; k++)
        out[k] = in[k];
}

// Shape at a pose given as floats: zero velocities, plain colour, no
// textures, no effects. A transform is drawn as its sphere.
void shape_at(dGeomID g, const float *pos, const float *rot, const float *sides, bool transforms)
{
    if (!g)
        return;
    // Sizes come from the live geometry while the pose comes from the caller. Only a box can have
    // its sides replaced, by the sides argument; spheres and capsules ignore it.
    switch (dGeomGetClass(g)) {
    case dSphereClass:
        dsDrawSphereD(pos, F_ZERO, F_ZERO, rot, (float)dGeomSphereGetRadius(g), 0, no_texture(),
                      no_texture(), nullptr);
        break;
    case dBoxClass: {
        float box[3];
        if (sides) {
            memcpy(box, sides, sizeof box);
        } else {
            dVector3 l;
            dGeomBoxGetLengths(g, l);
            to_float(l, box, 3);
        }
        dsDrawBoxD(pos, F_ZERO, F_ZERO, rot, box, 0, no_texture(), no_texture(), nullptr, false);
        break;
    }
    case dCapsuleClass: {
        dReal radius, length;
        dGeomCapsuleGetParams(g, &radius, &length);
        dsDrawCappedCylinderD(pos, F_ZERO, F_ZERO, rot, (float)length, (float)radius, 0,
                              no_texture(), no_texture(), nullptr);
        break;
    }
    case dGeomTransformClass: {
        // With transforms false a transform is left out altogether. The body path passes false and
        // the joint and environment path passes true.
        if (!transforms)
            break;
        double dp[3], dR[12], ip[3], iR[12];
        to_double(pos, dp, 3);
        to_double(rot, dR, 12);
        // The live transform holds its present pose, but a ghost needs the inner sphere for a
        // cached one. The inner pose is therefore worked out from the given position and rotation,
        // in double precision, and converted back to float for the drawer.
        dGeomID inner = dGeomTransGetFromPosRot(g, dp, dR, ip, iR);
        if (!inner || dGeomGetClass(inner) != dSphereClass)
            break;
        float fp[3], fR[12];
        to_float(ip, fp, 3);
        to_float(iR, fR, 12);
        dsDrawSphereD(fp, F_ZERO, F_ZERO, fR, (float)dGeomSphereGetRadius(inner), 0, no_texture(),
                      no_texture(), nullptr);
        break;
    }
    default:
        break;
    }
}

void draw_line(float x1, float y1, float z1, float x2, float y2, float z2)
{
    glVertex3f(x1, y1, z1);
    glVertex3f(x2, y2, z2);
}

void draw_display_screen(const display_t *row)
{
    // Go2d and Exit2d must stay paired around the screen's draw function. The row's draw must not
    // be null, which callers check first.
    Go2d();
    row->draw();
    Exit2d();
    update_mouse_cursor();
}

int match_fighters(const worldstate_t *ws)
{
    // Clamped to 0..MAX_FIGHTERS because the result bounds loops over arrays that have a row per
    // fighter.
    int n = ws->num_players;
    return n < 0 ? 0 : (n > MAX_FIGHTERS ? MAX_FIGHTERS : n);
}

// The environment object's colour: the world's trigger colour while it is
// shown, else the object's own.
void set_env_color(int slot, const GeomObj *obj)
{
    // The trigger colour brings its own alpha, so while it is active it decides the object's
    // transparency as well as its colour.
    const trigger_t &t = kv_world.env_objects[slot].trigger;
    if (t.color_active)
        dsSetColorAlpha(t.trig_color[0], t.trig_color[1], t.trig_color[2], t.trig_color[3]);
    else
        dsSetColorAlpha(obj->data.color[0], obj->data.color[1], obj->data.color[2],
                        obj->data.color[3]);
}

// The grab-point colour of a player, alpha 0.5.
void set_grip_color(const player_t *p)
{
    int id = p ? p->custom.item_color_15 : 0;
    if (id)
        set_color_alpha(id, 0.5f);
    else
        dsSetColorAlpha(0.5f, 1.0f, 0.5f, 0.5f);
}

void grip_sphere(const double *at)
{
    dsDrawSphereD(at, D_ZERO, D_ZERO, D_IDENTITY, 0.1f, 0, nullptr, nullptr, nullptr);
}

} // namespace

// ---- Start-up and shutdown

void init_draw()
{
    init_chat();
    memset(center_print_msg, 0, sizeof center_print_msg);
}

void destroy_draw()
{
    net_close();
}

void updateResolutionVariables(int)
{
    update_chat_resolution();
}

// ---- The frame

void draw_all(game_rules_t *rules, net_gameinfo_t *gameinfo)
{
    worldstate_t *ws = get_worldstate();
    gamestate_t *gs = get_gamestate();
    // The previous frame's EndAll is past: its effects records may go.
    frame_effects.clear();

    const int effects = options[OPT_EFFECTS].value;
    const bool cache = player_cache_state != 0;
    // Particles move at effects level 3 always, and at levels 1 and 2 only in a replay. A pause,
    // ghost mode or a cached replay at speed 0 holds them still, except when flame_playback is 1
    // or the match is at frame 0.
    if (opt(OPT_PARTICLES) && (effects == 3 || (effects >= 1 && gs->replay_mode >= 1))) {
        bool still = ws->game_paused || ws->ghost_mode || (cache && get_replay_speed() == 0.0);
        if (!(still && ws->flame_playback != 1 && ws->match_frame != 0))
            particle_update();
    }

    // Hair is stepped forward from its last state, so it runs only while the match itself moves:
    // not from the cache, not paused and not in ghost mode. Hidden figures are left out.
    if (effects && (opt(OPT_REPLAYCACHE) || opt(OPT_HAIR)) && !cache && ws->game_paused == 0 &&
        ws->ghost_mode == 0 && hairs) {
        for (int seat = 0; seat < MAX_FIGHTERS; seat++) {
            if (figure_visible(seat))
                hairs[seat].step(false);
        }
    }

    // Skipping comes after the particle and hair steps, so a skipped frame saves drawing but their
    // simulation still advances.
    if (dsFrameSkip())
        return;
    // Without a renderer (graphics not started) there is nothing to draw.
    if (!render)
        return;

    draw_chat_to_texture();

    const int d = get_game_display();
    set_color(4);
    const display_t *row = display_row(d);
    // A display without the world flag owns the whole window: its screen is drawn and no camera,
    // scene or HUD work follows. An id outside the table takes the same way out and draws nothing.
    if (!row || !row->world) {
        const display_t *now = display_row(get_game_display());
        if (now && now->draw)
            draw_display_screen(now);
        return;
    }

    // The camera is moved before the minimized test, so it keeps following the match while the
    // window is hidden.
    set_camera(ws, 0.97f);
    if (IsGameMinimized())
        return;

    // Draws up to EndAll may hold pointers to this frame's effects records, so nothing in between
    // may clear them. Shouts, comic effects and camera keyframes are drawn after EndAll, outside
    // the collected scene.
    render->BeginAll();
    draw_players(ws);
    draw_player_items(true, true);

    if (opt(OPT_GRIP)) {
        if (cache)
            draw_grip_cache(ws->match_frame);
        else
            draw_grip(ws);
    }

    if (opt(OPT_ALTIMETER))
        get_body_pos(ruler.player, ruler.body, sj_xyz);
    // The emotes follow their heads whatever the altimeter option says.
    for (int seat = 0; seat < MAX_FIGHTERS; seat++) {
        player_t *p = get_player(seat);
        if (p->emote[0])
            get_body_border_pos(seat, 0, p->emote_screen_pos);
    }

    if (opt(OPT_BLOOD) && opt(OPT_FLUID))
        draw_blood();

    // No scripting host (a scene drawn before start-up made it): no hooks.
    DIRodAvoruvo *lw = get_lua_wrapper();
    draw_world();
    if (lw)
        lw->draw3d_callback();
    draw_player_ghosts(ws);

    if (camera_mode == 5)
        draw_lookat();

    render->EndAll();
    draw_shout();
    draw_comicfx();
    draw_camera_keyframes(ws);
    if (lw)
        lw->post_draw3d_callback();
    // GLEW fills this pointer when the driver offers shaders, so it can be null. Program 0 returns
    // to the fixed pipeline; otherwise the 2D drawing below would run through the shader left over
    // from the scene.
    if (glUseProgram)
        glUseProgram(0);

    // A display with a draw function of its own replaces the HUD. The avatar and booster need game
    // type 1 and are drawn in their own ortho section before the HUD.
    if (!row->draw) {
        if (opt(OPT_AVATAR) && gs->game_type == 1) {
            dsEnterOrtho();
            draw_head_avatar();
            draw_booster();
            dsExitOrtho();
        }
        draw_hud(ws, rules, gameinfo);
    }

    // The test uses the display id read at the start of the frame. While a confirmation box is
    // visible the GUI is not run from here.
    if ((d == 0 || d == 27) && coregui &&
        !(coregui->confirmationbox && coregui->confirmationbox->isVisible()))
        coregui->run();

    if (row->draw) {
        // The GUI run may have changed the display.
        const display_t *now = display_row(get_game_display());
        if (now && now->draw)
            draw_display_screen(now);
        // Screens over the world end the frame here, so the scripts' viewport callback runs only
        // for displays without a draw function.
        return;
    }
    dsEnterOrtho();
    set_color(1);
    if (lw)
        lw->draw_viewport_callback();
    dsExitOrtho();
}

void draw_players(worldstate_t *ws)
{
    // Chooses how much of a figure's joint state is shown. draw_player_joints shows whether a
    // joint contracts, holds or relaxes; draw_replay_joints gives one colour per joint and reveals
    // nothing of it. Replays use the second, game type 0 the first, and game type 1 decides by the
    // number of bouts.
    gamestate_t *gs = get_gamestate();
    const int n = match_fighters(ws);
    set_gamecolor(cur_color_text);

    auto bodies_and_joints = [ws](int i, float alpha) {
        player_t *p = get_player(i);
        draw_player_bodies(ws, p, 0, alpha);
        draw_player_joints(ws, p, i, 0, alpha);
    };
    auto bodies_and_replay_joints = [ws](int i) {
        player_t *p = get_player(i);
        draw_player_bodies(ws, p, 0, 1.0f);
        draw_replay_joints(ws, p, 0, 1.0f);
    };

    if (gs->replay_mode != 0) {
        draw_playershadows(ws, n);
        for (int i = 0; i < n; i++) {
            if (figure_visible(i))
                bodies_and_replay_joints(i);
        }
    } else if (gs->game_type == 0) {
        draw_playershadows(ws, n);
        for (int i = 0; i < n; i++) {
            if (!figure_visible(i))
                continue;
            bodies_and_joints(i, 1.0f);
            draw_glow_joints(get_player(i));
        }
        draw_player_items(true, opt(OPT_REFLECTION) && opt(OPT_HAIRQUALITY));
    } else if (gs->game_type == 1) {
        // With two fighters and one bout, figure 0 is solid with a shadow, and figure 1 is drawn
        // at alpha 0.15 without one. With no bouts all visible figures are faint, and from two
        // bouts on the full match view below applies.
        const int b = gs->num_bouts;
        if (b <= 0) {
            for (int i = 0; i < n; i++) {
                if (figure_visible(i))
                    bodies_and_joints(i, 0.15f);
            }
        } else if (b < n) {
            draw_playershadows(ws, b);
            for (int i = 0; i < n; i++) {
                if (figure_visible(i))
                    bodies_and_joints(i, i < b ? 1.0f : 0.15f);
            }
        } else {
            const int c = get_bout_player();
            draw_playershadows(ws, n);
            // When the bout player is not one of the fighters, all visible figures show their
            // joint states. Otherwise only that player's do, and the others get the plain replay
            // joints.
            if (c < 0 || c >= n) {
                for (int i = 0; i < n; i++) {
                    if (figure_visible(i))
                        bodies_and_joints(i, 1.0f);
                }
            } else {
                // The own figure whatever its seat option says.
                bodies_and_joints(c, 1.0f);
                for (int i = 0; i < n; i++) {
                    if (i != c && figure_visible(i))
                        bodies_and_replay_joints(i);
                }
            }
        }
    }
}

void draw_world()
{
    if (kv_world.use_model) {
        dsSetColorAlpha(1, 1, 1, 1);
        dsDrawWorldModel(world_model_texture, true);
    }
    const bool objects = opt(OPT_OBJ);
    for (int k = 0; k < MAX_ENV_OBJECTS; k++) {
        const GeomObj *obj = envObj[k];
        const bool model = kv_world.env_objects[k].use_model != 0;
        env_draw_primitive[k] = env_draw_model[k] = 0;
        if (!obj)
            continue;
        // A visible object with some alpha draws its primitive, and its model too when it has one
        // and object models are on. A hidden object with a model draws just the model, or the
        // primitive in its place when models are switched off.
        if (obj->data.visible && obj->data.color[3] != 0) {
            env_draw_primitive[k] = 1;
            env_draw_model[k] = model && objects;
        } else if (model) {
            env_draw_primitive[k] = !objects;
            env_draw_model[k] = objects;
        }
    }
    // The choice is finished for all slots before drawing starts. A flag is set only where an
    // object exists, so obj needs no null test in this loop.
    for (int k = 0; k < MAX_ENV_OBJECTS; k++) {
        const GeomObj *obj = envObj[k];
        if (env_draw_primitive[k]) {
            set_env_color(k, obj);
            draw_geom_env(obj->geom, 0, no_texture(), no_texture(), false, nullptr, 1.0f);
        }
        if (env_draw_model[k]) {
            set_env_color(k, obj);
            draw_geom_env_model(k, obj->geom, 2, envobj_model_texture[k],
                                envobj_model_bumpmap_texture[k], false);
        }
    }
}

void draw_textures()
{
    if (opt(OPT_TRAILS))
        draw_trails();
    if (opt(OPT_PARTICLES))
        particle_draw();
}

void draw_lookat()
{
    // Marks the camera's look-at point with a small ball, a line from it to height 0.3, and a
    // cross reaching 0.8 to either side along x and y.
    set_color(4);
    const double at[3] = {lookat[0], lookat[1], lookat[2]};
    dsDrawSphereD(at, D_ZERO, D_ZERO, D_IDENTITY, 0.05f, 0, no_texture(), no_texture(), nullptr);
    const float x = lookat[0], y = lookat[1], z = lookat[2];
    glBegin(GL_LINES);
    draw_line(x, y, z, x, y, 0.3f);
    draw_line(x - 0.8f, y, z, x + 0.8f, y, z);
    draw_line(x, y - 0.8f, z, x, y + 0.8f, z);
    glEnd();
}

// ---- Figures

bool figure_visible(int slot)
{
    // Only the first four slots have an option; a slot beyond them counts as visible.
    switch (slot) {
    case 0:
        return opt(OPT_KAVO);
    case 1:
        return opt(OPT_UKE);
    case 2:
        return opt(OPT_P3);
    case 3:
        return opt(OPT_P4);
    default:
        return true;
    }
}

static int base_body_color(const player_t *p, int part)
{
    // These parts fall back to the team colour when the player chose none. The others return their
    // stored colour as it is, even when it is 0.
    if (part == 1 || part == 2 || part == 5 || part == 8) {
        // A loaded torso texture shows unmixed.
        if (opt(OPT_BODYTEXTURES) && loaded(body_texture(p->index, part)))
            return 0;
        int c = p->custom.body_colors[part];
        return c ? c : team_color(p);
    }
    return p->custom.body_colors[part];
}

// A body part or joint is drawn textured when body textures are on and
// its texture, or with bump mapping on its bump map, is loaded.
static bool textured_part(const Texture2 *texture, const Texture2 *bumpmap)
{
    return opt(OPT_BODYTEXTURES) && (loaded(texture) || (opt(OPT_BUMPMAPPING) && loaded(bumpmap)));
}

static void set_body_color(player_t *p, int part, float alpha)
{
    float base[3], c[3];
    get_color(base_body_color(p, part), base);
    memcpy(c, base, sizeof c);
    // The fade is the share of the bruise colour in the mix, and values up to 0.001 count as no
    // bruise.
    const float d = p->limb_fade[part];
    if (opt(OPT_BRUISE) && d > 0.001f) {
        float bruise[3] = {1, 0, 0};
        if (p->custom.bleed_color)
            get_color(p->custom.bleed_color, bruise);
        mix_color(bruise, base, d, c);
    }
    set_rgb_alpha(c, alpha);
    const body_t *def = world_body(p->index, part);
    // An active trigger colour is mixed with the unbruised base, so it covers a bruise, and it
    // replaces the caller's alpha with its own. This step must stay last, since the colour set
    // last is the one drawn.
    if (def && def->trigger.color_active) {
        world_mix(def->trigger.trig_color, base, c);
        set_rgb_alpha(c, def->trigger.trig_color[3]);
    }
}

void draw_player_bodies(worldstate_t *ws, player_t *p, int mode, float alpha, int)
{
    if (!p)
        return;
    const int slot = p->index;
    RENDEREFFECTS *body_fx = make_effects(p->custom.effects[2]);
    RENDEREFFECTS *head_fx = make_effects(p->custom.effects[3]);
    for (int i = 0; i < NUM_BODIES; i++) {
        set_body_color(p, i, alpha);
        if (i == 0 && head_hidden(slot))
            continue;
        // A partless object takes the place of the body part, so the part is left out, but only
        // while object models are shown.
        if (opt(OPT_OBJ) && p->custom.objs[i].partless)
            continue;
        dGeomID g = p->body_geoms[i];
        if (!g)
            continue;
        Texture2 *texture = body_texture(slot, i);
        Texture2 *bumpmap = body_bumpmap(slot, i);
        const bool gradient = texture == nullptr;
        // Any mode other than 0 is passed through for all parts, without textures. The shadow pass
        // uses this with mode 1.
        if (mode != 0) {
            draw_geom(g, mode, no_texture(), no_texture(), body_fx, 1.0f, gradient);
        } else if (i > 0) {
            draw_geom(g, textured_part(texture, bumpmap) ? 2 : 0, or_none(texture),
                      or_none(bumpmap), body_fx, 1.0f, gradient);
        } else {
            if (opt(OPT_ANIMATEDHEAD) && has_slot(slot) && loaded(ani_head_textures[slot][0])) {
                // The head picture changes every 10 match frames and repeats after 80: frame 57
                // gives picture 5. A negative frame leaves a negative remainder, so 8 is added:
                // frame -15 gives -1 and then 7.
                int k = (int)(ws->match_frame * 0.1) % 8;
                if (k < 0)
                    k += 8;
                // A missing picture falls back to the nearest earlier one that is loaded. Picture
                // 0 was checked above, so the search ends there at the latest.
                while (k > 0 && !loaded(ani_head_textures[slot][k]))
                    k--;
                texture = ani_head_textures[slot][k];
            }
            draw_geom(g, 2, or_none(texture), or_none(bumpmap), head_fx, 1.0f, gradient);
        }
    }
}

// Half-sphere ids (force half, relax half) of a joint contracting forward;
// backward swaps them.
static void joint_halves(int joint, int state, int *force, int *relax)
{
    int f, r;
    switch (joint) {
    case 0:
    case 3:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
        f = 2;
        r = 3;
        break;
    case 2:
    case 5:
    case 8:
    case 12:
    case 13:
        f = 1;
        r = 0;
        break;
    default:
        f = 3;
        r = 2;
        break;
    }
    // Joint 0 has force half 2 and relax half 3 when it contracts forward, and 3 and 2 when it
    // goes back.
    if (state == JOINT_STATE_BACK) {
        int t = f;
        f = r;
        r = t;
    }
    *force = f;
    *relax = r;
}

// A fractured or dismembered joint is drawn in one colour.
static bool broken_joint_color(const player_t *p, int joint, float alpha)
{
    // True means that the colour has been set and the caller must not set another. On false the
    // colour is untouched and still has to be chosen.
    const int status = p->joint_info[joint].status;
    if (status == 2) {
        set_color_alpha(COLOR_FRACTURE, alpha);
        return true;
    }
    if (status == 1) {
        set_valid_color_alpha(p->custom.blood_color, COLOR_RED, alpha);
        return true;
    }
    return false;
}

void draw_player_joints(worldstate_t *ws, player_t *p, int index, int mode, float alpha)
{
    if (!p)
        return;
    gamestate_t *gs = get_gamestate();
    const int slot = p->index;
    RENDEREFFECTS *force_fx = make_effects(p->custom.effects[0]);
    RENDEREFFECTS *relax_fx = make_effects(p->custom.effects[1]);
    dsSetHighlightColor(1, 1, 1);
    for (int i = 0; i < NUM_JOINTS; i++) {
        // The joint state is looked up by index, while textures, camera and selection go by the
        // player's own slot. Both must refer to the same figure.
        const int s = get_player_mussle(index, i);
        if (i == 0 && head_hidden(slot))
            continue;
        dGeomID g = p->joint_geoms[i];
        if (!g)
            continue;
        Texture2 *texture = joint_texture(slot, i);
        Texture2 *bumpmap = joint_bumpmap(slot, i);
        // Decided per joint, as for the body parts.
        int m = mode;
        if (textured_part(texture, bumpmap))
            m = 2;

        if (broken_joint_color(p, i, alpha)) {
            draw_geom(g, m, no_texture(), no_texture(), relax_fx, 1.0f, false);
            continue;
        }

        GeomPose pose;
        if (!geom_pose(g, &pose) || dGeomGetClass(pose.shape) != dSphereClass)
            continue;
        float r = (float)dGeomSphereGetRadius(pose.shape);
        // A relaxed joint is drawn a tenth smaller. The pulse below is computed from this reduced
        // radius and runs only while rt_ghost is set and the state changed at most 999 ticks ago.
        if (s == JOINT_STATE_RELAX)
            r *= 0.9f;
        if (ws->rt_ghost && ws->last_tick - p->realtime_state_time[i] <= 999)
            r += get_piong(p->realtime_state_time[i], 10.0f, 0.2f * r);

        float force[3], relax[3];
        get_color(p->custom.force_colors[i] ? p->custom.force_colors[i] : COLOR_HOLD, force);
        get_color(p->custom.relax_colors[i] ? p->custom.relax_colors[i] : COLOR_RELAX, relax);

        // The selected joint is made lighter by 70 percent white when plain and by 50 percent when
        // textured. With shaders and a loaded texture the highlight colour is raised instead and
        // the colours stay as they are. A selected joint does not take the trigger colour.
        if (i == gs->selected_joint && slot == gs->selected_player) {
            if (m != 2) {
                lighten(force, 0.7f);
                lighten(relax, 0.7f);
            } else if (opt(OPT_SHADERS) && loaded(texture)) {
                dsSetHighlightColor(4, 4, 4);
            } else {
                lighten(force, 0.5f);
                lighten(relax, 0.5f);
            }
        } else {
            const joint_t *def = world_joint(slot, i);
            if (def && def->trigger.color_active) {
                world_mix(def->trigger.trig_color, force, force);
                world_mix(def->trigger.trig_color, relax, relax);
            } else {
                dsSetHighlightColor(1, 1, 1);
            }
        }

        const float d = p->limb_fade[NUM_BODIES + i];
        // Blood is added after the selection and trigger colours, so a bruise stays visible on
        // both, unlike on body parts, where the trigger colour covers it.
        if (opt(OPT_BRUISE) && d > 0.001f) {
            add_blood_to_color(p->custom.bleed_color, force, d);
            add_blood_to_color(p->custom.bleed_color, relax, d);
        }

        // Rotation comes from the body the joint belongs to, so the two halves turn with the limb.
        // Without such a body the geometry's own rotation and zero velocities are used.
        int b = get_body_from_joint(i);
        dBodyID body = b >= 0 ? p->body_ids[b] : nullptr;
        const double *R = body ? dBodyGetRotation(body) : pose.R;
        const double *lin_vel = body ? dBodyGetLinearVel(body) : D_ZERO;
        const double *ang_vel = body ? dBodyGetAngularVel(body) : D_ZERO;
        Texture2 *t = or_none(texture), *bm = or_none(bumpmap);

        // A contracting joint is two half spheres, the relax half at 0.8 of the radius: with a
        // radius of 0.1 it measures 0.08. A relaxed joint is a whole sphere in the relax colour,
        // and any remaining state a whole sphere in the force colour.
        if (s == JOINT_STATE_FORWARD || s == JOINT_STATE_BACK) {
            int force_half, relax_half;
            joint_halves(i, s, &force_half, &relax_half);
            set_rgb_alpha(force, alpha);
            dsDrawSphereHalfD(pose.pos, R, r, m, force_half, t, bm, force_fx);
            set_rgb_alpha(relax, alpha);
            dsDrawSphereHalfD(pose.pos, R, 0.8f * r, m, relax_half, t, bm, relax_fx);
        } else if (s == JOINT_STATE_RELAX) {
            set_rgb_alpha(relax, alpha);
            dsDrawSphereD(pose.pos, lin_vel, ang_vel, R, r, m, t, bm, relax_fx);
        } else {
            set_rgb_alpha(force, alpha);
            dsDrawSphereD(pose.pos, lin_vel, ang_vel, R, r, m, t, bm, force_fx);
        }
        // The highlight colour is drawer state and would otherwise carry over from a selected
        // joint to the next thing drawn.
        dsSetHighlightColor(1, 1, 1);
    }
}

void draw_replay_joints(worldstate_t *, player_t *p, int mode, float alpha)
{
    if (!p)
        return;
    const int slot = p->index;
    RENDEREFFECTS *fx = make_effects(p->custom.effects[0]);
    for (int i = 0; i < NUM_JOINTS; i++) {
        const custom_obj_t &o = p->custom.obj_joints[i];
        if (opt(OPT_OBJ) && o.enabled && o.partless)
            continue;
        if (i == 0 && head_hidden(slot))
            continue;
        dGeomID g = p->joint_geoms[i];
        if (!g)
            continue;
        if (!broken_joint_color(p, i, alpha)) {
            float c[3];
            get_color(p->custom.replay_colors[i] ? p->custom.replay_colors[i] : COLOR_WHITE, c);
            const float d = p->limb_fade[NUM_BODIES + i];
            const joint_t *def = world_joint(slot, i);
            // A bruise has priority over the trigger colour here. Only when the trigger colour is
            // used does its alpha replace the caller's.
            if (opt(OPT_BRUISE) && d > 0.001f) {
                add_blood_to_color(p->custom.bleed_color, c, d);
                set_rgb_alpha(c, alpha);
            } else if (def && def->trigger.color_active) {
                world_mix(def->trigger.trig_color, c, c);
                set_rgb_alpha(c, def->trigger.trig_color[3]);
            } else {
                set_rgb_alpha(c, alpha);
            }
        }
        Texture2 *texture = joint_texture(slot, i);
        Texture2 *bumpmap = joint_bumpmap(slot, i);
        // A fractured or dismembered joint is drawn without its texture, so that the single colour
        // set above shows.
        if (opt(OPT_BODYTEXTURES) && (loaded(texture) || loaded(bumpmap)) &&
            p->joint_info[i].status == 0)
            draw_geom(g, 2, or_none(texture), or_none(bumpmap), fx, 1.0f, false);
        else
            draw_geom(g, mode, no_texture(), no_texture(), fx, 1.0f, false);
    }
}

void draw_glow_joints(player_t *p)
{
    if (!p || !opt(OPT_JOINTFLASH))
        return;
    const int now = get_gamestate()->frame_tick;
    for (int i = 0; i < NUM_JOINTS; i++) {
        if (i == 0 && head_hidden(p->index))
            continue;
        // The flash lasts 1000 ticks from the last state change. At 100 ticks u is 0.1 and e is 1
        // - 2^-1 = 0.5, which gives a shell at 1.16 times the joint's size with alpha 0.9.
        const int t = now - p->joint_state_time[i];
        if (t > 1000)
            continue;
        const float u = t / 1000.0f;
        const float c = u < 0 ? 0 : (u > 1 ? 1 : u);
        // Exponential ease-out of the flash's growth.
        const float e = c == 1.0f ? 1.0f : 1.0f - powf(2.0f, -10.0f * c);
        set_color_alpha(COLOR_WHITE, 1.0f - u);
        // The factor starts at 1.01 so that the shell lies just outside the joint's own surface,
        // and ends at 1.31.
        draw_geom(p->joint_geoms[i], 0, no_texture(), no_texture(), nullptr, 1.01f + 0.3f * e,
                  false);
    }
}

void draw_geom(dxGeom *geom, int mode, Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects,
               float scale, bool gradient)
{
    draw_posed(
        geom, scale,
        [&](const GeomPose &g, float radius) {
            dsDrawSphereD(g.pos, g.lin_vel, g.ang_vel, g.R, radius, mode, texture, bumpmap,
                          effects);
        },
        [&](const GeomPose &g, const double *sides) {
            dsDrawBoxD(g.pos, g.lin_vel, g.ang_vel, g.R, sides, mode, texture, bumpmap, effects,
                       gradient);
        },
        [&](const GeomPose &g, float length, float radius) {
            dsDrawCappedCylinderD(g.pos, g.lin_vel, g.ang_vel, g.R, length, radius, mode, texture,
                                  bumpmap, effects);
        });
}

void draw_kavo(float x, float y, float z)
{
    // The scaled figure lives in local arrays that scale_kavo fills, so drawing it does not touch
    // the figures in the physics world.
    body_t b[NUM_BODIES];
    joint_t j[NUM_JOINTS];
    scale_kavo(b, j, x, y, z);
    draw_kavo(b, j);
}

void draw_kavo(body_t *bodies, joint_t *joints)
{
    set_color(COLOR_GREY);
    Texture2 *none = no_texture();
    for (int i = 0; i < NUM_JOINTS; i++)
        dsDrawSphereD(joints[i].pos, F_ZERO, F_ZERO, F_IDENTITY, joints[i].radius, 0, none, none,
                      nullptr);
    for (int i = 0; i < NUM_BODIES; i++) {
        const body_t &b = bodies[i];
        switch (b.shape) {
        case SHAPE_SPHERE:
            dsDrawSphereD(b.pos, F_ZERO, F_ZERO, F_IDENTITY, b.sides[0], 0, none, none, nullptr);
            break;
        case SHAPE_CCYLINDER:
            // A capsule keeps its radius in sides[0] and its length in sides[1], but the drawer
            // takes the length first.
            dsDrawCappedCylinderD(b.pos, F_ZERO, F_ZERO, F_IDENTITY, b.sides[1], b.sides[0], 0,
                                  none, none, nullptr);
            break;
        case SHAPE_BOX:
            dsDrawBoxD(b.pos, F_ZERO, F_ZERO, F_IDENTITY, b.sides, 0, none, none, nullptr, false);
            break;
        default:
            break;
        }
    }
}

void get_player_body_color_damage(worldstate_t *, player_t *p, int part, float *rgb)
{
    // An invalid player or part leaves rgb as the caller had it, so the caller should fill it
    // beforehand.
    if (!p || part < 0 || part >= NUM_BODIES)
        return;
    float base[3];
    get_color(base_body_color(p, part), base);
    const float d = p->limb_fade[part];
    // Unlike the scene's body colour, this ignores the bruise option, the player's own bleed
    // colour and the trigger colour: damage is always mixed in as pure red.
    if (d > 0.001f) {
        static const float red[3] = {1, 0, 0};
        mix_color(red, base, d, rgb);
    } else {
        memcpy(rgb, base, sizeof base);
    }
}

// ---- Ghosts

void draw_player_ghosts(worldstate_t *ws)
{
    for (int k = 0; k < MAX_ENV_JOINTS; k++) {
        if (envJoint[k] && envJoint[k]->data.visible)
            draw_joint_axis(envJoint[k]->hinge);
    }
    if (ws->ghost_mode == 0) {
        draw_envobj_alpha();
        return;
    }
    // Must come before the two values are read, because it moves the playback to this frame's
    // position. Mode 1 shows the ghost of the selected player, mode 2 those of all visible
    // fighters.
    update_ghost_playback();
    const float P = ghost_playback[0], A = ghost_playback[1];
    const int n = match_fighters(ws);

    if (ws->ghost_mode == 1) {
        const int s = get_gamestate()->selected_player;
        if (s >= 0 && s < MAX_FIGHTERS && figure_visible(s)) {
            if (!figure_visible(n + s))
                return;
            draw_player_ghost_cache(s, P, ghost_color(get_player(s)), A);
        }
    } else if (ws->ghost_mode == 2) {
        for (int i = 0; i < MAX_FIGHTERS && i < n; i++) {
            if (figure_visible(i))
                draw_player_ghost_cache(i, P, ghost_color(get_player(i)), A);
        }
    } else {
        return;
    }
    draw_envobj_alpha();
    draw_ghost_cache_environment(P, A);
}

void update_ghost_playback()
{
    worldstate_t *ws = get_worldstate();
    float a = ws->ghost_position;
    const float drag = get_mouse_shift_drag_distance();
    // Dragging with no modifier key overrides the running position with half the drag distance, so
    // a drag of 40 shows ghost frame 20. A drag of 2 or less is ignored as a mere click.
    if (drag > 2 && mod_state == 0)
        a = drag * 0.5f;

    const float L = (float)ws->ghost_length;
    float m = get_gamerules()->ghostlength * 0.5f;
    if (m > 100)
        m = 100;
    float e = 0;
    // With a length of 100 and a ghostlength rule of 40 the window m is 20. Position 81 gives e =
    // 0, position 90 gives 1 - 10 / 19, about 0.47, and position 100 gives 1.
    if (a >= L - m) {
        // A fade window of one frame or less would divide by zero or
        // fade backwards: the preview is then at its end.
        e = m > 1 ? 1 - (L - a) / (m - 1) : 1;
    }

    // The upper limit is applied before the lower one, so a negative last frame still ends at
    // position 0. The fade above has already used the unclamped position.
    const int last = get_last_ghost_cache_frame();
    if (a > last)
        a = (float)last;
    if (a < 0)
        a = 0;
    ghost_playback[0] = a;

    const float c = e < 0 ? 0 : (e > 1 ? 1 : e);
    // Alpha is 0.5 outside the fade window, so ghosts are never solid, and it falls along a sine
    // to 0 at e = 1. For e of about 0.47 it is roughly 0.16.
    float alpha = 0.5f + 0.5f * sinf(-(float)M_PI / 2 * c);
    ghost_playback[1] = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
}

void draw_player_ghost_cache(int i, float position, int colour, float alpha)
{
    player_t *p = get_player(i);
    if (!p || i >= MAX_FIGHTERS)
        return;
    // Position 12.25 blends frames 12 and 13 with a share of 0.25 for the later one. Both frames
    // are needed, and if either is missing nothing is drawn.
    const int f = (int)position;
    const float t = position - (float)f;
    set_color_alpha(colour, alpha);
    const ghost_cache_frame *a = get_ghost_cache(f);
    const ghost_cache_frame *b = get_ghost_cache(f + 1);
    if (!a || !b)
        return;
    const bool objects = opt(OPT_OBJ);

    for (int j = 0; j < NUM_JOINTS; j++) {
        dGeomID g = p->joint_geoms[j];
        if (!g)
            continue;
        float pos[3], rot[12];
        lerp_ghost_geom(&a->joint[i][j], &b->joint[i][j], t, pos, rot);
        const custom_obj_t &o = p->custom.obj_joints[j];
        // The object of a joint is placed at the sphere inside the transform, not at the transform
        // itself. A dynamic object is scaled by that sphere's radius, others keep scale 1.
        if (objects && o.enabled && dGeomGetClass(g) == dGeomTransformClass) {
            double dp[3], dR[12], ip[3], iR[12];
            to_double(pos, dp, 3);
            to_double(rot, dR, 12);
            dGeomID inner = dGeomTransGetFromPosRot(g, dp, dR, ip, iR);
            float scale[3] = {1, 1, 1};
            if (o.dynamic && inner && dGeomGetClass(inner) == dSphereClass)
                scale[0] = scale[1] = scale[2] = (float)dGeomSphereGetRadius(inner);
            float fp[3], fR[12];
            to_float(ip, fp, 3);
            to_float(iR, fR, 12);
            dsDrawJointObj(i, j, fp, fR, scale, joint_obj_texture[i][j],
                           joint_obj_bumpmap_texture[i][j], true, false);
        }
        if (!(objects && o.partless))
            draw_geom_pos_rot(g, pos, rot);
    }

    for (int k = 0; k < NUM_BODIES; k++) {
        dGeomID g = p->body_geoms[k];
        if (!g)
            continue;
        float pos[3], rot[12];
        lerp_ghost_geom(&a->body[i][k], &b->body[i][k], t, pos, rot);
        const float *sides = a->body[i][k].sides;
        if (objects) {
            // While a hand grips with either of its two grips, entry 22 replaces the right hand's
            // object and entry 21 the left hand's, provided it is enabled. The partless test below
            // still looks at the hand's own entry.
            int o = k;
            if (k == BODY_R_HAND && p->custom.objs[22].enabled &&
                (p->grips[1] == GRIP_GRIP || p->grips[3] == GRIP_GRIP))
                o = 22;
            if (k == BODY_L_HAND && p->custom.objs[21].enabled &&
                (p->grips[0] == GRIP_GRIP || p->grips[2] == GRIP_GRIP))
                o = 21;
            if (p->custom.objs[o].enabled)
                draw_body_obj_ghost(p, i, o, pos, rot, sides);
        }
        if (!(objects && p->custom.objs[k].partless))
            draw_geom_pos_rot_sides(g, pos, rot, sides);
    }
}

void draw_body_obj_ghost(player_t *p, int i, int o, float *pos, float *rot, const float *sides)
{
    if (!p || i < 0 || i >= MAX_FIGHTERS || o < 0 || o > 22)
        return;
    float scale[3] = {1, 1, 1};
    // The two gripping-hand entries come first and take the cached sides directly as their scale,
    // so body_geoms is never indexed with 21 or 22.
    if (o == 21 || o == 22) {
        memcpy(scale, sides, sizeof scale);
    } else if (p->custom.objs[o].dynamic && p->body_geoms[o]) {
        geom_object_scale(p->body_geoms[o], sides, scale);
    }
    dsDrawBodyObj(i, o, pos, rot, scale, body_obj_texture[i][o], body_obj_bumpmap_texture[i][o],
                  true, false);
}

void draw_ghost_cache_environment(float position, float alpha)
{
    if (!opt(OPT_GHOSTENVOBJ))
        return;
    const int f = (int)position;
    const float t = position - (float)f;
    const ghost_cache_frame *a = get_ghost_cache(f);
    const ghost_cache_frame *b = get_ghost_cache(f + 1);
    if (!a || !b)
        return;
    for (int k = 0; k < MAX_ENV_OBJECTS; k++) {
        const GeomObj *obj = envObj[k];
        // Static objects do not move during the preview, so a ghost of them would only cover the
        // object itself.
        if (!obj || (kv_world.env_objects[k].flag & ENV_FLAG_STATIC) || !obj->data.visible)
            continue;
        // The object's own transparency is kept: alpha 0.8 under a ghost alpha of 0.5 is drawn at
        // 0.4.
        dsSetColorAlpha(obj->data.color[0], obj->data.color[1], obj->data.color[2],
                        obj->data.color[3] * alpha);
        float pos[3], rot[12];
        lerp_ghost_geom(&a->env[k], &b->env[k], t, pos, rot);
        draw_geom_pos_rot(obj->geom, pos, rot);
    }
}

void draw_geom_pos_rot(dxGeom *geom, const float *position, const float *rotation)
{
    shape_at(geom, position, rotation, nullptr, true);
}

void draw_geom_pos_rot_sides(dxGeom *geom, const float *position, const float *rotation,
                             const float *sides)
{
    shape_at(geom, position, rotation, sides, false);
}

// ---- Environment, shadows and scene markers

void draw_geom_env(dxGeom *geom, int mode, Texture2 *texture, Texture2 *bumpmap, bool flag,
                   RENDEREFFECTS *effects, float scale)
{
    draw_posed(
        geom, scale,
        [&](const GeomPose &g, float radius) {
            dsDrawSphereEnvD(g.pos, g.lin_vel, g.ang_vel, g.R, radius, mode, texture, bumpmap, flag,
                             effects);
        },
        [&](const GeomPose &g, const double *sides) {
            dsDrawBoxEnvD(g.pos, g.lin_vel, g.ang_vel, g.R, sides, mode, texture, bumpmap, flag,
                          effects);
        },
        [&](const GeomPose &g, float length, float radius) {
            dsDrawCappedCylinderEnvD(g.pos, g.lin_vel, g.ang_vel, g.R, length, radius, mode,
                                     texture, bumpmap, flag, effects);
        });
}

// Models are drawn at the geometry's own size.
void draw_geom_env_model(int slot, dxGeom *geom, int mode, Texture2 *texture, Texture2 *bumpmap,
                         bool flag)
{
    draw_posed(
        geom, 1.0f,
        [&](const GeomPose &g, float radius) {
            dsDrawSphereEnvModelD(slot, g.pos, g.lin_vel, g.ang_vel, g.R, radius, mode, texture,
                                  bumpmap, flag);
        },
        [&](const GeomPose &g, const double *sides) {
            dsDrawBoxEnvModelD(slot, g.pos, g.lin_vel, g.ang_vel, g.R, sides, mode, texture,
                               bumpmap, flag);
        },
        [&](const GeomPose &g, float length, float radius) {
            dsDrawCappedCylinderEnvModelD(slot, g.pos, g.lin_vel, g.ang_vel, g.R, length, radius,
                                          mode, texture, bumpmap, flag);
        });
}

void draw_envobj_alpha()
{
    const bool objects = opt(OPT_OBJ);
    for (int k = 0; k < MAX_ENV_OBJECTS; k++) {
        const GeomObj *obj = envObj[k];
        if (!obj)
            continue;
        const envObj_data_t &def = kv_world.env_objects[k];
        const trigger_t &t = def.trigger;
        // Only partly transparent objects pass; alpha 0 and alpha 1 are skipped. When an active
        // trigger colour is not partly transparent, the object's own alpha is tested next.
        if (t.color_active && t.trig_color[3] > 0 && t.trig_color[3] < 1)
            dsSetColorAlpha(t.trig_color[0], t.trig_color[1], t.trig_color[2], t.trig_color[3]);
        else if (obj->data.color[3] > 0 && obj->data.color[3] < 1)
            dsSetColorAlpha(obj->data.color[0], obj->data.color[1], obj->data.color[2],
                            obj->data.color[3]);
        else
            continue;
        if (objects) {
            if (obj->data.visible)
                draw_geom_env(obj->geom, 0, no_texture(), no_texture(), false, nullptr, 1.0f);
            if (def.use_model)
                draw_geom_env_model(k, obj->geom, 2, envobj_model_texture[k],
                                    envobj_model_bumpmap_texture[k], false);
        } else if (obj->data.visible || def.use_model) {
            draw_geom_env(obj->geom, 0, no_texture(), no_texture(), false, nullptr, 1.0f);
        }
    }
}

void draw_playershadows(worldstate_t *ws, int count)
{
    set_gamecolor(cur_color_text);
    for (int i = 0; i < count && i < MAX_FIGHTERS; i++) {
        player_t *p = get_player(i);
        if (!figure_visible(p->index))
            continue;
        draw_player_bodies(ws, p, 1, 1.0f);
        // Joint shadows take the player's ghost colour, or black when none is chosen. The colour
        // is set once, after the body pass, which leaves its own colour behind.
        set_color(p->custom.ghost_color ? p->custom.ghost_color : COLOR_BLACK);
        for (int j = 0; j < NUM_JOINTS; j++) {
            if (j == 0 && head_hidden(p->index))
                continue;
            draw_geom(p->joint_geoms[j], 1, nullptr, nullptr, nullptr, 1.0f, false);
        }
    }
    const bool objects = opt(OPT_OBJ);
    for (int k = 0; k < MAX_ENV_OBJECTS; k++) {
        const GeomObj *obj = envObj[k];
        if (!obj)
            continue;
        const bool shown = obj->data.visible && obj->data.color[3] > 0;
        const bool model = kv_world.env_objects[k].use_model != 0;
        // With object models on, the primitive and the model cast separate shadows. With them off,
        // one primitive shadow serves both, so an object known only by its model still has one.
        if (objects) {
            if (shown)
                draw_geom_env(obj->geom, 1, nullptr, nullptr, false, nullptr, 1.0f);
            if (model)
                draw_geom_env_model(k, obj->geom, 1, nullptr, nullptr, false);
        } else if (shown || model) {
            draw_geom_env(obj->geom, 1, nullptr, nullptr, false, nullptr, 1.0f);
        }
    }
}

void draw_dojo(game_rules_t *rules)
{
    set_gamecolor(cur_color_text);
    // The rule is in hundredths of a scene unit: 400 gives a radius of 4.0, drawn as a ring from
    // 3.9 to 4.0. A dojotype other than 0 or 1 draws no outline.
    const float size = rules->dojosize * 0.01f;
    if (rules->dojotype == 1) {
        const float centre[3] = {1.0f, -0.1f, 0.01f};
        dsDrawDisk3d(centre, size - 0.1f, size, 32, 2, 180.0f, -360.0f, 0);
    } else if (rules->dojotype == 0) {
        dsDrawSquare(1.0f, -0.1f, 0.01f, 45.0f, 1.0f, size);
    }
}

void draw_ground_impact(worldstate_t *ws)
{
    const game_rules_t *rules = get_gamerules();
    const int T = rules->dqtimeout;
    for (int i = 0; i < match_fighters(ws); i++) {
        const player_t *p = get_player(i);
        const ground_impact_t *g = &ground_impacts[i];
        const float pos[3] = {(float)g->pos[0], (float)g->pos[1], 0.01f};
        Texture2 *dq = loaded(dq_texture[i]) ? dq_texture[i] : nullptr;
        const int c = p->dq_ground_frames;
        // While the count is running, the mark keeps a fixed size and grows more opaque, up to
        // alpha 1. The test of T also guards the division below.
        if (T != 0 && c != 0 && p->dq_last_frame == ws->match_frame) {
            float alpha = (float)((get_sub_frame() + c) / T);
            if (alpha > 1)
                alpha = 1;
            // White leaves the colours of the texture as they are; without a texture the impact's
            // own colour is used.
            if (dq)
                set_color_alpha(COLOR_WHITE, alpha);
            else
                set_color_alpha(g->color, alpha);
            dsDrawDisk3d(pos, 0.3f, 0.4f, 32, 2, 180.0f, -360.0f, 0, dq);
            continue;
        }
        const float s = g->fade;
        // The fade runs from 100 down to 0 while the ring widens: at 50 the alpha is 0.125 and the
        // radii are 15 and 20. At exactly 100 the radius is 0, so the mark is drawn only on the
        // frame of the impact.
        if (s > 0 && (s != 100 || g->frame == ws->match_frame)) {
            const float f = s / 100.0f;
            const float alpha = f * f * f;
            if (dq)
                set_color_alpha(COLOR_WHITE, alpha);
            else
                set_color_alpha(g->color, alpha);
            dsDrawDisk3d(pos, (100 - s) * 0.3f, (100 - s) * 0.4f, player_cache_state ? 64 : 32, 2,
                         180.0f, -360.0f, 0, dq);
        }
    }
}

void draw_grip(worldstate_t *ws)
{
    // Grab mode 1 joins hands with ball joints and other modes with hinges, which decides the
    // function that may read the anchor.
    const bool ball = get_gamerules()->grabmode == 1;
    for (int i = 0; i < match_fighters(ws); i++) {
        const player_t *p = get_player(i);
        set_grip_color(p);
        for (int hand : {BODY_L_HAND, BODY_R_HAND}) {
            dJointID j = p->locks[hand];
            // Reading an anchor of the other joint kind stops the physics
            // library; a grip made under other rules is left out.
            if (!j || dJointGetType(j) != (ball ? dJointTypeBall : dJointTypeHinge))
                continue;
            dVector3 anchor;
            if (ball)
                dJointGetBallAnchor(j, anchor);
            else
                dJointGetHingeAnchor(j, anchor);
            grip_sphere(anchor);
        }
    }
}

void draw_grip_cache(int frame)
{
    // Cached playback takes the anchors stored with the frame instead of asking live joints. A
    // frame outside the cache, or one not marked valid, draws nothing.
    if (!player_cache || frame < 0 || frame >= get_num_cache())
        return;
    const player_cache_frame *f = get_player_cache_frame(frame);
    if (!f || !f->valid)
        return;
    for (int i = 0; i < CACHE_PLAYERS; i++) {
        set_grip_color(get_player(i));
        for (int h = 0; h < 2; h++) {
            if (f->grip_set[i][h])
                grip_sphere(f->grip_anchor[i][h]);
        }
    }
}

void draw_joint_axis(dxJoint *joint)
{
    // ODE's hinge functions may only be used on a hinge, so joints of other types are left out.
    if (!joint || dJointGetType(joint) != dJointTypeHinge)
        return;
    dsSetColorAlpha(0.4f, 1.0f, 1.0f, 0.8f);
    dVector3 anchor, axis;
    dJointGetHingeAnchor(joint, anchor);
    dJointGetHingeAxis(joint, axis);
    grip_sphere(anchor);
    const float from[3] = {(float)anchor[0], (float)anchor[1], (float)anchor[2]};
    // ODE returns a hinge axis of unit length, so the line is 0.3 long and starts at the anchor.
    const float to[3] = {(float)(anchor[0] + 0.3 * axis[0]), (float)(anchor[1] + 0.3 * axis[1]),
                         (float)(anchor[2] + 0.3 * axis[2])};
    dsDrawLineD(from, to, 1.0f);
}

void draw_env_aabb(worldstate_t *)
{
    gamestate_t *gs = get_gamestate();
    if (gs->game_type != 0)
        return;
    dGeomID g = nullptr;
    // A selected object goes before a selected joint object, and the joint is looked at only when
    // no valid object is selected.
    const int object = gs->selected_object, joint = gs->selected_env_joint;
    if (object >= 0 && object < MAX_ENV_OBJECTS && envObj[object])
        g = envObj[object]->geom;
    else if (joint >= 0 && joint < MAX_ENV_JOINTS && envJointObj[joint])
        g = envJointObj[joint]->geom;
    if (!g)
        return;
    dReal box[6];
    dGeomGetAABB(g, box);
    const dReal *p = dGeomGetPosition(g);
    const float centre[3] = {(float)p[0], (float)p[1], (float)p[2]};
    // ODE gives the box as a minimum and maximum for x, then y, then z. The factor is slightly
    // above a half: an extent of 2.0 becomes 1.02.
    const float sides[3] = {(float)((box[1] - box[0]) * 0.51), (float)((box[3] - box[2]) * 0.51),
                            (float)((box[5] - box[4]) * 0.51)};
    dsSetColorAlpha(0, 0, 0, 1);
    // The bounding box follows the world axes even when the object is turned, hence the identity
    // rotation.
    render->AABB(centre, sides, F_IDENTITY);
}

void draw_camera_keyframes(worldstate_t *ws)
{
    if (!opt(OPT_KEYFRAMES))
        return;
    dsEnterBlob();
    dsPrepareBloodDrawing();
    set_color(5);
    for (int i = 0; i < NUM_CAMERA_KEYFRAMES; i++) {
        const camera_keyframe_t &k = camera_keyframes[i];
        // A frame number of 0 marks the end of the list, except in the first entry, where 0 is a
        // valid frame.
        if (i > 0 && k.frame == 0)
            break;
        dsDrawQuad(k.eye[0], k.eye[1], k.eye[2], 0.1f);
    }
    for (int frame = 0; frame <= NUM_CAMERA_KEYFRAMES - 2; frame += 2) {
        float target[3], eye[3];
        if (get_camera_cache(frame, target, eye) != 0)
            continue;
        if (frame == ws->match_frame) {
            set_color(7);
            dsDrawQuad(eye[0], eye[1], eye[2], 0.2f);
        } else {
            set_color(3);
            dsDrawQuad(eye[0], eye[1], eye[2], 0.05f);
        }
    }
    dsUnPrepareBloodDrawing();
}

// The first loaded ground texture of the four players, multiplied onto the
// floor at the dojo's centre.
void draw_ground_texture()
{
    if (!options[OPT_FLOORTEXTURE].value || !render)
        return;
    for (Texture2 *t : ground_texture) {
        if (t && t->isLoaded()) {
            // The current colour multiplies the texture, so it is reset to white; otherwise the
            // last colour drawn would tint the floor.
            glColor3f(1.0f, 1.0f, 1.0f);
            render->draw3d(*t, 2.0f, -0.1f, 0.01f, 1.0f, true);
            return;
        }
    }
}

