/*
 * Runs each player's flames as particle simulations and draws them as camera-facing squares.
 * particle_init builds the contexts and empty texture objects, so it has to come before loading,
 * stepping or drawing. A player's flames run once the texture reports loaded and the player's
 * option is on. particle_update draws fresh random numbers into stirfry and has
 * particle_effect_flame turn each flame's settings into particle actions around a body part.
 * particle_draw then passes each context to draw_quads, which fills one shared vertex buffer.
 */
#include "kv_particle.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <ode/ode.h>

#include "ZudiColor.h"
#include "kv_custom.h"
#include "options.h"
#include "replay_play.h"
#include "string_util.h"
#include "struct.h"
#include "texture.h"
#include "util.h"

PAPI::ParticleContext_t *particles = nullptr;
Texture2 *particle_textures[4] = {nullptr, nullptr, nullptr, nullptr};
int particle_system_disabled = 0;
int have_active_particles = 0;

namespace
{

// Indices into both raw and value of a flame's settings, which hold the same setting at the same
// place. The order is the data layout, so a name inserted in the middle would shift the meaning of
// those after it.
enum {
    F_BODYPART = 0,
    F_TIMESTEP,
    F_DAMPING,
    F_BLEND,
    F_SINK,
    F_COLOR_R,
    F_COLOR_G,
    F_COLOR_B,
    F_COLOR_A,
    F_COLOR_RANDOM,
    F_TCOLOR_R,
    F_TCOLOR_G,
    F_TCOLOR_B,
    F_TCOLOR_A,
    F_TCOLOR_RANDOM,
    F_TCOLOR_SCALE,
    F_AGE_START,
    F_AGE_LIMIT,
    F_AGE_SIGMA,
    F_EMIT_SCALE,
    F_EMIT_AMOUNT,
    F_SIZE,
    F_SIZE_RANDOM,
    F_TSIZE,
    F_TSIZE_SCALE,
    F_TSIZE_RANDOM,
    F_DISPLACE_X,
    F_DISPLACE_Y,
    F_DISPLACE_Z,
    F_DISPLACE_RANDOM,
    F_ROTATABLE,
    F_GRAVITY_X,
    F_GRAVITY_Y,
    F_GRAVITY_Z,
    F_VELOCITY_X,
    F_VELOCITY_Y,
    F_VELOCITY_Z,
    F_VELOCITY_RANDOM,
    F_ORBIT,
    F_ORBIT_BODYPART,
    F_ORBIT_MAGNITUDE,
    F_ORBIT_EPSILON,
    F_GRAVITATE,
    F_GRAVITATE_MAGNITUDE,
    F_GRAVITATE_EPSILON,
    F_GRAVITATE_MAX_RADIUS,
    F_FOLLOW,
    F_FOLLOW_MAGNITUDE,
    F_FOLLOW_EPSILON,
    F_SINK_BODY,
    F_SINK_BODY_BODYPART,
    F_SINK_BODY_RADIUS,
    F_ROTATABLE_GRAVITY,
};

const int CONTEXTS = 20;
const int OPT_SEAT[4] = {OPT_KAVO, OPT_UKE, OPT_P3, OPT_P4};

// Random numbers from -1 to 1, redrawn for each player in particle_update. The player's five
// flames and their jittered settings share them, so size, red and x velocity swing together within
// a step.
float stirfry[3];

// The shared vertex buffer of all flames: x, y, z, u, v, r, g, b, a.
struct ParticleVertex {
    float x, y, z, u, v, r, g, b, a;
};
std::vector<ParticleVertex> particleVertices;
// Vertices that particleVertices has room for. It has to change together with the vector, because
// draw_quads sizes the buffer by this number alone.
int maxParticleCount = 0;

bool seat_on(int p)
{
    return p >= 0 && p < 4 && options[OPT_SEAT[p]].value != 0;
}

bool texture_ready(int p)
{
    return p >= 0 && p < 4 && particle_textures[p] && particle_textures[p]->isLoaded();
}

// Shifts x by up to r either way and clamps the result. With r 0 the value passes through
// unclamped; x 0.9, r 0.5 and a draw of 0.6 give 1.2, which becomes 1 under a limit of 1.
float fRandClamp(float x, float r, float lo, float hi)
{
    if (r == 0.0f)
        return x;
    x += r * stirfry[0];
    return x < lo ? lo : x > hi ? hi : x;
}

PAPI::pVec pVecRandClamp(const PAPI::pVec &v, float r, float lo, float hi)
{
    if (r == 0.0f)
        return v;
    auto one = [&](float x, float s) {
        x += r * s;
        return x < lo ? lo : x > hi ? hi : x;
    };
    return PAPI::pVec(one(v.x, stirfry[0]), one(v.y, stirfry[1]), one(v.z, stirfry[2]));
}

bool body_in_range(int b)
{
    return b >= 0 && b < NUM_BODIES;
}

PAPI::pVec body_position(player_t *pl, int b)
{
    const dReal *q = dBodyGetPosition(pl->body_ids[b]);
    return PAPI::pVec((float)q[0], (float)q[1], (float)q[2]);
}

// R (3 x 4, row-major) times v.
PAPI::pVec rotate(const dReal *R, const PAPI::pVec &v)
{
    return PAPI::pVec((float)(R[0] * v.x + R[1] * v.y + R[2] * v.z),
                      (float)(R[4] * v.x + R[5] * v.y + R[6] * v.z),
                      (float)(R[8] * v.x + R[9] * v.y + R[10] * v.z));
}

// Tries the given texture first and falls back to the stock flame when no name is given or the
// load is refused. The slot's texture object must already exist.
void load_flame_texture(int p, const char *folder, const char *name, int key)
{
    Texture2 *tex = particle_textures[p];
    if (folder && name && tex->loadTexture(folder, name, 0, key, -1))
        return;
    if (!tex->loadTexture("custom/uke", "flame", 0, key, -1))
        fprintf(stderr, "failed to load custom/uke/flame.tga\n");
}

} // namespace

// Deleting the old objects first lets a second call start afresh. Each context gets one group of
// at most 10000 particles, made current so that later actions apply to it; the textures stay
// unloaded until a load function runs.
void particle_init()
{
    delete[] particles;
    particles = new PAPI::ParticleContext_t[CONTEXTS];
    for (int i = 0; i < CONTEXTS; i++) {
        int g = particles[i].GenParticleGroups(1, 10000);
        particles[i].CurrentGroup(g);
        // Each flame draws its own sequence.
        particles[i].Seed(0x5DEECE66Dull + (uint64_t)i * 0x9E3779B97F4A7C15ull);
    }
    for (Texture2 *&t : particle_textures) {
        delete t;
        t = new Texture2();
    }
}

void particle_destroy()
{
    for (Texture2 *&t : particle_textures) {
        delete t;
        t = nullptr;
    }
    delete[] particles;
    particles = nullptr;
    particleVertices.clear();
    particleVertices.shrink_to_fit();
    // Reset along with the vector; a stale count would make draw_quads write into an empty buffer.
    maxParticleCount = 0;
}

void player_load_particles(int p)
{
    if (particle_system_disabled || p < 0 || p >= 4 || !particle_textures[p])
        return;
    player_t *pl = get_player(p);
    if (pl && pl->custom.tex_flame) {
        // The name may come from a server or a replay: only a plain folder
        // name is looked up under custom/.
        if (path_is_safe(pl->name, true)) {
            load_flame_texture(p, va("custom/%s", pl->name), "flame", p);
            return;
        }
    }
    load_flame_texture(p, nullptr, nullptr, p);
}

void player_load_particles_texture(int p, const char *folder, const char *name)
{
    if (particle_system_disabled || p < 0 || p >= 4 || !particle_textures[p])
        return;
    if (!folder || !name || !path_is_safe(folder, false) || !path_is_safe(name, true))
        load_flame_texture(p, nullptr, nullptr, -1);
    else
        load_flame_texture(p, folder, name, -1);
}

void particle_update()
{
    // Cleared before the early return, so that switching the system off also stops drawing.
    have_active_particles = 0;
    if (particle_system_disabled || !particles)
        return;
    const int n = get_worldstate()->num_players;
    for (int p = 0; p < n && p < 4; p++) {
        if (!texture_ready(p) || !seat_on(p))
            continue;
        for (float &s : stirfry)
            s = 2.0f * (float)rand() / 2147483648.0f - 1.0f;
        for (int k = 0; k < 5; k++)
            particle_effect_flame(particles[p * 5 + k], p, k);
    }
}

void particle_effect_flame(PAPI::ParticleContext_t &ctx, int p, int k)
{
    player_t *pl = get_player(p);
    if (!pl || k < 0 || k >= 5)
        return;
    const custom_flame_t &F = pl->custom.flame_items[k];
    const int *raw = F.raw;
    const float *v = F.value;
    if (raw[F_AGE_LIMIT] == 0 || raw[F_EMIT_AMOUNT] == 0)
        return;
    // Body numbers arrive in item lines: a flame naming no body part of
    // the figure has nothing to stream from.
    if (!body_in_range(raw[F_BODYPART]) ||
        (raw[F_ORBIT] && !body_in_range(raw[F_ORBIT_BODYPART])) ||
        (raw[F_SINK_BODY] && !body_in_range(raw[F_SINK_BODY_BODYPART])))
        return;
    const int b = raw[F_BODYPART];
    if (!pl->body_ids[b] || !pl->body_geoms[b])
        return;
    have_active_particles = 1;

    const dReal *R = dBodyGetRotation(pl->body_ids[b]);
    const PAPI::pVec P = body_position(pl, b);

    // Replays slow the flames down with the playback but never speed them up: speed 0.25 gives a
    // quarter step, -0.5 half a step forward, and 2 a full step.
    float m = 1.0f;
    if (is_replay_cache() && get_worldstate()->match_frame != 0) {
        m = (float)fabs(get_replay_speed());
        if (m > 1.0f)
            m = 1.0f;
    }
    ctx.TimeStep(v[F_TIMESTEP] * m);

    // Size, velocity, colour and starting age are state that new particles take on when they are
    // emitted, so they are set before Source.
    const float s = fRandClamp(v[F_SIZE], v[F_SIZE_RANDOM], 0.0f, 1.0f);
    ctx.Size(PAPI::pVec(s, s, s));
    const PAPI::pVec ts = pVecRandClamp(PAPI::pVec(v[F_TSIZE], v[F_TSIZE], v[F_TSIZE]),
                                        v[F_TSIZE_RANDOM], 0.0f, 1.0f);
    const float q = v[F_TSIZE_SCALE];
    ctx.TargetSize(ts, PAPI::pVec(q, q, q));

    PAPI::pVec vel = pVecRandClamp(PAPI::pVec(v[F_VELOCITY_X], v[F_VELOCITY_Y], v[F_VELOCITY_Z]),
                                   v[F_VELOCITY_RANDOM], -10.0f, 10.0f);
    // Turned after the jitter and clamp, so the random spread is in the body's own axes and the
    // flame follows the limb.
    if (raw[F_ROTATABLE])
        vel = rotate(R, vel);
    ctx.Velocity(vel);

    ctx.Color(pVecRandClamp(PAPI::pVec(v[F_COLOR_R], v[F_COLOR_G], v[F_COLOR_B]), v[F_COLOR_RANDOM],
                            0.0f, 1.0f),
              v[F_COLOR_A]);
    ctx.TargetColor(pVecRandClamp(PAPI::pVec(v[F_TCOLOR_R], v[F_TCOLOR_G], v[F_TCOLOR_B]),
                                  v[F_TCOLOR_RANDOM], 0.0f, 1.0f),
                    v[F_TCOLOR_A], v[F_TCOLOR_SCALE]);
    ctx.StartingAge(v[F_AGE_START], v[F_AGE_SIGMA]);

    const float S = v[F_EMIT_SCALE];
    dGeomID g = pl->body_geoms[b];
    switch (dGeomGetClass(g)) {
    case dBoxClass: {
        // World-aligned: the region does not turn with the body.
        dVector3 side;
        dGeomBoxGetLengths(g, side);
        // Half the scaled side each way from the centre: side 0.4 with scale 1.5 gives 0.3 on that
        // axis.
        const PAPI::pVec h((float)(S * side[0] / 2), (float)(S * side[1] / 2),
                           (float)(S * side[2] / 2));
        ctx.Source(v[F_EMIT_AMOUNT], PAPI::PDBox(P - h, P + h));
        break;
    }
    case dSphereClass: {
        const float r = S * (float)dGeomSphereGetRadius(g);
        // Equal outer and inner radii make particles start on the surface instead of inside the
        // ball.
        ctx.Source(v[F_EMIT_AMOUNT], PAPI::PDSphere(P, r, r));
        break;
    }
    // Other shapes, capsules among them, emit from the body's centre, so the emission scale has no
    // effect there.
    default:
        ctx.Source(v[F_EMIT_AMOUNT], PAPI::PDPoint(P));
        break;
    }

    if (raw[F_GRAVITATE])
        ctx.Gravitate(v[F_GRAVITATE_MAGNITUDE], v[F_GRAVITATE_EPSILON], v[F_GRAVITATE_MAX_RADIUS]);
    if (raw[F_DAMPING] != 100) {
        const float d = v[F_DAMPING];
        ctx.Damping(PAPI::pVec(d, d, d), 0.0f, 1e16f);
    }
    if (raw[F_FOLLOW])
        ctx.Follow(v[F_FOLLOW_MAGNITUDE], v[F_FOLLOW_EPSILON], 1e16f);
    // The plane z = 0 facing up counts what lies above it as inside; false removes what is
    // outside, so particles that fall through the floor vanish.
    if (raw[F_SINK])
        ctx.Sink(false, PAPI::PDPlane(PAPI::pVec(0, 0, 0), PAPI::pVec(0, 0, 1)));
    if (raw[F_SINK_BODY] && pl->body_ids[raw[F_SINK_BODY_BODYPART]])
        ctx.Sink(true, PAPI::PDSphere(body_position(pl, raw[F_SINK_BODY_BODYPART]),
                                      v[F_SINK_BODY_RADIUS], 0.0f));
    if (raw[F_ORBIT] && pl->body_ids[raw[F_ORBIT_BODYPART]])
        ctx.OrbitPoint(body_position(pl, raw[F_ORBIT_BODYPART]), v[F_ORBIT_MAGNITUDE],
                       v[F_ORBIT_EPSILON], 1e16f);
    if (raw[F_GRAVITY_X] || raw[F_GRAVITY_Y] || raw[F_GRAVITY_Z]) {
        PAPI::pVec gv(v[F_GRAVITY_X], v[F_GRAVITY_Y], v[F_GRAVITY_Z]);
        if (raw[F_ROTATABLE_GRAVITY])
            gv = rotate(R, gv);
        ctx.Gravity(gv);
    }
    const PAPI::pVec d(v[F_DISPLACE_X], v[F_DISPLACE_Y], v[F_DISPLACE_Z]);
    const PAPI::pVec d2 = pVecRandClamp(d, v[F_DISPLACE_RANDOM], -1.0f, 1.0f);
    // Random steps come from the box between the jittered corner and the negated unjittered one;
    // with no randomness it is symmetric about zero, 0.1 giving steps from -0.1 to 0.1.
    ctx.RandomDisplace(PAPI::PDBox(d2, -d));
    // Applies the velocities the actions above have built up and ages the particles, so it follows
    // them and precedes the age check.
    ctx.Move(true, false);
    ctx.KillOld(v[F_AGE_LIMIT], false);
}

void particle_draw()
{
    if (!have_active_particles || particle_system_disabled == 1 || !particles)
        return;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Depth is tested but not written: the scene hides the flames, while the unsorted squares do
    // not cut holes into one another.
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glDepthFunc(GL_LESS);
    // The texture matrix carries model transforms for the lit objects, so it is set to identity
    // for the flames' coordinates and restored at the end.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    for (int p = 0; p < 4; p++) {
        if (!texture_ready(p) || !seat_on(p))
            continue;
        player_t *pl = get_player(p);
        if (!pl)
            continue;
        particle_textures[p]->bind(1);
        for (int k = 0; k < 5; k++) {
            const custom_flame_t &F = pl->custom.flame_items[k];
            if (F.raw[F_AGE_LIMIT] <= 0)
                continue;
            // Blend 1 adds light weighted by alpha. Other values darken: the screen keeps one
            // minus the flame's colour, so a red of 0.25 leaves three quarters of the red behind
            // it, and alpha has no say.
            if (F.raw[F_BLEND] == 1)
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else
                glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
            draw_quads(particles[p * 5 + k]);
        }
    }

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
}

void draw_quads(PAPI::ParticleContext_t &ctx)
{
    const size_t n = ctx.GetGroupCount();
    if (n == 0)
        return;
    std::vector<float> pos(3 * n), col(4 * n), size(3 * n);
    ctx.GetParticles(0, n, pos.data(), col.data(), nullptr, size.data(), nullptr);
    // Six vertices per particle, so 100 particles need 600. The buffer only grows here, which
    // spares an allocation per flame and frame.
    if ((int)(6 * n) > maxParticleCount) {
        maxParticleCount = (int)(6 * n);
        particleVertices.assign(maxParticleCount, ParticleVertex{});
    }
    float M[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, M);
    // The matrix is stored by columns, so these are its first two rows: the camera's right and up
    // directions in world space. Squares spanned by them face the viewer.
    const float R[3] = {M[0], M[4], M[8]}, U[3] = {M[1], M[5], M[9]};

    float factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    int passes = 1;
    if (options[OPT_SHADERS].value) {
        for (int i = 0; i < 4; i++)
            factor[i] = zudiColor.ambient_color[i];
        if (options[OPT_REFLECTION].value)
            passes = 2;
    }
    for (int pass = 0; pass < passes; pass++) {
        const float zs = pass == 1 ? -1.0f : 1.0f;
        // The mirror tint multiplies the factor left by the first pass, so the reflection has to
        // be drawn second.
        if (pass == 1)
            for (int i = 0; i < 4; i++)
                factor[i] *= zudiColor.mirror_color[i];
        ParticleVertex *out = particleVertices.data();
        for (size_t i = 0; i < n; i++) {
            const float Q[3] = {pos[3 * i], pos[3 * i + 1], zs * pos[3 * i + 2]};
            // The x size serves both directions and is half the edge: 0.1 gives a square 0.2 wide.
            const float s = size[3 * i];
            float c[4];
            for (int a = 0; a < 4; a++)
                c[a] = col[4 * i + a] * factor[a];
            auto put = [&](float sr, float su, float u, float v) {
                ParticleVertex &o = *out++;
                o.x = Q[0] + s * (sr * R[0] + su * U[0]);
                o.y = Q[1] + s * (sr * R[1] + su * U[1]);
                o.z = Q[2] + s * (sr * R[2] + su * U[2]);
                o.u = u;
                o.v = v;
                o.r = c[0];
                o.g = c[1];
                o.b = c[2];
                o.a = c[3];
            };
            put(-1, -1, 0, 0);
            put(1, -1, 1, 0);
            put(1, 1, 1, 1);
            put(1, 1, 1, 1);
            put(-1, 1, 0, 1);
            put(-1, -1, 0, 0);
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        const GLsizei stride = sizeof(ParticleVertex);
        // These are plain memory addresses, so no array buffer may be bound. The draw call reads
        // the data before it returns, which lets the next pass or flame reuse the buffer.
        glVertexPointer(3, GL_FLOAT, stride, &particleVertices[0].x);
        glTexCoordPointer(2, GL_FLOAT, stride, &particleVertices[0].u);
        glColorPointer(4, GL_FLOAT, stride, &particleVertices[0].r);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(6 * n));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

void particle_enable()
{
    particle_system_disabled = 0;
}

// Only sets the flag: the contexts keep their particles, and a later enable carries on from them.
void particle_disable()
{
    particle_system_disabled = 1;
}
