// The whole program with "-shaders 1": the shader renderer starts and writes
// its report line, graphics reloads switch between the renderers both ways
// inside the running game, and a start the driver refuses falls back with
// the reason in stderr.txt while the game runs on.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RenderBasic.h"
#include "RenderShader.h"
#include "kv_console.h"
#include "kv_shaderloader.h"
#include "options.h"
#include "program_run.h"
#include "sdl.h"
#include "test_util.h"

namespace
{

// What each observed frame ran with.
struct Seen {
    bool shader_renderer;
    int shaders;
};
std::vector<Seen> seen;
int frames = 0;
const int SWITCHES = 20; // ten times each way

void switch_each_frame(const char *step)
{
    if (std::string(step) != "fade_out_limb_damage")
        return;
    int k = frames++ - 2;
    if (k < 0)
        return;
    seen.push_back({dynamic_cast<RenderShader *>(render) != nullptr, options[OPT_SHADERS].value});
    if (k < SWITCHES) {
        // The options window's way: change the setting, then the reload at
        // the end of the frame.
        options[OPT_SHADERS].value ^= 1;
        dsResolutionDeferred(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
    } else {
        dsQuit();
    }
}

TEST(ShaderReload, SwitchesBetweenTheRenderersInsideTheGame)
{
    seen.clear();
    frames = 0;
    kvtest::ProgramRun program;
    ASSERT_NO_FATAL_FAILURE(program.run(switch_each_frame, 100, 120000, {"-shaders", "1"}));
    ASSERT_EQ(seen.size(), (size_t)SWITCHES + 1) << "the frame loop stopped early";
    for (size_t i = 0; i < seen.size(); i++) {
        bool shaders_on = i % 2 == 0;
        EXPECT_EQ(seen[i].shader_renderer, shaders_on) << "frame " << i;
        EXPECT_EQ(seen[i].shaders, shaders_on ? 1 : 0) << "frame " << i;
    }
    std::string log = kvtest::read_file(program.res.file("stderr.txt"));
    EXPECT_EQ(log.find("failed:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Bug:"), std::string::npos) << log;
    std::string report = kvtest::read_file(program.res.file("data/stats.dat"));
    EXPECT_EQ(report.rfind("STAT_GRF 0;KV5.55,", 0), 0u) << report;
    EXPECT_NE(report.find(",SUCCESS\n"), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line for one configuration";
}

Seen after_start{};
int frames_after = 0;
void look_once(const char *step)
{
    if (std::string(step) != "fade_out_limb_damage")
        return;
    if (frames_after++ == 3) {
        after_start = {dynamic_cast<RenderShader *>(render) != nullptr, options[OPT_SHADERS].value};
        dsQuit();
    }
}

TEST(ShaderReload, RefusedProgramFallsBackAndTheGameRunsOn)
{
    frames_after = 0;
    after_start = {true, 1};
    shader_refused_program = "sh_copy";
    kvtest::ProgramRun program;
    ASSERT_NO_FATAL_FAILURE(program.run(look_once, 100, 60000, {"-shaders", "1"}));
    shader_refused_program = nullptr;
    EXPECT_EQ(frames_after, 4) << "the game stopped drawing";
    EXPECT_FALSE(after_start.shader_renderer);
    EXPECT_EQ(after_start.shaders, 0);
    std::string log = kvtest::read_file(program.res.file("stderr.txt"));
    EXPECT_NE(log.find("fragment program: sh_copy\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Unable to support shaders at all."), std::string::npos) << log;
    EXPECT_NE(kvtest::read_file(program.res.file("data/stats.dat")).find(",FAIL\n"),
              std::string::npos);
}

// Every shipped world (and the players' shipped items) drawn by the shader
// renderer, with traced reflections and fluid blood on: no GL error in any
// frame and no error line in the log.
const char *const WORLDS[] = {"classic.kvm", "hinge.kvm", "pillars.kvm", "triggers.kvm",
                              "figures/giants.kvm"};
const int WORLD_FRAMES = 4;
int world_frame = 0;
std::vector<std::string> gl_errors;
void walk_the_worlds(const char *step)
{
    if (std::string(step) != "fade_out_limb_damage")
        return;
    const int k = world_frame++;
    game_display = 0; // the match, not the login display of a first start
    if (k == 0) {
        options[OPT_RAYTRACING].value = 1;
        options[OPT_FLUID].value = 1;
    }
    if (k > 1)
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            gl_errors.push_back(std::to_string(e) + " in " +
                                WORLDS[(k - 2) / WORLD_FRAMES % 5]);
    const int n = (int)(sizeof WORLDS / sizeof *WORLDS);
    if (k % WORLD_FRAMES == 1 && k / WORLD_FRAMES < n)
        api_load_mod(WORLDS[k / WORLD_FRAMES]);
    if (k == n * WORLD_FRAMES + 2)
        dsQuit();
}

// The lines of a run's log, as a set.
std::set<std::string> log_lines(const std::string &log)
{
    std::set<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
        lines.insert(log.substr(at, end - at));
    return lines;
}

TEST(ShaderReload, EveryShippedWorldDrawsWithoutAGlError)
{
    // The same walk through both renderers: the shader renderer's log has no
    // line the fixed-function run's lacks (the paths of each run's own
    // folders aside).
    std::set<std::string> logs[2];
    for (int shaders = 0; shaders < 2; shaders++) {
        world_frame = 0;
        gl_errors.clear();
        kvtest::ProgramRun program;
        ASSERT_NO_FATAL_FAILURE(program.run(walk_the_worlds, 100, 120000,
                                            {"-shaders", shaders ? "1" : "0"}));
        EXPECT_GE(world_frame, 5 * WORLD_FRAMES + 2) << "the frame loop stopped early";
        EXPECT_TRUE(gl_errors.empty()) << shaders << ": " << gl_errors.front();
        std::string log = kvtest::read_file(program.res.file("stderr.txt"));
        for (const std::string &folder : {program.res.path(), program.xdg.path()})
            for (size_t at; (at = log.find(folder)) != std::string::npos;)
                log.replace(at, folder.size(), "<folder>");
        logs[shaders] = log_lines(log);
    }
    // What the start says it supports aside.
    for (const std::string &line : logs[1])
        if (line.rfind("Ambient Occlusion", 0) != 0 && line != "Depth of field supported!") {
            EXPECT_TRUE(logs[0].count(line)) << "only with shaders: " << line;
        }
}

} // namespace
