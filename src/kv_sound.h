// Game sound events: which effect a match event plays, in which sound set
// and on which channel.
#pragma once

struct worldstate_t;

// Per physics frame of the match: the crush, swoosh, pain, hit, impact,
// head and blood checks.
void play_sounds(worldstate_t *ws);
// While paused or frozen: the crush checks only.
void play_pause_sounds(worldstate_t *ws);

void play_grip(int player);
void play_joint_change();
void play_joint_hold();
void play_freeze_enter();
void play_freeze_exit();
// n 0 plays nothing.
void play_trigger_action(unsigned int n);
// A new match starts: the kiai of the fighters.
void play_kiai_sounds();
// An emote or shout is shown.
void play_shout();
