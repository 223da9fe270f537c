/*
 * Checks the vector, matrix, rotation, damping, ray, interpolation and random helpers against
 * hand-worked numbers or against ODE's own results. Rotation results are compared with
 * expected_turn, which builds the turn from an ODE axis-angle matrix. Tests that need bodies or
 * geoms run on a fixture that opens ODE and creates a world and a space for each test, then closes
 * them again. Matrices use ODE's layout of three rows of four, so element (row, col) sits at row *
 * 4 + col. The time curve test needs the game state and is compiled only when its header is found.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <ode/ode.h>

#include "kv_math.h"

#if __has_include("struct.h")
#include "struct.h"
// Set only when struct.h is on the include path; without it the time curve test drops out and the
// others still build.
#define KV_TEST_GAMESTATE 1
#endif

// Geom transforms are what the figures use, deprecated or not.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

// ODE needs its global state for worlds, spaces and geoms.
class KvMathOde : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dInitODE2(0);
        world = dWorldCreate();
        space = dSimpleSpaceCreate(nullptr);
    }
    void TearDown() override
    {
        // dCloseODE has to come last, since the space and the world must be destroyed while the
        // library is still initialised.
        dSpaceDestroy(space);
        dWorldDestroy(world);
        dCloseODE();
    }
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
};

// Where a proper rotation about the axis through c puts p.
static void expected_turn(const double *c, const double *p, double ax, double ay, double az,
                          double angle, double *out)
{
    // The offset from c is turned and c is added back. The fourth element of each row is skipped
    // because it is padding in a dMatrix3.
    dMatrix3 R;
    dRFromAxisAndAngle(R, ax, ay, az, angle);
    double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    for (int i = 0; i < 3; i++)
        out[i] = R[i * 4] * d[0] + R[i * 4 + 1] * d[1] + R[i * 4 + 2] * d[2] + c[i];
}

TEST(KvMath, ImpactIsZeroBelowFiveAndKeepsTheDifference)
{
    double a[3] = {4.99, 0, 0}, b[3] = {0, 0, 0};
    EXPECT_EQ(get_impact(a, b), 0.0);
    double c[3] = {1, 2, 3}, d[3] = {4, 6, 3};
    // The differences are 3, 4 and 0, so the length is exactly 5: the limit itself already counts
    // as an impact, while 4.99 above gives zero.
    EXPECT_DOUBLE_EQ(get_impact(c, d), 5.0);
    // The difference lands in the buffer that get_vec_subtract returns.
    double *diff = get_vec_subtract(c, c);
    // diff was taken before this call and still points at the shared buffer, which now holds c -
    // d, or 1 - 4 and 2 - 6. A caller that keeps such a pointer sees it change.
    get_impact(c, d);
    EXPECT_DOUBLE_EQ(diff[0], -3);
    EXPECT_DOUBLE_EQ(diff[1], -4);
}

TEST(KvMath, VectorLengthsAndAngles)
{
    double p[3] = {3, 4, 12};
    EXPECT_DOUBLE_EQ(get_vec_mag(p), 13);
    // get_vec_len gives the square of the length, 9 + 16 + 144 = 169, while get_vec_mag takes the
    // root, 13.
    EXPECT_DOUBLE_EQ(get_vec_len(p), 169);
    double *n = normalize_vec(p);
    EXPECT_DOUBLE_EQ(n[2], 12.0 / 13.0);

    Vector3 v = {0, 3, 4};
    EXPECT_DOUBLE_EQ(magnitude(v), 5);
    normalize(v);
    EXPECT_DOUBLE_EQ(v.y, 0.6);
    Vector3 x = {2, 0, 0}, y = {0, 0.5, 0};
    // The degree factor is the single-precision one.
    EXPECT_DOUBLE_EQ(angle_deg(x, y), acos(0.0) * 57.2957763671875);
    // Rounding can leave the cosine one step below 1, and acos turns that into about 1.5e-8
    // radians, or 8.5e-7 degrees, hence a tolerance instead of equality.
    EXPECT_NEAR(angle_deg(x, x), 0, 1e-6);
}

TEST(KvMath, MatrixMultiplyAddsTheOffsetColumn)
{
    dMatrix3 A, B;
    dRFromAxisAndAngle(A, 0, 0, 1, M_PI / 2);
    dRFromAxisAndAngle(B, 1, 0, 0, M_PI / 2);
    // Nonzero values in the fourth column show how it is carried: B's column is turned by A and
    // A's own is added. Row 0 gives -1 * 2 + 10 = 8, and row 1 gives cos(90) * 2, which is nearly
    // 0.
    A[3] = 10; // offset of row 0
    B[7] = 2;  // fourth column of row 1
    double out[12];
    matrix_multiply(A, B, out);
    // Rz(90) * Rx(90): x goes to y, y goes to z, z goes to x.
    const double want[12] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 12; i++) {
        double w = want[i];
        if (i == 3)
            w = A[1] * B[7] + 10; // A[0][1] * B[1][3] + A[0][3]
        if (i == 7)
            w = A[5] * B[7]; // A[1][1] * B[1][3]
        EXPECT_NEAR(out[i], w, 1e-12) << i;
    }
    // The result may replace an operand.
    matrix_multiply(A, B, B);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(B[i], out[i]) << i;
}

TEST(KvMath, QuaternionToRotationMatchesThePhysicsEngine)
{
    dQuaternion dq;
    dQFromAxisAndAngle(dq, 1, 2, 3, 0.8);
    // The components keep ODE's order, with the scalar part first. They are narrowed to float, so
    // the comparison with the double result allows 1e-6.
    float q[4] = {(float)dq[0], (float)dq[1], (float)dq[2], (float)dq[3]};
    float R[12];
    for (float &r : R)
        r = 7; // the fourth column stays as it was
    qat_to_rotf(q, R);
    dMatrix3 want;
    dQtoR(dq, want);
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++)
            EXPECT_NEAR(R[row * 4 + col], want[row * 4 + col], 1e-6) << row << col;
        EXPECT_EQ(R[row * 4 + 3], 7);
    }
}

TEST(KvMath, LerpRunsFromAToB)
{
    float a[4] = {0, 10, -4, 1}, b[4] = {4, 20, 4, 3}, out[4];
    lerp_vec(a, b, 0.25f, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 12.5f);
    EXPECT_FLOAT_EQ(out[2], -2);
    // The quaternion form blends each component in the same way and does not bring the result to
    // unit length: 1 + 0.5 * (3 - 1) = 2.
    lerp_qat(a, b, 0.5f, out);
    EXPECT_FLOAT_EQ(out[3], 2);
}

TEST(KvMath, ZRotationFormsAgreeOffTheCentreLine)
{
    const double c[3] = {1, 1, 0};
    // No point has the centre's y of 1, which is the case where the two forms part. The point with
    // the centre's x of 1 is included and must still agree.
    const double points[][3] = {{2, 3, 0.5}, {-1, 0, 1}, {1, -2, 0}, {0.5, 4, -1}};
    const float angles[] = {0.0f, 0.7f, -2.5f, 3.1f};
    for (const auto &p : points) {
        for (float a : angles) {
            double first[3], fixed[3], want[3];
            getZRotationCords(c, p, first, a);
            getZRotationCordsFixed(c, p, fixed, a);
            expected_turn(c, p, 0, 0, 1, a, want);
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(first[i], fixed[i]);
                EXPECT_NEAR(fixed[i], want[i], 1e-5);
            }
        }
    }
}

TEST(KvMath, ZRotationFormsDifferOnTheCentreLine)
{
    // A point level with the centre: the first form starts at a quarter
    // turn, the second at its true angle.
    const double c[3] = {0, 0, 0}, p[3] = {2, 0, 0.5};
    double first[3], fixed[3];
    getZRotationCords(c, p, first, 0.0f);
    getZRotationCordsFixed(c, p, fixed, 0.0f);
    EXPECT_NEAR(first[0], 0, 1e-6);
    EXPECT_NEAR(first[1], 2, 1e-6);
    EXPECT_NEAR(fixed[0], 2, 1e-6);
    EXPECT_NEAR(fixed[1], 0, 1e-6);
    EXPECT_EQ(first[2], 0.5);

    // On the negative x side the first form is again a quarter turn ahead: at angle 0 it puts (-2,
    // 0) at (0, -2), and the fixed form leaves it in place.
    const double q[3] = {-2, 0, 0};
    getZRotationCords(c, q, first, 0.0f);
    getZRotationCordsFixed(c, q, fixed, 0.0f);
    EXPECT_NEAR(first[1], -2, 1e-6);
    EXPECT_NEAR(fixed[0], -2, 1e-6);
}

TEST(KvMath, AxisRotationsTurnPointsTheRightWay)
{
    const double c[3] = {0.5, -1, 2};
    // Offsets from the centre include points on a single axis. (0.5, -3, 2) lies on the y axis of
    // the turn and (2, -1, 2) on the x axis, so those must not move when turned about their own
    // axis.
    const double points[][3] = {{1.5, 0, 2}, {0.5, -1, 3}, {-1, 2, 0.5}, {0.5, -3, 2}, {2, -1, 2}};
    const float angles[] = {0.0f, 1.2f, -0.4f, 3.0f};
    for (const auto &p : points) {
        for (float a : angles) {
            double got[3], want[3];
            getYRotationCordsFixed(c, p, got, a);
            expected_turn(c, p, 0, 1, 0, a, want);
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(got[i], want[i], 1e-5) << "y axis " << a;
            getXRotationCordsFixed(c, p, got, a);
            expected_turn(c, p, 1, 0, 0, a, want);
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(got[i], want[i], 1e-5) << "x axis " << a;
        }
    }
    // The centre itself stays put.
    double got[3];
    getXRotationCordsFixed(c, c, got, 1.0f);
    EXPECT_EQ(got[1], c[1]);
    EXPECT_EQ(got[2], c[2]);
}

TEST_F(KvMathOde, BodyRotationsTurnOrientationAndPosition)
{
    struct Case {
        void (*fn)(dBodyID, const double *, float);
        double ax, ay, az;
    };
    const Case cases[] = {
        {bodyRotateZAxisAroundPoint, 0, 0, 1},
        {bodyRotateZAxisAroundPointFixed, 0, 0, 1},
        {bodyRotateYAxisAroundPointFixed, 0, 1, 0},
        {bodyRotateXAxisAroundPointFixed, 1, 0, 0},
    };
    const double c[3] = {0.2, 0.3, 1.0};
    // The start differs from c in y, so the older Z form and the fixed one are expected to give
    // the same turn.
    const double start[3] = {1.0, 0.8, 1.6};
    for (const Case &k : cases) {
        dBodyID body = dBodyCreate(world);
        dBodySetPosition(body, start[0], start[1], start[2]);
        k.fn(body, c, 0.9f);
        double want[3];
        // The angle stays the float 0.9f here and in the matrix below. The double 0.9 differs from
        // it by about 2e-8, more than the 1e-9 allowed for the orientation.
        expected_turn(c, start, k.ax, k.ay, k.az, 0.9f, want);
        const dReal *pos = dBodyGetPosition(body);
        dMatrix3 R;
        dRFromAxisAndAngle(R, k.ax, k.ay, k.az, 0.9f);
        const dReal *got = dBodyGetRotation(body);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(pos[i], want[i], 1e-5) << k.ax << k.ay << k.az;
            // A new body has the identity orientation, so after one turn its rotation must equal R
            // itself.
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(got[i * 4 + j], R[i * 4 + j], 1e-9);
        }
        dBodyDestroy(body);
    }
}

TEST_F(KvMathOde, TransformGeomPoseAndTurningAroundIt)
{
    dBodyID body = dBodyCreate(world);
    dBodySetPosition(body, 1, 2, 3);
    dMatrix3 Rz;
    dRFromAxisAndAngle(Rz, 0, 0, 1, M_PI / 2);
    dBodySetRotation(body, Rz);
    dGeomID transform = dCreateGeomTransform(space);
    dGeomTransformSetCleanup(transform, 1);
    // The sphere is created outside any space because a geom placed inside a transform may not
    // belong to one. With cleanup set to 1, it is destroyed together with the transform.
    dGeomID sphere = dCreateSphere(nullptr, 0.1);
    dGeomSetPosition(sphere, 0.5, 0, 0);
    dMatrix3 Rx;
    dRFromAxisAndAngle(Rx, 1, 0, 0, M_PI / 2);
    dGeomSetRotation(sphere, Rx);
    dGeomTransformSetGeom(transform, sphere);
    dGeomSetBody(transform, body);

    double pos[3], R[12];
    // The world position is the body's plus its rotation applied to the inner offset: (0.5, 0, 0)
    // turned by 90 degrees is (0, 0.5, 0), giving (1, 2.5, 3).
    EXPECT_EQ(dGeomTransGet(transform, pos, R), sphere);
    EXPECT_NEAR(pos[0], 1, 1e-12);
    EXPECT_NEAR(pos[1], 2.5, 1e-12);
    EXPECT_NEAR(pos[2], 3, 1e-12);
    // Rz * Rx: the inner x axis points along world y, the inner y axis up.
    EXPECT_NEAR(R[4], 1, 1e-12);
    EXPECT_NEAR(R[9], 1, 1e-12);
    EXPECT_EQ(R[3], 0);

    // The same for a pose given by hand.
    const double pt[3] = {0, 0, 0};
    dMatrix3 I;
    dRSetIdentity(I);
    dGeomTransGetFromPosRot(transform, pt, I, pos, R);
    EXPECT_NEAR(pos[0], 0.5, 1e-12);
    EXPECT_NEAR(pos[1], 0, 1e-12);

    // Turning the body keeps the inner geom where it was.
    dMatrix3 back;
    dRSetIdentity(back);
    // The matrix is the orientation the body ends up with, not a turn added to the current one.
    // The inner offset then points along world x, so the body must move to (1 - 0.5, 2.5, 3) for
    // the sphere to stay put.
    rotateBodyAroundTransGeom(body, transform, back);
    dGeomTransGet(transform, pos, R);
    EXPECT_NEAR(pos[0], 1, 1e-12);
    EXPECT_NEAR(pos[1], 2.5, 1e-12);
    EXPECT_NEAR(pos[2], 3, 1e-12);
    const dReal *bp = dBodyGetPosition(body);
    EXPECT_NEAR(bp[0], 0.5, 1e-12);
    EXPECT_NEAR(bp[1], 2.5, 1e-12);
    EXPECT_EQ(dBodyGetRotation(body)[0], 1);

    // The identity turn of an unturned body leaves it alone.
    rotateBodyAroundTransGeom(body, transform, back);
    bp = dBodyGetPosition(body);
    EXPECT_NEAR(bp[0], 0.5, 1e-12);
    EXPECT_NEAR(bp[1], 2.5, 1e-12);
    EXPECT_NEAR(bp[2], 3, 1e-12);
}

TEST_F(KvMathOde, DampingScalesWithMassAndCubesTheSpin)
{
    dBodyID body = dBodyCreate(world);
    dMass m;
    dMassSetSphereTotal(&m, 2.0, 0.5);
    dBodySetMass(body, &m);
    const double v[3] = {1, -2, 3}, w[3] = {2, 0, -1};
    damp_body(body, v, w);
    const dReal *f = dBodyGetForce(body);
    const dReal *t = dBodyGetTorque(body);
    // The force is -0.001 * mass * v, here -0.001 * 2 * 1. For this body the torque is -0.00002
    // times the cube of each spin component: 2 gives -0.00016 and -1 gives +0.00002, so the sign
    // still opposes the spin.
    EXPECT_DOUBLE_EQ(f[0], -0.002);
    EXPECT_DOUBLE_EQ(f[1], 0.004);
    EXPECT_DOUBLE_EQ(f[2], -0.006);
    EXPECT_DOUBLE_EQ(t[0], -0.00016);
    EXPECT_DOUBLE_EQ(t[1], 0);
    EXPECT_DOUBLE_EQ(t[2], 0.00002);
}

TEST_F(KvMathOde, RayDistanceIsSquaredOrMinusOne)
{
    dGeomID sphere = dCreateSphere(space, 1.0);
    dGeomID ray = dCreateRay(space, 100);
    dGeomRaySet(ray, 0, 0, 10, 0, 0, -1);
    // The ray meets the unit sphere at (0, 0, 1). The distance is measured from the point passed
    // in, not from the ray's origin: 9 * 9 = 81 from (0, 0, 10), and 3 * 3 = 9 from (0, 3, 1).
    EXPECT_NEAR(get_ray_distance(ray, sphere, 0, 0, 10), 81, 1e-9);
    EXPECT_NEAR(get_ray_distance(ray, sphere, 0, 3, 1), 9, 1e-9);
    dGeomRaySet(ray, 5, 0, 10, 0, 0, -1);
    EXPECT_EQ(get_ray_distance(ray, sphere, 0, 0, 10), -1);
}

TEST(KvMath, CubicPassesThroughItsFourPoints)
{
    // The four values sit at t = 0, 1, 2 and 3, and the last argument is t.
    EXPECT_NEAR(cubic_interpolate(2, -1, 4, 0.5f, 0), 2, 1e-5);
    EXPECT_NEAR(cubic_interpolate(2, -1, 4, 0.5f, 1), -1, 1e-5);
    EXPECT_NEAR(cubic_interpolate(2, -1, 4, 0.5f, 2), 4, 1e-5);
    EXPECT_NEAR(cubic_interpolate(2, -1, 4, 0.5f, 3), 0.5, 1e-5);
    // Samples of t^3 give t^3 back between them.
    EXPECT_NEAR(cubic_interpolate(0, 1, 8, 27, 1.5f), 3.375, 1e-5);
}

TEST(KvMath, RandomSequenceIsFixed)
{
    // The generator's values are multiples of 2^-24.
    const double want[10] = {12623020, 1164565,  16583913, 5479843, 13265743,
                             4003181,  11476204, 13183084, 3983186, 5085726};
    RANDOM a;
    for (double w : want)
        EXPECT_EQ((double)a.ranmar() * 16777216.0, w);
    RANDOM b, c;
    // Two generators drawn in turn must stay in step, which would fail if they shared their state.
    for (int i = 0; i < 5000; i++) {
        float x = b.ranmar();
        ASSERT_EQ(x, c.ranmar());
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
    }
}

#ifdef KV_TEST_GAMESTATE
TEST(KvMath, TimeCurvesFollowTheFrameClock)
{
    get_gamestate()->frame_tick = 10000;
    EXPECT_EQ(get_fadeout(11000, 2.0f, 3.0f), 3.0f); // not started yet
    get_gamestate()->frame_tick = 20000;
    // The exponent is 6 * elapsed / second argument, with elapsed in thousands of ticks: 6 * 10 /
    // 2 = 30. One tick later the result is exactly zero instead of a tiny number.
    EXPECT_FLOAT_EQ(get_fadeout(10000, 2.0f, 3.0f), 3.0f * expf(-30));
    get_gamestate()->frame_tick = 20001;
    EXPECT_EQ(get_fadeout(10000, 2.0f, 3.0f), 0.0f);
    get_gamestate()->frame_tick = 10500;
    EXPECT_FLOAT_EQ(get_fadeout(10000, 1.0f, 2.0f), 2.0f * expf(-3));
    // Before its start this curve is zero, whereas get_fadeout holds its full value of 3 there.
    EXPECT_EQ(get_piong(11000, 5.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(get_piong(10000, 3.0f, 2.0f), 2.0f * expf(-2) * sinf(1.5f));
}
#endif

} // namespace
