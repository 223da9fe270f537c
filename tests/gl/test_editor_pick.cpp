// The world editor in a real window: a click where a body part of the
// first fighter is drawn selects it on the Body page, and a drag moves it
// 0.01 units a pixel into the working copy.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <guichan/actionevent.hpp>
#include <guichan/mouseevent.hpp>
#include <guichan/mouseinput.hpp>

#include "camera.h"
#include "dirfiles.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "gui/coregui.h"
#include "gui/modmaker.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_math.h"
#include "kv_network.h"
#include "load_mod.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

namespace
{

// Projects the centre of a body part to a window pixel, then hands press, drag and release events
// for that pixel straight to the editor's handlers, with no SDL input involved. The outcome is
// read from the body table of the running world and from the mod file loaded back from disk. The
// fixture needs the renderer first, then the world, then the GUI, and works in a temporary
// directory so that relative paths such as data/mod land there.
const int W = 640, H = 480;

// A single left-button event without Shift, Control, Alt or Meta; x and y are passed on as given,
// and the test uses window pixels for them.
gcn::MouseEvent mouse(gcn::Widget *src, unsigned type, int x, int y)
{
    return gcn::MouseEvent(src, false, false, false, false, type, gcn::MouseInput::LEFT, x, y, 1);
}

class EditorPickGl : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("editor pick test", W, H, false));
        saved_options.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING,
                            OPT_NEWMENU});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        options[OPT_NEWMENU].value = 0;
        for (const char *d : {"data", "data/mod", "replay"})
            mkdir(dir.file(d).c_str(), 0777);
        // Held by pointer because the change of directory has to wait until the folders above
        // exist, and has to end in TearDown while dir is still alive.
        cd = new kvtest::ChangeDir(dir.path());
        // The lists are global and may already be filled; made_lists records that these nine
        // belong to the fixture, so TearDown deletes no one else's.
        if (dirfiles.empty()) {
            made_lists = true;
            for (int i = 0; i < 9; i++)
                dirfiles.push_back(new DirFiles());
        }
        saved_history = get_num_history();
        set_num_history(512);
        get_gamestate()->replay_version = 13;
        init_world();
        // Taken before init_game_rules and the mod name below overwrite the global rules.
        memcpy(&saved_rules, &cfg_game_rules, sizeof saved_rules);
        init_game_rules(0, &cfg_game_rules);
        get_gamestate()->replay_mode = 0;
        get_gamestate()->game_type = 0;
        new_client_game();
        coregui = new CoreGui();
        mm = coregui->modmaker;
        snprintf(cfg_game_rules.mod, sizeof cfg_game_rules.mod, "%s", "classic");
        open_display(35);
        ASSERT_TRUE(mm->isVisible());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when an ASSERT in SetUp fails, so mm can still be null.
        // It is borrowed from coregui and must not be used after the delete below.
        if (mm && mm->isVisible())
            mm->close();
        if (get_game_display() != 0)
            close_menu_and_play(get_game_display());
        delete coregui;
        coregui = nullptr;
        game_display = 0;
        memcpy(&cfg_game_rules, &saved_rules, sizeof saved_rules);
        destroy_ode_world();
        set_num_history(saved_history);
        if (made_lists) {
            for (DirFiles *d : dirfiles)
                delete d;
            // Drops the deleted pointers, so the next SetUp finds the list empty and builds it
            // again.
            dirfiles.clear();
        }
        delete cd;
        dsStopGraphics();
        saved_options.restore();
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        camera_angle[0] = 0;
        gl.close();
    }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    kvtest::TempDir dir;
    kvtest::ChangeDir *cd = nullptr;
    bool made_lists = false;
    int saved_history = 0;
    game_rules_t saved_rules;
    ModMaker *mm = nullptr;
};

TEST_F(EditorPickGl, AClickSelectsABodyPartAndADragMovesIt)
{
    // From the front left, above the figures; yaw 0 for the drag factors.
    const float target[3] = {0.7f, -0.1f, 0.9f}, eye[3] = {-7.0f, -2.0f, 5.5f};
    for (int i = 0; i < 3; i++) {
        lookat[i] = target[i];
        lookfrom[i] = eye[i];
    }
    camera_angle[0] = 0;
    dsFunctions fns = {};
    // The frame has to be drawn with the new camera before dsScreenCoords can project through it.
    dsDrawFrame(W, H, &fns, 0);

    // The head of player 0, where the renderer draws it, while another
    // part is shown.
    mm->action(gcn::ActionEvent(mm->getButton("Next Page"), "Next Page"));
    // Starting from part 5 makes the click on part 0 a real change of selection.
    mm->action(gcn::ActionEvent(mm->getBodyButton(5), "Body"));
    ASSERT_EQ(mm->getCurrentBody(), 5);
    const int part = 0;
    double screen[3];
    const dReal *pos = dGeomGetPosition(get_player(0)->body_geoms[part]);
    dsScreenCoords((float)pos[0], (float)pos[1], (float)pos[2], screen);
    const int x = (int)screen[0], y = (int)screen[1];
    ASSERT_GT(x, 0);
    ASSERT_LT(x, W);
    ASSERT_GT(y, 0);
    ASSERT_LT(y, H);

    gcn::Widget *view = mm->getViewField();
    // Read before any event, as the base for both comparisons below.
    const float y0 = get_kv_world()->body_tables[0][part].pos[1];
    gcn::MouseEvent press = mouse(view, gcn::MouseEvent::PRESSED, x, y);
    gcn::MouseEvent drag = mouse(view, gcn::MouseEvent::DRAGGED, x + 40, y);
    // Released at the starting x, not at x + 40: the move expected below comes from the drag
    // alone.
    gcn::MouseEvent rel = mouse(view, gcn::MouseEvent::RELEASED, x, y);
    mm->mousePressed(press);
    EXPECT_EQ(get_gamestate()->selected_body, part);
    EXPECT_EQ(mm->getCurrentBody(), part);
    EXPECT_TRUE(mm->getTabbedArea(1)->isVisible()) << "the Body page opens";
    // The first pick only selects: moving at once moves nothing.
    mm->mouseDragged(drag);
    mm->mouseReleased(rel);
    EXPECT_FLOAT_EQ(get_kv_world()->body_tables[0][part].pos[1], y0);

    // The part shown already: press and move 40 pixels to the right.
    mm->mousePressed(press);
    mm->mouseDragged(drag);
    mm->mouseReleased(rel);
    // 40 pixels at 0.01 units each give 0.4, which at yaw 0 falls on the y axis, pos[1].
    EXPECT_NEAR(get_kv_world()->body_tables[0][part].pos[1], y0 + 0.4f, 1e-4);
    // Loading fills the separate mod world, so the next check shows that the move reached the file
    // and not just the running world.
    ASSERT_EQ(file_load_mod("data/mod/modmaker.kvm", true), 0);
    EXPECT_NEAR(get_mod_world()->body_tables[0][part].pos[1], y0 + 0.4f, 1e-4) << "working copy";
}

} // namespace
