#include "music.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>

#include "dirfiles.h"
#include "options.h"
#include "string_util.h"
#include "util.h"

#define MUSIC_FADE_MS 2000
#define MUSIC_MAX_VOLUME 128

static Mix_Music *music = nullptr;
static char track_name[256];
static char music_username[256];
static DirFiles *music_files = nullptr;
static int current_track = -1;
static int next_track = 0;
static int playlist_type = 0;

// Raised by the mixer's thread when a track ends; the main loop starts the
// next one, so the playlist and the mixer are only driven from there.
static std::atomic<bool> track_done{false};

static const char *const default_music_folders[] = {"kavo", "uke", "zerodo", "ukeko"};

static int list_music()
{
    if (!music_files)
        music_files = new DirFiles();
    char folder[300];
    snprintf(folder, sizeof folder, "custom/%s", music_username);
    return music_files->loadDir(folder, "ogg", false, "", 0);
}

// Halting the music calls the end-of-music hook: our own halts must not
// count as a track that ended.
static void halt_loaded_track()
{
    Mix_HookMusicFinished(nullptr);
    Mix_HaltMusic();
    if (music) {
        Mix_FreeMusic(music);
        music = nullptr;
    }
    track_done = false;
}

int start_music(const char *user)
{
    // A new playlist starts at its first track.
    delete music_files;
    music_files = new DirFiles();
    current_track = -1;
    next_track = 0;
    int count = 0;
    // The name becomes a folder under custom/: it must be one component.
    if (user && user[0] && path_is_safe(user, true)) {
        n_strncpyz(music_username, user, sizeof music_username);
        count = list_music();
    } else if (user && user[0]) {
        fprintf(stderr, "Music: refusing the folder name \"%s\"\n", user);
    }
    for (int i = 0; count == 0 && i < 4; i++) {
        n_strncpyz(music_username, default_music_folders[i], sizeof music_username);
        count = list_music();
    }
    if (count == 0)
        return -1;
    play_current_track();
    next_track++;
    return 0;
}

int play_user(const char *user)
{
    // The name comes from typed commands and scripts: one folder of custom/.
    if (!user || !path_is_safe(user, true)) {
        fprintf(stderr, "Music: refusing the folder name \"%s\"\n", user ? user : "");
        return 1;
    }
    n_strncpyz(music_username, user, sizeof music_username);
    // An empty folder answers 1, as play_current_track does, so that the
    // caller can say the user has no tracks.
    if (list_music() == 0)
        return 1;
    int result = play_current_track();
    next_track++;
    return result;
}

int play_track(const char *path)
{
    track_name[0] = 0;
    if (!options[OPT_MUSIC].value)
        return 2;
    halt_loaded_track();
    music = Mix_LoadMUS(path);
    if (!music) {
        fprintf(stderr, "Unable to load music file %s\n%s\n", path, SDL_GetError());
        return 3;
    }
    Mix_VolumeMusic(options[OPT_MUSICVOLUME].value);
    // Hooked before the start: a very short track cannot end unnoticed.
    Mix_HookMusicFinished(on_track_done);
    // A file that loads but cannot start counts as unreadable, not playing.
    if (Mix_FadeInMusic(music, 0, MUSIC_FADE_MS) != 0) {
        fprintf(stderr, "Unable to play music file %s\n%s\n", path, SDL_GetError());
        halt_loaded_track();
        return 3;
    }
    n_strncpyz(track_name, path, sizeof track_name);
    return 0;
}

int play_current_track()
{
    int count = list_music();
    if (count == 0)
        return 1;
    if (next_track < 0 || next_track >= count)
        next_track = 0;
    current_track = next_track;
    char path[400];
    snprintf(path, sizeof path, "custom/%s/%s", music_username,
             (*music_files->getFiles())[current_track]);
    return play_track(path);
}

int play_next_track()
{
    play_current_track();
    next_track++;
    return 0;
}

int play_prev_track()
{
    play_current_track();
    next_track--;
    return 0;
}

void on_track_done()
{
    track_done = true;
}

void update_music()
{
    if (!track_done.exchange(false))
        return;
    switch (playlist_type) {
    case 0:
        play_current_track();
        next_track++;
        break;
    case 1: {
        play_current_track();
        int count = get_num_tracks();
        if (count > 0) {
            next_track = rand() % count;
            if (next_track == current_track)
                next_track++;
        }
        break;
    }
    case 2:
        play_current_track();
        break;
    default:
        break;
    }
}

void pause_music()
{
    if (music)
        Mix_PauseMusic();
}

void resume_music()
{
    if (music)
        Mix_ResumeMusic();
}

void stop_music()
{
    if (options[OPT_MUSIC].value && music)
        halt_loaded_track();
}

void set_music_volume(int volume)
{
    if (options[OPT_MUSIC].value)
        Mix_VolumeMusic(volume);
    options[OPT_MUSICVOLUME].value = volume < 0                  ? 0
                                     : volume > MUSIC_MAX_VOLUME ? MUSIC_MAX_VOLUME
                                                                 : volume;
}

int get_music_volume()
{
    return options[OPT_MUSICVOLUME].value;
}

int get_max_volume()
{
    return MUSIC_MAX_VOLUME;
}

void set_playlist_type(int mode)
{
    playlist_type = mode;
}

const char *get_playlist_type()
{
    switch (playlist_type) {
    case 0:
        return "normal";
    case 1:
        return "random";
    case 2:
        return "repeat";
    default:
        return "unknown";
    }
}

const char *get_track_name()
{
    return track_name;
}

int get_current_track()
{
    return current_track;
}

int get_num_tracks()
{
    return music_files ? music_files->getFiles()->size() : 0;
}

const char *get_track_queue(int i)
{
    if (i < 0 || i >= get_num_tracks())
        return "none";
    return (*music_files->getFiles())[i];
}

const char *get_music_username()
{
    return music_username;
}
