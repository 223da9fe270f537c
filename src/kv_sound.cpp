#include "kv_sound.h"

// The sound effects arrive with the sound subsystem; until then a match
// event plays nothing.
void play_sounds(worldstate_t *ws)
{
    (void)ws;
}

void play_pause_sounds(worldstate_t *ws)
{
    (void)ws;
}

void play_grip(int player)
{
    (void)player;
}

void play_joint_change() {}

void play_joint_hold() {}

void play_freeze_enter() {}

void play_freeze_exit() {}

void play_trigger_action(unsigned int n)
{
    (void)n;
}

void play_kiai_sounds() {}

void play_shout() {}
