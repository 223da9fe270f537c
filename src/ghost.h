// Ghost preview: while the world is frozen, copies of the figures (the
// ghost rows of the player table) are simulated ahead in the match's
// physics world, frame by frame into the ghost cache, to show where the
// joint states set for this turn lead. Online the own joint states also
// go to the opponent as the live ghost line "RTGHOST".
#pragma once

#define NUM_GHOST_TYPES 6

// Flags of a ghost type. 1, 2 and 16 are kept with the type but not read.
#define GHOST_FLAG_TURNFRAME 4 // the length is the first turn's frames
#define GHOST_FLAG_TOGGLE 8    // choosing the type shown removes the ghost

struct ghost_type_t {
    int id;
    const char *name;
    float speed;
    int length; // -1: first_turn_frames
    int flags;
};

extern const ghost_type_t ghosts[NUM_GHOST_TYPES];

// 1 while the ghost cache holds what the next displayed frame needs (or
// the whole preview); 0 when the preview must be simulated.
extern int ghost_cache_state;
// The ghost mode the user chose last (0, 1 or 2), shown again when the
// next frozen phase begins.
extern int selected_ghost_mode;

// Shows the ghost of one player (-1: the environment ghosts only).
// 1 and nothing done while no world is built (or for a player that is not
// a fighter of the match), else 0.
int ghost_player(int player);
int ghost_player(int player, int unused);
void ghost_both_player();
void remove_ghost();
// Restarts a shown preview from the current frame; flag set: the ghost
// cache is marked invalid first.
void rewind_ghost(int flag);
void rewind_ghost(int flag, int unused);

void set_ghost_type(int type);
void hit_button_ghost();
void ghost_toggle();

// A live ghost line arrived: simulate the preview again once.
void enable_realtime_ghost();
void start_realtime_ghost();

// One displayed frame of the preview: simulated, or played from the cache.
void step_game_ghost();
void step_game_ghost_cache();

// The live ghost line of a player: "RTGHOST n;" and 23 numbers (20 joint
// states, left grip, right grip, match frame). size: the buffer's bytes.
void ghost_to_buf(int player, char *buffer, int size = 256);
// Applies a received payload as the player's realtime ghost states.
void buf_to_ghost(int player, const char *text);

// The last live ghost line of a fighter, the numbers as they came: 20 joint
// states, left grip, right grip (1 grip, 0 not) and the match frame they
// belong to. Kept whether or not the live ghost is shown.
struct ghost_joints_t {
    int states[20];
    int grips[2];
    int frame;
};
// Stores a received payload as the player's ghost joint record; missing
// numbers are 0.
void buf_to_ghost_joints(int player, const char *text);
// The record of fighter `player` (0 to 3), null for any other.
const ghost_joints_t *get_ghost_joints(int player);
// Sends the own live ghost line: at most every 750 ms unless forced.
void net_send_rtghost(bool force);
