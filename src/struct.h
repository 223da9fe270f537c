// The records of the running match and the accessors through which the
// rest of the program reaches them. The records are plain data: no
// constructors, zero-filled at program start; the player rows own the
// physics handles that the world builder creates and destroys.
#pragma once

#include <cstdint>

#include <ode/ode.h>

#include "history.h"
#include "kv_bout.h"
#include "kv_custom.h"
#include "opener.h"
#include "rules.h"

#define MAX_PLAYERS 8  // fighters and their ghost copies
#define MAX_FIGHTERS 4 // fighters of one match
#define NUM_BODIES 21
#define NUM_JOINTS 20
#define NUM_LIMBS 41 // body parts, then 21 + joint
#define MAX_ENV_OBJECTS 128
#define MAX_ENV_JOINTS 16
#define NUM_BOUTS 256
#define NUM_ROOM_BOUTS 32 // queue rows a room uses
#define NUM_COLOR_SCHEME 122

#define BODY_R_HAND 11
#define BODY_L_HAND 12

// Body part shapes (also the shapes of environment objects).
enum { SHAPE_SPHERE = 0, SHAPE_BOX = 1, SHAPE_CCYLINDER = 2 };

// ---- Figure and world definitions

// The trigger of a body part, joint or environment object. Two entities
// fire each other's triggers when each one's trig_id shares a bit with
// the other's trig_mask.
struct trigger_t {
    int32_t trig_id;
    int32_t trig_mask;
    int32_t trig_action; // 1 player 0 wins, 2 player 1 wins
    int8_t trig_sound;
    uint8_t sound_played;
    uint8_t spare;
    uint8_t trig_color_set; // 1 when the world file sets a colour
    uint8_t color_active;
    float trig_color[4];
    int32_t trig_score;
    uint8_t trig_score_once;
    uint8_t score_given;
};

// One body part definition. Tables hold 21 rows and an end row (no name,
// shape -1).
struct body_t {
    int32_t index;
    const char *name;
    int32_t shape; // SHAPE_*
    int32_t material;
    float pos[3];
    float rot[3]; // Euler angles applied when the figure is built
    float sides[3];
    float grip_sides[3];
    int32_t flag;
    int32_t ground_collide; // read from the built-in table only
    float color[3];
    float force[3];
    float density;
    int32_t thrust_frames;
    float thrust[3];
    trigger_t trigger;
    int32_t point_hit;
    float hardness;
};

// One joint definition. Tables hold 20 rows and an end row (no name).
struct joint_t {
    int32_t index;
    const char *name;
    float pos[3];
    float axis[3];
    int32_t body1, body2; // read from the built-in table only
    float radius;
    float range[2]; // high stop, low stop
    float strength;
    float velocity;
    float fract_range[2]; // high stop, low stop once fractured
    int32_t unused;
    int32_t material;
    float color[3];
    int32_t flag;
    float density;
    int32_t dm_threshold; // -1: the rules' value
    trigger_t trigger;
    int32_t point_hit;
    int32_t point_dm;
    float hardness;
};

// Flag bit of an environment object that has no body and never moves.
#define ENV_FLAG_STATIC 8

// One environment object definition.
struct envObj_data_t {
    uint8_t defined;
    int32_t flag;
    double pos[3];
    // State received from the game server for the next turn.
    double net_pos[3];
    double net_qat[4];
    double net_angvel[3];
    double net_linvel[3];
    uint8_t shape; // SHAPE_*
    double sides[3];
    double mass;
    float color[4];
    int32_t visible;
    int32_t material;
    double rot[3];
    float force[3];
    int32_t thrust_frames;
    float thrust[3];
    double bounce, friction, hardness;
    trigger_t trigger;
    uint8_t use_model;
    char model_name[256];
};

// One hinge between two environment objects.
struct envJoint_data_t {
    int32_t defined;
    int32_t object1, object2;
    float pos[3];
    float axis[3];
    float range[2]; // high stop, low stop
    float strength;
    float velocity;
    int32_t visible;
};

// A world definition: per player row (fighters, then ghosts) a body and a
// joint table, the environment and the world's own settings. The tables
// are shared, not owned: copying a world_t copies the pointers.
struct world_t {
    body_t *body_tables[MAX_PLAYERS];
    joint_t *joint_tables[MAX_PLAYERS];
    envObj_data_t env_objects[MAX_ENV_OBJECTS];
    envJoint_data_t env_joints[MAX_ENV_JOINTS];
    uint8_t env_state_ready;
    float color_scheme[NUM_COLOR_SCHEME][3];
    float ground_friction;
    float ground_hardness;
    // Settings of the world loader.
    int32_t custom_surface; // 1: objects use their own bounce and friction
    int32_t version;
    char message[256];
    char model_name[256];
    uint8_t use_model;
};

// ---- Collision entities

// What a geom or body belongs to, for the contact handling.
enum {
    ENT_BODY = 0,
    ENT_JOINT = 1,
    ENT_ENVOBJ = 2,
    ENT_ENVJOINT = 3,
    ENT_BLOOD = 4,
    ENT_GROUND = 5,
    ENT_ORB = 7,
};

struct player_t;

struct ent {
    player_t *player_ptr; // null when not a figure's part
    int32_t player;       // -1 none
    int32_t kind;         // ENT_*
    int32_t index;        // body part (carrying part for a joint), object, marker
    int32_t joint;        // joint that moves the body part; the joint of a sphere
    int32_t limb;         // body part, 21 + joint, -1 for objects and ground
    int32_t number;       // own entity number
    int32_t drop;         // blood drop number
    double friction;
    double bounce;
    double hardness;
};

// ---- Player rows

struct player_joint_t {
    double bleed_speed;
    double hi_stop, lo_stop;
    double fract_lo_stop, fract_hi_stop;
    float bleed_time;
    int32_t status; // 0 intact, 1 dismembered, 2 fractured
    int32_t status_frame;
    int32_t status_kind;
    int32_t hit; // pending break: 0 none, 1 dismember, 2 fracture
};

struct rpg_t {
    int32_t speed, endurance, strength;
    int32_t x, y, z;
};

// One fighter or ghost copy.
struct player_t {
    int32_t team;
    int32_t ready;
    int32_t batch;
    int32_t color;
    int32_t default_color;
    int32_t joint_changes;
    int32_t turn_sent;
    double mass;
    char name[32];
    char nick[32];
    char emote[32];
    int32_t emote_duration;
    int32_t emote_end;
    int32_t emote_frame;
    int32_t emote_color;
    int32_t emote_active;
    int32_t nametag_tick;
    float nametag_x, nametag_y;
    int32_t stance;
    dBodyID body_ids[NUM_BODIES];
    dGeomID body_geoms[NUM_BODIES];
    dGeomID joint_geoms[NUM_JOINTS];
    player_joint_t joint_info[NUM_JOINTS];
    player_joint_t net_joint_events[NUM_JOINTS];
    dJointID hinges[NUM_JOINTS];
    dJointFeedback feedback[NUM_JOINTS];
    custom_t custom;
    rpg_t rpg;
    int32_t bet[2]; // amount, number of bets
    dJointID locks[NUM_BODIES];
    int32_t lock_partner[NUM_BODIES];
    int32_t grips[4]; // pending left, right; applied left, right
    int32_t joint_states[NUM_JOINTS];
    int32_t joint_state_time[22];
    int32_t realtime_state_time[22];
    int32_t realtime_states[NUM_JOINTS];
    int32_t realtime_mussle_frame;
    int32_t realtime_grips[2];
    int32_t disabled;
    int32_t ghost_row;
    double net_qat[NUM_BODIES][4];
    double net_pos[NUM_BODIES][3];
    double net_angvel[NUM_BODIES][3];
    double net_linvel[NUM_BODIES][3];
    double net_hinge_fmax[NUM_JOINTS];
    double net_hinge_vel[NUM_JOINTS];
    int32_t net_state_mask;
    float limb_hit[NUM_LIMBS];
    float ground_impact;
    float ground_impact_prev;
    float head_impact;
    float head_impact_prev;
    float injury;
    float pain_injury;
    float hit_injury;
    float score_meter;
    float score;
    int32_t crush_count;
    int32_t crush_sound;
    int32_t crush_sounded;
    int32_t dq;
    int32_t chosen_body, chosen_body2;
    int32_t index;
    int32_t net_id;
    double swoosh[8];
    uint64_t collide_bits;
    int32_t num_textures;
    int32_t dq_first_frame, dq_last_frame, dq_ground_frames;
    opener_t openers;
    float limb_fade[NUM_LIMBS];
    double emote_screen_pos[3]; // window position of the emote, for the HUD
    int32_t ready_mark;         // the server said the player is ready
};

// Bits of net_state_mask and state_mask.
#define NET_STATE_QAT 1
#define NET_STATE_LINVEL 2
#define NET_STATE_ANGVEL 4
#define NET_STATE_POS 8
#define NET_STATE_JOINT_EVENTS 16
#define NET_STATE_GAMEINFO 32
#define NET_STATE_HINGE_VEL 64
#define NET_STATE_HINGE_FMAX 128
#define NET_STATE_FRACTURES 256
#define NET_STATE_GAMEOVER 2048
#define NET_STATE_COMPLETE 0x13f

// ---- Match-wide state

struct worldstate_t {
    int32_t num_players;
    int32_t num_teams;
    int32_t game_paused; // 0 running, 1 paused, 2 held by the server
    int32_t ghost_mode;
    int32_t rt_ghost;
    int32_t rt_ghost_dirty;
    int32_t game_over;
    int32_t ghost_type;
    int32_t end_frame;
    int32_t winners[MAX_FIGHTERS];
    int32_t losers[MAX_FIGHTERS];
    int32_t team_order[MAX_FIGHTERS];
    int32_t end_type;
    int32_t net_end_type;
    double impact_point[MAX_FIGHTERS][3];
    int32_t match_frame;
    int32_t turn_frame;
    int32_t state_mask;
    int32_t match_turn;
    int32_t ghost_flags;
    float ghost_position;
    float ghost_step;
    int32_t ghost_length;
    int32_t first_turn_frames;
    int32_t start_time;
    int32_t freeze_frame;
    int32_t gameover_timelimit;
    int32_t exhibition_timeout;
    int32_t history_frames;
    int32_t replay_index;
    int32_t frame_delta;
    int32_t last_tick;
    int32_t rtghost_tick;
    uint8_t rtghost_force;
    int32_t flame_playback;
    int32_t saved_frame;
};

struct gamestate_t {
    int32_t selected_player;
    int32_t selected_joint;
    int32_t selected_body;
    int32_t selected_object, selected_env_joint;
    int32_t hover_limb;
    int32_t hover_target;
    int32_t hover_body;
    int32_t replay_mode; // 0 match, 1 replay, 2 attract-mode replay
    int32_t freeze_state;
    int32_t num_bouts;
    int32_t num_specs;
    int32_t in_queue;
    char author[256];
    char fight_name[256];
    int32_t welcome_shown;
    int32_t own_player;
    int32_t game_type; // 0 local, 1 game server
    int32_t next_ping;
    int32_t net_id;
    int32_t replay_version;
    int32_t turn_timeout;
    int32_t server_newgames;
    int32_t frame_tick;
    // The room: users listed, queue rows of the list being received, and
    // whether the own net id is in that list (in_queue: in the committed one).
    int32_t num_users;
    int32_t rows_received;
    int32_t own_seen;
};

// One row of the room's queue; it starts with the nick text.
struct bout_t {
    char name[256];
    int32_t net_id;
    rank_t rank;
    char caption[256];
};

// The game server's match information.
struct net_gameinfo_t {
    int32_t score[MAX_FIGHTERS];  // the GAME line's first list
    int32_t injury[MAX_FIGHTERS]; // its second list
    int32_t frame;                // the match frame they belong to
    int32_t ready;                // 1 after this client said READY
    int32_t game_over;
    int32_t final_value;
    int32_t game_over_frame;
    int32_t lost_frame[MAX_FIGHTERS];
    int32_t lost_value[MAX_FIGHTERS];
    float lost_pos[MAX_FIGHTERS][3];
    int32_t losers[MAX_FIGHTERS];
    int32_t winners[MAX_FIGHTERS];
    int32_t result_type;
    bout_t winner_rows[MAX_FIGHTERS];
    bout_t loser_rows[MAX_FIGHTERS];
};

// ---- The records

extern player_t players[MAX_PLAYERS];
extern worldstate_t the_ws;
extern worldstate_t *ws; // always &the_ws
extern gamestate_t gamestate;
extern bout_t bouts[NUM_BOUTS];
extern bout_t tmp_bouts[NUM_BOUTS];
extern net_gameinfo_t net_gameinfo;
// The match history, get_num_history() records (allocated by init_world).
extern history_event *history;
// Records below this index may have been written since they were last
// cleared; every record from it on is still zero, except the stale ones
// below. get_history raises it, clear_history lowers it.
extern int history_touched;
// Records history_stale_from .. history_stale_to - 1 were cleared by
// clear_history but still hold their old values: get_history zeroes each
// of them as it is first handed out again, so clearing costs what the next
// match or replay uses, not what the last one did.
extern int history_stale_from, history_stale_to;

// ---- Accessors. Indices from callers are checked: out of range gives null.

player_t *get_player(int i); // null outside 0..7 (and for -1)
player_t *get_players();
player_t *get_ghosts();            // row num_players: the first ghost row
history_event *get_history(int i); // null outside 0..num_history-1
game_rules_t *get_gamerules();
bout_t *get_bout(int i); // null outside 0..255
bout_t *get_bouts();
bout_t *get_tmp_bouts();
void clear_bouts(); // zero-fills the first 32 rows
worldstate_t *get_worldstate();
gamestate_t *get_gamestate();
// The running match's fighters: num_players held to 0..MAX_FIGHTERS.
int get_num_fighters();
world_t *get_kv_world();
net_gameinfo_t *get_net_gameinfo();
int get_replay_index();
// Radius of that player's joint in the world in use; 0 for an index out
// of range.
float get_joint_radius(int player, int joint);
void init_worldstate();
