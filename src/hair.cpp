/*
 * Simulates strands of hair as rows of points that follow the head body of a player. startup lays
 * the strands out from the head and runs settling steps; after that step advances the enabled
 * ones, through rebuildRigid or stepHair by the slot's style, and hands the points to
 * save_hair_position. These methods share the points array, where strand s begins at s * res_x,
 * and take the head pose from headFrame, without which they leave the strands alone.
 */
#include "hair.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <ode/ode.h>

#include "drawstuff.h"
#include "kv_custom.h"
#include "player_cache.h"
#include "render.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "texture.h"
#include "util.h"

namespace
{

// Every step of the simulation is single precision, so two clients with
// the same items see the same strands.
inline void normalise(float v[3])
{
    // A zero vector stays zero instead of turning into NaN.
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len != 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

inline void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline float dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// m = a * b for row-major 3 x 3 matrices.
void mul3(const float a[9], const float b[9], float m[9])
{
    // m must not be a or b: it is written while both are still being read.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

void rot_x(float t, float m[9])
{
    const float c = cosf(t), s = sinf(t);
    const float r[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    memcpy(m, r, sizeof r);
}

void rot_y(float t, float m[9])
{
    const float c = cosf(t), s = sinf(t);
    const float r[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    memcpy(m, r, sizeof r);
}

void rot_z(float t, float m[9])
{
    const float c = cosf(t), s = sinf(t);
    const float r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    memcpy(m, r, sizeof r);
}

// The root direction D of a slot in the world, from the head axes.
void root_direction(const custom_hair_t &h, const float X[3], const float Y[3], const float Z[3],
                    float D[3])
{
    // position_y is the angle away from the head's Y axis and position_x the turn around it. With
    // position_y 0, D is Y whatever position_x is; with position_x 0 and position_y a quarter
    // turn, D is Z.
    const float px = h.position_x, py = h.position_y;
    const float u[3] = {sinf(px) * sinf(py), cosf(py), cosf(px) * sinf(py)};
    for (int i = 0; i < 3; i++)
        D[i] = X[i] * u[0] + Y[i] * u[1] + Z[i] * u[2];
    normalise(D);
}

// The rest direction E: D turned by the slot's angle about the axis the
// two position angles tilt up from z; mirror is +1 or -1.
void rest_direction(const custom_hair_t &h, const float D[3], float mirror, float E[3])
{
    const float px = h.position_x, py = h.position_y;
    const float a1 = atan2f(sinf(px) * sinf(py), cosf(px) * sinf(py));
    const float a2 = atan2f(cosf(px) * sinf(py), -cosf(py));
    const float theta = h.angle * (float)M_PI / 180.0f;
    float A[9], B[9], C[9], Dm[9], Em[9], t1[9], t2[9], t3[9], M[9];
    // The outer matrices undo the inner ones, so M is a turn by theta about one tilted axis, and
    // an angle of 0 leaves E equal to D. The axis comes from the slot alone and does not turn with
    // the head.
    rot_y(-mirror * a1, A);
    rot_x(-mirror * a2, B);
    rot_z(theta, C);
    rot_x(mirror * a2, Dm);
    rot_y(mirror * a1, Em);
    mul3(A, B, t1);
    mul3(t1, C, t2);
    mul3(t2, Dm, t3);
    mul3(t3, Em, M);
    for (int r = 0; r < 3; r++)
        E[r] = M[3 * r] * D[0] + M[3 * r + 1] * D[1] + M[3 * r + 2] * D[2];
    normalise(E);
}

custom_hair_t *slots_of(int player)
{
    player_t *p = get_player(player);
    return p ? p->custom.hair_slots : nullptr;
}

// The head's radius whatever a world made of its shape.
float head_radius_of(dGeomID g)
{
    switch (dGeomGetClass(g)) {
    case dSphereClass:
        return (float)dGeomSphereGetRadius(g);
    case dCapsuleClass: {
        dReal r, l;
        dGeomCapsuleGetParams(g, &r, &l);
        return (float)r;
    }
    // Half the shortest side is the radius of the largest ball that fits in the box.
    case dBoxClass: {
        dVector3 s;
        dGeomBoxGetLengths(g, s);
        return (float)(fmin(s[0], fmin(s[1], s[2])) * 0.5);
    }
    }
    return 0.0f;
}

// Strand points are held at or above this height, slightly over z = 0.
const float FLOOR_Z = 0.05f;

} // namespace

Hair::Hair() : points(new HairPoint[POINTS])
{
    memset(points, 0, sizeof(HairPoint) * POINTS);
}

Hair::~Hair()
{
    delete[] points;
}

bool Hair::getHeadTrans(int p, MATRIX *rotation, VECTOR *centre, float &radius)
{
    player_t *pl = get_player(p);
    if (!pl || !pl->body_ids[0] || !pl->body_geoms[0])
        return false;
    const dReal *R = dGeomGetRotation(pl->body_geoms[0]);
    const dReal *pos = dBodyGetPosition(pl->body_ids[0]);
    if (rotation) {
        // ODE stores three rows of four values; the loop drops the padding and transposes, so m[3]
        // to m[5] hold the head's second axis.
        for (int col = 0; col < 3; col++)
            for (int row = 0; row < 3; row++)
                rotation->m[3 * col + row] = (float)R[4 * row + col];
    }
    if (centre) {
        centre->x = (float)pos[0];
        centre->y = (float)pos[1];
        centre->z = (float)pos[2];
    }
    radius = head_radius_of(pl->body_geoms[0]);
    return true;
}

bool Hair::headFrame(float X[3], float Y[3], float Z[3], float centre[3], float &radius)
{
    MATRIX R;
    VECTOR c;
    if (!getHeadTrans(player, &R, &c, radius))
        return false;
    const float Y0[3] = {R.m[3], R.m[4], R.m[5]};
    X[0] = R.m[0];
    X[1] = R.m[1];
    X[2] = R.m[2];
    normalise(X);
    // Z is built across X and Y0, then Y across Z and X, so the three axes are perpendicular even
    // if rounding has bent the matrix.
    cross(X, Y0, Z);
    normalise(Z);
    cross(Z, X, Y);
    centre[0] = c.x;
    centre[1] = c.y;
    centre[2] = c.z;
    return true;
}

void Hair::startup(int p, int m, int arg)
{
    if (m == 0)
        return;
    // Stored before the head is looked for, so that a later reset can place the hair once there is
    // a head.
    player = p;
    mode = m;
    startup_arg = arg;
    float X[3], Y[3], Z[3], head[3], r = 0.0f;
    custom_hair_t *slots = slots_of(player);
    if (!slots || !headFrame(X, Y, Z, head, r))
        return;
    head_radius = r;
    for (int s = 0; s < RES_Y; s++) {
        float D[3], E[3];
        root_direction(slots[s], X, Y, Z, D);
        rest_direction(slots[s], D, 1.0f, E);
        HairPoint *pt = points + s * res_x;
        memset(pt, 0, sizeof(HairPoint) * RES_X);
        for (int i = 0; i < 3; i++)
            pt[0].pos[i] = head[i] + r * D[i];
        for (int j = 1; j < RES_X; j++) {
            // Measured from the head centre: with a radius of 0.3, point 1 lies at 0.6 and point 9
            // at 3.0.
            const float len = 0.3f * (float)j + r;
            for (int i = 0; i < 3; i++)
                pt[j].pos[i] = head[i] + len * E[i];
        }
    }

    Texture2 *tex = (player >= 0 && player < 4) ? hair_texture[player] : nullptr;
    if (tex) {
        bool ok = false;
        // The slots were found through the same player, so the pointer is not null here.
        const char *name = get_player(player)->name;
        // The player's name may come from a server or a replay: only a plain
        // folder name is looked up under custom/.
        if (path_is_safe(name, true))
            ok = tex->loadTexture(va("custom/%s", name), "hair", 0, player, -1);
        if (!ok && !tex->loadTexture("custom/kavo", "hair", 0, player, -1))
            fprintf(stderr, "failed to load custom/kavo/hair.tga\n");
    }

    // The settling steps move the points further and know no floor; the ordinary steps after them
    // bring the free strands under the floor rule.
    for (int i = 0; i < 70; i++)
        step(true);
    for (int i = 0; i < 140; i++)
        step(false);
}

void Hair::reset()
{
    startup(player, mode, startup_arg);
}

void Hair::step(bool settle)
{
    if (mode == 0)
        return;
    float X[3], Y[3], Z[3];
    custom_hair_t *slots = slots_of(player);
    // A slot without a head body (no match built) has nothing to follow.
    if (!slots || !headFrame(X, Y, Z, head_center, head_radius))
        return;
    for (int s = 0; s < RES_Y; s++) {
        if (!slots[s].enabled)
            continue;
        // Style 1 has no dynamics: its points follow from the head pose alone.
        if (slots[s].render_style == 1)
            rebuildRigid(s, slots[s]);
        else
            stepHair(settle, s);
    }
    // Called after the loop, so the stored frame has the strands at the same step.
    save_hair_position(get_worldstate()->match_frame, player, points);
}

void Hair::rebuildRigid(int s, const custom_hair_t &h)
{
    const int n = h.segments;
    // No length rule without segments (j / n): the strand stays as it is.
    if (n == 0)
        return;
    float X[3], Y[3], Z[3], head[3], r;
    if (!headFrame(X, Y, Z, head, r))
        return;
    float D[3], E[3];
    root_direction(h, X, Y, Z, D);
    rest_direction(h, D, 1.0f, E);
    const float base = h.segment_base_length, start = h.segment_start_length,
                end = h.segment_end_length;
    HairPoint *pt = points + s * res_x;
    // Clears the velocities and the renderer's copies along with the positions.
    memset(pt, 0, sizeof(HairPoint) * RES_X);
    for (int i = 0; i < 3; i++)
        pt[0].pos[i] = head[i] + base * D[i];
    if (pt[0].pos[2] < FLOOR_Z)
        pt[0].pos[2] = FLOOR_Z;
    for (int j = 1; j < RES_X; j++) {
        // The length changes evenly along the strand: from 0.2 to 0.1 with five segments, link 1
        // is 0.18 long and link 5 is 0.1.
        const float len = (end - start) * ((float)j / (float)n) + start;
        for (int i = 0; i < 3; i++)
            pt[j].pos[i] = pt[j - 1].pos[i] + len * E[i];
        // The next point is built on the raised one, so a strand that reaches the floor goes on
        // along it.
        if (pt[j].pos[2] < FLOOR_Z)
            pt[j].pos[2] = FLOOR_Z;
    }
}

// Works out new velocities in two passes while the positions stand still, then moves the points
// once. The links are visited from the root outwards, and a later link sees the velocities that
// earlier ones have changed.
void Hair::stepHair(bool settle, int s)
{
    custom_hair_t *slots = slots_of(player);
    if (!slots || s < 0 || s >= RES_Y)
        return;
    const custom_hair_t &h = slots[s];
    const int n = h.segments;
    const float w = (float)h.blender, k = h.stiffness;
    const float base = h.segment_base_length, start = h.segment_start_length,
                end = h.segment_end_length;
    const float mirror = player == 0 ? 1.0f : -1.0f;
    float X[3], Y[3], Z[3], head[3], r;
    if (!headFrame(X, Y, Z, head, r))
        return;
    HairPoint *pt = points + s * res_x;
    // n points have n - 1 links: with five segments, links 0 to 3 join points 0 to 4. With n of 1
    // or less the loop does not run, which also keeps the division by n away from zero.
    const int last_link = n > 1 ? n - 1 : 0;

    for (int pass = 0; pass < 2; pass++) {
        float D[3], E[3];
        root_direction(h, X, Y, Z, D);
        // The root's velocity is exactly the move that puts it back on the head. It is set again
        // in the second pass because the first link has pushed it meanwhile.
        for (int i = 0; i < 3; i++)
            pt[0].vel[i] = head[i] + r * D[i] - pt[0].pos[i];
        rest_direction(h, D, mirror, E);
        for (int j = 0; j < res_x - 1 && j != last_link; j++) {
            HairPoint &a = pt[j], &b = pt[j + 1];
            float d[3] = {b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]};
            const float len = sqrtf(dot(d, d));
            const float inv = len != 0.0f ? 1.0f / len : 0.0f;
            const float rest = (end - start) * ((float)j / (float)n) + start;
            const float dv[3] = {b.vel[0] - a.vel[0], b.vel[1] - a.vel[1], b.vel[2] - a.vel[2]};
            // A spring and a damper along the link. With rest length 0.1, length 0.2 and no
            // relative motion f is 0.02, and both ends are pulled towards each other by that much.
            const float f = -0.2f * (rest - len) + 0.5f * dot(dv, d);
            for (int i = 0; i < 3; i++) {
                const float I = f * inv * d[i];
                b.vel[i] -= I;
                a.vel[i] += I;
            }
            // The first link is pushed out from the head along D; the later ones resist bending
            // and lean towards the rest direction E.
            if (j == 0) {
                for (int i = 0; i < 3; i++)
                    b.vel[i] += D[i] * base;
            } else {
                HairPoint &c = pt[j - 1];
                for (int i = 0; i < 3; i++) {
                    // B is zero when a lies midway between its neighbours. The three changes
                    // cancel out in sum, so bending moves no strand as a whole.
                    const float B = -w * (2.0f * a.pos[i] - c.pos[i] - b.pos[i]);
                    c.vel[i] -= B;
                    a.vel[i] += 2.0f * B;
                    b.vel[i] -= B;
                }
                for (int i = 0; i < 3; i++)
                    b.vel[i] += E[i] * k;
            }
            const float hv[3] = {head[0] - a.pos[0], head[1] - a.pos[1], head[2] - a.pos[2]};
            const float q = dot(hv, hv);
            if (q < r * r) {
                // For a point inside the head, the first term grows with depth and the second
                // cancels motion towards the centre. At half of a radius of 1 and at rest, g is
                // 0.3 and the push outwards 0.15. A negative g is dropped, so a point that already
                // leaves fast enough is not held back.
                float g = 0.4f * r * (1.0f - q / (r * r)) + dot(hv, a.vel) / q;
                if (g < 0.0f)
                    g = 0.0f;
                for (int i = 0; i < 3; i++)
                    a.vel[i] -= g * hv[i];
            }
        }
    }

    if (!settle) {
        // Points past the slot's segments are not part of the tube and stay where they are.
        const int stop = n > 0 ? n : 0;
        for (int i = 0; i < res_x && i < stop; i++) {
            HairPoint &p = pt[i];
            p.pos[0] += p.vel[0];
            p.pos[1] += p.vel[1];
            float z = p.pos[2] + p.vel[2];
            float vz = p.vel[2] - 0.00044444448f;
            // Below the floor the point is put back on it, loses its sideways motion and gets an
            // upward speed in proportion to the depth: at z 0.03 that is 0.004 before damping.
            if (z < FLOOR_Z) {
                vz = -0.2f * (z - FLOOR_Z);
                p.vel[0] = p.vel[1] = 0.0f;
                z = FLOOR_Z;
            }
            p.pos[2] = z;
            p.vel[0] *= 0.97f;
            p.vel[1] *= 0.97f;
            p.vel[2] = 0.97f * vz;
        }
    } else {
        // Settling moves the full row of points, by one and a half times their velocity.
        for (int i = 0; i < res_x; i++) {
            HairPoint &p = pt[i];
            for (int a = 0; a < 3; a++)
                p.pos[a] += 1.5f * p.vel[a];
            p.vel[0] *= 0.97f;
            p.vel[1] *= 0.97f;
            p.vel[2] = 0.97f * (p.vel[2] - 0.0006666667f);
        }
    }
}

HairPoint *Hair::getHairPoints()
{
    return points;
}

int Hair::getResX()
{
    return res_x;
}

int Hair::getResY()
{
    return res_y;
}

// The index is flat, strand * res_x + point. Velocities are left as they were.
void Hair::setHairPosition(int index, float x, float y, float z)
{
    if (index < 0 || index >= POINTS)
        return;
    points[index].pos[0] = x;
    points[index].pos[1] = y;
    points[index].pos[2] = z;
}

void Hair::setHeadCenter(float x, float y, float z)
{
    head_center[0] = x;
    head_center[1] = y;
    head_center[2] = z;
}

void player_refresh_hair()
{
    if (!hairs)
        return;
    const int n = get_worldstate()->num_players;
    // Stops at four players even if the match has more.
    for (int i = 0; i < n && i < 4; i++)
        hairs[i].reset();
}
