// Helpers of the sound suites: an open mixer on SDL's dummy driver, WAV
// files of known length, and a log of what the mixer was handed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>
#include <vorbis/vorbisenc.h>

#include "kv_game.h"
#include "options.h"
#include "rules.h"
#include "sdl_sound.h"
#include "string_util.h"
#include "struct.h"
#include "test_util.h"

namespace kvtest
{

// A mono 16-bit 44100 Hz WAV of `frames` frames; the mixer opened by
// MixerSession turns it into a chunk of frames * 4 bytes.
inline void write_wav(const std::string &path, int frames, int seed = 1)
{
    std::string data;
    for (int i = 0; i < frames; i++) {
        int16_t v = (int16_t)(((i * (seed + 3)) % 200 - 100) * 100);
        data.append((const char *)&v, 2);
    }
    auto u32 = [](uint32_t v) { return std::string((const char *)&v, 4); };
    auto u16 = [](uint16_t v) { return std::string((const char *)&v, 2); };
    std::string wav = "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) +
                      u16(1) + u32(44100) + u32(88200) + u16(2) + u16(16) + "data" +
                      u32((uint32_t)data.size()) + data;
    write_file(path, wav);
}

// An Ogg Vorbis file of `frames` mono frames at 44100 Hz: a music track.
inline bool write_ogg(const std::string &path, int frames)
{
    FILE *out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, 44100, 0.1f) != 0) {
        fclose(out);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comments, codes;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codes);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codes);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) {
        fwrite(page.header, 1, page.header_len, out);
        fwrite(page.body, 1, page.body_len, out);
    }
    const int step = 1024;
    for (int done = 0; done <= frames; done += step) {
        int n = frames - done < step ? frames - done : step;
        if (n > 0) {
            float **buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; i++)
                buf[0][i] = 0.2f * (float)sin((done + i) * 0.05);
        }
        vorbis_analysis_wrote(&vd, n); // 0 marks the end
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    fwrite(page.header, 1, page.header_len, out);
                    fwrite(page.body, 1, page.body_len, out);
                }
            }
        }
        if (n <= 0)
            break;
    }
    while (ogg_stream_flush(&os, &page)) {
        fwrite(page.header, 1, page.header_len, out);
        fwrite(page.body, 1, page.body_len, out);
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    fclose(out);
    return true;
}

inline void make_dirs(const std::string &path)
{
    std::string part;
    for (size_t i = 0; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') {
            if (!part.empty())
                mkdir(part.c_str(), 0777);
        }
        if (i < path.size())
            part += path[i];
    }
}

// The mixer as the program opens it, 64 channels, on the dummy driver.
struct MixerSession {
    static bool open()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0)
            return false;
        Mix_AllocateChannels(64);
        return true;
    }
    static void close()
    {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

// One effect handed to the mixer.
struct Played {
    int set, sound, channel, volume;
    bool operator==(const Played &o) const
    {
        return set == o.set && sound == o.sound && channel == o.channel && volume == o.volume;
    }
};

inline std::vector<Played> &played_log()
{
    static std::vector<Played> log;
    return log;
}

inline void record_play(int set, int sound, int channel, int volume)
{
    played_log().push_back({set, sound, channel, volume});
}

inline std::ostream &operator<<(std::ostream &os, const Played &p)
{
    return os << "{set " << p.set << ", sound " << p.sound << ", channel " << p.channel
              << ", volume " << p.volume << "}";
}

// The sound options a test may change, put back afterwards.
struct SoundOptions {
    SoundOptions()
        : sound(options[OPT_SOUND].value), soundvolume(options[OPT_SOUNDVOLUME].value),
          voicevolume(options[OPT_VOICEVOLUME].value), music(options[OPT_MUSIC].value),
          musicvolume(options[OPT_MUSICVOLUME].value)
    {
        for (int i = 0; i < NUM_SOUND_CATS; i++) {
            enabled[i] = sound_cats[i].enabled;
            keep_default[i] = sound_cats[i].keep_default;
        }
    }
    ~SoundOptions()
    {
        options[OPT_SOUND].value = sound;
        options[OPT_SOUNDVOLUME].value = soundvolume;
        options[OPT_VOICEVOLUME].value = voicevolume;
        options[OPT_MUSIC].value = music;
        options[OPT_MUSICVOLUME].value = musicvolume;
        for (int i = 0; i < NUM_SOUND_CATS; i++) {
            sound_cats[i].enabled = enabled[i];
            sound_cats[i].keep_default = keep_default[i];
        }
    }
    int sound, soundvolume, voicevolume, music, musicvolume;
    int enabled[NUM_SOUND_CATS], keep_default[NUM_SOUND_CATS];
};

// Frames of the test's male default of effect id: every effect has its own
// length, so the chunk a channel holds tells which file it came from.
inline int male_frames(int id)
{
    return 100 * (id + 1);
}
const int female_pain1_frames = 9000;
const int female_kiai_frames = 9100;

inline int bytes(int frames)
{
    return frames * 4;
}

// A resources folder with the male defaults and two female ones, an open
// mixer, and the sets loaded as the program loads them at start; every
// effect handed to the mixer lands in played_log.
class SoundFolder : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { mixer_open() = MixerSession::open(); }
    static void TearDownTestSuite() { MixerSession::close(); }

    void SetUp() override
    {
        ASSERT_TRUE(mixer_open()) << SDL_GetError();
        make_dirs(dir.file("data/sounds/female"));
        for (int i = 0; i < NUM_SOUNDS; i++)
            write_wav(dir.file(std::string("data/sounds/") + sound_effects[i].file),
                      male_frames(i));
        write_wav(dir.file("data/sounds/female/pain1.wav"), female_pain1_frames);
        write_wav(dir.file("data/sounds/female/kiai.wav"), female_kiai_frames);
        cd.reset(new ChangeDir(dir.path()));
        saved_cache = num_cache;
        saved_frame = get_worldstate()->match_frame;
        n_strncpyz(saved_mod, get_gamerules()->mod, sizeof saved_mod);
        init_sounds();
        options[OPT_SOUND].value = 1;
        options[OPT_SOUNDVOLUME].value = 128;
        options[OPT_VOICEVOLUME].value = 128;
        played_log().clear();
        sound_play_hook = record_play;
    }
    void TearDown() override
    {
        sound_play_hook = nullptr;
        Mix_HaltChannel(-1);
        delete_sounds();
        delete_sound_cache();
        disable_sound = false;
        num_cache = saved_cache;
        get_worldstate()->match_frame = saved_frame;
        n_strncpyz(get_gamerules()->mod, saved_mod, sizeof get_gamerules()->mod);
        cd.reset();
    }
    // The chunk that channel holds, by its length in bytes; -1 for none.
    static int chunk_bytes(int channel)
    {
        Mix_Chunk *c = Mix_GetChunk(channel);
        return c ? (int)c->alen : -1;
    }
    void own_sound(const char *player, const char *file, int frames)
    {
        make_dirs(dir.file(std::string("custom/") + player));
        write_wav(dir.file(std::string("custom/") + player + "/" + file), frames);
    }
    static bool &mixer_open()
    {
        static bool open = false;
        return open;
    }

    TempDir dir;
    std::unique_ptr<ChangeDir> cd;
    SoundOptions saved_options;
    int saved_cache = 0;
    int saved_frame = 0;
    char saved_mod[256];
};

} // namespace kvtest
