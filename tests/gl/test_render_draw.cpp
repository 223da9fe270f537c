// What the fixed-function renderer's drawing operations leave in the
// window: each primitive where it stands, its planar shadow on the floor,
// the 2D shapes, and the GL state each operation hands on.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RenderBasic.h"
#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "hair.h"
#include "hair_setting.h"
#include "kv_game_camera.h"
#include "options.h"
#include "palette.h"
#include "texture.h"
#include "ZudiColor.h"

namespace
{

// The size of the one test window. The pixel reads, the 2D projection and the conversion of
// feedback coordinates all use it, so they stay in step if it changes.
const int W = 200, H = 150;
// Three rows of four with the ones at indices 0, 5 and 10. The double copy below serves the
// overlay and environment forms, which take doubles.
const float IDENTITY_R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
const float ZERO[3] = {0, 0, 0};
const double D_IDENTITY_R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
const double D_ZERO[3] = {0, 0, 0};

using kvtest::Pixel;

// The window is opened once for the whole suite, while the renderer is started and stopped around
// each test. The options and colours that SetUp overwrites are globals, so it saves them first and
// TearDown puts them back; otherwise one test's settings would leak into the next.
class DrawTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(gl.open("drawing test", W, H, true)); }
    static void TearDownTestSuite() { gl.close(); }
    void SetUp() override
    {
        // Saved before start_fixed_renderer runs, so that TearDown brings back the values from
        // before the renderer was started.
        saved_options.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING});
        saved_zudi = zudiColor;
        for (int i = 0; i < 4; i++)
            saved_background[i] = background_color[i];
        // A green sky, about (51, 204, 77) in bytes, which neither is_red nor the blue checks
        // below can mistake for a drawn shape. The shadow tone comes from background_color
        // instead, made white here so that a shadow stands out from the sky.
        zudiColor.background_color[0] = 0.2f;
        zudiColor.background_color[1] = 0.8f;
        zudiColor.background_color[2] = 0.3f;
        background_color[0] = background_color[1] = background_color[2] = 1.0f;
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
    }
    void TearDown() override
    {
        // The hair tests have already stopped the renderer themselves, so for them this is a
        // second call.
        dsStopGraphics();
        saved_options.restore();
        zudiColor = saved_zudi;
        for (int i = 0; i < 4; i++)
            background_color[i] = saved_background[i];
        // The camera is held in globals too; it is zeroed so that a test that never calls frame()
        // does not start from the last test's view.
        camera_look_down = false;
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
    }

    // A frame seen from eye towards target.
    void frame(float ex, float ey, float ez, float tx = 0, float ty = 0, float tz = 0)
    {
        // The camera is handed over through globals, so they must be filled before BeginFrame.
        // Each test that calls this ends the frame itself with EndFrame, after its last pixel
        // read.
        lookfrom[0] = ex;
        lookfrom[1] = ey;
        lookfrom[2] = ez;
        lookat[0] = tx;
        lookat[1] = ty;
        lookat[2] = tz;
        render->BeginFrame();
    }
    // Rows count from the top here, as in the 2D projection; H lets window_pixel relate that to
    // the window's height.
    static Pixel pixel(int x, int y_from_top) { return kvtest::window_pixel(x, y_from_top, H); }
    // The pixel under a world point, through the renderer's own projection.
    static Pixel pixel_at(float x, float y, float z)
    {
        // Call this while the 3D frame is still current, since the result depends on the camera in
        // use. The first two values are window x and y from the top, cut to whole pixels; the
        // third is not used.
        double out[3];
        dsScreenCoords(x, y, z, out);
        return pixel((int)out[0], (int)out[1]);
    }
    static bool near_colour(Pixel p, float r, float g, float b, int tolerance = 3)
    {
        // The wanted channel is rounded to a byte first: 0.4 becomes 102, so the default tolerance
        // accepts 99 to 105.
        return std::abs(p.r - (int)(r * 255 + 0.5f)) <= tolerance &&
               std::abs(p.g - (int)(g * 255 + 0.5f)) <= tolerance &&
               std::abs(p.b - (int)(b * 255 + 0.5f)) <= tolerance;
    }
    static bool is_sky(Pixel p)
    {
        // Serves as the test for "nothing was drawn here", so a shape under test must never be
        // given this colour.
        return near_colour(p, zudiColor.background_color[0], zudiColor.background_color[1],
                           zudiColor.background_color[2]);
    }
    // Lit red: the red channel well above the others.
    static bool is_red(Pixel p) { return p.r > 100 && p.r > p.g + 60 && p.r > p.b + 60; }
    // Read before and after a drawing call, this shows a matrix push without its pop, or the
    // reverse.
    static int stack_depth(GLenum which)
    {
        GLint depth = 0;
        glGetIntegerv(which, &depth);
        return depth;
    }

    // Static, because SetUpTestSuite and TearDownTestSuite run without a fixture object, and every
    // test draws into the same window.
    static kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    ZudiColor saved_zudi;
    float saved_background[4];
};
kvtest::GlWindow DrawTest::gl;

// One body shape at a placement, in the three drawing types.
struct Shape {
    // Goes into the failure messages, since the tests loop over the whole table.
    const char *name;
    // Types 0 and 2 draw the body itself and type 1 its shadow on the floor. The position comes in
    // as floats for all entries; those that call a double form widen it themselves.
    std::function<void(const float *pos, int type)> draw;
};

const Shape shapes[] = {
    {"box",
     [](const float *pos, int type) {
         const float sides[3] = {0.6f, 0.6f, 0.6f};
         dsDrawBoxD(pos, ZERO, ZERO, IDENTITY_R, sides, type, nullptr, nullptr, nullptr, false);
     }},
    {"sphere",
     [](const float *pos, int type) {
         dsDrawSphereD(pos, ZERO, ZERO, IDENTITY_R, 0.3f, type, nullptr, nullptr, nullptr);
     }},
    {"capsule",
     [](const float *pos, int type) {
         dsDrawCappedCylinderD(pos, ZERO, ZERO, IDENTITY_R, 0.4f, 0.25f, type, nullptr, nullptr,
                               nullptr);
     }},
    // The overlay and environment forms draw as the plain ones.
    {"box overlay",
     [](const float *pos, int type) {
         const double p[3] = {pos[0], pos[1], pos[2]}, sides[3] = {0.6, 0.6, 0.6};
         dsDrawBoxDOrtho(p, D_ZERO, D_ZERO, D_IDENTITY_R, sides, type, nullptr, nullptr, nullptr);
     }},
    {"sphere overlay",
     [](const float *pos, int type) {
         const double p[3] = {pos[0], pos[1], pos[2]};
         dsDrawSphereDOrtho(p, D_ZERO, D_ZERO, D_IDENTITY_R, 0.3f, type, nullptr, nullptr, 2,
                            nullptr);
     }},
    {"capsule overlay",
     [](const float *pos, int type) {
         const double p[3] = {pos[0], pos[1], pos[2]};
         dsDrawCappedCylinderDOrtho(p, D_ZERO, D_ZERO, D_IDENTITY_R, 0.4f, 0.25f, type, nullptr,
                                    nullptr, nullptr);
     }},
    {"box environment",
     [](const float *pos, int type) {
         const double p[3] = {pos[0], pos[1], pos[2]}, sides[3] = {0.6, 0.6, 0.6};
         dsDrawBoxEnvD(p, D_ZERO, D_ZERO, D_IDENTITY_R, sides, type, nullptr, nullptr, true,
                       nullptr);
     }},
    {"sphere environment",
     [](const float *pos, int type) {
         const double p[3] = {pos[0], pos[1], pos[2]};
         dsDrawSphereEnvD(p, D_ZERO, D_ZERO, D_IDENTITY_R, 0.3f, type, nullptr, nullptr, true,
                          nullptr);
     }},
    {"capsule environment",
     [](const float *pos, int type) {
         const double p[3] = {pos[0], pos[1], pos[2]};
         dsDrawCappedCylinderEnvD(p, D_ZERO, D_ZERO, D_IDENTITY_R, 0.4f, 0.25f, type, nullptr,
                                  nullptr, true, nullptr);
     }},
};

TEST_F(DrawTest, EveryBodyShapeShowsTheDrawingColourWhereItStandsAndRestoresTheState)
{
    for (const Shape &s : shapes) {
        for (int type : {0, 2}) {
            // The camera stands level with the shape and looks straight at its centre, so the
            // shape covers the middle of the window.
            frame(0, -5, 1, 0, 0, 1);
            const float pos[3] = {0, 0, 1};
            dsSetColor(1, 0, 0);
            // Taken after frame(), so that only what the shape itself pushes and pops is compared.
            int depth = stack_depth(GL_MODELVIEW_STACK_DEPTH);
            s.draw(pos, type);
            EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), depth) << s.name << type;
            EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << s.name << type;
            EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << s.name << type;
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << s.name << type;
            Pixel at = pixel_at(0, 0, 1);
            EXPECT_TRUE(is_red(at)) << s.name << " type " << type << " " << at;
            // Two points beyond the outline, one to the side and one above. They catch a shape
            // drawn too large or with its scale left out.
            EXPECT_TRUE(is_sky(pixel_at(1.2f, 0, 1))) << s.name << type;
            EXPECT_TRUE(is_sky(pixel_at(0, 0, 1.6f))) << s.name << type;
            render->EndFrame();
        }
    }
    // GL keeps an error flag until it is read, so one check after the loops covers the draws of
    // every shape.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(DrawTest, ShadowsLieOnTheFloorAlongTheLightInTheDimmedBackgroundColour)
{
    background_color[0] = 0.5f;
    background_color[1] = 0.25f;
    background_color[2] = 1.0f;
    const float sr = 0.4f, sg = 0.2f, sb = 0.8f; // 0.8 x background
    for (const Shape &s : shapes) {
        // The camera aims at (-1, -0.4, 0), where the centre of a body at (0, 0, 1) is cast, so
        // the shadow lies in the middle of the window.
        frame(0, -6, 6, -1, -0.4f, 0);
        const float pos[3] = {0, 0, 1};
        dsSetColor(1, 0, 0);
        int depth = stack_depth(GL_MODELVIEW_STACK_DEPTH);
        s.draw(pos, 1);
        EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), depth) << s.name;
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << s.name;
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << s.name;
        // (x, y, z) falls on (x - z, y - 0.4 z, 0); the body itself is not drawn.
        Pixel shadow = pixel_at(-1, -0.4f, 0);
        // The colour is matched closely, not just as "not sky": a shadow has one flat tone, and
        // neither the red drawing colour nor the lighting may tint it.
        EXPECT_TRUE(near_colour(shadow, sr, sg, sb)) << s.name << " " << shadow;
        // The cast x is x - z, so a body point at x 0.3 and height 0.7 lands at -0.4. The probe at
        // 0.6 is well clear of that.
        EXPECT_TRUE(is_sky(pixel_at(0.6f, 0, 0))) << s.name;
        render->EndFrame();
    }
}

TEST_F(DrawTest, SphereShadowIsAnEllipseStretchedAlongTheLight)
{
    const float r = 0.5f;
    // The light direction (1, 0.4, 1) has squared length 1 + 0.16 + 1 = 2.16. The light meets the
    // floor at an angle whose sine is 1 / sqrt(2.16), which stretches the radius to 0.5 x 1.47,
    // about 0.73. Across the light the half axis stays 0.5.
    const float along = r * sqrtf(2.16f); // half axis along (1, 0.4)
    // (ux, uy) is the unit vector along the light on the floor, and (-uy, ux) is the one across
    // it, used by the last two probes.
    const float n = sqrtf(1.16f), ux = 1 / n, uy = 0.4f / n;
    frame(1, -3, 8, 1, 0.6f, 0);
    const float pos[3] = {2, 1, 1}; // shadow centre (1, 0.6)
    // No drawing colour is set, because the shadow does not use it; the checks only ask whether a
    // pixel differs from the sky.
    dsDrawSphereD(pos, ZERO, ZERO, IDENTITY_R, r, 1, nullptr, nullptr, nullptr);
    const float cx = 1, cy = 0.6f;
    EXPECT_FALSE(is_sky(pixel_at(cx, cy, 0)));
    // Each half axis is bracketed by a probe at 0.9 of its length, which must be covered, and one
    // at 1.15, which must not. Along the light that is 0.66 and 0.85, across it 0.45 and 0.58. A
    // round shadow of either size would fail one of them.
    EXPECT_FALSE(is_sky(pixel_at(cx + 0.9f * along * ux, cy + 0.9f * along * uy, 0)));
    EXPECT_TRUE(is_sky(pixel_at(cx + 1.15f * along * ux, cy + 1.15f * along * uy, 0)));
    EXPECT_FALSE(is_sky(pixel_at(cx - 0.9f * r * uy, cy + 0.9f * r * ux, 0)));
    EXPECT_TRUE(is_sky(pixel_at(cx - 1.15f * r * uy, cy + 1.15f * r * ux, 0)));
    render->EndFrame();
}

TEST_F(DrawTest, HalfSphereKeepsTheHalfItsKindNamesAndIsNeverAShadow)
{
    // The joint value picks the half: 0 keeps z above zero, 1 below, 2 keeps y below zero, 3
    // above. The eye lies in the cutting plane, so the ray to the cut point stays on the removed
    // side and cannot run into the kept half.
    struct Case {
        int joint;
        float eye[3];
        float kept[3], cut[3];
    };
    const Case cases[] = {
        {0, {0, -5, 0}, {0, 0, 0.6f}, {0, 0, -0.6f}},
        {1, {0, -5, 0}, {0, 0, -0.6f}, {0, 0, 0.6f}},
        {2, {5, 0, 0}, {0, -0.6f, 0}, {0, 0.6f, 0}},
        {3, {5, 0, 0}, {0, 0.6f, 0}, {0, -0.6f, 0}},
    };
    for (const Case &c : cases) {
        // Type 1 means a shadow for the whole shapes, yet here it must give the same lit red half
        // as type 0.
        for (int type : {0, 1}) {
            frame(c.eye[0], c.eye[1], c.eye[2]);
            dsSetColor(1, 0, 0);
            const double pos[3] = {0, 0, 0};
            const double R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
            int depth = stack_depth(GL_MODELVIEW_STACK_DEPTH);
            dsDrawSphereHalfD(pos, R, 1.0f, type, c.joint, nullptr, nullptr, nullptr);
            EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), depth);
            // A clip plane left on would go on cutting whatever is drawn next.
            EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
            Pixel kept = pixel_at(c.kept[0], c.kept[1], c.kept[2]);
            EXPECT_TRUE(is_red(kept)) << "joint " << c.joint << " type " << type << " " << kept;
            EXPECT_TRUE(is_sky(pixel_at(c.cut[0], c.cut[1], c.cut[2])))
                << "joint " << c.joint << " type " << type;
            render->EndFrame();
        }
    }
}

TEST_F(DrawTest, TexturedBoxDepthFunctionFollowsTheDrawingAlpha)
{
    const float pos[3] = {0, 0, 1}, sides[3] = {1, 1, 1};
    frame(0, -5, 1, 0, 0, 1);
    // Half alpha must leave GL_LEQUAL behind and full alpha GL_LESS. The function is read after
    // each draw, so this is the state the next operation receives.
    dsSetColorAlpha(1, 1, 1, 0.5f);
    dsDrawBoxD(pos, ZERO, ZERO, IDENTITY_R, sides, 2, nullptr, nullptr, nullptr, false);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    // dsSetColor also puts alpha back to 1, which is what makes the second box opaque.
    dsSetColor(1, 1, 1);
    dsDrawBoxD(pos, ZERO, ZERO, IDENTITY_R, sides, 2, nullptr, nullptr, nullptr, true);
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    render->EndFrame();
}

TEST_F(DrawTest, FloorMarkersDrawWhereTheySay)
{
    // From above, looking down at the floor.
    frame(0.5f, -4, 7, 0.5f, 0, 0);
    // The markers are coloured red, then blue, then red, and lie apart on the floor, so each probe
    // can only meet its own marker.
    dsSetColor(1, 0, 0);

    // Square outline of side 2 around (1, -0.1) at height 0.01: the edge is
    // drawn, the middle is not.
    dsDrawSquare(1.0f, -0.1f, 0.01f, 45.0f, 1.0f, 2.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    double out[3];
    // The right edge of a side of 2 around x = 1 is at 1 + 2/2 = 2, probed halfway along.
    dsScreenCoords(2.0f, -0.1f, 0.01f, out);
    bool edge = false;
    // A thin line may be rasterised one column to either side of the projected point, so three
    // neighbouring columns are tried.
    for (int dx = -1; dx <= 1; dx++)
        edge = edge || is_red(pixel((int)out[0] + dx, (int)out[1]));
    EXPECT_TRUE(edge) << "the right edge";
    EXPECT_TRUE(is_sky(pixel_at(1.0f, -0.1f, 0.01f)));

    // A ring between radii 0.2 and 0.4 around (-1, 1): closed all round.
    dsSetColor(0, 0, 1);
    const float centre[3] = {-1.0f, 1.0f, 0.01f};
    // The ring starts at 180 degrees and sweeps backwards through a full turn; the eight probes
    // below check that no gap is left.
    dsDrawDisk3d(centre, 0.2f, 0.4f, 32, 2, 180.0f, -360.0f, 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    for (int k = 0; k < 8; k++) {
        double a = k * M_PI / 4;
        // Radius 0.3 is midway between the inner and outer edges, with a probe every 45 degrees.
        Pixel p = pixel_at(-1.0f + 0.3f * (float)cos(a), 1.0f + 0.3f * (float)sin(a), 0.01f);
        // The blue limit is what tells the ring from the sky, whose blue is about 77. The sky's
        // red is about 51 and would pass the limit on red.
        EXPECT_GT(p.b, 200) << "angle " << k * 45 << " " << p;
        EXPECT_LT(p.r, 60);
    }
    EXPECT_TRUE(is_sky(pixel_at(-1.0f, 1.0f, 0.01f)));

    // A 3D line in the drawing colour.
    dsSetColor(1, 0, 0);
    // The line runs at y = -1.5, below both markers, and is probed at its midpoint.
    const float from[3] = {-1.5f, -1.5f, 0.0f}, to[3] = {1.5f, -1.5f, 0.0f};
    dsDrawLineD(from, to, 3.0f);
    EXPECT_TRUE(is_red(pixel_at(0.0f, -1.5f, 0.0f)));
    render->EndFrame();
}

// The polygons an operation sends, in window coordinates.
std::vector<std::vector<float>> feedback(const std::function<void()> &draw)
{
    // If the buffer overflows, glRenderMode returns a negative count; the loop then does not run
    // and the result is empty.
    std::vector<GLfloat> buf(1 << 16);
    // GL requires the buffer to be set before feedback mode is entered. In that mode nothing
    // reaches the window; the clipped and culled primitives are written to the buffer instead.
    glFeedbackBuffer((GLsizei)buf.size(), GL_3D, buf.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode is what returns the number of values written.
    GLint n = glRenderMode(GL_RENDER);
    std::vector<std::vector<float>> polygons;
    for (GLint i = 0; i < n;) {
        if (buf[i] != GL_POLYGON_TOKEN) {
            i++;
            continue;
        }
        // A polygon record is the token, a vertex count, then x, y and z for each vertex because
        // of GL_3D. A triangle thus takes 2 + 3 x 3 = 11 values.
        int count = (int)buf[i + 1];
        polygons.emplace_back(buf.begin() + i + 2, buf.begin() + i + 2 + 3 * count);
        i += 2 + 3 * count;
    }
    return polygons;
}

// The 2D pixel projection: x right, y down.
void go2d()
{
    // Replaces the camera set by frame(), and leaves the modelview matrix current for the drawing
    // that follows.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped to put y = 0 at the upper edge. Feedback coordinates are still
    // counted from the bottom.
    glOrtho(0, W, H, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

TEST_F(DrawTest, DiskCapsItsSlicesRefusesBadShapesAndSweepsFromItsStart)
{
    go2d();
    // The disk has radius 50 around the window's centre, so it lies wholly inside and clipping
    // adds or removes no triangles. A quad counts as two: 16 slices with a fan and one ring give
    // 16 + 32 = 48.
    auto triangles = [](int slices, int loops, float inner, float start, float sweep) {
        return feedback([&] { dsDrawDisk(100, 75, inner, 50, slices, loops, start, sweep, 0); })
            .size();
    };
    // Centre fan only: one triangle per slice.
    EXPECT_EQ(triangles(16, 1, 0.0f, 0, 360), 16u);
    // The slice count is capped, so asking for 1000 gives 255.
    EXPECT_EQ(triangles(1000, 1, 0.0f, 0, 360), 255u);
    // One ring of quads and no fan.
    EXPECT_EQ(triangles(16, 1, 25.0f, 0, 360), 32u);
    // Fan and one ring.
    EXPECT_EQ(triangles(16, 2, 0.0f, 0, 360), 48u);

    // Fewer than two slices, no loops, or an inner radius that is negative or beyond the outer one
    // sends nothing at all.
    for (int slices : {1, 0})
        EXPECT_EQ(triangles(slices, 1, 0.0f, 0, 360), 0u) << slices;
    EXPECT_EQ(triangles(16, 0, 0.0f, 0, 360), 0u);
    EXPECT_EQ(triangles(16, 1, 60.0f, 0, 360), 0u) << "inner beyond outer";
    EXPECT_EQ(triangles(16, 1, -1.0f, 0, 360), 0u);
    // One slice is among the refused shapes, and the last argument asks for additive blending. The
    // refused call must still hand back the matrix stack, the enables and the blend factors as an
    // ordinary one does.
    int depth = stack_depth(GL_MODELVIEW_STACK_DEPTH);
    dsDrawDisk(100, 75, 0, 50, 1, 1, 0, 360, 1);
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), depth);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA) << "the additive blend is undone";

    // Sweep -90 from 30 runs from -60 to 30 degrees: angle 0 points down
    // the screen (+y) and angles grow towards +x.
    std::vector<float> xs, ys;
    // Three slices over 90 degrees put the rim vertices at 30, 0, -30 and -60 degrees.
    for (const auto &tri : feedback([] { dsDrawDisk(100, 75, 0, 50, 3, 1, 30, -90, 0); })) {
        for (int v = 0; v < 3; v++) {
            // Made relative to the disk's centre, with y turned to run downwards as in the 2D
            // projection.
            float x = tri[3 * v] - 100, y = (H - tri[3 * v + 1]) - 75;
            // Skips the fan's centre vertex, which has no angle.
            if (x * x + y * y > 1) {
                xs.push_back(x);
                ys.push_back(y);
            }
        }
    }
    // Angle a sits at (50 sin a, 50 cos a), so 30 degrees is (25, 43.3); half a pixel of error is
    // allowed.
    auto has_angle = [&](double degrees) {
        double a = degrees * M_PI / 180;
        for (size_t i = 0; i < xs.size(); i++)
            if (std::fabs(xs[i] - 50 * sin(a)) < 0.5 && std::fabs(ys[i] - 50 * cos(a)) < 0.5)
                return true;
        return false;
    };
    EXPECT_TRUE(has_angle(30));
    EXPECT_TRUE(has_angle(-60));
    // A vertex at 60 would mean the sweep ran the wrong way, from 30 up to 120; one at -90 would
    // mean the start angle was ignored.
    EXPECT_FALSE(has_angle(60));
    EXPECT_FALSE(has_angle(-90));
}

TEST_F(DrawTest, RingOnTheFloorClosesItsStripAndANegativeCountDrawsNothing)
{
    frame(0, -5, 5);
    const float centre[3] = {0, 0, 0.01f};
    auto triangles = [&](int slices) {
        // The strip must repeat its first pair of vertices at the end. Without that, 12 slices
        // would give 11 quads and 22 triangles, leaving a gap.
        return feedback([&] { dsDrawDisk3d(centre, 0.5f, 1.0f, slices, 1, 0, 360, 0); }).size();
    };
    EXPECT_EQ(triangles(12), 24u) << "13 pairs of vertices make 12 quads";
    EXPECT_EQ(triangles(-3), 0u);
    render->EndFrame();
}

TEST_F(DrawTest, OverlayPassKeepsTheFieldOfViewAndTheNearPlane)
{
    // near_plane is read from RenderBasic, hence the cast.
    RenderBasic *basic = dynamic_cast<RenderBasic *>(render);
    ASSERT_NE(basic, nullptr);
    dsSetFov(70.0f);
    // No figure near the camera: the farthest near-plane band.
    render->EndAll();
    // An assert, because the near plane worked out from the matrix below is compared with this
    // same value.
    ASSERT_EQ(basic->near_plane, 5.0f);
    auto projection = [] {
        std::vector<float> m(16);
        glGetFloatv(GL_PROJECTION_MATRIX, m.data());
        return m;
    };
    std::vector<float> before = projection();
    float target[3] = {0, 0, 1}, xy[2] = {10, 60}, size[2] = {50, 50};
    // Only the ortho pass is left explicitly, so dsExitOrtho must bring back the full window's
    // viewport as well as the projection.
    dsEnterViewport(xy, size, target);
    dsEnterOrtho();
    dsExitOrtho();
    std::vector<float> after = projection();
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(after[i], before[i]) << i;
    // For a perspective matrix, element 5 is the cotangent of half the vertical field of view: 1 /
    // tan(35 degrees), about 1.428.
    EXPECT_NEAR(after[5], 1.0f / tanf(35.0f * (float)M_PI / 180.0f), 1e-4);
    // Element 10 is -(f + n) / (f - n) and element 14 is -2fn / (f - n). Taking 1 from the first
    // gives -2f / (f - n), so the quotient is n.
    EXPECT_NEAR(after[14] / (after[10] - 1.0f), 5.0f, 1e-3) << "the near plane";
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
}

TEST_F(DrawTest, Shapes2dDrawInWindowPixelsAndTheFilledOneLeavesDepthTestingOff)
{
    frame(0, -5, 0);
    // The frame is begun first to clear the window to the sky, and only then is its camera
    // replaced by pixel coordinates.
    go2d();
    dsSetColor(1, 0, 0);
    dsDrawFilledSquare2D(10, 20, 60, 50);
    // Code that draws after the filled square inherits this and must turn depth testing on again
    // if it needs it.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(is_red(pixel(30, 30)));
    // One pixel inside the far corner at (60, 50), which shows the arguments are two corners and
    // not a corner and a size.
    EXPECT_TRUE(is_red(pixel(59, 49)));
    EXPECT_TRUE(is_sky(pixel(65, 30)));
    EXPECT_TRUE(is_sky(pixel(30, 55)));

    dsSetColor(0, 0, 1);
    dsDrawLine2D(100, 10, 100, 100, 3);
    EXPECT_GT(pixel(100, 50).b, 150);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));

    // The outline leaves front faces filled and depth testing on.
    dsDrawSquare2D(120, 20, 180, 80);
    GLint mode[2];
    // GL returns the front mode and then the back mode; only the front one is checked.
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(is_sky(pixel(150, 50))) << "an outline, not a fill";
    render->EndFrame();
}

TEST_F(DrawTest, TwoSidedTriangleShowsFromBothSides)
{
    float a[3] = {-1, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 0, 1.5f};
    // The same vertices wind the opposite way when seen from the other side, so with culling left
    // on one of the two views would show only sky.
    for (float eye_y : {-5.0f, 5.0f}) {
        frame(0, eye_y, 0.5f, 0, 0, 0.5f);
        dsSetColor(1, 0, 0);
        dsDrawTri(a, b, c);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        // Only "not sky" is asked, because the shade may differ between the side facing the light
        // and the other.
        EXPECT_FALSE(is_sky(pixel_at(0, 0, 0.5f))) << eye_y;
        render->EndFrame();
    }
}

TEST_F(DrawTest, BlobsAndQuadsFaceTheCameraInsideTheBloodBracket)
{
    // A slanting view, so a sprite fixed to a world axis would not pass for one that faces the
    // camera.
    frame(3, -4, 2, 0, 0, 1);
    dsSetColor(1, 0, 0);
    dsEnterBlob();
    dsPrepareBloodDrawing();
    // Inside the bracket one extra texture matrix is on the stack; dsUnPrepareBloodDrawing must
    // take it off again.
    EXPECT_EQ(stack_depth(GL_TEXTURE_STACK_DEPTH), 2);
    const double pos[3] = {0, 0, 1}, vel[3] = {0, 0, 0};
    dsDrawBlobD(pos, vel, 0.3f, 0);
    dsDrawQuad(1.0f, 1.0f, 1.0f, 0.3f);
    dsUnPrepareBloodDrawing();
    EXPECT_EQ(stack_depth(GL_TEXTURE_STACK_DEPTH), 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // Each sprite faces the camera; beyond its radius nothing is drawn.
    EXPECT_TRUE(is_red(pixel_at(0, 0, 1)));
    EXPECT_TRUE(is_red(pixel_at(1, 1, 1)));
    // The probe is 0.6 above the centre, twice the sprite's radius.
    EXPECT_TRUE(is_sky(pixel_at(0, 0, 1.6f)));
    render->EndFrame();
}

TEST_F(DrawTest, OutlineBoxScalesTheWireCubeByItsHalfExtents)
{
    frame(0, -5, 0);
    dsSetColor(1, 0, 0);
    // Half extents, so the box reaches x = 1. Read as full sides, its edge would be at 0.5 and the
    // probe below would miss it.
    const float pos[3] = {0, 0, 0}, half[3] = {1.0f, 0.5f, 0.5f};
    render->AABB(pos, half, IDENTITY_R);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    double out[3];
    // Halfway up the vertical edge where the right side meets the face nearest the eye.
    dsScreenCoords(1.0f, -0.5f, 0.0f, out);
    bool edge = false;
    for (int dx = -1; dx <= 1; dx++)
        edge = edge || is_red(pixel((int)out[0] + dx, (int)out[1]));
    EXPECT_TRUE(edge) << "the vertical edge at x = 1";
    EXPECT_TRUE(is_sky(pixel_at(0, -0.5f, 0))) << "a wire frame";
    render->EndFrame();
}

TEST_F(DrawTest, JointIndicatorSpritesRunAroundTheJointAxis)
{
    // Camera at the origin looking down -z with a unit orthographic view:
    // window x is linear in eye x.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const double pos[3] = {0, 0, -5};
    const double R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // Sprite 10 stands at 150 degrees, 0.5 from the joint, moved 0.05 in x
    // and spanning 0.1 to the left of that point.
    auto first_sprite_x = [&](const float *axis) {
        // Feedback gives the sprites' corners directly, so the check does not depend on what they
        // look like.
        auto polygons = feedback([&] { render->JointAxisIndicator(pos, R, axis, 0.0f, 0.5f); });
        EXPECT_EQ(polygons.size(), 20u) << "ten quads";
        float hi = -1e9f;
        // The first quad arrives as the first two triangles; its largest x is the right edge.
        for (int p = 0; p < 2 && p < (int)polygons.size(); p++)
            for (int v = 0; v < 3; v++)
                hi = std::max(hi, polygons[p][3 * v]);
        // Undoes the viewport: window x from 0 to W maps back to eye x from -1 to 1.
        return hi / W * 2 - 1;
    };
    const float about_z[3] = {0, 0, 1}, about_x[3] = {1, 0, 0};
    // 0.5 x cos(150 degrees) + 0.05 is about -0.383.
    EXPECT_NEAR(first_sprite_x(about_z), 0.5f * cosf(150 * (float)M_PI / 180) + 0.05f, 0.02f);
    // Around the x axis the sprites circle in the y-z plane, so only the shift of 0.05 is left in
    // x.
    EXPECT_NEAR(first_sprite_x(about_x), 0.05f, 0.02f) << "turned onto the x axis";
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), 1);
}

TEST_F(DrawTest, ColourCallsKeepTheDrawingColourAndTheShadowMatrixFlattensAlongTheLight)
{
    dsSetColorAlpha(1, 0, 0, 0.5f);
    // Changes the three colour channels but keeps the alpha of 0.5 set just before, both in
    // drawing_color and in GL's current colour.
    dsSetColorKeepAlpha(0, 1, 0);
    EXPECT_EQ(drawing_color[1], 1.0f);
    EXPECT_EQ(drawing_color[3], 0.5f);
    float current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[3], 0.5f);
    dsSetColor(0, 0, 1);
    EXPECT_EQ(drawing_color[3], 1.0f);

    // An opaque drawing colour leaves the blend factors as they were.
    glBlendFunc(GL_ONE, GL_ZERO);
    // GL_ONE was set as a marker: if the call replaced the factors, the value read back would
    // differ.
    render->setupDrawingMode();
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // The light sits at (1, 0.4, 1) for an eye at the origin.
    glMatrixMode(GL_MODELVIEW);
    // GL transforms a light position by the modelview matrix in force when it is set. With the
    // identity, the value read back is the one passed in.
    glLoadIdentity();
    for (int i = 0; i < 3; i++)
        lookfrom[i] = 0.0f;
    render->setUpNormalLighting();
    float light[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, light);
    EXPECT_FLOAT_EQ(light[0], 1.0f);
    EXPECT_FLOAT_EQ(light[1], 0.4f);
    EXPECT_FLOAT_EQ(light[2], 1.0f);
    // A w of zero makes the light directional, so shadows are cast along parallel lines.
    EXPECT_FLOAT_EQ(light[3], 0.0f);

    // Pushes a modelview matrix and leaves it for the caller to pop, as done below once it is
    // read.
    render->setShadowTransform();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    // With height 2, the point moves by 2 along the light to the floor: (3 - 2, 4 - 0.8, 0) = (1,
    // 3.2, 0).
    const float p[4] = {3, 4, 2, 1};
    float q[3];
    for (int r = 0; r < 3; r++)
        q[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
    EXPECT_FLOAT_EQ(q[0], 1.0f);
    EXPECT_FLOAT_EQ(q[1], 3.2f);
    EXPECT_FLOAT_EQ(q[2], 0.0f);
}

// Records which strands the hair drawing hands to the one-strand slot.
class HairRecorder : public RenderBasic
{
  public:
    void DrawSingleHair(HairPoint *points, custom_hair_t *hair, int colour, float alpha, int player,
                        VECTOR root, MATRIX m, int index, bool shadow) override
    {
        // The strand's start is kept as a distance in points from first, which must therefore be
        // set before Hair is called. The base method still draws, so the strand goes through the
        // real code.
        strands.push_back({index, (int)(points - first)});
        RenderBasic::DrawSingleHair(points, hair, colour, alpha, player, root, m, index, shadow);
    }
    void SetMaterialColor(float r, float g, float b, float a) override
    {
        // A material is recorded only when a strand gets as far as being coloured, so an empty
        // list shows that it was refused.
        materials.push_back({r, g, b, a});
        RenderBasic::SetMaterialColor(r, g, b, a);
    }
    HairPoint *first = nullptr;
    std::vector<std::pair<int, int>> strands;
    std::vector<std::vector<float>> materials;
};

custom_hair_t strand(int enabled, int segments = 5, int slices = 5, int colorid = 0)
{
    // Zeroed first, so fields not set below have a known value.
    custom_hair_t h = {};
    h.enabled = enabled;
    h.segments = segments;
    h.slices = slices;
    h.radius_start = 0.09f;
    h.radius_end = 0.01f;
    h.colorid = colorid;
    h.texture_mode = 0;
    return h;
}

TEST_F(DrawTest, HairDrawsActiveStrandsOnlyWhenTheFirstIsActive)
{
    dsStopGraphics(); // one renderer at a time
    HairRecorder rec;
    std::vector<HairPoint> points(64);
    rec.first = points.data();
    VECTOR root = {0, 0, 1};
    MATRIX m = {};

    // The first strand decides for all: while it is disabled, the two enabled ones after it are
    // not drawn either.
    custom_hair_t off_first[3] = {strand(0), strand(1), strand(1)};
    rec.Hair(points.data(), off_first, 0, 1.0f, 0, root, m, 10, 3, false);
    EXPECT_TRUE(rec.strands.empty());

    custom_hair_t mixed[3] = {strand(1), strand(0), strand(1)};
    rec.Hair(points.data(), mixed, 0, 1.0f, 0, root, m, 10, 0, false);
    EXPECT_TRUE(rec.strands.empty()) << "no strands counted";
    rec.Hair(points.data(), mixed, 0, 1.0f, 0, root, m, 10, 3, false);
    ASSERT_EQ(rec.strands.size(), 2u);
    EXPECT_EQ(rec.strands[0], std::make_pair(0, 0));
    // The disabled strand still takes up its points, so with a stride of 10 strand 2 starts at 2 x
    // 10 = 20.
    EXPECT_EQ(rec.strands[1], std::make_pair(2, 20)) << "stride points apart";
}

TEST_F(DrawTest, HairStrandColourAndTheSettingsItRefuses)
{
    dsStopGraphics(); // one renderer at a time
    HairRecorder rec;
    std::vector<HairPoint> points(16);
    VECTOR root = {0, 0, 1};
    MATRIX m = {};
    struct Case {
        custom_hair_t hair;
        // A colour other than zero wins over the strand's own colorid, zero falls back to colorid,
        // and a colorid of zero becomes palette entry 1.
        int colour;
        int want; // palette id of the material, -1 nothing drawn
    };
    // The accepted rows include 2 segments with 3 slices. The refused ones have 1 or 11 segments,
    // 2 or 11 slices, colour 500 or a colorid of -4.
    const Case cases[] = {
        {strand(1, 5, 5, 7), 3, 3},   {strand(1, 5, 5, 7), 0, 7},   {strand(1, 5, 5, 0), 0, 1},
        {strand(1, 2, 3, 0), 0, 1},   {strand(1, 1, 5, 0), 0, -1},  {strand(1, 11, 5, 0), 0, -1},
        {strand(1, 5, 2, 0), 0, -1},  {strand(1, 5, 11, 0), 0, -1}, {strand(1, 5, 5, 0), 500, -1},
        {strand(1, 5, 5, -4), 0, -1},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so that the count below belongs to this strand alone.
        rec.materials.clear();
        custom_hair_t h = c.hair;
        rec.DrawSingleHair(points.data(), &h, c.colour, 0.5f, 0, root, m, 0, true);
        if (c.want < 0) {
            EXPECT_TRUE(rec.materials.empty()) << c.hair.segments << " " << c.hair.slices;
            continue;
        }
        ASSERT_EQ(rec.materials.size(), 1u);
        const float *rgb = get_color3f(c.want);
        EXPECT_EQ(rec.materials[0][0], rgb[0]) << c.want;
        EXPECT_EQ(rec.materials[0][1], rgb[1]) << c.want;
        // The alpha argument reaches the material, while red and green come from the palette.
        EXPECT_EQ(rec.materials[0][3], 0.5f);
        EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), 1);
    }
}

} // namespace

namespace
{
// A capsule's side faces the viewer the same way whatever its length and
// radius, so the lit colour at its middle must not depend on how unevenly
// the unit capsule was scaled to draw it.
TEST_F(DrawTest, UnevenlyScaledCapsuleIsLitLikeAnEvenOne)
{
    // The first case is the reference. The others are a long thin capsule and a short fat one,
    // which need very different scales along and across.
    struct Case {
        float length, radius;
    } cases[] = {{0.6f, 0.3f}, {1.6f, 0.1f}, {0.2f, 0.5f}};
    std::vector<Pixel> seen;
    for (const Case &k : cases) {
        frame(0, -5, 1, 0, 0, 1);
        const float pos[3] = {0, 0, 1};
        dsSetColor(0.5f, 0.3f, 0.1f);
        dsDrawCappedCylinderD(pos, ZERO, ZERO, IDENTITY_R, k.length, k.radius, 0, nullptr, nullptr,
                              nullptr);
        seen.push_back(pixel_at(0, 0, 1));
        render->EndFrame();
    }
    // The tolerance is 12 steps in 255, wider than the default, to allow for small shading
    // differences between the shapes.
    for (size_t i = 1; i < seen.size(); i++)
        EXPECT_TRUE(
            near_colour(seen[i], seen[0].r / 255.0f, seen[0].g / 255.0f, seen[0].b / 255.0f, 12))
            << "length " << cases[i].length << " radius " << cases[i].radius << ": " << seen[i]
            << " against " << seen[0];
    // If all the capsules were washed out to white they would still match each other, so the low
    // blue of the reference is checked on its own.
    EXPECT_LT(seen[0].b, 200) << "a brown side is not drawn white";
}
} // namespace
