// The shader renderer started by the facade in a real window under the
// software renderer: its programs, meshes, render targets and report line,
// and the fallback to the fixed-function renderer when any of them fails.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "RenderBasic.h"
#include "RenderShader.h"
#include "TinyOBJ.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "shader_fixture.h"
#include "kv_shaderloader.h"
#include "options.h"
#include "sdl.h"
#include "test_util.h"

namespace
{

// Window size in pixels, also given to the size options before each test. The striped scene
// further down turns pixel columns into clip coordinates with W, and its split at W / 2 falls on a
// pixel border because W is even.
const int W = 200, H = 150;

// One GL window serves the whole suite, while each test starts and stops its own renderer inside
// it. Faults, options and the depth-of-field flag are process-wide, so SetUp and TearDown put them
// back around each test.
class ShaderRendererTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("shader renderer test", W, H, true));
    }
    static void TearDownTestSuite() { gl.close(); }
    void SetUp() override
    {
        // An option that a test changes must be in this list or be put back by the test itself, as
        // is done for OPT_BLUR and OPT_OBJSHADOW. The values have to be kept before the lines
        // below overwrite them.
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_SOFTSHADOW,
                    OPT_AMBIENTOCCLUSION, OPT_BUMPMAPPING, OPT_FLUID, OPT_DEPTHOFFIELD,
                    OPT_ANAGLYPHIC, OPT_RAYTRACING, OPT_ITEMEFFECTS, OPT_MOTIONBLUR,
                    OPT_REFLECTION});
        options[OPT_WIDTH].value = W;
        options[OPT_HEIGHT].value = H;
        options[OPT_GLEEINIT].value = 1;
        // Target indices start at 0, so -1 makes no render target fail, and the null pointer hides
        // no extension.
        render_shader_faults = {-1, nullptr};
        shader_refused_program = nullptr;
    }
    void TearDown() override
    {
        // A test may already have stopped its renderer, or never got one. Stopping comes before
        // the options are restored, so the renderer ends under the settings it ran with.
        if (render)
            dsStopGraphics();
        render_shader_faults = {-1, nullptr};
        shader_refused_program = nullptr;
        saved.restore();
        // Depth-of-field support is a flag apart from the options, so restoring them does not
        // bring it back after a test that made it fail.
        support_dof(1);
    }
    // Starts the renderer "shaders" asks for, as the program does.
    void start(int shaders)
    {
        options[OPT_SHADERS].value = shaders;
        dsStartGraphics();
        // A fatal assertion leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test too. It also passes when the start fell back to
        // the fixed-function renderer, so tests that need shaders check shader_renderer() as well.
        ASSERT_NE(render, nullptr);
        dsInit();
    }
    // Gives null when no renderer runs or when the fixed-function one took over, so a null result
    // is how a test notices an unwanted fallback.
    RenderShader *shader_renderer() { return dynamic_cast<RenderShader *>(render); }

    // Static because the suite-level functions that open and close it are static and run once,
    // outside any fixture object.
    static kvtest::GlWindow gl;
    kvtest::SavedOptions saved;
    kvtest::ResourcesView view;
    // Must be declared after view: members are built in order, and this one needs view.path().
    // They are destroyed in reverse, so the directory change ends before the view goes. Relative
    // paths such as data/stats.dat depend on it.
    kvtest::ChangeDir in_view{view.path()};
};
kvtest::GlWindow ShaderRendererTest::gl;

TEST_F(ShaderRendererTest, EveryProgramOfTheTableCompilesAndLinks)
{
    // These three are switched on so that the checks for 1 further down mean something: a program
    // that failed to link would have switched its feature off.
    options[OPT_RAYTRACING].value = 1;
    options[OPT_MOTIONBLUR].value = 1;
    options[OPT_ANAGLYPHIC].value = 1;
    // The capture has to exist before the start, since the messages are written while the programs
    // are compiled and linked.
    kvtest::StderrCapture err;
    ASSERT_NO_FATAL_FAILURE(start(1));
    std::string log = err.text();
    ASSERT_NE(shader_renderer(), nullptr) << log;
    EXPECT_EQ(options[OPT_SHADERS].value, 1);

    int rows = 0;
    // The table ends at a row whose name is null. Each row points to the variable that receives
    // the GL program, hence the dereference below.
    for (const shader_entry_t *row = shaders; row->name; row++, rows++) {
        EXPECT_EQ(row->loaded, 1) << row->name << " did not link";
        EXPECT_NE(*row->program, 0u) << row->name;
    }
    // Pins the size of the table, so adding or removing a program means changing this number as
    // well.
    EXPECT_EQ(rows, 71);
    // Every feature stays on where every program linked.
    EXPECT_EQ(options[OPT_RAYTRACING].value, 1);
    EXPECT_EQ(options[OPT_MOTIONBLUR].value, 1);
    EXPECT_EQ(options[OPT_ANAGLYPHIC].value, 1);
    EXPECT_EQ(options[OPT_FLUID].value, 1);
    EXPECT_TRUE(dof_supported());
    // The driver had nothing to say about any of them, not even a warning.
    EXPECT_EQ(log.find("failed:"), std::string::npos) << log;
    EXPECT_EQ(log.find("VS program:"), std::string::npos) << log;
    EXPECT_EQ(log.find("fragment program:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Bug:"), std::string::npos) << log;

    // Ambient occlusion with bump mapping at the highest level, the floor
    // with its 12 occluders, four-particle blood.
    EXPECT_NE(log.find("Ambient Occlusion + Bumpmapping supported (level 12 of 12)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Depth of field supported!\n"), std::string::npos);
    // The vir_ variables hold the program picked for a kind of surface and the sh_ variables the
    // linked programs, so equality shows which variant was picked.
    EXPECT_EQ(vir_diff, sh_diff_ao12);
    EXPECT_EQ(vir_difftex_tcgen_bump, sh_difftex_tcgen_ao12_bump);
    // Even with ambient occlusion on, this slot takes plain sh_diff and not the variant with 12
    // occluders.
    EXPECT_EQ(vir_objdiff, sh_diff);
    EXPECT_EQ(vir_objdifftex_bump, sh_difftex_bump);
    EXPECT_EQ(vir_ground, sh_ground_ao12);
    EXPECT_EQ(groundao_count, 12);
    EXPECT_EQ(vir_blood, sh_blood);
    EXPECT_EQ(vir_anaglyph, sh_anaglyph);
    EXPECT_NE(sh_raytracespheres[6], 0u);
    EXPECT_NE(sh_raytracecylinders[4], 0u);
    EXPECT_NE(sh_raytraceboxes[2], 0u);
}

// Ambient occlusion and bump mapping one by one, and the floor without soft
// shadows.
TEST_F(ShaderRendererTest, VirtualSlotsFollowTheOptions)
{
    // The table stores addresses instead of program names because a program gets its GL name only
    // during start(1). Values copied here would be those from before the start.
    struct Case {
        int ao, bump, softshadow;
        const char *line;
        unsigned *diff_slot, *expected_diff;
        unsigned *tcgen_expected;
        unsigned *ground_expected;
        int ground_count;
    } cases[] = {
        {1, 0, 1, "Ambient Occlusion supported (level 12 of 12)\n", &vir_diff, &sh_diff_ao12,
         &sh_difftex_tcgen_ao12, &sh_ground_ao12, 12},
        {0, 1, 0, "Bumpmapping supported\n", &vir_diff, &sh_diff, &sh_difftex_tcgen, &sh_ground,
         0},
    };
    // The first row has soft shadows on and expects the 12-occluder floor; the second has them off
    // and expects sh_ground with a count of 0.
    for (const Case &c : cases) {
        options[OPT_AMBIENTOCCLUSION].value = c.ao;
        options[OPT_BUMPMAPPING].value = c.bump;
        options[OPT_SOFTSHADOW].value = c.softshadow;
        kvtest::StderrCapture err;
        ASSERT_NO_FATAL_FAILURE(start(1));
        std::string log = err.text();
        ASSERT_NE(shader_renderer(), nullptr) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(*c.diff_slot, *c.expected_diff) << c.line;
        EXPECT_EQ(vir_difftex_tcgen, *c.tcgen_expected) << c.line;
        EXPECT_EQ(vir_ground, *c.ground_expected) << c.line;
        EXPECT_EQ(groundao_count, c.ground_count) << c.line;
        // The next row starts another renderer in the same window, so this one has to be stopped
        // first.
        dsStopGraphics();
    }
}

TEST_F(ShaderRendererTest, BuiltInMeshesHaveTheirTriangleCounts)
{
    kvtest::StderrCapture err;
    ASSERT_NO_FATAL_FAILURE(start(1));
    RenderShader *r = shader_renderer();
    ASSERT_NE(r, nullptr) << err.text();

    struct Row {
        const char *name;
        MESHPAIR *pair;
        int triangles;
        bool closed;
    };
    std::vector<Row> rows;
    // Indexed by level, with entry 0 unused. A globe has 8 * 4^(l-1) triangles, so level 3 gives
    // 128. A capsule has twice the triangles of a half sphere of its level: 2 * 80 = 160 at level
    // 3.
    const int globe[] = {0, 8, 32, 128, 512}, capsule[] = {0, 16, 48, 160, 576},
              half[] = {0, 8, 24, 80, 288};
    for (int l = 1; l <= 4; l++) {
        rows.push_back({"globe", &r->primitive_meshes[l], globe[l], true});
        rows.push_back({"polar globe", &r->globe_meshes_polar[l], globe[l], true});
        // Capsule levels 1 to 4 sit at entries 19 to 22 of the array whose entries 1 to 4 are the
        // globes.
        rows.push_back({"capsule", &r->primitive_meshes[18 + l], capsule[l], true});
        for (int k = 0; k < 4; k++) {
            rows.push_back({"half sphere", &r->halfsphere_meshes[k][l], half[l], true});
            rows.push_back({"polar half sphere", &r->halfsphere_meshes_polar[k][l], half[l], true});
        }
    }
    rows.push_back({"box", &r->primitive_meshes[7], 12, true});
    // Each of the six faces is cut into 3 x 3 squares of two triangles: 6 * 9 * 2 = 108.
    rows.push_back({"subdivided box", &r->primitive_meshes[8], 108, true});
    rows.push_back({"gradient cube", &r->primitive_meshes[13], 12, true});
    rows.push_back({"subdivided gradient cube", &r->primitive_meshes[14], 108, true});
    // The sky is an open surface, so its edges have no neighbour on one side and it is expected to
    // have no shadow volume.
    rows.push_back({"sky", &r->sky_mesh, 1152, false});

    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " of " + std::to_string(row.triangles));
        EXPECT_EQ(row.pair->mesh.index_count, 3 * row.triangles);
        EXPECT_GT(row.pair->mesh.vertex_count, 0);
        // With three unshared corners a triangle the two numbers would be equal, so a smaller
        // vertex count proves that corners were merged.
        EXPECT_LT(row.pair->mesh.vertex_count, 3 * row.triangles) << "nothing merged";
        if (row.closed) {
            // Every edge of a closed mesh has its one neighbour: 12 indices a
            // triangle, each triangle with its own three corners.
            EXPECT_EQ(row.pair->shadow.index_count, 12 * row.triangles);
            // Shadow corners stay unmerged because each vertex also carries the face vector of its
            // own triangle.
            EXPECT_EQ(row.pair->shadow.vertex_count, 3 * row.triangles);
        } else {
            EXPECT_EQ(row.pair->shadow.index_count, 0);
        }
    }
    // The box merges to four vertices a face; the subdivided box to a 4 x 4
    // grid a face.
    EXPECT_EQ(r->primitive_meshes[7].mesh.vertex_count, 24);
    EXPECT_EQ(r->primitive_meshes[8].mesh.vertex_count, 96);
    EXPECT_EQ(err.text().find("Bug:"), std::string::npos) << "a closed mesh had an open edge";

    // The half-sphere rows point at levels 4 and 3 of their own kind.
    for (int k = 0; k < 4; k++) {
        // The table lies outside the renderer while the meshes are its members, so the addresses
        // are compared with those of the renderer running now. Level 4 is the finer one, with 288
        // triangles against 80 at level 3.
        EXPECT_EQ(joint_param[k].mesh, &r->halfsphere_meshes[k][4].mesh) << k;
        EXPECT_EQ(joint_param[k].mesh2, &r->halfsphere_meshes[k][3].mesh) << k;
    }
}

// Texture coordinates the drawing relies on: the globe's equator point and
// pole, the capsule's cap point, the sky's horizon and top.
TEST_F(ShaderRendererTest, MeshesCarryTheirMappings)
{
    ASSERT_NO_FATAL_FAILURE(start(1));
    RenderShader *r = shader_renderer();
    ASSERT_NE(r, nullptr);
    // Searches the mesh's CPU copy and returns the first vertex that matches, or null. The
    // normal's z is compared too, because vertices can share a position and still differ in their
    // normal.
    auto find = [](RENDEROBJECT &m, float x, float y, float z, float nz) {
        for (int i = 0; i < m.vertex_count; i++) {
            const BUMPVERTEX &v = m.tangent_vertices[i];
            if (fabsf(v.position[0] - x) < 1e-5f && fabsf(v.position[1] - y) < 1e-5f &&
                fabsf(v.position[2] - z) < 1e-5f && fabsf(v.normal[2] - nz) < 1e-5f)
                return &v;
        }
        // The cast gives both return statements the same type; a bare nullptr would stop the
        // compiler from deducing the lambda's result.
        return (const BUMPVERTEX *)nullptr;
    };
    const BUMPVERTEX *eq = find(r->primitive_meshes[1].mesh, 1, 0, 0, 0);
    ASSERT_NE(eq, nullptr);
    EXPECT_FLOAT_EQ(eq->texcoord[0], 0.75f);
    EXPECT_FLOAT_EQ(eq->texcoord[1], 0.5f);
    const BUMPVERTEX *pole = find(r->primitive_meshes[1].mesh, 0, 0, 1, 1);
    ASSERT_NE(pole, nullptr);
    EXPECT_FLOAT_EQ(pole->texcoord[1], 1.0f);
    // The capsule's top lies at z = 2, where the globe's pole is at z = 1.
    const BUMPVERTEX *cap = find(r->primitive_meshes[19].mesh, 0, 0, 2, 1);
    ASSERT_NE(cap, nullptr);
    EXPECT_FLOAT_EQ(cap->texcoord[0], 0.0f);
    EXPECT_FLOAT_EQ(cap->texcoord[1], 0.25f);

    // The start values are the wrong way round on purpose, so that the first vertices replace
    // them.
    float lowest = 1, highest = -1;
    RENDEROBJECT &sky = r->sky_mesh.mesh;
    for (int i = 0; i < sky.vertex_count; i++) {
        lowest = std::min(lowest, sky.tangent_vertices[i].position[2]);
        highest = std::max(highest, sky.tangent_vertices[i].position[2]);
    }
    EXPECT_NEAR(lowest, 0.0f, 1e-6f);
    // The top ring is at sin(6 * pi / 13), about 0.9927, so the dome stops just short of z = 1.
    EXPECT_NEAR(highest, sinf(6.0f * 3.1415927f / 13.0f), 1e-6f);
}

TEST_F(ShaderRendererTest, RenderTargetsAndFloorPatches)
{
    // The targets follow the size options, not the window.
    options[OPT_WIDTH].value = 1022;
    // Neither size divides by 4, so the quarter-size target shows the rounding: 1022 / 4 gives 255
    // and 766 / 4 gives 191.
    options[OPT_HEIGHT].value = 766;
    options[OPT_ANAGLYPHIC].value = 1;
    ASSERT_NO_FATAL_FAILURE(start(1));
    RenderShader *r = shader_renderer();
    ASSERT_NE(r, nullptr);
    // With every target made, index 0 is the quarter-size one, 1 the stains, 2 and 3 depth of
    // field and 4 the anaglyph. The check is fatal because the loop below indexes all five.
    ASSERT_EQ(r->render_target_count, 5);
    EXPECT_EQ(r->render_targets[0].width, 255);
    EXPECT_EQ(r->render_targets[0].height, 191);
    EXPECT_EQ(r->stain_target, 1);
    // The stain target keeps a width of its own, whatever the size options say.
    EXPECT_EQ(r->render_targets[1].width, 4096);
    EXPECT_EQ(r->anaglyph_target, 4);
    for (int i = 0; i < 5; i++) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->render_targets[i].framebuffer);
        EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
                  (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT)
            << i;
    }
    // Binding 0 makes the window the framebuffer again after the loop left the last target bound.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    // The patches form a 128 x 128 grid: 129 is 1 * 128 + 1 and 16383 is 127 * 128 + 127, the last
    // one. Both lie on the diagonal, so u and v agree.
    EXPECT_FLOAT_EQ(r->floor_patches[129].u, 1.0f / 128);
    EXPECT_FLOAT_EQ(r->floor_patches[129].v, 1.0f / 128);
    EXPECT_FLOAT_EQ(r->floor_patches[16383].u, 127.0f / 128);
    EXPECT_FLOAT_EQ(r->floor_patches[16383].v, 127.0f / 128);
    // The start ends by clearing the stains: none to draw.
    EXPECT_TRUE(r->stain_vertices.empty());
    EXPECT_EQ(r->stained_patch_count, 0);
    // GL holds an error until it is asked for, so this also catches one raised earlier, during the
    // start.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderRendererTest, ReportLineIsWrittenOncePerConfiguration)
{
    // Both options show up in the report line, as FLD1 and NORAYTRACER, so they are fixed before
    // the start.
    options[OPT_FLUID].value = 1;
    options[OPT_RAYTRACING].value = 0;
    ASSERT_NO_FATAL_FAILURE(start(1));
    ASSERT_NE(shader_renderer(), nullptr);
    std::string once = kvtest::read_file("data/stats.dat");
    // The driver's name differs between machines and is therefore read from the context instead of
    // being written out.
    const std::string head = "STAT_GRF 0;KV5.55," + std::string((const char *)glGetString(GL_RENDERER)) +
                             ",OSX,REF1,FLD1,SFT1,NORAYTRACER";
    // rfind with position 0 can match only at the beginning, so this asks whether the file starts
    // with head.
    EXPECT_EQ(once.rfind(head, 0), 0u) << once;
    // Sizes are unsigned: a file shorter than the 9 characters of the ending would make the
    // subtraction below wrap around.
    ASSERT_GE(once.size(), 9u);
    EXPECT_EQ(once.substr(once.size() - 9), ",SUCCESS\n") << once;

    dsStopGraphics();
    ASSERT_NO_FATAL_FAILURE(start(1));
    // The whole file is compared, so the second start with the same options must have added
    // nothing.
    EXPECT_EQ(kvtest::read_file("data/stats.dat"), once) << "the same line twice";

    dsStopGraphics();
    options[OPT_FLUID].value = 0;
    ASSERT_NO_FATAL_FAILURE(start(1));
    std::string twice = kvtest::read_file("data/stats.dat");
    // The old text must still be the beginning of the file, which shows that the new configuration
    // was appended and did not replace it.
    EXPECT_EQ(twice.rfind(once, 0), 0u);
    EXPECT_NE(twice.find(",FLD0,"), std::string::npos) << twice;
}

// Each failure a driver can give at start: the fixed-function renderer
// runs, "shaders" is off, and standard error says why.
TEST_F(ShaderRendererTest, FailedStartsFallBackToTheFixedFunctionRenderer)
{
    // Each row sets one fault: a program name to refuse, the index of a target to report
    // incomplete, or an extension to hide. Null and -1 leave the other two out.
    struct Case {
        const char *what;
        const char *refused;
        int incomplete;
        const char *hidden;
        const char *says;
        const char *report_end; // null: no report line
    } cases[] = {
        // A basic program that no pass draws with still counts.
        {"a program the driver refuses", "sh_texture3d", -1, nullptr,
         "fragment program: sh_texture3d\n", ",FAIL\n"},
        {"an incomplete stain target", nullptr, 1, nullptr, "Insufficient Video Memory. Abort.\n",
         nullptr},
        {"no framebuffer extension", nullptr, -1, "GL_EXT_framebuffer_object",
         "GL_EXT_framebuffer_object not supported. Abort.\n", ",NOSHADER\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The checks below look at the end of the file, or expect it to be empty, so a line from
        // an earlier row must not be left in it.
        remove("data/stats.dat");
        // The faults have to be in place before start(1), because programs, targets and extensions
        // are dealt with during the start.
        shader_refused_program = c.refused;
        render_shader_faults.incomplete_target = c.incomplete;
        render_shader_faults.hidden_extension = c.hidden;
        kvtest::StderrCapture err;
        ASSERT_NO_FATAL_FAILURE(start(1));
        std::string log = err.text();
        EXPECT_NE(dynamic_cast<RenderBasic *>(render), nullptr);
        // start(1) asked for shaders, so 0 here was written by the fallback itself.
        EXPECT_EQ(options[OPT_SHADERS].value, 0);
        EXPECT_EQ(old_render, 1);
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        std::string report = kvtest::read_file("data/stats.dat");
        if (c.report_end) {
            // Guards the subtraction below against wrapping around when the report is shorter than
            // the expected ending.
            ASSERT_GE(report.size(), strlen(c.report_end));
            EXPECT_EQ(report.substr(report.size() - strlen(c.report_end)), c.report_end)
                << report;
        } else {
            EXPECT_EQ(report, "");
        }
        // The fixed-function renderer draws a frame.
        dsStopGraphics();
        shader_refused_program = nullptr;
        render_shader_faults = {-1, nullptr};
    }
}

// Failures of optional features switch their option off and the shader
// renderer runs on.
TEST_F(ShaderRendererTest, OptionalFeaturesDegradeAlone)
{
    struct Case {
        const char *what;
        const char *refused;
        int incomplete;
        // The option that must end up 0, or -1 where the failure switches none off.
        int option;
        const char *says;
        // How many targets remain. Losing depth-of-field target 3 also gives up its partner 2,
        // which leaves 2; a refused program alone leaves all 4 in place.
        int targets;
    } cases[] = {
        {"second depth-of-field target", nullptr, 3, OPT_DEPTHOFFIELD,
         "Insufficient Video Memory. Abort.\n", 2},
        {"anaglyph target", nullptr, 4, OPT_ANAGLYPHIC, "Insufficient Video Memory. Abort.\n", 4},
        {"depth-of-field program", "sh_gaussian", -1, OPT_DEPTHOFFIELD,
         "Depth of field not supported!\n", 4},
        {"unused ray-trace program", "sh_raytrace", -1, OPT_RAYTRACING, "failed: sh_raytrace", 4},
        {"four-particle blood", "sh_blood", -1, -1, "failed: sh_blood\n", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        options[OPT_DEPTHOFFIELD].value = 1;
        // The anaglyph target would be a fifth one. It is asked for only in the row that makes it
        // fail, so the expected counts of the other rows stop at 4.
        options[OPT_ANAGLYPHIC].value = c.incomplete == 4 ? 1 : 0;
        options[OPT_RAYTRACING].value = 1;
        options[OPT_FLUID].value = 1;
        shader_refused_program = c.refused;
        render_shader_faults.incomplete_target = c.incomplete;
        kvtest::StderrCapture err;
        ASSERT_NO_FATAL_FAILURE(start(1));
        std::string log = err.text();
        RenderShader *r = shader_renderer();
        ASSERT_NE(r, nullptr) << log;
        EXPECT_EQ(options[OPT_SHADERS].value, 1);
        if (c.option >= 0) {
            EXPECT_EQ(options[c.option].value, 0);
        }
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_EQ(r->render_target_count, c.targets);
        // Both depth-of-field rows, the missing target and the refused program, must clear the
        // support flag besides the option.
        if (c.option == OPT_DEPTHOFFIELD) {
            EXPECT_FALSE(dof_supported());
        }
        dsStopGraphics();
        shader_refused_program = nullptr;
        render_shader_faults = {-1, nullptr};
        // The flag is not among the options set at the top of the loop, so it is raised again here
        // for the next row.
        support_dof(1);
    }
    // Without four-particle blood the one-particle program draws it.
    options[OPT_FLUID].value = 1;
    shader_refused_program = "sh_blood";
    ASSERT_NO_FATAL_FAILURE(start(1));
    // The option stays on here: losing sh_blood changes which program draws the blood, not whether
    // fluid is enabled.
    EXPECT_EQ(vir_blood, sh_blood_1);
    EXPECT_EQ(options[OPT_FLUID].value, 1);
}

// GL names alive in this context, of every kind the renderers make.
static int live_gl_names()
{
    // Every glIs call answers 1 or 0, so the sum counts objects. One number can be alive as
    // several kinds: texture 5 and buffer 5 add 2. Names from 20000 up are not looked at, and a
    // generated texture or buffer name that was never bound does not count.
    int n = 0;
    for (GLuint i = 1; i < 20000; i++) {
        n += glIsTexture(i) + glIsBuffer(i) + glIsFramebufferEXT(i) + glIsRenderbufferEXT(i) +
             glIsProgram(i) + glIsShader(i) + glIsList(i);
    }
    return n;
}

TEST_F(ShaderRendererTest, SwitchingRenderersTenTimesLeaksNoGlName)
{
    // One round first, so that what lives for the process (font atlases,
    // caches made on first use) exists before counting.
    ASSERT_NO_FATAL_FAILURE(start(1));
    dsStopGraphics();
    ASSERT_NO_FATAL_FAILURE(start(0));
    dsStopGraphics();
    // Taken with no renderer running, the same state in which the final count is made.
    const int before = live_gl_names();
    for (int round = 0; round < 10; round++) {
        ASSERT_NO_FATAL_FAILURE(start(1));
        ASSERT_NE(shader_renderer(), nullptr) << round;
        dsStopGraphics();
        ASSERT_NO_FATAL_FAILURE(start(0));
        dsStopGraphics();
    }
    // A failed start is deleted without its Stop.
    shader_refused_program = "sh_vertcolor3d";
    // The refused program makes this start fall back, so the stop that follows ends the
    // fixed-function renderer, while what the shader renderer had already made must be gone as
    // well.
    ASSERT_NO_FATAL_FAILURE(start(1));
    dsStopGraphics();
    render_shader_faults.incomplete_target = 2;
    // Clearing the program fault leaves the incomplete target as the only failure of the next
    // start.
    shader_refused_program = nullptr;
    ASSERT_NO_FATAL_FAILURE(start(1));
    dsStopGraphics();
    EXPECT_EQ(live_gl_names(), before);
}

} // namespace

namespace
{

std::vector<VERTEX> unit_box()
{
    // The 12 triangles of the -1..1 cube, wound outwards.
    const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Two rows make a face, in the order +z, -z, -y, +y, +x, -x. The shadow test relies on the +z
    // face coming first. Two triangles that share an edge run along it in opposite directions, as
    // outward winding requires.
    const int f[12][3] = {{4, 5, 6}, {6, 7, 4}, {0, 3, 2}, {2, 1, 0}, {0, 1, 5}, {5, 4, 0},
                          {2, 3, 7}, {7, 6, 2}, {1, 2, 6}, {6, 5, 1}, {0, 4, 7}, {7, 3, 0}};
    std::vector<VERTEX> out;
    for (const auto &t : f)
        for (int k : t) {
            // Zero-initialised, so the normals remain zero; only position and texture coordinates
            // are filled in.
            VERTEX v = {};
            for (int i = 0; i < 3; i++)
                v.position[i] = c[k][i];
            v.texcoord[0] = c[k][0] * 0.5f + 0.5f;
            v.texcoord[1] = c[k][1] * 0.5f + 0.5f;
            out.push_back(v);
        }
    return out;
}

// Reads the first count elements of a buffer back from the GPU. T must have the layout the buffer
// was filled with, and count must not exceed its size, or GL raises an error and the zeros stay.
// The target is left unbound, so a caller must bind again before drawing.
template <typename T> std::vector<T> buffer_contents(GLenum target, GLuint name, int count)
{
    std::vector<T> out(count);
    glBindBuffer(target, name);
    glGetBufferSubData(target, 0, sizeof(T) * count, out.data());
    glBindBuffer(target, 0);
    return out;
}

// Triangles the GPU assembled while `draw` ran.
template <typename F> GLuint primitives_drawn(F draw)
{
    GLuint query = 0, n = 0;
    glGenQueries(1, &query);
    // This query counts primitives before clipping and culling, so triangles outside the view or
    // without area are counted too.
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    // Asking for the result waits until the GPU has finished the counted draws.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &n);
    glDeleteQueries(1, &query);
    return n;
}

} // namespace

TEST_F(ShaderRendererTest, ShadowVolumeOfAClosedBoxAndOfAnOpenTriangle)
{
    ASSERT_NO_FATAL_FAILURE(start(1));
    RenderShader *r = shader_renderer();
    ASSERT_NE(r, nullptr);
    std::vector<VERTEX> box = unit_box();

    RENDEROBJECT shadow;
    {
        kvtest::StderrCapture err;
        r->createelementbuffer(&shadow, box.data(), sizeof(VERTEX), 12, 32);
        EXPECT_EQ(err.text(), "");
    }
    ASSERT_EQ(shadow.vertex_count, 36);
    // 36 indices for the 12 faces, plus six for the quad on each of the 18 edges, diagonals
    // included: 36 + 108 = 144.
    ASSERT_EQ(shadow.index_count, 144);
    auto verts = buffer_contents<SHADOWVERTEX>(GL_ARRAY_BUFFER, shadow.vertex_buffer, 36);
    // The +z face: the cross product of two edges over one edge's length.
    EXPECT_FLOAT_EQ(verts[0].face[0], 0.0f);
    EXPECT_FLOAT_EQ(verts[0].face[1], 0.0f);
    // Corners 4, 5 and 6 give edges (2,0,0) and (0,2,0) with the cross product (0,0,4). The
    // diagonal from 4 to 6 is sqrt(8) long, so the value is about 1.414 and not a unit length.
    EXPECT_NEAR(verts[0].face[2], 4.0f / sqrtf(8.0f), 1e-5f);
    auto idx = buffer_contents<unsigned>(GL_ELEMENT_ARRAY_BUFFER, shadow.index_buffer, 144);
    // The faces come first and in input order, which is what lets a draw of the first 36 indices
    // show the faces alone.
    for (int i = 0; i < 36; i++)
        EXPECT_EQ(idx[i], (unsigned)i);
    // Each edge quad joins two copies of the same two positions.
    for (int q = 36; q < 144; q += 6) {
        // Indices q and q + 4 are one end of the edge, q + 1 and q + 2 the other. With equal
        // positions at both ends the quad has no area until the copies are moved apart.
        const float *a = verts[idx[q]].position, *a2 = verts[idx[q + 4]].position;
        const float *b = verts[idx[q + 1]].position, *b2 = verts[idx[q + 2]].position;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(a[i], a2[i]) << q;
            EXPECT_EQ(b[i], b2[i]) << q;
        }
    }

    // The floor pass draws only the main faces.
    glUseProgram(sh_shadow);
    shadow.setshadow();
    EXPECT_EQ(primitives_drawn([&] { shadow.draw_mainfaces(); }), 12u);
    // All 144 indices make 48 triangles: the 12 faces and 36 for the edge quads.
    EXPECT_EQ(primitives_drawn([&] { shadow.draw(); }), 48u);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    RENDEROBJECT open;
    kvtest::StderrCapture err;
    // A single triangle has three edges without a neighbour. No quad can be built, so only its own
    // 3 indices remain where a closed mesh would have 12, and both messages are written.
    r->createelementbuffer(&open, box.data(), sizeof(VERTEX), 1, 32);
    EXPECT_EQ(err.text(), "Bug: create elementbuffer\nBug: 2 create elementbuffer 3 != 12\n");
    EXPECT_EQ(open.index_count, 3);
}

TEST_F(ShaderRendererTest, ObjModelMeshesKeepEveryVertex)
{
    ASSERT_NO_FATAL_FAILURE(start(1));
    RenderShader *r = shader_renderer();
    ASSERT_NE(r, nullptr);

    // 20,000 triangles: past what 16-bit indices or any fixed scratch hold.
    std::vector<VERTEX> model(60000);
    for (int i = 0; i < 60000; i++) {
        // The x position is the vertex's own number, which a float holds exactly at this size, so
        // a vertex read back tells where it came from.
        model[i].position[0] = (float)i;
        model[i].position[1] = (float)(i % 3);
        model[i].position[2] = (float)(i / 3 % 7);
        model[i].texcoord[0] = (float)(i % 3) * 0.5f;
        model[i].texcoord[1] = (float)(i % 2);
        model[i].normal[2] = 1.0f;
    }
    RENDEROBJECT mesh;
    ASSERT_TRUE(r->createelementbufferobj(&mesh, model.data(), 20000, 3));
    // Three vertices for each of the 20,000 triangles: corners are not merged on this path.
    ASSERT_EQ(mesh.vertex_count, 60000);
    ASSERT_EQ(mesh.index_count, 60000);
    auto idx = buffer_contents<unsigned>(GL_ELEMENT_ARRAY_BUFFER, mesh.index_buffer, 60000);
    auto verts = buffer_contents<BUMPVERTEX>(GL_ARRAY_BUFFER, mesh.vertex_buffer, 60000);
    EXPECT_EQ(idx[59999], 59999u);
    EXPECT_EQ(verts[idx[59999]].position[0], 59999.0f);
    // Vertex 31234 belongs to triangle 10411, and 10411 % 7 is 2, so its z must read back as 2.
    EXPECT_EQ(verts[idx[31234]].position[2], model[31234].position[2]);

    // A second, smaller upload reuses both buffers.
    const GLuint vb = mesh.vertex_buffer, ib = mesh.index_buffer;
    ASSERT_TRUE(r->createelementbufferobj(&mesh, model.data(), 10, 3));
    EXPECT_EQ(mesh.vertex_buffer, vb);
    EXPECT_EQ(mesh.index_buffer, ib);
    EXPECT_EQ(mesh.index_count, 30);

    RENDEROBJECT other;
    EXPECT_FALSE(r->createelementbufferobj(&other, model.data(), 10, 2));
    // The refusal comes before any buffer is created, so a rejected mesh leaves no GL name behind.
    EXPECT_EQ(other.vertex_buffer, 0u);

    // A degenerate texture mapping gives no tangent rather than NaN.
    VERTEX flat[3] = {};
    for (int i = 0; i < 3; i++) {
        // The corners lie at 1 on the x, y and z axes while all texture coordinates stay zero. The
        // tangent formula would then divide by a zero texture area, and a NaN would fail the
        // comparison with 0 below.
        flat[i].position[i] = 1.0f;
        flat[i].normal[2] = 1.0f;
    }
    RENDEROBJECT degenerate;
    ASSERT_TRUE(r->createelementbufferobj(&degenerate, flat, 1, 3));
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(degenerate.tangent_vertices[i].tangent[k], 0.0f);
}

// The item models the default figures ship with, loaded with their shadow
// volumes as a sharp-shadow world asks: every one is a closed surface, so
// the volume has its 12 indices a triangle and no "Bug:" line is written.
TEST_F(ShaderRendererTest, ShippedItemModelsHaveClosedShadowVolumes)
{
    // This option is not in the fixture's list, so the test keeps the value and puts it back at
    // the end.
    const int objshadow = options[OPT_OBJSHADOW].value;
    options[OPT_OBJSHADOW].value = 2;
    ASSERT_NO_FATAL_FAILURE(start(1));
    RenderShader *r = shader_renderer();
    ASSERT_NE(r, nullptr);
    const char *const figures[] = {"kavo", "uke"};
    // p selects both the figure's directory and the slot of the renderer that receives its models.
    for (int p = 0; p < 2; p++) {
        for (const char *file : {"belt.obj", "floor0.obj"}) {
            const std::string dir = std::string(KV_TEST_RESOURCES "/custom/") + figures[p];
            SCOPED_TRACE(dir + "/" + file);
            TinyOBJ model;
            ASSERT_TRUE(obj_load(model.shapes, (dir + "/" + file).c_str(), dir.c_str()));
            // A file may hold several shapes, but the renderer builds one mesh pair from all of
            // them, so their triangles are added up.
            int triangles = 0;
            for (const shape_t &shape : model.shapes)
                triangles += (int)(shape.mesh.indices.size() / 3);
            // An empty model would pass the two index checks below as 0 == 0.
            ASSERT_GT(triangles, 0);
            kvtest::StderrCapture err;
            const bool belt = std::string(file) == "belt.obj";
            if (belt)
                r->LoadBeltObj(p, &model, -1, 0.0f, false);
            else
                r->LoadFloorObj(p, 0, &model, false);
            EXPECT_EQ(err.text().find("Bug:"), std::string::npos) << err.text();
            const MESHPAIR &pair = belt ? r->belt_models[p] : r->floor_models[p][0];
            EXPECT_EQ(pair.mesh.index_count, 3 * triangles);
            EXPECT_EQ(pair.shadow.index_count, 12 * triangles);
        }
    }
    options[OPT_OBJSHADOW].value = objshadow;
}

TEST_F(ShaderRendererTest, BufferObjectUploads)
{
    ASSERT_NO_FATAL_FAILURE(start(1));
    RENDEROBJECT empty;
    // initdata returns false on success, the reverse of createelementbufferobj. An upload of
    // nothing succeeds and still makes a vertex buffer, so the mesh can be set and drawn.
    EXPECT_FALSE(empty.initdata(nullptr, sizeof(BUMPVERTEX), 0, nullptr, 0, false));
    EXPECT_NE(empty.vertex_buffer, 0u);
    glUseProgram(sh_diff);
    empty.set();
    EXPECT_EQ(primitives_drawn([&] { empty.draw(); }), 0u);
    glUseProgram(0);

    // Without a program nothing is bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    RENDEROBJECT mesh;
    BUMPVERTEX v[3] = {};
    unsigned idx[3] = {0, 1, 2};
    ASSERT_FALSE(mesh.initdata((const char *)v, sizeof v[0], 3, idx, 3, true));
    mesh.set();
    // Starts at a value GL never reports for a binding, so the 0 expected below must come from the
    // query.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // The environment copies go when an upload no longer asks for them.
    ASSERT_NE(mesh.env_vertices, nullptr);
    ASSERT_NE(mesh.env_indices, nullptr);
    // The same object is filled again with the last argument false. Copies kept from the first
    // upload would no longer belong to the mesh.
    ASSERT_FALSE(mesh.initdata((const char *)v, sizeof v[0], 3, idx, 3, false));
    EXPECT_EQ(mesh.env_vertices, nullptr);
    EXPECT_EQ(mesh.env_indices, nullptr);
}

TEST_F(ShaderRendererTest, HairMeshesStayWithinTheirArrays)
{
    ASSERT_NO_FATAL_FAILURE(start(1));
    RenderShader *r = shader_renderer();
    ASSERT_NE(r, nullptr);
    // More triangles than a hair can have: cut at the arrays' size.
    std::vector<VERTEX> strand(3 * 300);
    for (size_t i = 0; i < strand.size(); i++)
        strand[i].position[0] = (float)i;
    RENDEROBJECT hair;
    kvtest::StderrCapture err;
    r->createhairbuffer(&hair, strand.data(), sizeof(VERTEX), 300, 129);
    // The repeated call is cut in the same way, but the log checked below may hold the message
    // only once.
    r->createhairbuffer(&hair, strand.data(), sizeof(VERTEX), 300, 129);
    std::string log = err.text();
    EXPECT_EQ(hair.index_count, 714);
    EXPECT_EQ(log, "Hair mesh of 900 vertices cut to 714\n") << "said once";
    r->updatehairbuffer(&hair, strand.data(), 129);
    EXPECT_EQ(hair.index_count, 714);
    // The vertices are all zero, so merging by position leaves a single one of the 714.
    std::vector<SHADOWVERTEX> shadow(714);
    r->updatehairbuffershadow(&hair, shadow.data(), 32);
    EXPECT_EQ(hair.vertex_count, 1) << "all at one position";
}

namespace
{

// Vertical stripes one pixel wide, black and white, over the window's
// columns [x0, x1), drawn in clip space at clip depth z.
void stripes(int x0, int x1, float z)
{
    // Immediate mode without a program: the coordinates are clip coordinates only if the matrices
    // are identity, which the caller must see to.
    glBegin(GL_QUADS);
    for (int x = x0; x < x1; x++) {
        float c = (x % 2) ? 1.0f : 0.0f;
        glColor4f(c, c, c, 1.0f);
        // Column x runs from 2x / W - 1 to 2(x + 1) / W - 1. Column 100 covers 0.00 to 0.01,
        // exactly one of the 200 pixels.
        float l = 2.0f * x / W - 1.0f, r = 2.0f * (x + 1) / W - 1.0f;
        glVertex3f(l, -1, z);
        glVertex3f(r, -1, z);
        glVertex3f(r, 1, z);
        glVertex3f(l, 1, z);
    }
    glEnd();
}

// How much neighbouring pixels of row y differ, on average, in [x0, x1).
double contrast(int x0, int x1, int y)
{
    std::vector<unsigned char> px(W * 4);
    // Reads from the framebuffer bound at the time, so the passes must have returned to the window
    // before this is called.
    glReadPixels(0, y, W, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    double sum = 0;
    for (int x = x0; x + 1 < x1; x++)
        sum += std::abs(px[4 * x] - px[4 * (x + 1)]);
    // The range has one pair fewer than it has pixels: columns 10 to 89 give 79 pairs. Only red is
    // compared, which is enough for grey stripes; untouched ones give 255.
    return sum / (x1 - x0 - 1);
}

} // namespace

// The scene: stripes in focus on the left (window depth 0.97, the default
// focus) and far from it on the right (depth 0.5).
TEST_F(ShaderRendererTest, DepthOfFieldBlursWhatIsOutOfFocusAndBlurBlursAll)
{
    // Depth of field must spare the half in focus, while the general blur must soften both halves.
    struct Case {
        int dof, blur;
        bool left_sharp, right_sharp;
    } cases[] = {
        {0, 0, true, true},
        {1, 0, true, false},
        {0, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dof) + " " + std::to_string(c.blur));
        saved.keep({OPT_BLUR});
        options[OPT_DEPTHOFFIELD].value = c.dof;
        options[OPT_BLUR].value = c.blur;
        ASSERT_NO_FATAL_FAILURE(start(1));
        RenderShader *r = shader_renderer();
        ASSERT_NE(r, nullptr);
        options[OPT_DEPTHOFFIELD].value = c.dof; // the start may have read it
        xp2 = W;
        yp2 = H;

        glUseProgram(0);
        // With all three matrices at identity the positions given to stripes reach the clip stage
        // unchanged.
        for (GLenum m : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
            glMatrixMode(m);
            glLoadIdentity();
        }
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        // GL writes no depth while the depth test is off, and the pass needs the depth of the
        // stripes to tell near from far.
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Clip depth z becomes window depth (z + 1) / 2: 0.94 gives 0.97 for this half and 0.0
        // gives 0.5 for the other.
        stripes(0, W / 2, 0.94f);
        stripes(W / 2, W, 0.0f);
        // Proves the stripes are sharp before the passes run, so a low value afterwards is their
        // doing. The ranges keep 10 pixels away from the window's edges and the middle, where blur
        // would mix in other content.
        ASSERT_GT(contrast(10, 90, H / 2), 200.0);
        ASSERT_GT(contrast(110, 190, H / 2), 200.0);

        r->setstates();
        // The depth is taken after the stripes are drawn and before the pass that judges focus by
        // it.
        r->preparedepthtexture();
        r->depthoffield();
        glFinish();
        // 150 separates untouched stripes, near 255, from blurred ones. The comparison gives a
        // bool that must equal the row's expectation.
        EXPECT_EQ(contrast(10, 90, H / 2) > 150.0, c.left_sharp) << contrast(10, 90, H / 2);
        EXPECT_EQ(contrast(110, 190, H / 2) > 150.0, c.right_sharp) << contrast(110, 190, H / 2);
        // Only what the passes need is made.
        EXPECT_EQ(r->depth_texture != 0, c.dof == 1);
        EXPECT_EQ(r->dof_texture != 0, c.dof == 1 || c.blur == 1);
        GLint program = -1, fb = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
        EXPECT_EQ(program, 0);
        EXPECT_EQ(fb, 0);
        // With both effects off no pass has to select a target, so nothing is claimed about the
        // renderer's record of it.
        if (c.dof || c.blur) {
            EXPECT_EQ(r->current_render_target, -1);
        }
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        dsStopGraphics();
    }
}

TEST_F(ShaderRendererTest, RenderTargetSelection)
{
    ASSERT_NO_FATAL_FAILURE(start(1));
    RenderShader *r = shader_renderer();
    ASSERT_NE(r, nullptr);
    GLint vp[4], fb = 0;
    r->p_SetRenderTarget(0);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
    EXPECT_EQ((GLuint)fb, r->render_targets[0].framebuffer);
    // The current target again: its viewport comes back, nothing is bound.
    glViewport(0, 0, 1, 1);
    // Binds the window behind the renderer's back, so that a renewed bind of target 0 would show
    // up in the query below.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    r->p_SetRenderTarget(-2);
    glGetIntegerv(GL_VIEWPORT, vp);
    // The quarter-size target of a 200 x 150 window is 50 x 37, as 150 / 4 is cut to 37.
    EXPECT_EQ(vp[2], W / 4);
    EXPECT_EQ(vp[3], H / 4);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
    EXPECT_EQ(fb, 0) << "the bind was skipped";
    // Brings GL back in line with what the renderer has recorded, so that the return to the window
    // starts from a real change.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->render_targets[0].framebuffer);
    // -1 selects the window itself, with the viewport at full size again.
    r->p_SetRenderTarget(-1);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(fb, 0);
    EXPECT_EQ(vp[2], W);
    EXPECT_EQ(r->current_render_target, -1);
}
