// Replay playback: loading a replay file, pre-simulating it silently into
// the replay caches, playing it from the caches at any speed (backwards
// too), restarting it, and stepping through the replays of a folder (the
// attract mode plays them one after another).
#pragma once

#include "replay.h"

struct worldstate_t;

// 1.0 normal, between 0 and 1 slow motion, above 1 several frames per
// displayed frame, negative backwards; below 0.001 in size counts as
// paused.
extern double replay_speed;
// The speed to return to after a pause.
extern double prev_replay_speed;
// Position between the current frame and the next, 0..1.
extern double sub_frame;
// Position of the current folder in replayFolders, and of the current
// replay in its list.
extern int currentReplayFolder;
extern int replay_auto_idx;
// Files in the current added folder (the main list's count is num_replays).
extern int num_replays_custom;

double get_replay_speed();
void set_replay_speed(double speed);
double get_prev_replay_speed();
// The speed becomes the previous speed.
void set_prev_replay_speed();
double get_sub_frame();
int is_replay_cache();
void set_player_cache_state(int state);

// One displayed frame of cache playback.
void step_game_cache();
// Moves the current frame by step and applies what belongs to the frame.
void step_frame_cache(int step);
// Restarts the replay (or the match just played, as a replay) from frame 0.
void hit_button_replay(int keep_placement);
// Loads the next replay of the current folder.
void hit_button_next_replay();
// Loads replay index of the current folder.
void load_replay_idx(int index);
// Loads "replay/" + name (name as given after a replay named on the
// command line) and, when use_cache is set and the option "replaycache"
// is on, pre-simulates it into the caches. True when it was pre-simulated.
// A name that is refused or cannot be read changes nothing, is reported
// in the chat and gives false.
bool load_replay_cache(const char *name, int use_cache, bool name_has_folder, bool verified);
// Adds a folder below "replay/" (with its trailing "/") and lists its
// replays.
rplFolder *add_replay_directory(const char *folder);
// The option "replaycache" changes to new_value.
void setup_replaycache(int new_value);
// The sound, player and world caches made and emptied, ready to fill.
void start_replay_caches();
// One silent physics frame of the pre-simulation: the match frame, 0 at
// the end, -1 when a verified load found a discrepancy.
int step_game_replaycache(bool verified);
// What a pre-simulated frame does beside the physics: the limb damage
// fades, the hair moves, the stain vertices of the frame are dropped.
void presim_frame_effects(worldstate_t *ws);
