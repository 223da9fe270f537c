// Loading the players' items: the item file into the record on the main
// thread, the textures, models, trails and sounds on a small pool of
// worker threads whose results the main thread applies once a frame.
#pragma once

#include <atomic>

// Set each time a player's asset loading starts.
extern std::atomic<bool> customs_loading;
// The default head folders, two per player slot (slot x 2 + gender).
extern const char *const custom_path[8];

// Sets the pool up with one slot per hardware thread (at most 8), or with
// count slots (1..8). Each slot's worker starts with its first job and then
// waits for the next one, so reloads reuse it.
void init_customs_threads();
void init_customs_threads(int count);
// Waits for every job, then ends the workers; the pool is then empty.
void destroy_customs_threads();
int customs_num_threads();
// The slot of a job of kind k (0 skin, 1 models) for player p.
int customs_slot(int kind, int player);
// Runs job(player) on its slot's worker, after the slot's previous job ended.
void add_customs_thread(int kind, int player, void (*job)(int));
// Waits for every worker, skin jobs of players 0..3 first.
void join_customs_threads();

// Main thread, once a frame with the uploads: applies what finished jobs
// found (texture counts, missing textures, icons, failed models, trails).
void apply_customs_results();
// Drops the results not yet applied: the graphics stop, and the trail
// textures they point to go away.
void clear_customs_results();

// The two jobs: skin (textures, icons, comic pictures, trails, flames,
// ground, sounds) and models.
void player_load_skin_async(int player);
void player_load_obj(int player);

void player_refresh_items(int player);
// Reads the player's item file into its record; the ghost slot takes the
// ghost colour. The result of load_customs (1: no file or a refused nick).
int player_load_custom(int player);
// Body and joint textures of one player, from its own record (main thread).
void player_load_skin(int player);
void set_player_body(int player, int part);
void set_player_joint(int player, int joint);
void player_load_hair(int player);
// Gives the slot a new player: that name's items are fetched and loaded.
void player_load(int player, const char *name);
void player_refresh();

void reload_customs(bool world, bool players);
// Reads the logged-in user's ghost settings (defined with the item files).
void player_load_equipment();
void player_load_gui();
void player_load_gui(const char *name);
void player_load_sounds_local();
// At a new game the fighters take their pending item records and the
// ghost rows their colours.
void newgame_customs(int game_type, int from_replay);
// Reloads the world's model and the models of the environment objects.
void reload_env_models();
