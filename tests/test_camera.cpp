// The camera: keyboard rates and decay, mouse drags, clamps and wraps of
// the orbit, free-flight, free-orbit and turntable modes, and the setters.
#include <gtest/gtest.h>

#include <cmath>

#include <ode/ode.h>

#include "camera.h"
#include "options.h"
#include "struct.h"

// Figures keep their joint spheres in geom transforms.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

// Bits of the held-key mask.
const int W = 0x001, S = 0x002, A = 0x004, D = 0x008, Q = 0x010, E = 0x020;
// Each Shift bit is the plain key's bit moved up by six places: W 0x001 becomes SW 0x040, and E
// 0x020 becomes SE 0x800.
const int SW = 0x040, SS = 0x080, SA = 0x100, SD = 0x200, SQ = 0x400, SE = 0x800;

// Radians per degree. The camera keeps its angles in degrees, while sin, cos and tan in the
// expected values take radians.
const double kDeg = 0.017453292519943295;

void set3(float *v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// The camera lives in global variables, so SetUp gives them one known start: eye and target at the
// origin, distance 4, base height 2.1, nothing gliding. Table-driven tests call SetUp again for
// each row, so a row does not inherit the previous one's angles or velocities.
class CameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        set3(lookat, 0, 0, 0);
        set3(lookfrom, 0, 0, 0);
        set3(camera_angle, 0, 0, 0);
        set3(camera_front, 0, 0, 0);
        set3(camera_side, 0, 0, 0);
        set3(camera_up, 0, 0, 0);
        // Distance and target distance start equal, so the easing has nothing to do unless a test
        // sets them apart.
        camera_hyp = camera_hyp_target = 4.0f;
        camera_height = 2.1f;
        camera_height_offset = 0.0f;
        height_limit = 2.5f;
        camera_smooth_yaw = camera_smooth_zoom = camera_smooth_pitch = 0.0f;
        camera_smooth_raise = camera_smooth_strafe = 0.0f;
        lookAt = false;
        init_camera_angle = false;
        ts_ratio = 0.0f;
        saved_options[0] = options[OPT_SMOOTHCAM].value;
        saved_options[1] = options[OPT_SMARTCAM].value;
        saved_options[2] = options[OPT_FRAMERATE].value;
        options[OPT_SMOOTHCAM].value = 1;
        options[OPT_SMARTCAM].value = 1;
        // Free flight takes its step factor from this option and the orbit takes it from
        // frame_delta, so both are set for a factor of one.
        options[OPT_FRAMERATE].value = 60;
        get_worldstate()->frame_delta = 16; // 60 frames per second: p = 1
        get_worldstate()->num_players = 0;
    }
    void TearDown() override
    {
        options[OPT_SMOOTHCAM].value = saved_options[0];
        options[OPT_SMARTCAM].value = saved_options[1];
        options[OPT_FRAMERATE].value = saved_options[2];
    }
    int saved_options[3];
};

// ---- Orbit

TEST_F(CameraTest, OrbitKeysTurnAtOncePairsCancelAndReleasedKeysGlide)
{
    camera_angle[0] = 100.0f;
    dsWASDMotion(A); // -2 x 1.5 per frame from the first frame
    EXPECT_FLOAT_EQ(camera_angle[0], 97.0f);
    // The turn uses the full velocity of -2 and the decay comes afterwards: -2 x 0.8 = -1.6 is
    // what is stored for the next step.
    EXPECT_FLOAT_EQ(camera_smooth_yaw, -1.6f);
    dsWASDMotion(0); // released: the stored velocity glides and decays by 0.8
    // The glide uses the stored velocity: -1.6 x 1.5 = -2.4 from 97.
    EXPECT_FLOAT_EQ(camera_angle[0], 94.6f);
    EXPECT_FLOAT_EQ(camera_smooth_yaw, -1.28f);
    dsWASDMotion(A | D); // both held stop the turn at once
    EXPECT_FLOAT_EQ(camera_angle[0], 94.6f);
    EXPECT_FLOAT_EQ(camera_smooth_yaw, 0.0f);
    dsWASDMotion(D);
    // The pair cleared the velocity, so D starts afresh with its full +3.
    EXPECT_FLOAT_EQ(camera_angle[0], 97.6f);
}

TEST_F(CameraTest, OrbitStepFactorIsTheFrameTimeOverSixteen)
{
    struct {
        int ms;
        // With factor p = ms / 16, the turn scales by p and the decay is 0.8 to the power p. At 32
        // ms, p is 2: the turn is -6 and the velocity -2 x 0.64 = -1.28. At 8 ms, p is 0.5, hence
        // the square root.
        float yaw, velocity;
    } cases[] = {{16, 97.0f, -1.6f}, {32, 94.0f, -1.28f}, {8, 98.5f, -2.0f * sqrtf(0.8f)}};
    for (auto &c : cases) {
        SetUp();
        camera_angle[0] = 100.0f;
        get_worldstate()->frame_delta = c.ms;
        dsWASDMotion(A);
        EXPECT_FLOAT_EQ(camera_angle[0], c.yaw) << c.ms;
        EXPECT_FLOAT_EQ(camera_smooth_yaw, c.velocity) << c.ms;
    }
}

TEST_F(CameraTest, OrbitZoomGlidesOnAndStopsAtTheNearLimit)
{
    dsWASDMotion(W);
    // W gives a velocity of -1, and the distance moves by 0.2 of it: 4 - 0.2 = 3.8. The zoom
    // decays by 0.7 a step, faster than the turn's 0.8.
    EXPECT_FLOAT_EQ(camera_hyp, 3.8f);
    EXPECT_FLOAT_EQ(camera_smooth_zoom, -0.7f);
    EXPECT_FLOAT_EQ(camera_hyp_target, 3.8f); // the easing does not pull it back
    // Zooming by hand switches the smart camera off.
    EXPECT_EQ(options[OPT_SMARTCAM].value, 0);
    dsWASDMotion(0);
    EXPECT_FLOAT_EQ(camera_hyp, 3.8f - 0.14f);
    EXPECT_FLOAT_EQ(camera_smooth_zoom, -0.49f);
    float hyp = camera_hyp;
    dsWASDMotion(W | S);
    EXPECT_FLOAT_EQ(camera_smooth_zoom, 0.0f);
    EXPECT_FLOAT_EQ(camera_hyp, hyp);

    // A single step of 0.2 would already pass the limit from here. The further steps show that the
    // distance stays at 0.3 while W is held.
    camera_hyp = 0.35f;
    for (int i = 0; i < 20; i++)
        dsWASDMotion(W);
    EXPECT_FLOAT_EQ(camera_hyp, 0.3f);
}

TEST_F(CameraTest, OrbitShiftKeysMoveTheHeightWithinItsLimitsAndTurnSlowly)
{
    // A limit this low is reached by the second step: 0.1 + 0.1 is cut to 0.15. The lower limit is
    // a fixed -1, whatever height_limit says.
    height_limit = 0.15f;
    dsWASDMotion(SW);
    EXPECT_FLOAT_EQ(camera_height_offset, 0.1f);
    EXPECT_EQ(options[OPT_SMARTCAM].value, 0);
    dsWASDMotion(SW);
    EXPECT_FLOAT_EQ(camera_height_offset, 0.15f);
    for (int i = 0; i < 40; i++)
        dsWASDMotion(SS);
    EXPECT_FLOAT_EQ(camera_height_offset, -1.0f);

    camera_angle[0] = 100.0f;
    camera_smooth_yaw = 0.0f;
    dsWASDMotion(SA);
    // With Shift the turn runs at half the rate: a velocity of -1 gives -1.5 degrees, and -0.8 is
    // stored.
    EXPECT_FLOAT_EQ(camera_angle[0], 98.5f);
    EXPECT_FLOAT_EQ(camera_smooth_yaw, -0.8f);
    // Both Shift turns held: no turn this step, whatever was gliding.
    dsWASDMotion(SA | SD);
    EXPECT_FLOAT_EQ(camera_angle[0], 98.5f);
    EXPECT_FLOAT_EQ(camera_smooth_yaw, 0.0f);
}

TEST_F(CameraTest, OrbitStepPlacesTheEyeAndOnlyKeysEndTheOpeningSwing)
{
    set3(lookat, 1.0f, 2.0f, 0.5f);
    camera_angle[0] = 90.0f;
    camera_height_offset = 0.4f;
    init_camera_angle = true;
    dsWASDMotion(0);
    // The orbit yaw is measured from +x and points from the target to the eye: at 90 degrees the
    // eye sits 4 units along +y, at (1, 6). Its height is 2.1 + 0.4 = 2.5 and does not depend on
    // the target's own height of 0.5.
    EXPECT_NEAR(lookfrom[0], 1.0f, 1e-5);
    EXPECT_NEAR(lookfrom[1], 6.0f, 1e-5);
    EXPECT_FLOAT_EQ(lookfrom[2], 2.5f);
    EXPECT_TRUE(init_camera_angle);
    dsWASDMotion(E); // a key the orbit ignores still counts as input
    EXPECT_FALSE(init_camera_angle);
}

TEST_F(CameraTest, OrbitMouseDragTurnsZoomsAndRaises)
{
    camera_angle[0] = 10.0f;
    dsMotion(1, 10, 50);
    // One pixel is 0.2 degrees across and 0.01 units of distance down, so (10, 50) gives +2
    // degrees and +0.5.
    EXPECT_FLOAT_EQ(camera_angle[0], 12.0f);
    EXPECT_FLOAT_EQ(camera_hyp, 4.5f);
    EXPECT_FLOAT_EQ(camera_hyp_target, 4.5f);
    dsMotion(1, 0, -1000);
    EXPECT_FLOAT_EQ(camera_hyp, 0.3f);

    dsMotion(2, 0, -100);
    // Dragging up, a negative dy, raises the eye by 0.01 a pixel.
    EXPECT_FLOAT_EQ(camera_height_offset, 1.0f);
    EXPECT_FLOAT_EQ(camera_hyp, 0.3f); // Shift drags the height only
    dsMotion(2, 0, -1000);
    EXPECT_FLOAT_EQ(camera_height_offset, 2.5f); // height_limit
    dsMotion(2, 0, 1000);
    EXPECT_FLOAT_EQ(camera_height_offset, -1.0f);
}

TEST_F(CameraTest, OrbitMouseWithoutMotionStillReplacesTheEyeButKeepsTheSwing)
{
    // A position no orbit step would give here, so the values below prove that the eye was placed
    // anew.
    set3(lookfrom, 9, 9, 9);
    init_camera_angle = true;
    dsMotion(1, 0, 0);
    // Even a drag of zero pixels counts as taking over from the smart camera, though it does not
    // end the opening swing.
    EXPECT_EQ(options[OPT_SMARTCAM].value, 0);
    EXPECT_FLOAT_EQ(lookfrom[0], 4.0f);
    EXPECT_NEAR(lookfrom[1], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(lookfrom[2], 2.1f);
    EXPECT_TRUE(init_camera_angle);
    dsMotion(1, 1, 0);
    EXPECT_FALSE(init_camera_angle);
}

TEST_F(CameraTest, OrbitUpdateEasesTheDistanceAndSetsTheHeightLimit)
{
    camera_hyp = 4.0f;
    camera_hyp_target = 8.0f;
    dsUpdateCamera();
    // One update closes 3 percent of the gap: (8 - 4) x 0.03 = 0.12. Without smoothing, below, the
    // distance jumps straight to its target.
    EXPECT_NEAR(camera_hyp, 4.12f, 1e-5);

    options[OPT_SMOOTHCAM].value = 0;
    dsUpdateCamera();
    EXPECT_FLOAT_EQ(camera_hyp, 8.0f);

    // The limit is measured from the eye without its height offset.
    set3(lookat, 0, 0, 1);
    set3(lookfrom, 3, 4, 3);
    camera_height_offset = 1.0f;
    dsUpdateCamera();
    // The factor is tan(30 degrees). Without the offset the eye is at (3, 4, 2), which is sqrt(9 +
    // 16 + 1) from the target. With the offset left in, the root would be of 29.
    EXPECT_NEAR(height_limit, 0.5773502691896256 * sqrt(26.0), 1e-5);
}

TEST_F(CameraTest, YawWrapsOnceAtEachEndInEveryMode)
{
    // The lambdas give the four drag functions one signature, so the same wrap check runs for each
    // mode.
    struct {
        const char *name;
        void (*turn)(int dx);
    } drags[] = {
        {"orbit", [](int dx) { dsMotion(1, dx, 0); }},
        {"free", [](int dx) { dsMouseMotionF(dx, 0); }},
        {"free orbit", [](int dx) { dsMouseMotionFO(1, dx, 0); }},
        {"turntable", [](int dx) { dsMouseMotionTS(1, dx, 0); }},
    };
    for (auto &d : drags) {
        camera_angle[0] = 359.0f;
        d.turn(15); // +3 degrees
        // 359 + 3 = 362 wraps to 2, and below 0 - 3 wraps to 357.
        EXPECT_NEAR(camera_angle[0], 2.0f, 1e-4) << d.name;
        camera_angle[0] = 0.0f;
        d.turn(-15);
        EXPECT_NEAR(camera_angle[0], 357.0f, 1e-4) << d.name;
    }
    // The keyboard steps wrap the same way.
    camera_angle[0] = 359.0f;
    dsWASDMotion(D);
    EXPECT_NEAR(camera_angle[0], 2.0f, 1e-4);
    camera_angle[0] = 0.0f;
    camera_smooth_yaw = 0.0f;
    dsWASDMotion(A);
    EXPECT_NEAR(camera_angle[0], 357.0f, 1e-4);
}

// ---- Free flight

TEST_F(CameraTest, FreeFlightMovesEyeAndTargetTogetherAlongTheView)
{
    set3(lookfrom, 0, 0, 1);
    dsWASDMotionF(W); // looking along +y
    // Free flight measures yaw from +y, unlike the orbit. The step is 0.1, and the target is set
    // one unit ahead of the eye, hence 1.1.
    EXPECT_NEAR(lookfrom[1], 0.1f, 1e-6);
    EXPECT_NEAR(lookat[1], 1.1f, 1e-6);
    EXPECT_FLOAT_EQ(lookat[2], 1.0f);
    EXPECT_FLOAT_EQ(camera_smooth_zoom, 0.8f);

    SetUp();
    set3(lookfrom, 0, 0, 1);
    dsWASDMotionF(D); // strafe right: +x
    EXPECT_NEAR(lookfrom[0], 0.1f, 1e-6);
    EXPECT_NEAR(lookfrom[1], 0.0f, 1e-6);

    SetUp();
    set3(lookfrom, 0, 0, 1);
    dsWASDMotionF(Q); // Q rises
    EXPECT_NEAR(lookfrom[2], 1.1f, 1e-6);

    // At 30 frames per second each step counts twice.
    SetUp();
    options[OPT_FRAMERATE].value = 30;
    set3(lookfrom, 0, 0, 1);
    dsWASDMotionF(W);
    // The factor is now 2: the step is 2 x 0.1, and the decay is applied twice, 0.8 x 0.8 = 0.64.
    EXPECT_NEAR(lookfrom[1], 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(camera_smooth_zoom, 0.64f);
}

TEST_F(CameraTest, FreeFlightShiftRaiseOverridesTheRaiseKeys)
{
    struct {
        int keys;
        // The sign is the reverse of the movement: Q rises and stores a negative raise. When a
        // Shift raise key is held, the plain ones are ignored, so in the last row SQ and SE cancel
        // and Q does not come through.
        float raise; // after one decay of 0.8
    } cases[] = {
        {Q, -0.8f}, {E, 0.8f}, {Q | E, 0.0f}, {Q | SE, 0.8f}, {E | SQ, -0.8f}, {Q | SQ | SE, 0.0f},
    };
    for (auto &c : cases) {
        SetUp();
        set3(lookfrom, 0, 0, 5);
        dsWASDMotionF(c.keys);
        EXPECT_FLOAT_EQ(camera_smooth_raise, c.raise) << c.keys;
    }
}

TEST_F(CameraTest, FreeFlightTurnsAndPitchesWithinEightyDegrees)
{
    set3(lookfrom, 0, 0, 1);
    dsWASDMotionF(SW | SD);
    EXPECT_FLOAT_EQ(camera_angle[1], 1.5f);
    EXPECT_FLOAT_EQ(camera_angle[0], 1.5f);
    // Pitch and yaw both start from a velocity of 1 and move 1.5 degrees, but pitch decays by 0.6
    // and yaw by 0.7.
    EXPECT_FLOAT_EQ(camera_smooth_pitch, 0.6f);
    EXPECT_FLOAT_EQ(camera_smooth_yaw, 0.7f);
    for (int i = 0; i < 100; i++)
        dsWASDMotionF(SW);
    EXPECT_FLOAT_EQ(camera_angle[1], 80.0f);
    // Crossing from 80 to -80 takes 107 steps of 1.5 degrees, so 200 steps are sure to reach the
    // lower limit.
    for (int i = 0; i < 200; i++)
        dsWASDMotionF(SS);
    EXPECT_FLOAT_EQ(camera_angle[1], -80.0f);

    dsMouseMotionF(0, -1000);
    EXPECT_FLOAT_EQ(camera_angle[1], 80.0f);
    dsMouseMotionF(0, 1000);
    EXPECT_FLOAT_EQ(camera_angle[1], -80.0f);
}

TEST_F(CameraTest, FreeFlightUpdateKeepsTheEyeAboveTheFloorAndAnExplicitTarget)
{
    set3(lookfrom, 1, 1, 0.1f);
    dsUpdateCameraF();
    EXPECT_FLOAT_EQ(lookfrom[2], 0.3f);
    EXPECT_FLOAT_EQ(lookat[1], 2.0f); // one unit ahead
    // For a level view camera_up points straight down. Code that uses the vector has to allow for
    // that sign.
    EXPECT_NEAR(camera_up[2], -1.0f, 1e-6);

    float p[3] = {5, 5, 5};
    dsSetLookAtF(p);
    // dsSetLookAtF() raises the lookAt flag. This update honours it and clears it, which is why
    // the next one works from the angles again.
    dsUpdateCameraF(); // keeps the target once
    EXPECT_FLOAT_EQ(lookat[0], 5.0f);
    EXPECT_FALSE(lookAt);
    dsUpdateCameraF(); // then derives it from the angles again
    // The setter also turned the camera towards the point: from (1, 1) to (5, 5) is a yaw of 45
    // degrees, and the derived target lies along that view.
    EXPECT_NEAR(lookat[0] - lookfrom[0], sin(45 * kDeg) * cos(camera_angle[1] * kDeg), 1e-5);
}

// ---- Free orbit

TEST_F(CameraTest, FreeOrbitKeepsTheDistanceWithinItsLimits)
{
    set3(lookat, 0, 0, 1);
    set3(lookfrom, 0, 0, 3);
    // One zoom step is 0.1, so 0.55 would fall to 0.45 and is held at 0.5. The same happens at the
    // far end: 14.95 + 0.1 is cut to 15.
    camera_hyp = 0.55f;
    dsWASDMotionFO(SQ);
    EXPECT_FLOAT_EQ(camera_hyp, 0.5f);
    dsWASDMotionFO(SQ | SE);
    EXPECT_FLOAT_EQ(camera_hyp, 0.5f);
    dsWASDMotionFO(SE);
    EXPECT_FLOAT_EQ(camera_hyp, 0.6f);
    camera_hyp = 14.95f;
    dsWASDMotionFO(SE);
    EXPECT_FLOAT_EQ(camera_hyp, 15.0f);
    EXPECT_FLOAT_EQ(camera_smooth_zoom, 0.0f); // no velocity involved

    dsMouseMotionFO(1, 0, -10000);
    EXPECT_FLOAT_EQ(camera_hyp, 0.5f);
    dsMouseMotionFO(1, 0, 10000);
    EXPECT_FLOAT_EQ(camera_hyp, 15.0f);
    dsMouseMotionFO(2, 0, 10000); // Shift drags the pitch
    EXPECT_FLOAT_EQ(camera_angle[1], -80.0f);
    EXPECT_FLOAT_EQ(camera_hyp, 15.0f);
}

TEST_F(CameraTest, FreeOrbitMovesLevelAlongTheYaw)
{
    struct {
        int keys;
        float dx, dy, dz;
    } cases[] = {
        {W, 0.025f, 0, 0},  {S, -0.025f, 0, 0}, {A, 0, 0.025f, 0},
        {D, 0, -0.025f, 0}, {Q, 0, 0, 0.025f},  {E, 0, 0, -0.025f},
    };
    for (auto &c : cases) {
        SetUp();
        // Yaw is measured from +y here too, so 90 degrees looks along +x and A, to the left, moves
        // along +y. Eye and target shift by the same 0.025, which keeps the distance.
        camera_angle[0] = 90.0f; // facing +x
        set3(lookat, 0, 0, 2);
        set3(lookfrom, -1, 0, 2);
        dsWASDMotionFO(c.keys);
        EXPECT_NEAR(lookat[0], c.dx, 1e-6) << c.keys;
        EXPECT_NEAR(lookat[1], c.dy, 1e-6) << c.keys;
        EXPECT_NEAR(lookat[2], 2 + c.dz, 1e-6) << c.keys;
        EXPECT_NEAR(lookfrom[0], -1 + c.dx, 1e-6) << c.keys;
    }

    SetUp();
    set3(lookat, 0, 0, 2);
    set3(lookfrom, 0, -1, 2);
    dsWASDMotionFO(SA | SW);
    // Shift+W lowers the pitch here, where in free flight it raises it. The yaw starts from a
    // velocity of 2, stored as 2 x 0.7 = 1.4.
    EXPECT_FLOAT_EQ(camera_angle[0], 3.0f);
    EXPECT_FLOAT_EQ(camera_angle[1], -1.5f);
    EXPECT_FLOAT_EQ(camera_smooth_yaw, 1.4f);
    EXPECT_FLOAT_EQ(camera_smooth_pitch, -0.6f);
}

TEST_F(CameraTest, FreeOrbitLiftsAnEyeBelowTheFloorAndRederivesThePitch)
{
    camera_hyp = 2.0f;
    set3(lookat, 0, 0, 1);
    set3(lookfrom, 0, -2, 0.29f);
    dsWASDMotionFO(0);
    // An eye below 0.3 is put at 0.31, a little above the limit, while a target that is too low is
    // put at exactly 0.3.
    EXPECT_FLOAT_EQ(lookfrom[2], 0.31f);
    // Lifting the eye changes the view, so the pitch is worked out again: the target is 1 - 0.31 =
    // 0.69 higher over a distance of 2, about 20.2 degrees.
    EXPECT_NEAR(camera_angle[1], asin(0.69 / 2.0) / kDeg, 1e-4);

    set3(lookat, 0, 0, 0.2f);
    set3(lookfrom, 0, -2, 1);
    dsWASDMotionFO(0);
    EXPECT_FLOAT_EQ(lookat[2], 0.3f);

    camera_angle[0] = 0.0f;
    camera_angle[1] = 30.0f;
    set3(lookat, 1, 1, 1);
    dsUpdateCameraFO();
    EXPECT_NEAR(lookfrom[1], 1 - 2 * cos(30 * kDeg), 1e-5);
    // The height comes to 1 - 2 x 0.5 = 0. This update places the eye from the angles alone,
    // without the floor lift of the keyboard step.
    EXPECT_NEAR(lookfrom[2], 1 - 2 * sin(30 * kDeg), 1e-5);
}

// ---- Turntable

TEST_F(CameraTest, TurntableZoomSlowsDownWithinTheLastUnitAndStopsAtItsLimits)
{
    // The step is 0.1, scaled by the room left once that is under one unit. At 2.5 there is 0.5
    // left to the limit of 2, so the step is 0.05; at the limit itself it is zero. Shift+Q and
    // Shift+E act as W and S, so W with Shift+E cancels.
    struct {
        float hyp;
        int keys;
        float expect;
    } cases[] = {
        {10.0f, W, 9.9f},   {2.5f, W, 2.45f},    {2.5f, SQ, 2.45f}, {2.0f, W, 2.0f},
        {14.5f, S, 14.55f}, {14.5f, SE, 14.55f}, {15.0f, S, 15.0f}, {10.0f, W | SE, 10.0f},
    };
    for (auto &c : cases) {
        SetUp();
        camera_hyp = c.hyp;
        dsWASDMotionTS(c.keys);
        EXPECT_NEAR(camera_hyp, c.expect, 1e-5) << c.hyp << " " << c.keys;
    }
    SetUp();
    camera_hyp = 3.0f;
    dsMouseMotionTS(1, 0, -10000);
    EXPECT_FLOAT_EQ(camera_hyp, 2.0f);
    dsMouseMotionTS(1, 0, 10000);
    EXPECT_FLOAT_EQ(camera_hyp, 15.0f);
}

TEST_F(CameraTest, TurntableHeightAndYawKeys)
{
    // With the base height 2.1 the offset stays within -1.8 .. 1.6.
    struct {
        // The offset limits keep the eye between 0.3 and 3.7. The step is 0.05 and slows in the
        // same way as the zoom: at 1.55 only 0.05 is left, so it moves 0.05 x 0.05 = 0.0025.
        float offset;
        int keys;
        float expect;
    } cases[] = {
        {0.0f, Q, 0.05f},    {0.0f, SW, 0.05f}, {0.0f, E, -0.05f}, {0.0f, SS, -0.05f},
        {1.55f, Q, 1.5525f}, {1.6f, Q, 1.6f},   {-1.8f, E, -1.8f}, {0.0f, Q | SS, 0.0f},
    };
    for (auto &c : cases) {
        SetUp();
        camera_height_offset = c.offset;
        dsWASDMotionTS(c.keys);
        EXPECT_NEAR(camera_height_offset, c.expect, 1e-5) << c.offset << " " << c.keys;
    }

    SetUp();
    camera_angle[0] = 100.0f;
    dsWASDMotionTS(A);
    // A increases the yaw here, the reverse of the orbit. Plain and Shift turns have the same
    // rate, so A with Shift+D cancels.
    EXPECT_FLOAT_EQ(camera_angle[0], 103.0f);
    dsWASDMotionTS(SD);
    EXPECT_FLOAT_EQ(camera_angle[0], 100.0f);
    EXPECT_FLOAT_EQ(camera_smooth_yaw, -1.4f);
    dsWASDMotionTS(A | SD);
    EXPECT_FLOAT_EQ(camera_smooth_yaw, 0.0f);

    SetUp();
    dsMouseMotionTS(2, 0, -10000);
    EXPECT_FLOAT_EQ(camera_height_offset, 1.6f);
    dsMouseMotionTS(2, 0, 10000);
    EXPECT_FLOAT_EQ(camera_height_offset, -1.8f);
}

// A figure whose chest joint sphere sits at a known place.
class CameraOdeTest : public CameraTest
{
  protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // ODE must be initialised before the world, bodies and geoms are created, and closed only
        // after they are gone.
        dInitODE2(0);
        world = dWorldCreate();
        for (int b = 0; b < NUM_BODIES; b++) {
            // The bodies stand in a row along x at y 0 and height 1, body b at x = 10 + b.
            players[0].body_ids[b] = dBodyCreate(world);
            dBodySetPosition(players[0].body_ids[b], 10 + b, 0, 1);
        }
        chest = dCreateGeomTransform(nullptr);
        dGeomSetBody(chest, players[0].body_ids[2]);
        dGeomID sphere = dCreateSphere(nullptr, 0.1);
        // The body's position is added to this offset, so the sphere's centre in the world is (3,
        // 2, 1.5). The 3 and 2 in the turntable test come from here.
        dGeomSetPosition(sphere, -9.0, 2.0, 0.5); // relative to body 2 at (12, 0, 1)
        dGeomTransformSetGeom(chest, sphere);
        // With cleanup on, the transform owns the sphere and destroys it with itself, so TearDown
        // destroys only the transform.
        dGeomTransformSetCleanup(chest, 1);
        players[0].joint_geoms[1] = chest;
    }
    void TearDown() override
    {
        // The player table is global and outlives the fixture. Its pointers are cleared so that
        // later tests find no freed geom or body.
        players[0].joint_geoms[1] = nullptr;
        dGeomDestroy(chest);
        for (int b = 0; b < NUM_BODIES; b++)
            players[0].body_ids[b] = nullptr;
        dWorldDestroy(world);
        dCloseODE();
        CameraTest::TearDown();
    }
    dWorldID world = nullptr;
    dGeomID chest = nullptr;
};

TEST_F(CameraOdeTest, TurntableCircleIsCentredOnTheChestJoint)
{
    camera_height = 2.1f;
    dsSetupCameraTS(10.0f);
    EXPECT_FLOAT_EQ(camera_angle[0], 150.0f);
    EXPECT_FLOAT_EQ(camera_hyp, 5.0f);
    EXPECT_FLOAT_EQ(camera_height_offset, 0.0f);
    // The target lies off the centre, at a right angle to the view (150 + 90 = 240 degrees). Over
    // a distance of 5, tan(10 degrees) x 5, about 0.88, puts the figure 10 degrees from the middle
    // of the picture.
    double r = tan(10 * kDeg) * 5;
    EXPECT_NEAR(lookfrom[0], 3 + sin(150 * kDeg) * 5, 1e-5);
    EXPECT_NEAR(lookfrom[1], 2 + cos(150 * kDeg) * 5, 1e-5);
    EXPECT_FLOAT_EQ(lookfrom[2], 2.1f);
    EXPECT_NEAR(lookat[0], 3 + r * sin(240 * kDeg), 1e-5);
    EXPECT_NEAR(lookat[1], 2 + r * cos(240 * kDeg), 1e-5);
    // Eye and target take the base height of 2.1, not the chest's own height of 1.5.
    EXPECT_FLOAT_EQ(lookat[2], 2.1f);

    // The pitch shortens the circle; the eye height is the base plus offset.
    camera_angle[1] = 60.0f;
    camera_height_offset = 0.5f;
    dsUpdateCameraTS();
    // cos(60 degrees) halves the radius from 5 to 2.5. The pitch does not enter the eye's height,
    // which is 2.1 + 0.5.
    EXPECT_NEAR(lookfrom[0], 3 + sin(150 * kDeg) * 2.5, 1e-5);
    EXPECT_FLOAT_EQ(lookfrom[2], 2.6f);
}

TEST_F(CameraOdeTest, NearestBodyDistanceCountsTheMatchFiguresOnly)
{
    set3(lookfrom, 10, 3, 1);
    // 1000 is the answer when no figure takes part, although the bodies already exist.
    EXPECT_FLOAT_EQ(dsGetNearestBodyDistToCamera(), 1000.0f); // no players yet
    get_worldstate()->num_players = 1;
    // Body 0 is at (10, 0, 1), straight across from the eye, so the distance is 3.
    EXPECT_FLOAT_EQ(dsGetNearestBodyDistToCamera(), 3.0f);
    set3(lookfrom, 5000, 0, 1);
    // 1000 is also the upper bound: the row of bodies is several thousand units away.
    EXPECT_FLOAT_EQ(dsGetNearestBodyDistToCamera(), 1000.0f);
}

// ---- Setters

TEST_F(CameraTest, SettersPlaceTheOrbitEye)
{
    double target[3] = {1, 1, 0.5};
    dsSetLookAt(target);
    EXPECT_TRUE(lookAt);
    // At yaw 0 and distance 4 the eye is at x = 1 + 4. Only the target is taken from the caller;
    // the height stays at the base of 2.1.
    EXPECT_FLOAT_EQ(lookfrom[0], 5.0f);
    EXPECT_FLOAT_EQ(lookfrom[2], 2.1f);

    lookfrom[2] = 3.0f;
    dsSetCameraHyp(2.0f); // the eye's height is left alone
    EXPECT_FLOAT_EQ(lookfrom[0], 3.0f);
    EXPECT_FLOAT_EQ(lookfrom[2], 3.0f);
    EXPECT_FLOAT_EQ(camera_hyp_target, 2.0f);

    dsSetCameraAngle(90.0f);
    // A quarter turn at distance 2 moves the eye from (3, 1) to (1, 3).
    EXPECT_NEAR(lookfrom[0], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(lookfrom[1], 3.0f);

    dsSetCamera(45, 1.0f, 6.0f); // the eye waits for the next placement
    EXPECT_FLOAT_EQ(camera_angle[0], 45.0f);
    EXPECT_FLOAT_EQ(camera_hyp_target, 6.0f);
    EXPECT_FLOAT_EQ(lookfrom[1], 3.0f);

    dsSetCameraHypSmooth(9.0f);
    // The smooth setter leaves the current distance at the 6 that dsSetCamera() set.
    EXPECT_FLOAT_EQ(camera_hyp, 6.0f);

    float eye[3] = {0, 0, 1.5f};
    dsSetLookFrom(eye);
    // Placing the eye also makes its height the new base height.
    EXPECT_FLOAT_EQ(camera_height, 1.5f);
}

TEST_F(CameraTest, DefaultCameraYawFromTheEyeInEachQuadrant)
{
    struct {
        // The yaw runs from +x towards +y and is kept within 0 to 360, so (1, -1) gives 315 and
        // not -45. With the eye right above the target there is no direction, and the old 33
        // stays.
        float dx, dy, yaw;
    } cases[] = {
        {1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315},
        {0, 1, 90}, {0, -1, 270}, {0, 0, 33},    {2, 0, 0},
    };
    for (auto &c : cases) {
        camera_angle[0] = 33.0f;
        camera_height_offset = 0.7f;
        set3(lookat, 1, 1, 0);
        set3(lookfrom, 1 + c.dx, 1 + c.dy, 5);
        recalc_default_cam();
        EXPECT_NEAR(camera_angle[0], c.yaw, 1e-4) << c.dx << " " << c.dy;
        EXPECT_FLOAT_EQ(camera_height_offset, 0.0f);
        // The eye's height becomes 1.69 whatever it was before, here 5.
        EXPECT_FLOAT_EQ(lookfrom[2], 1.69f);
    }
}

TEST_F(CameraTest, FreeCameraAnglesFromTheTwoPoints)
{
    struct {
        // The view is (vx, vy, vz) and its yaw runs from +y. The result is not wrapped: looking
        // along -x gives -90, not 270. A vertical view keeps the old yaw and may pitch to -90,
        // past the 80 degree limit of the keys. With no direction at all, both angles stay.
        float vx, vy, vz, yaw, pitch;
    } cases[] = {
        {1, 1, 0, 45, 0}, {0, -1, 0, 180, 0},  {-1, -1, 0, 225, 0}, {-1, 0, 0, -90, 0},
        {0, 1, 1, 0, 45}, {0, 0, -2, 33, -90}, {0, 0, 0, 33, 22},
    };
    for (auto &c : cases) {
        camera_angle[0] = 33.0f;
        camera_angle[1] = 22.0f;
        set3(lookat, 1, 1, 1);
        float eye[3] = {1 - c.vx, 1 - c.vy, 1 - c.vz};
        dsSetLookFromF(eye);
        EXPECT_NEAR(camera_angle[0], c.yaw, 1e-4) << c.vx << c.vy << c.vz;
        EXPECT_NEAR(camera_angle[1], c.pitch, 1e-4) << c.vx << c.vy << c.vz;
    }
    // Moving the eye does not mark the target as explicit. Only the call below raises the flag.
    EXPECT_FALSE(lookAt);
    float p[3] = {1, 3, 1};
    dsSetLookAtF(p);
    EXPECT_TRUE(lookAt);
}

TEST_F(CameraTest, ViewFocusAndSideVector)
{
    set3(lookfrom, 0, 0, 1);
    set3(lookat, 0, 2, 1);
    float out[3];
    dsGetCameraLookAtFocus(out, 5.0f);
    // The direction is brought to unit length first: the target is 2 away, yet a focus distance of
    // 5 gives y = 5 and not 10.
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    dsGetCameraVectorPerp(out);
    // The side vector points to the right of the view: +x when looking along +y.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);

    // Eye on the target: finite answers, the side vector as it was.
    set3(lookat, 0, 0, 1);
    dsGetCameraLookAtFocus(out, 5.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    dsGetCameraVectorPerp(out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

} // namespace
