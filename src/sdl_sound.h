// Sound effects, their categories and volumes, and the music volume.
#pragma once

#define NUM_SOUND_CATS 17

// One category of sound effects that the user can switch on and off.
struct sound_cat_t {
    int id;
    int reserved;
    const char *name;
    int enabled;      // 1: effects of this category play
    int keep_default; // 1: the player's own recordings are not loaded
};

extern sound_cat_t sound_cats[NUM_SOUND_CATS];

// Effects volume 0..128 (larger values act as 128); stored in the option
// soundvolume in any case.
void dsSetVolume(int volume);
// Voice chat volume; stored in the option voicevolume.
void dsSetVoiceChatVolume(int volume);

// Music volume; stored in the option musicvolume, kept within 0..128.
void set_music_volume(int volume);
int get_music_volume();

// Sound on and off: the option sound, and the for-good switch-off when the
// audio device could not be opened.
void dsEnableSound();
void dsDisableSound();
void dsPermDisableSound();

// The sound sets, made once the audio device is open, freed at shutdown.
void init_sounds();
void delete_sounds();

// The replay sound cache.
void init_sound_cache();
void clear_sound_cache();
void delete_sound_cache();
// Plays again the sounds recorded with a match frame.
void play_sound_frame(int frame);

// Starts the music of the user's folder; -1 when no folder has any.
int start_music(const char *user);
// Plays effect `sound` of sound set `set` on `channel` at volume 1.0;
// cache 1 records it for the replay sound cache.
void dsPlay(int set, int channel, int sound, int restart, int cache);
