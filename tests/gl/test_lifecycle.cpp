// The whole program in this process, on a copy of the resources folder:
// its start-up and shutdown order, what it writes, and a screenshot of its
// window taken while it runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>

#include "kv_chat.h"
#include "kv_console.h"
#include "options.h"
#include "program_run.h"
#include "screenshot.h"
#include "sdl.h"
#include "test_util.h"
#include "tga.h"
#include "unicode.h"

namespace
{

std::vector<std::string> steps;
int frames_drawn = 0;
int shot_width = 0, shot_height = 0;

// Records every step; on the third drawn frame takes a screenshot the way
// the screenshot key does, then asks the program to quit.
void observe(const char *step)
{
    steps.push_back(step);
    if (std::string(step) != "fade_out_limb_damage")
        return;
    if (++frames_drawn == 3) {
        shot_width = options[OPT_WIDTH].value;
        shot_height = options[OPT_HEIGHT].value;
        dsWriteScreenshots();
        dsQuit();
    }
}

// The steps of names in the order they were recorded, each taken at its
// first occurrence after the previous one.
bool in_order(const std::vector<std::string> &names, std::string *missing)
{
    auto at = steps.begin();
    for (const std::string &n : names) {
        at = std::find(at, steps.end(), n);
        if (at == steps.end()) {
            *missing = n;
            return false;
        }
        ++at;
    }
    return true;
}

std::vector<std::string> screenshots(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (!d)
        return names;
    while (struct dirent *e = readdir(d))
        if (strncmp(e->d_name, "screenshot-", 11) == 0)
            names.push_back(folder + "/" + e->d_name);
    closedir(d);
    return names;
}

TEST(Lifecycle, StartsRunsAndShutsDownInItsOrder)
{
    kvtest::ProgramRun program;
    ASSERT_NO_FATAL_FAILURE(program.run(observe, 200, 60000));
    const kvtest::TempDir &res = program.res, &xdg = program.xdg;

    ASSERT_EQ(frames_drawn, 3) << "the frame loop did not draw";
    std::string missing;
    // Start-up: settings before the memory sizing, the window before the
    // GUI, init_game, the download thread, start, init_menu.
    EXPECT_TRUE(in_order({"open settings", "apply_memsize", "init_world", "dsSimulationLoop",
                          "load_configuration", "createMainWindow", "dsStartGraphics",
                          "init_customs_threads", "create coregui", "init_sounds", "init_game",
                          "start download thread", "start", "init_menu", "frame loop", "draw_all"},
                         &missing))
        << missing;
    // Shutdown: the platform loop's half, then the start-up's.
    EXPECT_TRUE(in_order({"frame loop",
                          "join download thread",
                          "destroy_customs_threads",
                          "SDL_StopTextInput",
                          "destroy_game",
                          "dsStopGraphics",
                          "free cursors",
                          "Mix_CloseAudio",
                          "SDL_Quit",
                          "delete_sounds",
                          "delete coregui",
                          "delete localization",
                          "usage events",
                          "submit_usage_report",
                          "downloader_delete",
                          "purchase_delete",
                          "lua_network_delete",
                          "save_history",
                          "destroy_draw",
                          "delete hairs",
                          "delete lw",
                          "delete texman",
                          "delete textinput",
                          "delete menu",
                          "matchmake_client_shutdown",
                          "reward_client_shutdown",
                          "user_alert_stop",
                          "buddy_deinit",
                          "ignore_export",
                          "delete config",
                          "delete browser",
                          "delete network",
                          "delete spectators",
                          "destroy_ode_world",
                          "delete_sound_cache",
                          "delete_player_cache",
                          "delete_world_cache",
                          "delete dirfiles",
                          "join usage report"},
                         &missing))
        << missing;
    // No frame is drawn once the shutdown has begun.
    auto last_frame = std::find(steps.rbegin(), steps.rend(), "draw_all");
    auto shutdown = std::find(steps.begin(), steps.end(), "join download thread");
    EXPECT_LT(steps.rend() - last_frame - 1, shutdown - steps.begin());

    // What the run left: the log, the first-start settings and the saved
    // settings where "personal" (on by default) puts them.
    EXPECT_TRUE(kvtest::read_file(res.file("stderr.txt")).find("Initiated with OpenGL") !=
                std::string::npos);
    std::string defaults = kvtest::read_file(res.file("default.cfg"));
    EXPECT_NE(defaults.find("width \"640\""), std::string::npos);
    EXPECT_NE(defaults.find("volume \"128\""), std::string::npos);
    EXPECT_FALSE(kvtest::read_file(xdg.file("Kavoslam/custom.cfg")).empty());

    // The screenshot: a BMP of the drawable size.
    std::vector<std::string> shots = screenshots(res.file("screenshots"));
    ASSERT_EQ(shots.size(), 1u);
    SDL_Surface *bmp = SDL_LoadBMP(shots[0].c_str());
    ASSERT_NE(bmp, nullptr) << SDL_GetError();
    EXPECT_EQ(bmp->w, shot_width);
    EXPECT_EQ(bmp->h, shot_height);
    EXPECT_EQ(shot_width, 640);
    EXPECT_EQ(shot_height, 400);
    SDL_FreeSurface(bmp);
    SDL_Quit();
}

// What the window's context answers for, asked in the first drawn frame:
// the card's texture limit (Mesa's is 16384, past the 8192 assumed without
// a context) and a chat that shows why a script failed to load.
bool wide_tga_read = false;
std::vector<std::string> chat_seen;
int context_frames = 0;

void ask_the_context(const char *step)
{
    if (std::string(step) != "fade_out_limb_damage" || context_frames++ != 0)
        return;
    std::string tga(18, '\0');
    tga[2] = 2; // uncompressed true colour
    const int w = 9000, h = 2;
    tga[12] = (char)(w & 0xff);
    tga[13] = (char)(w >> 8);
    tga[14] = (char)h;
    tga[16] = 24;
    tga.append((size_t)w * h * 3, '\x40');
    kvtest::write_file("wide.tga", tga);
    unsigned tw = 0, th = 0, bpp = 0;
    gl_texture_t *image = ReadTGAFile("wide.tga", tw, th, bpp);
    wide_tga_read = image != nullptr && tw == (unsigned)w;
    free_tga(image);

    kvtest::write_file("data/script/broken.lua", "this is not a script (\n");
    api_load_script("broken.lua");
    for (int t = 0; t < CHAT_TABS; t++)
        for (int i = 0; i < CHAT_LINES; i++)
            if (chats[t][i].text[0]) {
                char out[1024];
                utf162char(out, chats[t][i].text, sizeof out);
                chat_seen.push_back(out);
            }
    dsQuit();
}

bool chat_has(const std::string &prefix)
{
    for (const std::string &line : chat_seen)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(Lifecycle, TheWindowsContextAnswersForTheCardAndTheChat)
{
    kvtest::ProgramRun program;
    ASSERT_NO_FATAL_FAILURE(program.run(ask_the_context, 200, 60000));
    ASSERT_GE(context_frames, 1) << "no frame was drawn";
    EXPECT_TRUE(wide_tga_read) << "a 9000 pixel wide image was refused";
    std::string seen;
    for (const std::string &line : chat_seen)
        seen += line + "\n";
    EXPECT_TRUE(chat_has("Error data/script/broken.lua:1:")) << seen;
    EXPECT_TRUE(chat_has("Error loading script: broken.lua")) << seen;
}

// The drawing suites save what the windows save (buddies, worlds from the
// editor) in the folder they run in. That must not be build/resources: the
// end-to-end scripts copy it while these suites run, and the program plays
// from it.
TEST(Lifecycle, TheSuitesRunInAFolderOfTheirOwn)
{
    namespace fs = std::filesystem;
    EXPECT_NE(fs::canonical("."), fs::canonical(KV_TEST_RESOURCES));
    EXPECT_TRUE(fs::is_regular_file("data/fonts/ascii.ttf")) << "no copy of the resources here";
}

} // namespace
