/*
 * Exercises playlist order, queue movement, play modes, folder fallback, volume and failure codes
 * through a real SDL_mixer session. Tests write ogg files under custom/ in a temporary directory,
 * make it the working directory so that relative track paths resolve there, and compare the
 * reported track name with the expected one. Play mode and options are global, so the fixture sets
 * them again before each test. A track's end is simulated by on_track_done followed by
 * update_music; only the last test waits for a real one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "music.h"
#include "options.h"
#include "sound_test_util.h"
#include "test_util.h"

namespace
{

// Tracks long enough not to end during a test unless it waits for that.
const int long_track = 3 * 44100;

// The mixer is opened once for the whole suite, while directory, options and play mode are set up
// per test.
class Music : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { mixer_open = kvtest::MixerSession::open(); }
    static void TearDownTestSuite() { kvtest::MixerSession::close(); }

    void SetUp() override
    {
        // SetUpTestSuite only stores the result, so the check sits here: a fatal failure in SetUp
        // makes gtest skip the test body.
        ASSERT_TRUE(mixer_open) << SDL_GetError();
        cd.reset(new kvtest::ChangeDir(dir.path()));
        options[OPT_MUSIC].value = 1;
        set_playlist_type(0);
    }
    void TearDown() override
    {
        stop_music();
        set_playlist_type(0);
        // Released here, ahead of dir, because cd was built on that directory's path.
        cd.reset();
    }
    // Every name gets ogg data, whatever its extension. A failed assertion returns from this
    // helper only, not from the calling test.
    void tracks(const std::string &user, std::vector<std::string> names, int frames = long_track)
    {
        kvtest::make_dirs(dir.file("custom/" + user));
        for (const std::string &n : names)
            ASSERT_TRUE(kvtest::write_ogg(dir.file("custom/" + user + "/" + n), frames));
    }
    // The file name of the track that plays.
    static std::string playing()
    {
        // "custom/fan/a.ogg" becomes "a.ogg"; a name without a slash, including the empty one
        // after a failed load, comes back unchanged.
        std::string path = get_track_name();
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // The mixer reports the end of the track; the main loop takes it up.
    static std::string after_track_ends()
    {
        // Calling the hook directly avoids waiting for the audio. If nothing follows, the old
        // track name is returned.
        on_track_done();
        update_music();
        return playing();
    }

    static bool mixer_open;
    kvtest::TempDir dir;
    std::unique_ptr<kvtest::ChangeDir> cd;
    kvtest::SoundOptions saved_options;
};

bool Music::mixer_open = false;

TEST_F(Music, NormalModePlaysTheFolderInOrder)
{
    // Written out of order so that the expected order can't come from creation order. notes.txt
    // holds ogg data too, so it is left out of the count of 3 for its name, not its content.
    tracks("fan", {"b.ogg", "c.ogg", "a.ogg", "notes.txt"});
    ASSERT_EQ(start_music("fan"), 0);
    EXPECT_EQ(std::string(get_track_name()), "custom/fan/a.ogg");
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(get_num_tracks(), 3);
    std::vector<std::string> heard = {playing()};
    for (int i = 0; i < 4; i++)
        heard.push_back(after_track_ends());
    EXPECT_EQ(heard, (std::vector<std::string>{"a.ogg", "b.ogg", "c.ogg", "a.ogg", "b.ogg"}));
    // The index is zero-based: the fifth track heard is b, at index 1.
    EXPECT_EQ(get_current_track(), 1);
}

TEST_F(Music, NextAndPreviousPlayTheQueuedTrack)
{
    tracks("fan", {"a.ogg", "b.ogg", "c.ogg"});
    start_music("fan");
    // The queue index runs one ahead of the track playing: a plays with the queue at 1, so next
    // plays b and moves it to 2.
    play_next_track();
    EXPECT_EQ(playing(), "b.ogg") << "next during a";
    EXPECT_EQ(after_track_ends(), "c.ogg");
    // Previous plays the queued track and moves the queue back; before the
    // first track it starts over there.
    const char *const walk[] = {"a.ogg", "a.ogg", "a.ogg"};
    for (const char *want : walk) {
        play_prev_track();
        EXPECT_EQ(playing(), want);
    }
    // The queue is at 0 after the walk back, so three calls play a, b and c and leave it at 3,
    // past the end.
    play_next_track();
    play_next_track();
    play_next_track();
    EXPECT_EQ(playing(), "c.ogg");
    play_prev_track();
    EXPECT_EQ(playing(), "a.ogg") << "the queue had moved past c";
    // From 0 again, two calls play a and b and leave the queue at 2. Previous therefore plays c,
    // then b, rather than the track before the current one.
    play_next_track();
    play_next_track();
    play_prev_track();
    EXPECT_EQ(playing(), "c.ogg");
    play_prev_track();
    EXPECT_EQ(playing(), "b.ogg");
}

TEST_F(Music, RepeatModeRepeatsTheQueuedTrack)
{
    tracks("fan", {"a.ogg", "b.ogg", "c.ogg"});
    start_music("fan");
    // b was queued when a started, so b is what repeats, not a.
    set_playlist_type(2);
    EXPECT_EQ(std::string(get_playlist_type()), "repeat");
    EXPECT_EQ(after_track_ends(), "b.ogg");
    EXPECT_EQ(after_track_ends(), "b.ogg");
    EXPECT_EQ(after_track_ends(), "b.ogg");
}

TEST_F(Music, RandomModeNeverQueuesTheTrackThatJustStarted)
{
    tracks("fan", {"a.ogg", "b.ogg", "c.ogg"});
    start_music("fan");
    set_playlist_type(1);
    // A fixed seed makes the sequence repeatable with a given C library.
    srand(7);
    std::string last = playing();
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 60; i++) {
        std::string now = after_track_ends();
        EXPECT_NE(now, last) << "round " << i;
        // The first letter gives the slot: "c.ogg" counts in seen[2].
        seen[now[0] - 'a']++;
        last = now;
    }
    for (int count : seen)
        EXPECT_GT(count, 0);

    // A single track repeats.
    tracks("solo", {"only.ogg"});
    start_music("solo");
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(after_track_ends(), "only.ogg");
}

TEST_F(Music, PlaylistTypes)
{
    const std::pair<int, const char *> cases[] = {
        {0, "normal"}, {1, "random"}, {2, "repeat"}, {3, "unknown"}, {-1, "unknown"}};
    for (const auto &c : cases) {
        set_playlist_type(c.first);
        EXPECT_EQ(std::string(get_playlist_type()), c.second);
    }
    // Another mode lets the music end.
    tracks("fan", {"a.ogg", "b.ogg"});
    start_music("fan");
    set_playlist_type(5);
    EXPECT_EQ(after_track_ends(), "a.ogg");
}

TEST_F(Music, DefaultFoldersWhenTheUserHasNoMusic)
{
    EXPECT_EQ(start_music("fan"), -1) << "no folder has music";
    tracks("zerodo", {"z.ogg"});
    tracks("uke", {"u.ogg"});
    // Both default folders have music here, and uke is taken before zerodo.
    EXPECT_EQ(start_music("fan"), 0);
    EXPECT_EQ(std::string(get_music_username()), "uke");
    EXPECT_EQ(std::string(get_track_name()), "custom/uke/u.ogg");

    // A name that would leave custom/ is refused: the defaults play.
    tracks("fan", {"f.ogg"});
    // This path does lead to a folder with a track, so falling back to uke shows that the name
    // itself was refused.
    EXPECT_EQ(start_music("../custom/fan"), 0);
    EXPECT_EQ(std::string(get_music_username()), "uke");
    EXPECT_EQ(start_music(""), 0);
    EXPECT_EQ(std::string(get_music_username()), "uke");
}

TEST_F(Music, PlayingAUsersTracks)
{
    tracks("uke", {"u1.ogg", "u2.ogg"});
    tracks("fan", {"a.ogg", "b.ogg", "c.ogg"});
    start_music("uke");
    // The queue position carries over to the other folder.
    EXPECT_EQ(play_user("fan"), 0);
    EXPECT_EQ(std::string(get_music_username()), "fan");
    // Starting u1 left the queue at 1, which in fan is b.
    EXPECT_EQ(playing(), "b.ogg");
    EXPECT_EQ(after_track_ends(), "c.ogg");

    EXPECT_EQ(play_user("nobody"), 1);
    EXPECT_EQ(play_user("../custom/fan"), 1);
    EXPECT_EQ(play_user(nullptr), 1);
    // The three refused calls left the current track alone.
    EXPECT_EQ(playing(), "c.ogg");
}

TEST_F(Music, QueueListingAndVolume)
{
    tracks("fan", {"a.ogg", "b.ogg"});
    start_music("fan");
    EXPECT_EQ(std::string(get_track_queue(0)), "a.ogg");
    EXPECT_EQ(std::string(get_track_queue(1)), "b.ogg");
    EXPECT_EQ(std::string(get_track_queue(2)), "none");
    EXPECT_EQ(std::string(get_track_queue(-1)), "none");

    set_music_volume(200);
    EXPECT_EQ(get_music_volume(), 128);
    // Passing -1 reads the mixer's volume without changing it.
    EXPECT_EQ(Mix_VolumeMusic(-1), 128);
    set_music_volume(-5);
    EXPECT_EQ(get_music_volume(), 0);
    EXPECT_EQ(get_max_volume(), 128);
    options[OPT_MUSIC].value = 0;
    set_music_volume(60);
    EXPECT_EQ(get_music_volume(), 60);
    EXPECT_EQ(Mix_VolumeMusic(-1), 128) << "not applied while music is off";
}

TEST_F(Music, ATrackThatShrankThePlaylistStartsOver)
{
    tracks("fan", {"a.ogg", "b.ogg", "c.ogg"});
    start_music("fan");
    play_next_track();
    play_next_track(); // c plays, the queue points past the end
    EXPECT_EQ(playing(), "c.ogg");
    remove(dir.file("custom/fan/b.ogg").c_str());
    EXPECT_EQ(after_track_ends(), "a.ogg");
    // A count of 2 shows that the folder was read again when the track ended.
    EXPECT_EQ(get_num_tracks(), 2);
}

TEST_F(Music, FailuresAndTheMusicOption)
{
    tracks("fan", {"a.ogg"});
    kvtest::write_file(dir.file("custom/fan/b.ogg"), "not music");
    // The extension is right but the content can't be loaded: 3 reports that, and the track name
    // is cleared.
    EXPECT_EQ(play_track("custom/fan/b.ogg"), 3);
    EXPECT_EQ(std::string(get_track_name()), "");
    EXPECT_FALSE(Mix_PlayingMusic());
    update_music();
    EXPECT_EQ(std::string(get_track_name()), "") << "no end event follows a failure";

    EXPECT_EQ(play_track("custom/fan/a.ogg"), 0);
    options[OPT_MUSIC].value = 0;
    // With music off the call returns 2 and leaves the track started above playing, which the
    // stop_music checks below rely on.
    EXPECT_EQ(play_track("custom/fan/a.ogg"), 2);
    stop_music();
    EXPECT_TRUE(Mix_PlayingMusic()) << "with music off a track plays on";
    options[OPT_MUSIC].value = 1;
    stop_music();
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(Music, TheEndOfATrackStartsTheNextOneOnTheMainThread)
{
    tracks("fan", {"a.ogg", "b.ogg"}, 8000);
    ASSERT_EQ(start_music("fan"), 0);
    std::string now = playing();
    // Polls every 10 ms, for about 5 seconds at most, so a missing end event fails the test
    // instead of hanging it.
    for (int waited = 0; waited < 5000 && now == "a.ogg"; waited += 10) {
        SDL_Delay(10);
        update_music();
        now = playing();
    }
    EXPECT_EQ(now, "b.ogg");

    // Stopping is no end of a track: nothing follows it.
    tracks("fan", {"a.ogg", "b.ogg"});
    start_music("fan");
    stop_music();
    // Leaves time for a late end event to show up. The files were rewritten at the long default
    // length, so no track can end by itself meanwhile.
    SDL_Delay(50);
    update_music();
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_EQ(playing(), "a.ogg");
}

} // namespace
