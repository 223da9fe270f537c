#include "sdl_sound.h"

#include "options.h"

sound_cat_t sound_cats[NUM_SOUND_CATS] = {
    {0, 0, "shout", 1, 0},   {1, 0, "dismember", 1, 0}, {2, 0, "fight_alert", 1, 0},
    {3, 0, "freeze", 1, 0},  {4, 0, "game_over", 1, 0}, {5, 0, "grading", 1, 0},
    {6, 0, "grip", 1, 0},    {7, 0, "hit", 1, 0},       {8, 0, "impact", 1, 0},
    {9, 0, "joint", 1, 0},   {10, 0, "menu", 1, 0},     {11, 0, "none", 1, 0},
    {12, 0, "pain", 1, 0},   {13, 0, "ready", 1, 0},    {14, 0, "select_player", 1, 0},
    {15, 0, "splash", 1, 0}, {16, 0, "swoosh", 1, 0},
};

// No mixer is driven yet: the volumes are only kept in their options.

void dsSetVolume(int volume)
{
    options[OPT_SOUNDVOLUME].value = volume;
}

void dsSetVoiceChatVolume(int volume)
{
    options[OPT_VOICEVOLUME].value = volume;
}

void set_music_volume(int volume)
{
    options[OPT_MUSICVOLUME].value = volume < 0 ? 0 : volume > 128 ? 128 : volume;
}

int get_music_volume()
{
    return options[OPT_MUSICVOLUME].value;
}

// Sound can be switched on unless the device failed; no effect is loaded
// or played yet, so the sets and the replay cache stay empty.
static bool disable_sound = false;

void dsEnableSound()
{
    if (!disable_sound)
        options[OPT_SOUND].value = 1;
}

void dsDisableSound()
{
    options[OPT_SOUND].value = 0;
}

void dsPermDisableSound()
{
    disable_sound = true;
    options[OPT_SOUND].value = 0;
}

void init_sounds() {}
void delete_sounds() {}
void init_sound_cache() {}
void clear_sound_cache() {}
void delete_sound_cache() {}

// No sounds are recorded per frame yet: there is nothing to play again.
void play_sound_frame(int frame)
{
    (void)frame;
}

int start_music(const char *user)
{
    (void)user;
    return -1;
}

// No mixer is driven yet: effects play nothing.
void dsPlay(int set, int channel, int sound, int restart, int cache)
{
    (void)set;
    (void)channel;
    (void)sound;
    (void)restart;
    (void)cache;
}
