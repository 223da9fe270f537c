// Game rules: the record, its copies, the keyword table and the text
// lines that carry rules (NEWGAME, NEWRULES, ENGAGE).
#pragma once

#include <cstdint>

#define MAX_TURNFRAMES 32
#define MAX_RULE_PLAYERS 4
#define NUM_RULE_IDS 44
#define NUM_SETTINGS_ROWS 46
// Rows 0..33 are the rules a keyword finds; row 34 ends the lookup.
#define NUM_SETTINGS_LOOKUP 34

// Plain data: copied whole and compared byte for byte, so every record
// is zero-filled before its fields are set.
struct game_rules_t {
    int32_t matchframes;
    int32_t turnframes[MAX_TURNFRAMES];
    int32_t numturnframes;
    char turnframestext[256];
    int32_t stepframes;
    int32_t firstturnthreshold;
    int32_t firstturnframes;
    int32_t reactiontime;
    int32_t engagedistance;
    int32_t engageheight;
    int32_t engagerotation;
    int32_t engagespace;
    char engageplayerpostext[256];
    float engageplayerpos[MAX_RULE_PLAYERS][3];
    char engageplayerrottext[256];
    int32_t engageplayerrot[MAX_RULE_PLAYERS][3];
    uint8_t engageplayerset;
    int32_t damage;
    int32_t flags;
    int32_t sumo;
    char mod[256];
    int32_t extra1;
    int32_t dojotype;
    int32_t dojosize;
    int32_t extra2;
    int32_t dismemberthreshold;
    int32_t fracturethreshold;
    int32_t pointthreshold;
    int32_t winpoint;
    int32_t numplayers;
    int32_t numplayers2;
    int32_t teams;
    int32_t team[MAX_RULE_PLAYERS];
    int32_t extra3;
    int32_t dqtimeout;
    float gravity[3];
    int32_t dqflag;
    int32_t rpg;
    int32_t drawwinner;
    int32_t maxcontacts;
    int32_t ghostcustom;
    int32_t ghostlength;
    int32_t ghostspeed;
    int32_t grabmode;
    int32_t tearthreshold;
    int32_t realtimeghost;
};

// Rule ids (the index of the lock flags).
enum {
    RULE_MOD = 0,
    RULE_MATCHFRAMES = 1,
    RULE_TURNFRAMES = 2,
    RULE_FLAGS = 3,
    RULE_GRIP = 4,
    RULE_DISMEMBERMENT = 5,
    RULE_FRACTURE = 6,
    RULE_DISQUALIFICATION = 7,
    RULE_DQTIMEOUT = 8,
    RULE_DQFLAG = 9,
    RULE_DISMEMBERTHRESHOLD = 10,
    RULE_FRACTURETHRESHOLD = 11,
    RULE_POINTTHRESHOLD = 12,
    RULE_WINPOINT = 13,
    RULE_DOJOTYPE = 14,
    RULE_DOJOSIZE = 15,
    RULE_ENGAGEDISTANCE = 16,
    RULE_ENGAGEHEIGHT = 17,
    RULE_ENGAGEROTATION = 18,
    RULE_ENGAGESPACE = 19,
    RULE_ENGAGEPLAYERPOS = 20,
    RULE_ENGAGEPLAYERROT = 21,
    RULE_DAMAGE = 22,
    RULE_GRAVITY = 23,
    RULE_SUMO = 24,
    RULE_RPG = 25,
    RULE_DRAWWINNER = 26,
    RULE_MAXCONTACTS = 27,
    RULE_GHOSTLENGTH = 28,
    RULE_GHOSTSPEED = 29,
    RULE_GHOSTCUSTOM = 30,
    RULE_GRABMODE = 31,
    RULE_TEARTHRESHOLD = 32,
    RULE_NUMPLAYERS = 33,
    RULE_DEFAULT = 34,
    RULE_DESC = 35,
    RULE_MOTD = 36,
    RULE_BALANCE = 37,
    RULE_MAXCLIENTS = 38,
    RULE_MINBELT = 39,
    RULE_MAXBELT = 40,
    RULE_QUEUEJUMP = 41,
    RULE_REACTIONTIME = 42,
    RULE_REALTIMEGHOST = 43,
};

// Bits of `flags`.
#define RULE_FLAG_DQ 1
#define RULE_FLAG_DISMEMBER 2
#define RULE_FLAG_NOGRIP 4
#define RULE_FLAG_FRACTURE 8

// Value types of a keyword row.
enum { RULE_TYPE_TEXT = 0, RULE_TYPE_ONOFF = 1, RULE_TYPE_NUMBER = 2 };

struct game_setting_t {
    int id;
    int unused;
    const char *name;
    const char *alias;
    int named;
    int type;
};

// The keyword table: lookups walk it from row 0 and stop at the first row
// without a name.
extern const game_setting_t settings[NUM_SETTINGS_ROWS];

extern game_rules_t game_rules;
extern game_rules_t cfg_game_rules;
extern game_rules_t mod_game_rules;
extern game_rules_t newgame_game_rules;
extern game_rules_t game_multi_rules;
// Filled by the NEWGAME, TEAMS and ENGAGE line handlers; null when none.
extern game_rules_t *protocol_game_rules;

// Non-zero flags keep `set_gr` from changing a rule. The replay flags are
// consulted instead while a replay is played.
extern int preset_gamerules[NUM_RULE_IDS];
extern int preset_replay_gamerules[NUM_RULE_IDS];
// NEWGAME field positions 1..33 -> the rule id a replay locks (-1 none).
extern const int newgame_str_gr[33];

void init_game_rules(int flag, game_rules_t *rules);
int set_gr(const char *keyword, const char *value, game_rules_t *rules);
int set_game_rule(const char *keyword, const char *value, game_rules_t *rules);
int set_gamerule_value(const char *keyword, const char *value, game_rules_t *rules);
const char *get_game_rule(const char *keyword, int form, const game_rules_t *rules);
const char *get_game_rule_id(int form, int id, const game_rules_t *rules);

// A world name may become a path and one word of a NEWGAME line: no blank
// or other control character, and the shared path check; a refused name is
// reported.
bool world_name_acceptable(const char *name);

// The bounds of a rule's number (one turn length for RULE_TURNFRAMES), the
// same for every reader: the keyword setter, the NEWGAME and NEWRULES
// lines and the settings rows. Rules without bounds come back unchanged.
int clamp_rule_value(int id, int value);

// The physics engine takes gravity and the engage placements as they are
// and fails an internal check (ending the program) on values a float holds
// only as infinity. Every reader of the rules (keyword setter, NEWGAME,
// NEWRULES and ENGAGE lines, settings rows) keeps them within these bounds.
constexpr float RULE_GRAVITY_LIMIT = 1000.0f;   // per axis, units per second squared
constexpr float RULE_POSITION_LIMIT = 10000.0f; // engage positions, units
constexpr int RULE_DISTANCE_LIMIT = 1000000;    // engage distances, 1/100 units
// Reads three gravity numbers; a text without three, or one past the
// bound (reported), gives the default gravity.
void parse_gravity(const char *text, float g[3]);
bool gravity_acceptable(const float g[3]);
// Brings gravity and the placements of rules within the bounds above.
void bound_physics_rules(game_rules_t *rules);

void parse_turn_frames(const char *text, game_rules_t *rules);
void parse_engage_pos(const char *text, game_rules_t *rules);
void parse_engage_rot(const char *text, game_rules_t *rules);

int parse_newgame_str(const char *payload, game_rules_t *rules);
int parse_newrules_str(const char *payload, game_rules_t *rules);
int parse_engage_str(const char *payload, int player, game_rules_t *rules);
const char *get_newgame_str(int id, const game_rules_t *rules);
