// The match history: the record of every frame of the current match (what
// the players changed and where every body was), filled while a match is
// played or when a replay file is read, and applied again when a replay
// plays, a turn is rewound or the replay cache is filled.
#pragma once

#include <cstdint>

#define HISTORY_PLAYERS 4
#define HISTORY_ENV_OBJECTS 16

// Bits of event_mask.
#define HISTORY_QUAT 1
#define HISTORY_LINVEL 2
#define HISTORY_ANGVEL 4
#define HISTORY_POS 8
#define HISTORY_CRUSH 16
#define HISTORY_FRACT 256
#define HISTORY_EMOTE 512

struct history_event {
    int32_t frame;
    double body_quat[HISTORY_PLAYERS][21][4]; // w, x, y, z
    double body_pos[HISTORY_PLAYERS][21][3];
    double body_angvel[HISTORY_PLAYERS][21][3];
    double body_linvel[HISTORY_PLAYERS][21][3];
    int32_t joint_state[HISTORY_PLAYERS][20]; // 0: no change this frame
    int32_t joint_break[HISTORY_PLAYERS][20]; // 1 dismembered, 2 fractured
    float injury[HISTORY_PLAYERS];
    float score[HISTORY_PLAYERS];
    int32_t change_count[HISTORY_PLAYERS]; // 0: nothing for this player
    int32_t event_mask[HISTORY_PLAYERS];
    int32_t grip_right[HISTORY_PLAYERS]; // body 11
    int32_t grip_left[HISTORY_PLAYERS];  // body 12
    char emote_text[HISTORY_PLAYERS][80];
    double env_pos[HISTORY_ENV_OBJECTS][3];
    double env_quat[HISTORY_ENV_OBJECTS][4];
    double env_angvel[HISTORY_ENV_OBJECTS][3];
    double env_linvel[HISTORY_ENV_OBJECTS][3];
    uint8_t env_stored;
};

// The state at the start of the current online turn.
extern history_event history_save;

// Records the current frame into record: the fighters' pending grip and
// joint changes, emotes, break marks and body states, the moving
// environment objects, injuries and scores. Returns the number of items
// recorded; 0 means nothing changed and the caller drops the record.
// With force every fighter counts one item, so the record is kept.
int save_history_event(int force, history_event *record);

// Applies record index when it belongs to frame and returns 0; returns 1
// and changes nothing otherwise.
int load_event_full_by_index(int frame, int index);
// As above, but first checks the recorded positions against a ghost run:
// 0 applied, 1 no record for this frame, 2 a position differs.
int load_event_full_secure_by_index(int frame, int index);
// Applies the record at the replay index and moves the index on when it
// was applied.
void load_event_full(int frame, bool secure);
// The change part of the record at the replay index, without body states
// (the replay cache supplies the poses).
void load_event_player_cache(int frame);
// Restores one player's pending changes, break marks and body states.
void load_history_event(int player, history_event *record);

// Moves the match and the replay index to frame; restores the start of the
// online turn when history_save was taken there.
void rewind_game(int frame);
// Resets the running match to frame 0 so that it plays again from the
// history. Always 0.
int rewind_match(int keep_placement);

// Shows an emote over a player for seconds and marks it for recording.
void set_emote(int player, const char *text, int seconds);
