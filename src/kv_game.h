// New game: starting a match from a rules record, the start placement of
// the fighters and the small game-state operations beside them.
#pragma once

struct game_rules_t;
struct world_t;

// Name of the world file of the running match: "" after reset_cur_mod, a
// single blank after a match started by a replay.
extern char cur_mod[256];
// Set when the last world file a new game tried failed to load.
extern bool load_mod_failed;
// Set when a world file was named on the command line.
extern int mflag;
extern int num_history;
extern int num_cache;
extern int times_replayed;
// Per fighter and joint the joint state at the last committed turn.
extern int prev_motor_param[4][20];
// Set for network games whose players show no avatars, icons or boosters.
extern unsigned char no_avatar;
extern const char *players_names[8];
extern const char *player4_names[13];

// game_type: 0 local, 1 game server. from_replay: a replay file's NEWGAME
// line starts it. from_line: the rules come from a NEWGAME line. In the
// built-in world the rules record is overwritten with the rules used.
void new_game(int game_type, int from_replay, game_rules_t *rules, int from_line);
// The world editor's test start.
void new_game_mod(int game_type, int from_replay, game_rules_t *rules, int from_line);

int load_mod(const char *name);
int load_default_world();
void set_world_defaults(world_t *world);
void add_rpg_factor(world_t *world);
void set_newgame_forces();
void relax_player(int player);
void enable_player(int player);

int set_player_name(int player, const char *name);
int player_parse_name(int player, const char *name);
int set_name_heads(int n);
void set_fight_author(const char *author);
void set_fight_name(const char *name);
void arrangePlayersInTeams(game_rules_t *rules);
void set_welcome_message();
void clear_preset_gamerules();
void reset_cur_mod();
const char *fix_config_mod_path(const char *path);
int load_script2(const char *path);

void pause_game();
void un_pause_game();
void net_game_pause();
void net_game_unpause();
void reset_replay_count();
void set_num_history(int n);
void set_num_cache(int n);
int get_num_history();
void reset_hair();
int get_prev_motor_param(int player, int joint);

// Start placement.
void position_players();
void position_players_by_dist();
void position_players_by_distFixed();
int use_stance(int stance, int player, float x, float y, float z);
int rotate_player_classic(int player, float angle);
int rotate_player(int player, float angle);
