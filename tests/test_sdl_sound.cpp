/*
 * Plays effects through the game's sound calls and checks what reached the mixer: the log of
 * plays, a channel's volume, and the byte length of the chunk on it. Recordings are told apart by
 * length, so the length shows which file a set took. Files, options and categories are put in
 * place first, then a set is loaded, then an effect is played. The options, the categories, the
 * replay cache and the log are shared globals, so a test empties the log before checking a new
 * phase. The last test works without the fixture, on the built sound files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "kv_game.h"
#include "rules.h"
#include "sdl_sound.h"
#include "sound_test_util.h"
#include "string_util.h"
#include "struct.h"
#include "test_util.h"

using kvtest::Played;
using kvtest::played_log;

namespace
{

using kvtest::bytes;
using kvtest::female_kiai_frames;
using kvtest::female_pain1_frames;
using kvtest::male_frames;
using Sounds = kvtest::SoundFolder;

TEST_F(Sounds, EverySetStartsOnTheMaleDefaults)
{
    // The shared set sounds without anyone logged in: menus, freezes and
    // alerts are heard from the start.
    dsPlay(4, 7, 54, 1, 0);
    // A log entry reads set, effect, channel, volume, while dsPlay takes set, channel, effect.
    // Here 4, 7, 54 is logged as 4, 54, 7.
    ASSERT_EQ(played_log().size(), 1u);
    EXPECT_EQ(played_log()[0], (Played{4, 54, 7, 128}));
    EXPECT_EQ(chunk_bytes(7), bytes(male_frames(54)));

    // Each set plays on the channel of its own number, so chunk_bytes(set) cannot pick up a chunk
    // left by another set.
    for (int set = 0; set < 4; set++) {
        dsPlay(set, set, 11, 1, 0);
        EXPECT_EQ(chunk_bytes(set), bytes(male_frames(11))) << "set " << set;
    }
}

TEST_F(Sounds, VolumeRulesOfThePlayCalls)
{
    struct Case {
        const char *what;
        int sound_option;
        int soundvolume;
        bool forced;
        float volume;
        int want_volume; // -1: nothing reaches the mixer
    };
    // A plain volume is a share of soundvolume: 0.3 of 128 is 38.4 and ends as 38. A forced volume
    // is already in mixer units, so 64 stays 64 and 0.5 drops to 0. That forced 0 still reaches
    // the mixer and is logged, whereas a plain volume of 0 is not played at all.
    const Case cases[] = {
        {"sound off: plain play silent", 0, 128, false, 1.0f, -1},
        {"sound off: forced play in mixer units", 0, 128, true, 64.0f, 64},
        {"forced 0.5 plays at mixer volume 0", 1, 128, true, 0.5f, 0},
        {"relative volume 0.3 of 128", 1, 128, false, 0.3f, 38},
        {"relative volume of soundvolume 100", 1, 100, false, 0.5f, 50},
        {"volume 0", 1, 128, false, 0.0f, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        played_log().clear();
        // Channel -1 stands for all channels, so nothing from the row before is still sounding.
        Mix_HaltChannel(-1);
        options[OPT_SOUND].value = c.sound_option;
        options[OPT_SOUNDVOLUME].value = c.soundvolume;
        if (c.forced)
            dsPlayVolumeOverride(0, 2, 3, 1, c.volume, 0);
        else
            dsPlayVolume(0, 2, 3, 1, c.volume, 0);
        if (c.want_volume < 0) {
            EXPECT_TRUE(played_log().empty());
        } else {
            ASSERT_EQ(played_log().size(), 1u);
            EXPECT_EQ(played_log()[0], (Played{0, 3, 2, c.want_volume}));
            // Passing -1 as the volume asks for the current one without changing it.
            EXPECT_EQ(Mix_Volume(2, -1), c.want_volume);
        }
    }
}

TEST_F(Sounds, OutOfRangeSetsAndEffectsPlayAndRecordNothing)
{
    // The last argument of the plays below asks for a record under match_frame. Replaying frame 5
    // would therefore bring out anything that had been stored, which an empty log after the plays
    // alone would not show.
    init_sound_cache();
    clear_sound_cache();
    get_worldstate()->match_frame = 5;
    dsPlay(5, 0, 1, 1, 1);
    dsPlay(-1, 0, 1, 1, 1);
    dsPlay(0, 0, 67, 1, 1);
    dsPlay(0, 0, -1, 1, 1);
    play_sound_frame(5);
    EXPECT_TRUE(played_log().empty());
}

TEST_F(Sounds, RestartDecidesWhetherABusyChannelTakesTheEffect)
{
    // A looping effect keeps the channel busy.
    dsPlayVolumeLoop(0, 3, 40, 1, 1.0f, 1, 0, false);
    // With a free channel the restart argument, the fourth of dsPlay, would make no difference and
    // the next check would prove nothing.
    ASSERT_TRUE(Mix_Playing(3));
    dsPlay(0, 3, 41, 0, 0);
    EXPECT_EQ(chunk_bytes(3), bytes(male_frames(40))) << "restart 0 drops the new effect";
    dsPlay(0, 3, 41, 1, 0);
    EXPECT_EQ(chunk_bytes(3), bytes(male_frames(41))) << "restart 1 interrupts";
    // The two entries are the loop and the interrupting effect; the dropped one is not logged.
    EXPECT_EQ(played_log().size(), 2u);
}

TEST_F(Sounds, DisabledCategorySilencesForcedPlaysAndStaysOutOfTheCache)
{
    init_sound_cache();
    clear_sound_cache();
    get_worldstate()->match_frame = 10;
    sound_cats[12].enabled = 0; // pain
    // A forced play gets past OPT_SOUND being off, but not past a disabled category.
    dsPlayVolumeOverride(0, 2, 3, 1, 100.0f, 1);
    dsPlay(0, 2, 5, 1, 1);
    EXPECT_TRUE(played_log().empty());
    // The category is enabled again before the replay. Otherwise the replay itself would be silent
    // and hide a record that had been made.
    sound_cats[12].enabled = 1;
    play_sound_frame(10);
    EXPECT_TRUE(played_log().empty()) << "nothing was recorded";
}

TEST_F(Sounds, ReplaySoundCacheKeepsEachEffectOncePerFrameInOrder)
{
    init_sound_cache();
    clear_sound_cache();
    get_worldstate()->match_frame = 42;
    // The record keeps the relative 0.5, not a mixer volume, so the replay follows the soundvolume
    // of its own time.
    dsPlayVolume(1, 1, 13, 0, 0.5f, 1);
    dsPlay(0, 6, 24, 1, 1);
    dsPlay(0, 6, 24, 1, 1); // the same effect again in this frame
    dsPlay(4, 7, 55, 1, 0); // not cached
    // A muted play is still recorded.
    options[OPT_SOUNDVOLUME].value = 0;
    dsPlay(0, 2, 27, 1, 1);

    played_log().clear();
    options[OPT_SOUNDVOLUME].value = 64;
    // Effect 13 was asked for with restart 0, and a channel still busy from the live plays could
    // make the replay drop it.
    Mix_HaltChannel(-1);
    play_sound_frame(42);
    // At soundvolume 64 the 0.5 gives 32 and the full volumes give 64, also for effect 27, which
    // was muted when recorded. Effect 24 comes once, and 55 is absent because its last argument
    // was 0.
    const std::vector<Played> want = {{1, 13, 1, 32}, {0, 24, 6, 64}, {0, 27, 2, 64}};
    EXPECT_EQ(played_log(), want);

    played_log().clear();
    // Frame 41 holds no records; num_cache and -1 lie just outside the frames 0 to num_cache - 1.
    play_sound_frame(41);
    play_sound_frame(num_cache);
    play_sound_frame(-1);
    EXPECT_TRUE(played_log().empty());

    clear_sound_cache();
    play_sound_frame(42);
    EXPECT_TRUE(played_log().empty());
}

TEST_F(Sounds, ReplaySoundCacheEdges)
{
    // Must come before init_sound_cache, which sizes the cache from it: frames 0 to 9 exist, so
    // frame 500 stays out of reach later.
    num_cache = 10;
    init_sound_cache();
    clear_sound_cache();
    // A frame with 64 records drops further effects; the cache's own frames
    // bound it even when num_cache grows afterwards.
    for (int i = 0; i < 64; i++)
        save_sound_frame(3, 0, 0, i, 1, 1.0f);
    // The 64 effects before this one all differ, since a repeat within a frame would be stored
    // once and leave room.
    save_sound_frame(3, 0, 0, 64, 1, 1.0f);
    num_cache = 1000;
    save_sound_frame(500, 0, 0, 1, 1, 1.0f);
    play_sound_frame(500);
    EXPECT_TRUE(played_log().empty());
    play_sound_frame(3);
    ASSERT_EQ(played_log().size(), 64u);
    // Effect 63 at the end shows that the full frame refused effect 64 and did not push out an
    // older record.
    EXPECT_EQ(played_log().back().sound, 63);

    delete_sound_cache();
    played_log().clear();
    save_sound_frame(3, 0, 0, 1, 1, 1.0f);
    play_sound_frame(3);
    EXPECT_TRUE(played_log().empty());
}

TEST_F(Sounds, OwnRecordingsAndTheVoiceOfTheDefaults)
{
    own_sound("kavo", "pain2.wav", 7000);
    own_sound("ukeko", "kiai.wav", 7100);
    sound_cats[7].keep_default = 1; // hit: own recordings not loaded
    own_sound("kavo", "body_hit1.wav", 7200);

    // The effects used are 0 for pain1, 1 for pain2, 11 for body_hit1 and 52 for kiai. Gender 0
    // leaves the voice to the name: kavo gets the male defaults, ukeko and zerodo the female ones
    // where such a file exists.
    struct Case {
        int set;
        const char *name;
        int gender;
        int sound;
        int want_frames;
    };
    const Case cases[] = {
        {0, "kavo", 0, 1, 7000},                // own recording
        {0, "kavo", 0, 0, male_frames(0)},      // missing: the voice's default
        {0, "kavo", 0, 11, male_frames(11)},    // category keeps the defaults
        {1, "kavo", 1, 0, female_pain1_frames}, // gender 1: female
        {1, "kavo", 2, 0, male_frames(0)},      // any other gender: male
        {2, "ukeko", 0, 52, 7100},
        {2, "ukeko", 0, 0, female_pain1_frames}, // the name picks the female voice
        {3, "zerodo", 0, 0, female_pain1_frames},
        {3, "zerodo", 0, 5, male_frames(5)}, // no female file: the male one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " sound " + std::to_string(c.sound));
        EXPECT_EQ(load_custom_sounds(c.set, c.name, c.gender), 0);
        if (c.sound == 1 && c.set == 0) {
            EXPECT_EQ(get_own_sound_length(0, 1), bytes(7000));
        }
        dsPlay(c.set, 2, c.sound, 1, 0);
        EXPECT_EQ(chunk_bytes(2), bytes(c.want_frames));
    }
    EXPECT_EQ(get_own_sound_length(0, 0), 0) << "a default is not an own recording";
}

TEST_F(Sounds, RefusedPlayerNamesReadNoFolder)
{
    // A name from a server or a replay may not leave custom/.
    kvtest::make_dirs(dir.file("custom/x"));
    // The folder and its recording are real, so a load that followed "../custom/x" would play 7000
    // frames. A refused name still returns 0 and leaves the set on the defaults.
    own_sound("x", "pain2.wav", 7000);
    for (const char *name : {"../custom/x", "x/..", "/tmp", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load_custom_sounds(0, name, 0), 0);
        dsPlay(0, 2, 1, 1, 0);
        EXPECT_EQ(chunk_bytes(2), bytes(male_frames(1)));
    }
}

// The player's folder is listed, not probed file by file: what is added to
// it or taken from it between two loads is seen by the second, also when
// the folder did not exist at the first.
TEST_F(Sounds, TheNextLoadSeesWhatTheFolderGainedOrLost)
{
    ASSERT_EQ(load_custom_sounds(0, "kavo", 0), 0);
    dsPlay(0, 2, 1, 1, 0);
    EXPECT_EQ(chunk_bytes(2), bytes(male_frames(1))) << "no folder yet";

    own_sound("kavo", "pain2.wav", 7000);
    // The folder last changed a while ago: its listing is kept.
    const struct timespec earlier[2] = {{time(nullptr) - 30, 0}, {time(nullptr) - 30, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("custom/kavo").c_str(), earlier, 0), 0);
    ASSERT_EQ(load_custom_sounds(0, "kavo", 0), 0);
    dsPlay(0, 2, 1, 1, 0);
    EXPECT_EQ(chunk_bytes(2), bytes(7000));

    // Creating a file moves the folder's modification time from 30 seconds ago to now, which sets
    // it apart from the listing kept by the load before.
    own_sound("kavo", "pain3.wav", 7100);
    ASSERT_EQ(load_custom_sounds(0, "kavo", 0), 0);
    dsPlay(0, 2, 2, 1, 0);
    EXPECT_EQ(chunk_bytes(2), bytes(7100)) << "a file added since the last load";

    ASSERT_EQ(remove(dir.file("custom/kavo/pain2.wav").c_str()), 0);
    ASSERT_EQ(load_custom_sounds(0, "kavo", 0), 0);
    dsPlay(0, 2, 1, 1, 0);
    EXPECT_EQ(chunk_bytes(2), bytes(male_frames(1))) << "a file taken away";
}

// On the main thread a load takes effect at once. On another thread the new set waits until
// apply_loaded_sounds, so chunks are not released under a channel that is playing them.
TEST_F(Sounds, AWorkerThreadsSetIsSwappedInOnTheMainThread)
{
    own_sound("kavo", "body_hit1.wav", 7000);
    ASSERT_EQ(load_custom_sounds(0, "kavo", 0), 0);
    // The old recording keeps playing on a channel while the new set loads.
    dsPlayVolumeLoop(0, 0, 11, 1, 1.0f, 1, 0, false);
    ASSERT_EQ(chunk_bytes(0), bytes(7000));

    own_sound("kavo", "body_hit1.wav", 7500);
    // A thread that SDL did not start frees SDL's per-thread data itself
    // (the error text of a file that is not there).
    std::thread worker([] {
        load_custom_sounds(0, "kavo", 0);
        SDL_TLSCleanup();
    });
    // After the join the load is complete, so what still plays the old set is waiting for the
    // swap, not for the thread.
    worker.join();
    EXPECT_TRUE(Mix_Playing(0));
    dsPlay(0, 1, 11, 1, 0);
    EXPECT_EQ(chunk_bytes(1), bytes(7000)) << "the main thread still plays the old set";

    apply_loaded_sounds();
    EXPECT_FALSE(Mix_Playing(0)) << "the channel of the released chunk was halted";
    EXPECT_FALSE(Mix_Playing(1));
    dsPlay(0, 1, 11, 1, 0);
    EXPECT_EQ(chunk_bytes(1), bytes(7500));
}

TEST_F(Sounds, WorldAssetsOverrideTheWorldEffectsOfTheSharedSet)
{
    strcpy(get_gamerules()->mod, "arena.kvm");
    kvtest::make_dirs(dir.file("data/mod_assets/arena"));
    kvtest::write_wav(dir.file("data/mod_assets/arena/trigger3.wav"), 8000);
    kvtest::write_wav(dir.file("data/mod_assets/arena/trigger4.wav"), 8100);
    kvtest::write_wav(dir.file("data/mod_assets/arena/pain1.wav"), 8200);
    own_sound("kavo", "trigger4.wav", 8300);

    EXPECT_EQ(load_mod_sounds("kavo"), 0);
    // The folder is the world's name without its extension. The player's own trigger4 (8300) wins
    // over the world's (8100), the world's pain1 is passed over because it is not a world effect,
    // and effect 63 has no file and keeps its default.
    const int want[][2] = {{61, 8000}, {62, 8300}, {63, male_frames(63)}, {0, male_frames(0)}};
    for (const auto &w : want) {
        dsPlay(4, 8, w[0], 1, 0);
        EXPECT_EQ(chunk_bytes(8), bytes(w[1])) << "effect " << w[0];
    }

    // A world name that would leave data/mod_assets reads nothing.
    kvtest::make_dirs(dir.file("data/x"));
    // "../x" would lead to this real file. Hearing the default shows that it was not read and that
    // arena's 8000 frames are gone from the set too.
    kvtest::write_wav(dir.file("data/x/trigger3.wav"), 8400);
    strcpy(get_gamerules()->mod, "../x.kvm");
    EXPECT_EQ(load_mod_sounds("kavo"), 0);
    dsPlay(4, 8, 61, 1, 0);
    EXPECT_EQ(chunk_bytes(8), bytes(male_frames(61)));
}

TEST_F(Sounds, EffectsAndVoiceVolumes)
{
    options[OPT_VOICEVOLUME].value = 50;
    // The option keeps 300 as given, while SDL_mixer caps a channel at 128. Channels 0 and 29
    // follow this volume, 40 and 63 the voice volume.
    dsSetVolume(300);
    EXPECT_EQ(options[OPT_SOUNDVOLUME].value, 300);
    EXPECT_EQ(Mix_Volume(0, -1), 128) << "the mixer treats it as 128";
    EXPECT_EQ(Mix_Volume(40, -1), 50) << "voice channels keep the voice volume";
    EXPECT_EQ(dsGetVolume(), 300);

    dsSetVoiceChatVolume(20);
    EXPECT_EQ(options[OPT_VOICEVOLUME].value, 20);
    EXPECT_EQ(Mix_Volume(63, -1), 20);
    EXPECT_EQ(Mix_Volume(29, -1), 128);

    dsDisableSound();
    EXPECT_EQ(dsGetVolume(), 0);
    // Both options still take new values while sound is off, but the channels keep 128 and 20 from
    // before.
    dsSetVolume(90);
    dsSetVoiceChatVolume(10);
    EXPECT_EQ(options[OPT_SOUNDVOLUME].value, 90);
    EXPECT_EQ(options[OPT_VOICEVOLUME].value, 10);
    EXPECT_EQ(Mix_Volume(0, -1), 128) << "while sound is off the mixer is left alone";
    EXPECT_EQ(Mix_Volume(63, -1), 20);
}

TEST_F(Sounds, SoundDisabledForGood)
{
    dsPermDisableSound();
    EXPECT_EQ(options[OPT_SOUND].value, 0);
    dsEnableSound();
    EXPECT_EQ(options[OPT_SOUND].value, 0);
    own_sound("kavo", "pain1.wav", 7000);
    // The loads answer 1 here, unlike the 0 they give for a missing folder or a refused name.
    EXPECT_EQ(load_custom_sounds(0, "kavo", 0), 1);
    EXPECT_EQ(load_mod_sounds("kavo"), 1);
    dsPlay(0, 2, 0, 1, 0);
    EXPECT_TRUE(played_log().empty());

    // Clearing the flag by hand lets dsEnableSound work again, so it was this flag that held the
    // option at 0.
    disable_sound = false;
    dsEnableSound();
    EXPECT_EQ(options[OPT_SOUND].value, 1);
}

// The effects the build synthesises: one distinct file for every name,
// female voices for the spoken ones, and all of them load.
TEST(GeneratedSounds, EveryEffectLoadsAndSoundsDifferent)
{
    ASSERT_TRUE(kvtest::MixerSession::open()) << SDL_GetError();
    // Equal files fall together in the set, so its size reaches NUM_SOUNDS when no two effects
    // have the same bytes.
    std::set<std::string> contents;
    const std::string folder = std::string(KV_TEST_RESOURCES) + "/data/sounds/";
    for (int i = 0; i < NUM_SOUNDS; i++) {
        std::string path = folder + sound_effects[i].file;
        Mix_Chunk *c = Mix_LoadWAV(path.c_str());
        EXPECT_NE(c, nullptr) << path << ": " << Mix_GetError();
        if (c) {
            EXPECT_GT(c->alen, 0u);
            Mix_FreeChunk(c);
        }
        contents.insert(kvtest::read_file(path));
    }
    EXPECT_EQ(contents.size(), (size_t)NUM_SOUNDS);
    for (const char *f : {"pain1.wav", "pain8.wav", "kiai.wav", "shout.wav"}) {
        std::string path = folder + "female/" + f;
        std::string female = kvtest::read_file(path);
        // An empty string would also differ from the male file and let the next check pass for a
        // file without content.
        EXPECT_FALSE(female.empty()) << path;
        EXPECT_NE(female, kvtest::read_file(folder + f)) << f;
    }
    kvtest::MixerSession::close();
}

} // namespace
