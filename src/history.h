// The match history record: what one recorded frame holds for up to four
// players and sixteen moving environment objects.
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
    double body_quat[HISTORY_PLAYERS][21][4];
    double body_pos[HISTORY_PLAYERS][21][3];
    double body_angvel[HISTORY_PLAYERS][21][3];
    double body_linvel[HISTORY_PLAYERS][21][3];
    int32_t joint_state[HISTORY_PLAYERS][20];
    int32_t joint_break[HISTORY_PLAYERS][20];
    float injury[HISTORY_PLAYERS];
    float score[HISTORY_PLAYERS];
    int32_t change_count[HISTORY_PLAYERS];
    int32_t event_mask[HISTORY_PLAYERS];
    int32_t grip_right[HISTORY_PLAYERS];
    int32_t grip_left[HISTORY_PLAYERS];
    char emote_text[HISTORY_PLAYERS][80];
    double env_pos[HISTORY_ENV_OBJECTS][3];
    double env_quat[HISTORY_ENV_OBJECTS][4];
    double env_angvel[HISTORY_ENV_OBJECTS][3];
    double env_linvel[HISTORY_ENV_OBJECTS][3];
    uint8_t env_stored;
};

// The state at the start of the current online turn.
extern history_event history_save;

// Records the current frame; the number of items recorded (0 = nothing).
int save_history_event(int force, history_event *record);
// Applies record index when it belongs to frame: 0, else 1.
int load_event_full_by_index(int frame, int index);
// Back to frame; the turn's start state is restored when saved there.
void rewind_game(int frame);
