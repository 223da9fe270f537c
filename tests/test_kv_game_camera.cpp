// The camera director: what it frames in each focus setting, smoothing,
// the start distances, the opening swing, the head views, the free
// cameras, keyframe playback and the orbit re-derived from the last eye;
// and a camera path recorded while a played match replays, played back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "camera.h"
#include "camera_keyframe.h"
#include "ghost.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "match_fixture.h"
#include "options.h"
#include "replay_play.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

namespace
{

// These tests drive set_camera and the functions around it through global state: options,
// gamestate, the rules, the shared world ws and the camera variables lookat, lookfrom,
// camera_angle and camera_hyp. A test usually calls start for a fresh match, places bodies by
// hand, sets a mode or option, calls set_camera and compares the resulting globals with worked-out
// values. Because that state outlives a test, the fixture resets it before and restores it
// afterwards. The last test joins the pieces: it plays a match, records the camera during a replay
// and then checks the path on a second replay.
const double kDeg = 0.017453292519943295;

// Holds doubles, as body positions do, while the camera globals are floats; expect_point bridges
// the two with a tolerance.
struct Vec {
    double x, y, z;
};

// A local two-player match in the built-in world with the camera options
// of each test; figures are moved by hand where a test needs exact places.
class Director : public ::testing::Test
{
  protected:
    // Current option values are saved before the three camera options are zeroed, so each test
    // begins with smoothing, smart zoom and focus selection off and turns on just what it needs.
    void SetUp() override
    {
        saved_history = get_num_history();
        set_num_history(512);
        for (int i = 0; i < 4; i++)
            saved_options[i] = options[option_rows[i]].value;
        options[OPT_SMOOTHCAM].value = 0;
        options[OPT_SMARTCAM].value = 0;
        options[OPT_FOCUSCAM].value = 0;
        init_world();
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        gamestate.own_player = -1;
        gamestate.num_bouts = 0;
        gamestate.freeze_state = 0;
        memset(prev_motor_param, 0, sizeof prev_motor_param);
        kvtest::fresh_local_rules(&rules);
        rules.numplayers = 2;
        selected_ghost_mode = 1;
        camera_mode = 0;
        camera_cache_mode = 0;
        camera_keyframe_clear();
        enable_camera_angle();
    }
    // Undoes what tests leave in globals, including the selected figure, the picked part, the
    // keyframes and the camera modes, since the next test in the same process would otherwise
    // start from them.
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        for (int i = 0; i < 4; i++)
            options[option_rows[i]].value = saved_options[i];
        ws->num_players = 2;
        gamestate.game_type = 0;
        gamestate.own_player = -1;
        gamestate.selected_player = -1;
        gamestate.hover_target = -1;
        gamestate.replay_mode = 0;
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        memset(ground_impacts, 0, sizeof ground_impacts);
        camera_mode = 0;
        camera_cache_mode = 0;
        camera_keyframe_clear();
        camera_look_down = false;
        init_camera_angle = false;
        enable_camera_angle();
    }
    // Must run before bodies are placed, because it creates the match. It clears init_camera_angle
    // afterwards, so a test that wants the opening swing has to call init_camera itself, and it
    // selects figure 1; tests that need figure 0 override that.
    void start()
    {
        new_game(0, 0, &rules, 0);
        init_camera_angle = false;
        gamestate.selected_player = 1;
        gamestate.hover_target = -1;
    }
    static void place(int player, int body, Vec p)
    {
        // Moves this one body and nothing attached to it. No simulation step follows in the tests
        // that use it, so the position is still exact when the camera reads it.
        dBodySetPosition(get_player(player)->body_ids[body], p.x, p.y, p.z);
    }
    // Chests and stomachs of both figures; figure 1 at distance dy.
    static void stand(double dy)
    {
        // With dy = 2 the midpoint of the chests is (0, 1, 1.5) and that of the stomachs (0, 1,
        // 1.2), so the height alone tells which pair was framed.
        place(0, 2, {0, 0, 1.5});
        place(0, 3, {0, 0, 1.2});
        place(1, 2, {0, dy, 1.5});
        place(1, 3, {0, dy, 1.2});
    }
    static void expect_point(const float *p, Vec v, const char *what)
    {
        EXPECT_NEAR(p[0], v.x, 1e-5) << what;
        EXPECT_NEAR(p[1], v.y, 1e-5) << what;
        EXPECT_NEAR(p[2], v.z, 1e-5) << what;
    }

    // Members are built in declaration order and destroyed in reverse, so cd must stay after tmp:
    // it needs the path, and it has to go before the folder does.
    kvtest::TempDir tmp;
    kvtest::ChangeDir cd{tmp.path()};
    game_rules_t rules;
    int saved_history = 0;
    // Parallel to saved_options by index. SetUp and TearDown loop to a literal 4, so adding an
    // option means changing both arrays and both loops.
    const option_id option_rows[4] = {OPT_SMOOTHCAM, OPT_SMARTCAM, OPT_FOCUSCAM, OPT_WIDTH};
    int saved_options[4] = {0, 0, 0, 0};
};

TEST_F(Director, FramesThePointTheFocusSettingsChoose)
{
    start();
    // Body 5 is kept away from both chests, so a look-at point here can come only from the picked
    // body. stand never moves it, so it holds for all the cases.
    place(1, 5, {1, 2, 0.7});
    struct Case {
        const char *what;
        int focuscam, game_type, own_player, selected, mode, hover;
        double dy;
        Vec expected; // before the look-at is lowered by 0.5
    };
    dVector3 anchor;
    stand(2);
    // A hinge anchor is computed from the position of an attached body, so it is read after
    // stand(2), the same distance the joint case uses.
    dJointGetHingeAnchor(get_player(1)->hinges[3], anchor);
    const Vec hinge3 = {anchor[0], anchor[1], anchor[2]};
    // The hover column numbers bodies and joints in one range: 5 expects body 5, while 21 + 3
    // expects hinge 3. Most rows vary little from the first, so a failure points at the setting
    // that was changed.
    const Case cases[] = {
        {"offline, close: both chests", 0, 0, -1, 1, 0, -1, 2, {0, 1, 1.5}},
        {"offline, apart: the focus chest", 0, 0, -1, 1, 0, -1, 10, {0, 10, 1.5}},
        {"mode 7 follows the focus", 0, 0, -1, 1, 7, -1, 2, {0, 2, 1.5}},
        {"online player: the focus chest", 0, 1, 1, 1, 0, -1, 2, {0, 2, 1.5}},
        {"online spectator: both stomachs", 0, 1, -1, 1, 0, -1, 2, {0, 1, 1.2}},
        {"no selected figure: both stomachs", 0, 0, -1, -1, 0, -1, 2, {0, 1, 1.2}},
        {"another game type: the centre", 0, 2, -1, 1, 0, -1, 2, {0, 0, 0}},
        {"focuscam 1 ignores the part", 1, 0, -1, 1, 0, 5, 2, {0, 2, 1.5}},
        {"focuscam 2: the picked body", 2, 0, -1, 1, 0, 5, 2, {1, 2, 0.7}},
        {"focuscam 2: the picked joint", 2, 0, -1, 1, 0, 21 + 3, 2, hinge3},
        {"focuscam 2, nothing picked", 2, 0, -1, 1, 0, -1, 2, {0, 2, 1.5}},
    };
    for (const Case &c : cases) {
        stand(c.dy);
        options[OPT_FOCUSCAM].value = c.focuscam;
        gamestate.game_type = c.game_type;
        gamestate.own_player = c.own_player;
        gamestate.selected_player = c.selected;
        gamestate.hover_target = c.hover;
        camera_mode = c.mode;
        set_camera(ws, 0.97f); // smoothcam is off: the camera jumps
        // The look-at z is half a unit below the framed point, but the camera height comes from
        // the unlowered z with a floor of 1.1. The picked body at 0.7 gives a look-at z of 0.2 and
        // a height of 1.1; a chest at 1.5 gives 1.0 and 1.5.
        Vec e = c.expected;
        expect_point(lookat, {e.x, e.y, e.z - 0.5}, c.what);
        EXPECT_FLOAT_EQ(camera_height, (float)std::fmax(1.1, e.z)) << c.what;
        EXPECT_FLOAT_EQ(lookfrom[2], camera_height + camera_height_offset) << c.what;
        EXPECT_FALSE(camera_look_down);
    }
}

TEST_F(Director, SmoothingKeepsPartOfThePreviousPointOnlyWithSmoothcam)
{
    start();
    gamestate.selected_player = 1;
    stand(2);
    // A factor of 0 keeps nothing of the previous point, so the start does not depend on what the
    // camera showed before.
    set_camera(ws, 0.0f);
    expect_point(lookat, {0, 1, 1.0}, "start");

    place(0, 2, {2, 0, 1.5});
    place(1, 2, {2, 2, 1.5}); // the chests move 2 along x
    set_camera(ws, 0.97f);
    expect_point(lookat, {2, 1, 1.0}, "smoothcam off jumps");

    options[OPT_SMOOTHCAM].value = 1;
    place(0, 2, {4, 0, 1.5});
    place(1, 2, {4, 2, 1.5});
    set_camera(ws, 0.97f);
    // The factor is the share of the old point that is kept: 2 * 0.97 + 4 * 0.03 = 2.06. The next
    // frame starts from there and reaches 4 - 2 * 0.9409 = 2.1182.
    EXPECT_NEAR(lookat[0], 2 + 2 * 0.03, 1e-5); // 3 % of the way per frame
    set_camera(ws, 0.97f);
    EXPECT_NEAR(lookat[0], 4 - 2 * 0.97 * 0.97, 1e-5);
    // Even with smoothcam on, a factor of 0 lands on the target at once.
    set_camera(ws, 0.0f);
    EXPECT_NEAR(lookat[0], 4, 1e-5);
}

TEST_F(Director, FocuscamThreeFreezesTheLookAtPoint)
{
    start();
    stand(2);
    set_camera(ws, 0.0f);
    options[OPT_FOCUSCAM].value = 3;
    stand(6);
    // Both the midpoint and the selected chest have moved by now, so an unchanged look-at can't be
    // explained by either of them staying put.
    place(0, 2, {3, 3, 1.8});
    set_camera(ws, 0.97f);
    expect_point(lookat, {0, 1, 1.0}, "frozen");
}

TEST_F(Director, StartDistanceFollowsTheEngageDistance)
{
    start();
    const struct {
        int engage;
        float distance;
    } cases[] = {{400, 4.5f}, {401, 5.614f}, {690, 9.66f}, {691, 4.5f}, {-500, 4.5f}};
    for (const auto &c : cases) {
        get_gamerules()->engagedistance = c.engage;
        // Cleared each round so that the 1.0 expected below must have been set by this init_camera
        // call.
        camera_height_offset = 0;
        init_camera(ws, -45);
        EXPECT_FLOAT_EQ(camera_hyp, c.distance) << c.engage;
        EXPECT_FLOAT_EQ(camera_hyp_target, c.distance) << c.engage;
        EXPECT_FLOAT_EQ(camera_angle[0], -45);
        EXPECT_FLOAT_EQ(camera_height_offset, 1.0f);
        EXPECT_TRUE(resetsmartcam);
        EXPECT_EQ(prev_angle, -45);
        // Zero here means the swing's target has not been worked out yet; the first set_camera of
        // a swing does that.
        EXPECT_EQ(target_angle, 0);
    }
}

TEST_F(Director, SmartZoomStartsFromTheRulesDistanceInReplays)
{
    start();
    options[OPT_SMARTCAM].value = 1;
    // Replay mode together with smartcam selects the rules-based start distance and leaves
    // resetsmartcam false; the end of the test shows that smartcam alone does neither.
    gamestate.replay_mode = 1;
    const struct {
        int engage;
        float distance;
    } cases[] = {{-100, 5}, {100, 5}, {150, 6.5f}, {450, 8.5f}};
    for (const auto &c : cases) {
        get_gamerules()->engagedistance = c.engage;
        init_camera(ws, 0);
        EXPECT_FALSE(resetsmartcam) << c.engage;
        EXPECT_FLOAT_EQ(camera_hyp, c.distance) << c.engage;
        // Without a window nothing is projected: the distance holds.
        set_camera(ws, 0.97f);
        EXPECT_FLOAT_EQ(camera_hyp, c.distance) << c.engage;
    }

    // Outside replays the smart zoom leaves the start distance alone.
    gamestate.replay_mode = 0;
    // The same 450 that gave 8.5 in a replay now gives 450 * 0.014 = 6.3, so the difference comes
    // from replay_mode alone.
    get_gamerules()->engagedistance = 450;
    init_camera(ws, 0);
    EXPECT_TRUE(resetsmartcam);
    EXPECT_FLOAT_EQ(camera_hyp, 6.3f);
}

TEST_F(Director, OpeningSwingEasesTheYawToItsTargetAndEnds)
{
    start();
    gamestate.selected_player = 0;
    options[OPT_SMOOTHCAM].value = 1;
    init_camera(ws, 45);
    ASSERT_TRUE(init_camera_angle);

    set_camera(ws, 0.97f);
    const double target = target_angle;
    // These two checks guard the rest of the test: a target of 0 would look like one never
    // computed, and a target next to 45 would end the swing before the easing could be seen.
    ASSERT_NE(target, 0.0);
    ASSERT_GT(std::fabs(target - 45), 1.0);
    double yaw = camera_angle[0];
    // Each frame keeps 97 % of the remaining angle, so the first one already moves 3 % of the way
    // from 45 to the target.
    EXPECT_NEAR(yaw, target - 0.97 * (target - 45), 1e-3);
    int frames = 1;
    // The gap shrinks geometrically: 45 degrees falls below 0.2 after about 178 frames. The cap of
    // 2000 only stops a swing that never ends from hanging the test.
    while (init_camera_angle && frames < 2000) {
        set_camera(ws, 0.97f);
        EXPECT_NEAR(camera_angle[0] - target, 0.97 * (yaw - target), 1e-3) << frames;
        EXPECT_EQ(target_angle, target); // computed once
        yaw = camera_angle[0];
        frames++;
    }
    EXPECT_FALSE(init_camera_angle);
    EXPECT_LT(std::fabs(camera_angle[0] - target), 0.2);

    // The next match swings again from its own start yaw.
    init_camera(ws, 45);
    EXPECT_TRUE(init_camera_angle);
    set_camera(ws, 0.97f);
    EXPECT_NEAR(camera_angle[0], target_angle - 0.97 * (target_angle - 45), 1e-3);
    EXPECT_TRUE(init_camera_angle);

    // Manual motion or a disabled swing leaves the yaw to the user.
    dsResetCamera();
    // The yaw is changed after dsResetCamera has ended the swing that was still running; had the
    // swing survived, this frame would pull the yaw away from 10.
    camera_angle[0] = 10;
    set_camera(ws, 0.97f);
    EXPECT_FLOAT_EQ(camera_angle[0], 10);
    disable_camera_angle();
    init_camera(ws, 45);
    EXPECT_FALSE(init_camera_angle);
    options[OPT_SMOOTHCAM].value = 0;
    // The swing is allowed again here, so smoothcam being off is the only thing left that keeps
    // init_camera from arming it.
    enable_camera_angle();
    init_camera(ws, 45);
    EXPECT_FALSE(init_camera_angle);
}

TEST_F(Director, HeadViewLooksOutOfTheHeadAndTurnsOverUpsideDown)
{
    start();
    // Angles turn the head about the x axis. Beyond 90 degrees either way the cosine is negative
    // and the head's up axis points down: 120 gives -0.5, so the view turns over, while 60 gives
    // 0.5 and it does not.
    const struct {
        double angle;
        bool down;
    } cases[] = {{120, true}, {-120, true}, {60, false}, {-60, false}, {0, false}};
    for (int mode : {1, 2}) {
        camera_mode = mode;
        int figure = mode - 1;
        dBodyID head = get_player(figure)->body_ids[0];
        dBodySetPosition(head, 1, 2 + figure, 1.7);
        for (const auto &c : cases) {
            double a = c.angle * kDeg;
            // ODE stores rotations as three rows of four, the fourth entry being padding. The
            // second column is the head's y axis, (0, cos a, sin a), and the view runs along its
            // negative: at 0 degrees the look-at is 100 units towards -y.
            dMatrix3 r = {1, 0, 0, 0, 0, cos(a), -sin(a), 0, 0, sin(a), cos(a), 0};
            dBodySetRotation(head, r);
            // Both flags start at the opposite of what is expected, so set_camera has to write
            // them for the checks to pass.
            init_camera_angle = true;
            camera_look_down = !c.down;
            set_camera(ws, 0.97f);
            EXPECT_EQ(camera_look_down, c.down) << mode << " " << c.angle;
            expect_point(lookfrom, {1, 2.0 + figure, 1.7}, "eye in the head");
            expect_point(lookat, {1, 2 + figure - 100 * cos(a), 1.7 - 100 * sin(a)},
                         "a point ahead of the face");
            EXPECT_FALSE(init_camera_angle);
        }
    }
}

TEST_F(Director, FreeCamerasAdvanceThemselves)
{
    start();
    const float target[3] = {1, 2, 1};
    // Free orbit: the eye sits camera_hyp behind the target.
    camera_mode = 4;
    memcpy(lookat, target, sizeof lookat);
    camera_angle[0] = 0;
    camera_angle[1] = 0;
    // With both angles 0 the view runs along +y, so a distance of 2 puts the eye at (1, 2 - 2, 1)
    // = (1, 0, 1).
    camera_hyp = 2;
    init_camera_angle = true;
    set_camera(ws, 0.97f);
    expect_point(lookfrom, {1, 0, 1}, "free orbit");
    expect_point(lookat, {1, 2, 1}, "free orbit target stays");
    EXPECT_FALSE(init_camera_angle);

    // Free flight keeps the eye off the floor.
    camera_mode = 3;
    // Set below the floor limit, so the flight step must raise it to 0.3.
    lookfrom[2] = 0.1f;
    set_camera(ws, 0.97f);
    EXPECT_FLOAT_EQ(lookfrom[2], 0.3f);

    // Turntable: the eye circles the centre at the set height.
    camera_mode = 6;
    dsSetupCameraTS(0);
    camera_angle[0] = 90;
    set_camera(ws, 0.97f);
    EXPECT_FLOAT_EQ(lookfrom[2], camera_height + camera_height_offset);

    // Unknown modes move nothing.
    camera_mode = 8;
    float eye[3];
    memcpy(eye, lookfrom, sizeof eye);
    set_camera(ws, 0.97f);
    expect_point(lookfrom, {eye[0], eye[1], eye[2]}, "mode 8");
}

TEST_F(Director, KeyframePlaybackTakesTheCachedCamera)
{
    start();
    const float t[3] = {1, 2, 3}, e[3] = {4, 5, 6};
    save_camera_keyframe(20, t, e);
    // Makes the saved keyframes playable without filling the frames between them, so frame 20 has
    // an entry and frame 19 has none.
    no_interpolate_camera_keyframes();
    camera_cache_mode = 3;
    camera_mode = 1; // playback takes over whatever the mode

    ws->match_frame = 20;
    set_camera(ws, 0.97f);
    expect_point(lookat, {1, 2, 3}, "cached target");
    expect_point(lookfrom, {4, 5, 6}, "cached eye");

    // A frame without an entry leaves the camera where it is.
    ws->match_frame = 19;
    // A marker value: if playback reapplied the entry of frame 20, the 9 would turn back into 4.
    lookfrom[0] = 9;
    set_camera(ws, 0.97f);
    expect_point(lookfrom, {9, 5, 6}, "no entry");
    ws->match_frame = 0;
}

TEST_F(Director, OrbitIsReDerivedFromTheLastEye)
{
    start();
    // The cached eye is deliberately far off. If the orbit were derived from it instead of the
    // remembered eye, the yaw would be 45 and the distance about 70.7.
    const float t[3] = {0, 0, 1}, far_eye[3] = {50, 50, 50};
    save_camera_keyframe(0, t, far_eye);
    no_interpolate_camera_keyframes();
    const struct {
        float eye[3];
        float yaw, distance;
    } cases[] = {
        {{3, 4, 2.5f}, 53.130102f, 5},
        {{3, -4, 2.5f}, 306.869898f, 5},
        {{-2, 0, 2.5f}, 180, 2},
    };
    ws->match_frame = 0;
    for (const auto &c : cases) {
        camera_cache_mode = 3;
        dsSetLookFrom(c.eye);
        set_camera(ws, 0.97f); // remembers this eye, then plays the cache
        // The offset is taken out of the eye height again: 2.5 - 0.5 = 2.0, the camera_height
        // expected for every row.
        camera_height_offset = 0.5f;
        prev_lookfrom_to_default_camera();
        EXPECT_NEAR(camera_angle[0], c.yaw, 1e-3) << c.eye[0] << " " << c.eye[1];
        EXPECT_NEAR(camera_hyp, c.distance, 1e-4);
        EXPECT_NEAR(camera_hyp_target, c.distance, 1e-4);
        EXPECT_FLOAT_EQ(camera_height, 2.0f);
    }
}

TEST_F(Director, LeavingPlaybackHandsTheCameraBackToTheDirector)
{
    start();
    stand(2);
    camera_height_offset = 0;
    // Not playing: nothing happens.
    lookat[0] = 7;
    reset_camera_from_cache();
    EXPECT_FLOAT_EQ(lookat[0], 7);
    EXPECT_EQ(camera_cache_mode, 0);

    camera_cache_mode = 3;
    // The director's target becomes (0, 1, 1), so this eye lies (3, 4) away in the floor plane,
    // which gives yaw 53.13 and distance 5. With the offset at 0, the height is the eye's own 2.2.
    const float eye[3] = {3, 5, 2.2f};
    dsSetLookFrom(eye);
    reset_camera_from_cache();
    EXPECT_EQ(camera_cache_mode, 0);
    expect_point(lookat, {0, 1, 1.0}, "the director's target");
    EXPECT_NEAR(camera_angle[0], 53.130102, 1e-3); // from (3, 4) off the new target
    EXPECT_NEAR(camera_hyp_target, 5, 1e-4);
    EXPECT_NEAR(camera_height, 2.2f, 1e-5);
}

TEST_F(Director, CameraRecordedDuringAReplayPlaysBackInOrder)
{
    // Has to precede start, which passes the rules to new_game. The three turns add up to 10 + 20
    // + 15 = 45 frames, the match length checked below.
    parse_turn_frames("10,20,15", &rules);
    start();
    gamestate.selected_player = 0;
    options[OPT_SMOOTHCAM].value = 1;
    const char *moves[] = {"ffffffffffffffffffff", "bbbbbbbbbbbbbbbbbbbb", "ffffbbbbffffbbbbffff"};
    for (const char *move : moves) {
        mussle_run_opener(0, move);
        mussle_run_opener(1, move);
        hit_button_step(0);
        // Runs the turn out until turn_frame is back at 0; the limit of 100 keeps a stuck turn
        // from looping forever.
        for (int i = 0; i < 100 && ws->turn_frame != 0; i++)
            kvtest::displayed_frame();
    }
    ASSERT_EQ(ws->match_frame, 45);

    struct Camera {
        float target[3], eye[3];
    };
    // Ordered by match frame, so walking it later yields the order in which playback should pass
    // the cameras. A frame displayed more than once keeps its last camera.
    std::map<int, Camera> recorded;
    // What every displayed frame does with the camera: the director places
    // it, and while recording every tenth match frame keeps it.
    auto frame = [&]() {
        set_camera(ws, 0.97f);
        if (camera_cache_mode == 2 && ws->match_frame % 10 == 0) {
            save_camera_keyframe(ws->match_frame, dsGetLookAt(), dsGetLookFrom());
            Camera &c = recorded[ws->match_frame];
            memcpy(c.target, lookat, sizeof c.target);
            memcpy(c.eye, lookfrom, sizeof c.eye);
        }
        kvtest::displayed_frame();
    };

    // Recording armed: the replay's restart starts it, the next restart
    // builds the path and plays it.
    camera_keyframe_clear();
    // The cache mode goes from 1 (armed) to 2 (recording) at the first restart and to 3 (playback)
    // at the second.
    camera_cache_mode = 1;
    hit_button_replay(0);
    ASSERT_EQ(camera_cache_mode, 2);
    ASSERT_EQ(ws->match_frame, 0);
    gamestate.selected_player = 0;
    for (int i = 0; i < 200 && ws->match_frame < 45; i++)
        frame();
    ASSERT_EQ(ws->match_frame, 45);
    // Frames 0, 10, 20, 30 and 40; the match ends at 45 before another multiple of ten.
    ASSERT_EQ(recorded.size(), 5u);

    hit_button_replay(0);
    ASSERT_EQ(camera_cache_mode, 3);
    // The keyframe table must be packed from slot 0 in ascending frame order, with the slot after
    // the last entry unused.
    int i = 0;
    for (const auto &r : recorded)
        EXPECT_EQ(camera_keyframes[i++].frame, r.first);
    EXPECT_EQ(camera_keyframes[i].in_use, 0);

    // Played back, the camera passes through each recorded camera at its
    // frame, in the order of the match, and moves along the path between.
    std::vector<int> shown;
    bool moved = false;
    float before[3] = {0, 0, 0};
    for (int n = 0; n < 200 && ws->match_frame <= 40; n++) {
        int f = ws->match_frame;
        // Overwritten before each call, so a frame for which playback supplies no camera is caught
        // instead of passing with the previous one.
        lookat[0] = -99;
        set_camera(ws, 0.97f);
        ASSERT_NE(lookat[0], -99) << f;
        auto r = recorded.find(f);
        // The same match frame can be displayed several times in a row; it is noted and compared
        // only the first time.
        if (r != recorded.end() && (shown.empty() || shown.back() != f)) {
            shown.push_back(f);
            const Camera &c = r->second;
            expect_point(lookat, {c.target[0], c.target[1], c.target[2]}, "target");
            expect_point(lookfrom, {c.eye[0], c.eye[1], c.eye[2]}, "eye");
        }
        if (f > 0 && (lookat[0] != before[0] || lookat[1] != before[1]))
            moved = true;
        memcpy(before, lookat, sizeof before);
        kvtest::displayed_frame();
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 10, 20, 30, 40}));
    EXPECT_TRUE(moved);
    // Past the last keyframe there is no camera to take.
    ws->match_frame = 41;
    lookat[0] = -99;
    set_camera(ws, 0.97f);
    EXPECT_EQ(lookat[0], -99);
}

} // namespace
