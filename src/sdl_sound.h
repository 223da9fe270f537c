// Sound effects: the 67 effects in their categories, the five sound sets
// (four fighters and the shared game-wide set), playing on mixer channels
// with the volume rules, and the replay sound cache that plays a match's
// sounds again when recorded frames are stepped through.
#pragma once

// The music volume belongs to the music player; the settings code reaches
// it through this header.
#include "music.h"

struct Mix_Chunk;

#define NUM_SOUNDS 67
#define NUM_SOUND_SETS 5
#define NUM_SOUND_CATS 17
// Set 4 is shared by everyone: menus, freezes, alerts, world triggers.
#define SOUND_SET_SHARED 4
#define SOUND_CHANNELS 64
// Channels 30..63 carry voice chat and take the voice volume.
#define FIRST_VOICE_CHANNEL 30
#define SOUND_FRAME_RECORDS 64

struct sound_effect_t {
    int id;
    int category; // row of sound_cats
    const char *file;
};

extern const sound_effect_t sound_effects[NUM_SOUNDS];

// One category of sound effects that the user can switch on and off.
struct sound_cat_t {
    int id;
    int reserved;
    const char *name;
    int enabled;      // 1: effects of this category play
    int keep_default; // 1: the player's own recordings are not loaded
};

extern sound_cat_t sound_cats[NUM_SOUND_CATS];

// One effect of one set: the player's own recording, or a borrowed chunk
// of the default voices.
struct sound_slot_t {
    Mix_Chunk *chunk;
    bool use_default;
    Mix_Chunk *default_chunk;
};

// The folders of the male and female defaults and of the worlds' assets.
extern const char *const sound_path[3];

// Set for good when the audio device could not be opened.
extern bool disable_sound;

// ---- Loading

// Loads both default voices and puts every set on the male defaults, so
// that menus, freezes and alerts sound before any player's set is loaded.
// Called on the main thread once the audio device is open.
void init_sounds();
// Reloads set from custom/<name>/; effects without an own recording (or of
// a category that keeps defaults) take the female defaults for the names
// "zerodo" and "ukeko" or gender 1, else the male ones. Returns 1 without
// doing anything when sound is disabled for good, else 0. Called from a
// worker thread the new set waits until apply_loaded_sounds.
int load_custom_sounds(int set, const char *name, int gender);
// Reloads the nine effects a world may override (58..66) of the shared set
// from custom/<name>/, then data/mod_assets/<world>/, else the male
// defaults. Returns 1 when sound is disabled for good, else 0.
int load_mod_sounds(const char *name);
// Main thread, once per pass of the main loop: swaps in the sets that
// worker threads loaded, after halting the channels that play the chunks
// being released.
void apply_loaded_sounds();
// Releases every recording and both default voices.
void delete_sounds();
// Bytes of sample data of the set's own recording of sound; 0 when the
// slot plays a default or nothing.
int get_own_sound_length(int set, int sound);

// ---- Playing
// set 0..4, channel 0..63 or -1 for any free one, sound 0..66; anything
// outside plays and records nothing.

// restart 1 interrupts the channel, 0 drops the effect on a busy channel;
// loop repeats until stopped; cache records the effect into the replay
// sound cache; force plays while sound is off, with volume in mixer units.
void dsPlayVolumeLoop(int set, int channel, int sound, int restart, float volume, int loop,
                      int cache, bool force);
void dsPlay(int set, int channel, int sound, int restart, int cache);
void dsPlayVolume(int set, int channel, int sound, int restart, float volume, int cache);
void dsPlayVolumeOverride(int set, int channel, int sound, int restart, float volume, int cache);

// Called after each effect handed to the mixer (set, sound, the channel
// it plays on, the channel's mixer volume); null by default. Lets tests
// observe what is played.
extern void (*sound_play_hook)(int set, int sound, int channel, int volume);

// ---- Volume and switches

// Effects volume 0..128 (larger values act as 128); stored in the option
// soundvolume in any case.
void dsSetVolume(int volume);
// soundvolume, or 0 while sound is off.
int dsGetVolume();
// Voice chat volume; stored in the option voicevolume.
void dsSetVoiceChatVolume(int volume);

// Sound on and off: the option sound, and the for-good switch-off when the
// audio device could not be opened.
void dsEnableSound();
void dsDisableSound();
void dsPermDisableSound();

// ---- The replay sound cache: per match frame, up to 64 effects played

void init_sound_cache();
// Zeroes every record (every new game).
void clear_sound_cache();
void delete_sound_cache();
// Records one cached play; an effect is kept once per frame.
void save_sound_frame(int frame, int set, int channel, int sound, int restart, float volume);
// Plays the frame's recorded effects again in their order, with the current
// volume, and shows the frame's comic effects again.
void play_sound_frame(int frame);
