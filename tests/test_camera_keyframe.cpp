// Camera keyframes: storing, refusing, the smooth and the held camera path
// built from them, and the cache lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_keyframe.h"
#include "kv_localize.h"

namespace
{

// Checks the camera keyframe table and the per-frame camera path built from it, both of which
// outlive a single test, so the fixture clears them before and after. A test stores keyframes
// through key(), runs one of the two builders and only then reads frames back with
// get_camera_cache, which returns 0 for a frame with an entry and 1 without. Both builders sort
// the table as well as fill the path, the smooth one along a cubic, the other by holding each
// keyframe until the next. Keyframes are accepted up to frame 4198, while the path ends at 4197.
class Keyframes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        camera_keyframe_clear();
        camera_cache_mode = 0;
    }
    void TearDown() override
    {
        // The mode and the tables are globals, so they are reset here too for whatever suite runs
        // next in the same process.
        camera_keyframe_clear();
        camera_cache_mode = 0;
    }
    // A keyframe whose target x is tx and whose other values tell the
    // frame apart.
    static void key(int frame, float tx)
    {
        const float target[3] = {tx, 1.0f, 2.0f};
        const float eye[3] = {3.0f, 4.0f, (float)frame};
        save_camera_keyframe(frame, target, eye);
    }
    // Probes each slot of the path, so comparing the result with range() catches gaps as well as
    // surplus entries.
    static std::vector<int> valid_frames()
    {
        std::vector<int> frames;
        float t[3], e[3];
        for (int f = 0; f < NUM_CAMERA_CACHE; f++)
            if (get_camera_cache(f, t, e) == 0)
                frames.push_back(f);
        return frames;
    }
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> v;
        for (int f = from; f <= to; f++)
            v.push_back(f);
        return v;
    }
    static float target_x(int frame)
    {
        // A miss leaves the outputs alone, so -1 comes back along with the failure. EXPECT is
        // needed because ASSERT cannot be used in a function that returns a value.
        float t[3] = {-1, -1, -1}, e[3];
        EXPECT_EQ(get_camera_cache(frame, t, e), 0) << frame;
        return t[0];
    }
};

TEST_F(Keyframes, StoredInArrivalOrderAndSortedWhenThePathIsBuilt)
{
    key(50, 5);
    key(10, 1);
    key(30, 3);
    EXPECT_EQ(have_camera_keyframes(), 1);
    EXPECT_EQ(camera_keyframes[0].frame, 50);
    EXPECT_EQ(camera_keyframes[1].frame, 10);
    EXPECT_EQ(camera_keyframes[3].in_use, 0);

    // The first builder sorts 50, 10, 30 into 10, 30, 50; the second then starts from a sorted
    // table and must keep that order.
    for (auto build : {interpolate_camera_keyframes, no_interpolate_camera_keyframes}) {
        build();
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(camera_keyframes[i].in_use, 1);
            EXPECT_EQ(camera_keyframes[i].frame, 10 + 20 * i);
            EXPECT_FLOAT_EQ(camera_keyframes[i].target[0], 1 + 2 * i); // moved with its frame
            EXPECT_FLOAT_EQ(camera_keyframes[i].eye[2], 10 + 20 * i);
        }
        EXPECT_EQ(valid_frames(), range(10, 50));
    }
}

TEST_F(Keyframes, SameFrameReplacesAndAFullTableDropsSilently)
{
    key(7, 1);
    key(7, 2);
    EXPECT_EQ(camera_keyframes[0].frame, 7);
    EXPECT_FLOAT_EQ(camera_keyframes[0].target[0], 2);
    EXPECT_EQ(camera_keyframes[1].in_use, 0);

    camera_keyframe_clear();
    for (int i = 0; i < NUM_CAMERA_KEYFRAMES; i++)
        camera_keyframes[i] = {1, i, {0, 0, 0}, {0, 0, 0}};
    testing::internal::CaptureStderr();
    // Frame 4198 is within the accepted range, so the empty stderr shows that a full table drops a
    // keyframe without the message a refused frame gets.
    key(4198, 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (int i = 0; i < NUM_CAMERA_KEYFRAMES; i++)
        ASSERT_EQ(camera_keyframes[i].frame, i);
    key(100, 9); // an existing frame is still replaced
    EXPECT_FLOAT_EQ(camera_keyframes[100].target[0], 9);
}

TEST_F(Keyframes, FramesOutsideTheTableAreRefusedWithAMessage)
{
    struct Case {
        int frame;
        const char *message;
    };
    const Case cases[] = {{4199, "invalid keyframe 4199\n"}, {-1, "invalid keyframe -1\n"}};
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        key(c.frame, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(have_camera_keyframes(), 0) << c.frame;
    }

    // The last frame is kept, but the path has no room for it.
    key(4198, 1);
    EXPECT_EQ(have_camera_keyframes(), 1);
    EXPECT_EQ(camera_keyframes[0].frame, 4198);
    interpolate_camera_keyframes();
    EXPECT_TRUE(valid_frames().empty());
}

TEST_F(Keyframes, PathRunsUpToTheLastKeyframeOnly)
{
    // A lone keyframe has no segment to fill, yet its own frame still gets an entry.
    key(25, 1);
    interpolate_camera_keyframes();
    EXPECT_EQ(valid_frames(), std::vector<int>{25});

    // A segment that crosses the end of the table stops there.
    camera_keyframe_clear();
    key(4190, 0);
    key(4198, 8);
    no_interpolate_camera_keyframes();
    EXPECT_EQ(valid_frames(), range(4190, 4197));
}

TEST_F(Keyframes, SmoothPathFollowsTheCubicThroughTheNextKeyframes)
{
    key(0, 0);
    key(10, 10);
    interpolate_camera_keyframes();
    EXPECT_FLOAT_EQ(target_x(0), 0);
    // The expected values fit a cubic through 0, 10, 10, 10 at t = 0, 1, 2, 3, the last keyframe
    // standing in for the absent ones: 10 * (1 - (1-t)(2-t)(3-t)/6). Frame 5 is t = 0.5, giving 10
    // * (1 - 0.3125) = 6.875; frame 9 is t = 0.9, giving 10 * (1 - 0.0385) = 9.615.
    EXPECT_FLOAT_EQ(target_x(5), 6.875f);
    EXPECT_FLOAT_EQ(target_x(10), 10);
    // Each segment is parameterised by its own length.
    EXPECT_NEAR(target_x(9), 9.615f, 1e-4);

    no_interpolate_camera_keyframes();
    for (int f = 0; f < 10; f++)
        EXPECT_FLOAT_EQ(target_x(f), 0) << f;
    EXPECT_FLOAT_EQ(target_x(10), 10);
}

TEST_F(Keyframes, EqualNeighboursHoldAComponentFlat)
{
    // Target y and z are equal in every keyframe; target x is equal in the
    // first two only, though the third differs.
    key(0, 4);
    key(20, 4);
    key(40, 9);
    interpolate_camera_keyframes();
    // The plain cubic through 4, 4, 9, 9 would dip to 2.75 at frame 10, so equal neighbours have
    // to be held explicitly.
    for (int f = 0; f < 20; f++) {
        float t[3], e[3];
        ASSERT_EQ(get_camera_cache(f, t, e), 0);
        EXPECT_FLOAT_EQ(t[0], 4) << f;
        EXPECT_FLOAT_EQ(t[1], 1) << f;
        EXPECT_FLOAT_EQ(t[2], 2) << f;
    }
    EXPECT_GT(target_x(30), 4);
    EXPECT_LT(target_x(30), 9);
    // The eye's z differs between all keyframes and moves frame by frame.
    float t[3], e10[3], e11[3];
    get_camera_cache(10, t, e10);
    get_camera_cache(11, t, e11);
    EXPECT_GT(e11[2], e10[2]);
}

TEST_F(Keyframes, LookupWithoutEntryLeavesTheOutputs)
{
    key(10, 1);
    key(20, 2);
    interpolate_camera_keyframes();
    // These are the first slot, the frames just before and just after the path, and the last slot.
    for (int frame : {0, 9, 21, 4197}) {
        float t[3] = {7, 7, 7}, e[3] = {8, 8, 8};
        EXPECT_EQ(get_camera_cache(frame, t, e), 1) << frame;
        EXPECT_FLOAT_EQ(t[0], 7);
        EXPECT_FLOAT_EQ(e[2], 8);
    }
}

TEST_F(Keyframes, MatchFramesPastTheTableHaveNoEntry)
{
    // The keyframe at 4198 has no path entry itself, but it closes the segment from 4196 and so
    // gives frame 4197 its held value of 4196.
    for (int f = 0; f <= 4198; f += 2)
        key(f, (float)f);
    no_interpolate_camera_keyframes();
    float t[3] = {7, 7, 7}, e[3] = {8, 8, 8};
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_camera_cache(4198, t, e), 1);
    EXPECT_EQ(get_camera_cache(5000, t, e), 1);
    EXPECT_EQ(get_camera_cache(-3, t, e), 1);
    // Playback asks every frame: reported once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid keyframe 4198\n");
    EXPECT_FLOAT_EQ(t[0], 7);
    EXPECT_FLOAT_EQ(e[0], 8);
    EXPECT_EQ(get_camera_cache(4197, t, e), 0);
    EXPECT_FLOAT_EQ(t[0], 4196);
}

TEST_F(Keyframes, ClearEmptiesKeyframesAndPath)
{
    key(0, 1);
    key(5, 2);
    interpolate_camera_keyframes();
    camera_keyframe_clear();
    EXPECT_EQ(have_camera_keyframes(), 0);
    EXPECT_EQ(camera_keyframes[1].in_use, 0);
    EXPECT_TRUE(valid_frames().empty());
}

TEST_F(Keyframes, ModeNames)
{
    // Modes 4 and -1 are outside the named ones and fall back to the text of mode 0.
    const int ids[] = {93, 90, 91, 92, 93, 93};
    const int modes[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; i++) {
        camera_cache_mode = modes[i];
        EXPECT_EQ(std::string(get_camera_mode_str()), getText(ids[i])) << modes[i];
    }
    // The loop compares only text ids; this literal pins one id to its actual wording.
    camera_cache_mode = 2;
    EXPECT_EQ(std::string(get_camera_mode_str()), "Recording camera movements");
}

} // namespace
