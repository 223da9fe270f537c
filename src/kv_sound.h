// Game sound events: which effect a match event plays, in which sound set,
// on which channel and at which volume. Continuous measures of the figures
// are sampled once per physics frame; discrete events play a fixed effect.
#pragma once

struct worldstate_t;

// Per physics frame of the match (nothing while the ghost preview runs):
// the crush, swoosh, pain, hit, impact, head and blood checks.
void play_sounds(worldstate_t *ws);
// While paused or frozen: the crush checks only.
void play_pause_sounds(worldstate_t *ws);

// The checks behind play_sounds. Swoosh, hit and head return 1 when they
// played (hit also on the frames it does not check), else 0.
void play_crush_sounds(worldstate_t *ws, int player);
int play_swoosh_sounds(int player, int channel, int frame);
void play_pain_sounds(int player, int channel, int frame);
int play_hit_sounds(int player, int channel, int frame);
void play_impact_sounds(worldstate_t *ws, int player, int channel, int frame);
int play_head_sounds(int player, int channel, int frame);
void play_blood_sounds(worldstate_t *ws, int frame);

void play_grip(int player);
// A new match starts: the kiai of the fighters.
void play_kiai_sounds();
void play_fight_alert();
void play_ready();
// An emote or shout is shown.
void play_shout();
void play_freeze_enter();
void play_freeze_exit();
void play_joint_change();
void play_joint_hold();
// World trigger action n (1..7); 0 plays nothing.
void play_trigger_action(unsigned int n);
// The end of the match, by the world state's end type.
void play_game_end_sounds(worldstate_t *ws);
