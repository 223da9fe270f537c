/*
 * Supplies vector and matrix arithmetic, turns physics bodies about points, computes damping,
 * evaluates time and camera curves, and generates a repeatable random sequence. The body rotations
 * share one path: the orientation is multiplied by a turn matrix while plane_rotation moves the
 * position about the same axis. Matrices are three rows of four doubles. Vector results kept in
 * static buffers must be used or copied before the next call, and by one thread at a time.
 */
#include "kv_math.h"

#include <cmath>
#include <cstring>

#include <ode/odemath.h>

// The frame clock lives in the game state; the time curves are built once
// the match records are part of the tree.
#if __has_include("struct.h")
#include "struct.h"
#define KV_HAVE_GAMESTATE 1
#endif

// Pi and its half rounded to single precision and widened again; more exact digits would change
// the angles every client has to reproduce.
static const double KV_PI = 3.1415927410125732;
static const double KV_HALF_PI = 1.5707963705062866;

static double vec_normalized[3];
static double vec_difference[3];

double magnitude(const Vector3 &v)
{
    return sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// v must have a length: a zero vector divides 0 by 0 and becomes NaN.
void normalize(Vector3 &v)
{
    double m = magnitude(v);
    v.x /= m;
    v.y /= m;
    v.z /= m;
}

// Takes the angle from the dot product over both lengths, so the order of a and b does not matter
// and the result lies in 0 to 180. For (1,0,0) and (0,1,0) the dot product is 0, which gives 90.
// Neither vector may be zero.
double angle_deg(const Vector3 &a, const Vector3 &b)
{
    double dot = a.x * b.x + a.y * b.y + a.z * b.z;
    return acos(dot / (magnitude(a) * magnitude(b))) * 57.2957763671875;
}

double get_vec_mag(const double *p)
{
    return sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

double get_vec_len(const double *p)
{
    return p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
}

double *normalize_vec(const double *p)
{
    double m = get_vec_mag(p);
    vec_normalized[0] = p[0] / m;
    vec_normalized[1] = p[1] / m;
    vec_normalized[2] = p[2] / m;
    return vec_normalized;
}

double *get_vec_subtract(const double *a, const double *b)
{
    vec_difference[0] = a[0] - b[0];
    vec_difference[1] = a[1] - b[1];
    vec_difference[2] = a[2] - b[2];
    return vec_difference;
}

double get_impact(const double *a, const double *b)
{
    double mag = get_vec_mag(get_vec_subtract(a, b));
    // Differences shorter than 5 count as no impact: (3,3,0) has length 4.24 and gives 0, while
    // (3,4,0) gives 5.
    return mag < 5 ? 0 : mag;
}

void matrix_multiply(const double *A, const double *B, double *out)
{
    // Built in a copy so that out may be one of the operands.
    double r[12];
    for (int row = 0; row < 3; row++) {
        const double *a = A + row * 4;
        for (int col = 0; col < 4; col++)
            r[row * 4 + col] = a[0] * B[col] + a[1] * B[4 + col] + a[2] * B[8 + col];
        // The fourth column is a translation, and B's missing bottom row counts as 0 0 0 1, so A's
        // own offset is added here once.
        r[row * 4 + 3] += a[3];
    }
    memcpy(out, r, sizeof r);
}

// q is a unit quaternion in the order w, x, y, z. A quarter turn about z, (0.7071, 0, 0, 0.7071),
// gives R[0] = 0, R[1] = -1 and R[4] = 1. R[3], R[7] and R[11] are not written.
void qat_to_rotf(const float *q, float *R)
{
    float w = q[0], x = q[1], y = q[2], z = q[3];
    R[0] = 1 - 2 * y * y - 2 * z * z;
    R[1] = 2 * (x * y - w * z);
    R[2] = 2 * (w * y + x * z);
    R[4] = 2 * (w * z + x * y);
    R[5] = 1 - 2 * x * x - 2 * z * z;
    R[6] = 2 * (y * z - w * x);
    R[8] = 2 * (x * z - w * y);
    R[9] = 2 * (w * x + y * z);
    R[10] = 1 - 2 * x * x - 2 * y * y;
}

void lerp_vec(const float *a, const float *b, float t, float *out)
{
    for (int i = 0; i < 3; i++)
        out[i] = (b[i] - a[i]) * t + a[i];
}

// Blends the components without normalizing: halfway between (1,0,0,0) and (0,0,0,1) the length is
// 0.707. t is not clamped.
void lerp_qat(const float *a, const float *b, float t, float *out)
{
    for (int i = 0; i < 4; i++)
        out[i] = (b[i] - a[i]) * t + a[i];
}

// Rotation of p about the axis through c that is normal to the plane of
// the coordinates ci (the angle's cosine) and si (its sine). The start
// angle of a point on the ci axis (ds == 0) is 0 or -pi in the fixed form;
// the vertical rotation's first form starts it at +-pi/2: placements of
// both generations rely on their own form.
static void plane_rotation(const double *c, const double *p, double *out, float angle, int ci,
                           int si, bool fixed)
{
    double dc = p[ci] - c[ci];
    double ds = p[si] - c[si];
    // A point on the axis has no start angle and does not move.
    if (dc == 0 && ds == 0) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        return;
    }
    double s;
    if (ds != 0) {
        // atan covers only the right half plane, so a negative dc takes off half a turn: dc = -1,
        // ds = 1 gives -pi/4 - pi, the direction of 3pi/4. With dc 0 the quotient is infinite and
        // atan gives a quarter turn of the right sign.
        s = atan(ds / dc);
        if (dc < 0)
            s -= KV_PI;
    } else if (fixed) {
        s = dc > 0 ? 0 : -KV_PI;
    } else {
        // With c at the origin, p = (1,0,5) and angle 0, this form puts the point at about
        // (0,1,5).
        s = dc > 0 ? KV_HALF_PI : -KV_HALF_PI;
    }
    double r = sqrt(dc * dc + ds * ds);
    // The sum is made in double and narrowed before sinf and cosf; another order or width would
    // change the last bits.
    float a = (float)((double)angle + s);
    float sn = sinf(a);
    float cs = cosf(a);
    // The three indices add up to 3, so this is the remaining one, the axis itself: ci 2 and si 0
    // leave 1.
    int k = 3 - ci - si;
    double pk = p[k];
    out[ci] = c[ci] + cs * r;
    out[si] = c[si] + sn * r;
    out[k] = pk;
}

void getZRotationCords(const double *c, const double *p, double *out, float angle)
{
    plane_rotation(c, p, out, angle, 0, 1, false);
}

void getZRotationCordsFixed(const double *c, const double *p, double *out, float angle)
{
    plane_rotation(c, p, out, angle, 0, 1, true);
}

void getYRotationCordsFixed(const double *c, const double *p, double *out, float angle)
{
    // Cosine on z and sine on x make a positive angle turn z towards x, the same sense as the turn
    // matrix about y.
    plane_rotation(c, p, out, angle, 2, 0, true);
}

void getXRotationCordsFixed(const double *c, const double *p, double *out, float angle)
{
    plane_rotation(c, p, out, angle, 1, 2, true);
}

typedef void (*rotate_cords_fn)(const double *, const double *, double *, float);

static void body_rotate(dBodyID body, const double *c, float angle, double ax, double ay, double az,
                        rotate_cords_fn cords)
{
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, ax, ay, az, angle);
    double R[12];
    // The turn stands on the left, so it acts about the world axis and not the body's own.
    matrix_multiply(turn, dBodyGetRotation(body), R);
    dBodySetRotation(body, R);
    const dReal *p = dBodyGetPosition(body);
    double np[3];
    cords(c, p, np, angle);
    dBodySetPosition(body, np[0], np[1], np[2]);
}

void bodyRotateZAxisAroundPoint(dBodyID body, const double *c, float angle)
{
    body_rotate(body, c, angle, 0, 0, 1, getZRotationCords);
}

void bodyRotateZAxisAroundPointFixed(dBodyID body, const double *c, float angle)
{
    body_rotate(body, c, angle, 0, 0, 1, getZRotationCordsFixed);
}

void bodyRotateYAxisAroundPointFixed(dBodyID body, const double *c, float angle)
{
    body_rotate(body, c, angle, 0, 1, 0, getYRotationCordsFixed);
}

void bodyRotateXAxisAroundPointFixed(dBodyID body, const double *c, float angle)
{
    body_rotate(body, c, angle, 1, 0, 0, getXRotationCordsFixed);
}

// Gives the body the orientation R while the centre of the geom inside transform stays where it
// was. The transform must be attached to this body, since its pose is read before and after the
// change. If the centre went from (1,0,0) to (0,1,0), the body is shifted by (1,-1,0).
void rotateBodyAroundTransGeom(dBodyID body, dGeomID transform, const double *R)
{
    double before[3], after[3], rot[12];
    dGeomTransGet(transform, before, rot);
    dBodySetRotation(body, R);
    dGeomTransGet(transform, after, rot);
    const dReal *p = dBodyGetPosition(body);
    dBodySetPosition(body, p[0] + (before[0] - after[0]), p[1] + (before[1] - after[1]),
                     p[2] + (before[2] - after[2]));
}

// The force grows linearly with speed. The torque grows with the cube of the spin, which keeps its
// sign and so opposes the turning: for mass 1, a spin of 1 gives -0.00001 and a spin of 10 gives
// -0.01.
void damping_of(double m, const double *v, const double *w, double *force, double *torque)
{
    for (int k = 0; k < 3; k++) {
        force[k] = -0.001 * m * v[k];
        torque[k] = -0.00001 * m * (w[k] * w[k] * w[k]);
    }
}

void damp_body(dBodyID body, const double *v, const double *w)
{
    dMass mass;
    dBodyGetMass(body, &mass);
    double f[3], t[3];
    damping_of(mass.mass, v, w, f, t);
    dBodyAddForce(body, f[0], f[1], f[2]);
    dBodyAddTorque(body, t[0], t[1], t[2]);
}

void copy_body_state(dBodyID from, dBodyID to)
{
    const dReal *v = dBodyGetForce(from);
    dBodySetForce(to, v[0], v[1], v[2]);
    v = dBodyGetPosition(from);
    dBodySetPosition(to, v[0], v[1], v[2]);
    v = dBodyGetTorque(from);
    dBodySetTorque(to, v[0], v[1], v[2]);
    v = dBodyGetLinearVel(from);
    dBodySetLinearVel(to, v[0], v[1], v[2]);
    v = dBodyGetAngularVel(from);
    dBodySetAngularVel(to, v[0], v[1], v[2]);
    // Setting the quaternion also updates the rotation matrix of the target, so that needs no
    // copy.
    dBodySetQuaternion(to, dBodyGetQuaternion(from));
}

// Places the inner geom, whose pose is relative to the transform, in the world: its position is
// turned by Rt and moved by pt, its rotation multiplied by Rt. Passing the pose in allows
// placements other than the transform's current one. Returns the inner geom.
dGeomID dGeomTransGetFromPosRot(dGeomID transform, const double *pt, const double *Rt, double *pos,
                                double *R)
{
// Figures keep their joint spheres in geom transforms, which the engine
// now marks deprecated in favour of geom offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    dGeomID inner = dGeomTransformGetGeom(transform);
#pragma GCC diagnostic pop
    const dReal *p = dGeomGetPosition(inner);
    double rp[3];
    dMultiply0_331(rp, Rt, p);
    pos[0] = rp[0] + pt[0];
    pos[1] = rp[1] + pt[1];
    pos[2] = rp[2] + pt[2];
    double rr[12];
    dMultiply0_333(rr, Rt, dGeomGetRotation(inner));
    // The 3x3 product leaves the padding column unset, and all twelve values are copied out.
    rr[3] = rr[7] = rr[11] = 0;
    memcpy(R, rr, sizeof rr);
    return inner;
}

dGeomID dGeomTransGet(dGeomID transform, double *pos, double *R)
{
    return dGeomTransGetFromPosRot(transform, dGeomGetPosition(transform),
                                   dGeomGetRotation(transform), pos, R);
}

// Returns the squared distance from (x,y,z) to the one contact asked for, or -1 without a hit. A
// contact 3 units away gives 9, so compare with squared limits.
double get_ray_distance(dGeomID ray, dGeomID geom, double x, double y, double z)
{
    dContactGeom contact;
    if (dCollide(ray, geom, 1, &contact, sizeof contact) < 1)
        return -1;
    double dx = contact.pos[0] - x;
    double dy = contact.pos[1] - y;
    double dz = contact.pos[2] - z;
    return dx * dx + dy * dy + dz * dz;
}

#ifdef KV_HAVE_GAMESTATE
float get_fadeout(int start, float duration, float amplitude)
{
    // Elapsed time in units of duration, which is in seconds and must not be 0. 1000 ms into a
    // duration of 2 gives t = 0.5 and about 5% of the amplitude.
    float t = (float)(get_gamestate()->frame_tick - start) * 0.001f / duration;
    if (t > 5)
        return 0;
    if (t < 0)
        return amplitude;
    return amplitude * expf(-6 * t);
}

// A sine that starts at 0 and dies away, with frequency in radians per second; after one second
// its envelope is down to about 1.8%.
float get_piong(int start, float frequency, float amplitude)
{
    int now = get_gamestate()->frame_tick;
    if (now < start)
        return 0;
    float s = (float)(now - start) * 0.001f;
    return amplitude * expf(-4 * s) * sinf(frequency * s);
}
#endif

// Coefficients are computed in double and rounded to float before the evaluation. The values 0, 1,
// 4, 9 give c1 = 0, c2 = 1, c3 = 0, hence t squared.
float cubic_interpolate(float y0, float y1, float y2, float y3, float t)
{
    double a0 = y0, a1 = y1, a2 = y2, a3 = y3;
    float c1 = (float)(-11.0 / 6.0 * a0 + 3.0 * a1 - 3.0 / 2.0 * a2 + 1.0 / 3.0 * a3);
    float c2 = (float)(a0 - 5.0 / 2.0 * a1 + 2.0 * a2 - 1.0 / 2.0 * a3);
    float c3 = (float)(-1.0 / 6.0 * a0 + 1.0 / 2.0 * a1 - 1.0 / 2.0 * a2 + 1.0 / 6.0 * a3);
    return y0 + c1 * t + c2 * t * t + c3 * t * t * t;
}

RANDOM::RANDOM()
{
    int i = 103, j = 110, k = 127, l = 44;
    for (int n = 1; n <= 97; n++) {
        float s = 0.0f, t = 0.5f;
        // Each entry is built from 24 bits, highest first, which a float holds exactly. The seeds
        // are fixed, and both small generators step once per bit, so the order of these updates
        // determines the sequence.
        for (int b = 0; b < 24; b++) {
            int m = (((i * j) % 179) * k) % 179;
            i = j;
            j = k;
            k = m;
            l = (53 * l + 1) % 169;
            if ((l * m) % 64 >= 32)
                s = s + t;
            t = t * 0.5f;
        }
        u[n] = s;
    }
    u[0] = 0.0f;
    c = 362436.0f / 16777216.0f;
    cd = 7654321.0f / 16777216.0f;
    cm = 16777213.0f / 16777216.0f;
    i97 = 97;
    j97 = 33;
}

// Subtracts two table entries, stores the result over the first, then subtracts the running value
// c. Each negative result wraps upwards, so the return value is at least 0 and below 1. Both
// indices step down together and go from 1 back to 97, which keeps their spacing.
float RANDOM::ranmar()
{
    float uni = u[i97] - u[j97];
    if (uni < 0.0f)
        uni = uni + 1.0f;
    u[i97] = uni;
    i97 = i97 - 1;
    if (i97 == 0)
        i97 = 97;
    j97 = j97 - 1;
    if (j97 == 0)
        j97 = 97;
    // In units of 1/16777216 the first step is 362436 - 7654321 = -7291885, and adding 16777213
    // gives 9485328.
    c = c - cd;
    if (c < 0.0f)
        c = c + cm;
    uni = uni - c;
    if (uni < 0.0f)
        uni = uni + 1.0f;
    return uni;
}
