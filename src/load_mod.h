// World (mod) files: the line parser with its keyword table, loading a
// world file into the world definition that the physics world is built
// from, the loader's log, and the writers of world files.
#pragma once

#include <cmath>
#include <cstdio>

#include "struct.h"

// The bounds of every number from outside (a world line, a script's
// argument) that reaches the physics engine, which fails an internal check
// (ending the program) on infinite, zero or absurd sizes and masses:
// lengths (positions, sides, radii) within WORLD_LENGTH_LIMIT, the other
// quantities (forces, thrusts, strengths, masses, ...) within
// WORLD_VALUE_LIMIT, and a size or mass that must be positive at least
// WORLD_SIZE_MIN or WORLD_MASS_MIN. Shipped worlds stay far inside them.
constexpr double WORLD_LENGTH_LIMIT = 1e4;
constexpr double WORLD_VALUE_LIMIT = 1e6;
constexpr double WORLD_SIZE_MIN = 1e-4;
constexpr double WORLD_MASS_MIN = 1e-6;

// The one rule of such a number: finite, and no larger than limit either way.
inline bool value_in_bounds(double v, double limit)
{
    return std::isfinite(v) && std::fabs(v) <= limit;
}

// The records a load fills.
extern world_t mod_world;
extern int mod_version;
extern char mod_message[256];
// Set while the world editor reloads its working copy: the world's message
// is not posted to the chat again at every edit.
extern bool mod_message_quiet;

// The loader's log as the world editor's console shows it: the text, its
// end, and a flag set whenever it changed (the reader clears it).
extern char consoleMessage[2048];
extern int consolePos;
extern bool consoleUpdate;

// Loads data/mod/<name> (or the path itself when is_path) into the world
// being filled and applies its rule lines. 0 loaded, 1 failure.
int file_load_mod(const char *name, bool is_path);
// The world editor's load of data/mod/<name>: offline rule defaults, rule
// lines ignore the locks, unknown keywords reach the log. 0 or 1.
int file_load_modmaker(const char *name);
// The world definition filled by the last load, ready for load_world.
world_t *get_mod_world();
// Resets the environment and the per-player figure blocks of the world
// being filled.
void init_mod_world_environment();
// Reads custom/<name>/rpg.kvm into that player's block. 0 ok, 1 failure.
int load_custom_mod(int player, const char *name);
// Rewrites name (256 bytes) to "<folder>/<base>" when the world is found
// only in a first-level subfolder of data/mod/.
void find_mod(char *name);

// The world named on the command line by a path of the player's own; its
// base name then finds it in every later load.
void set_command_line_world(const char *path);
// Whether a world of that name can be loaded: data/mod/<name>, a
// first-level subfolder, or the command-line world.
bool world_file_found(const char *name);

// One line of a world file, for a match and for the world editor.
void parse_mod_cmd(const char *line);
void parse_modmaker_cmd(const char *line);
// Row of a body part or joint name, -1 when unknown.
int get_body_index(const char *name);
int get_joint_index(const char *name);

// value_in_bounds for each of n numbers read from a file (a world, or a
// file it names, such as a world shader).
bool world_values_bounded(const double *v, int n, double limit = WORLD_VALUE_LIMIT);
// The largest world file read, in bytes, and the test the loader applies
// to an open file (and to the files a world names): a regular file no
// larger than that.
extern const long WORLD_FILE_LIMIT;
bool world_file_fits(FILE *f);

// The loader's log: standard error, a chat line and the console text; a
// repeated message is counted, not repeated. Silent on a game server.
void log_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Empties the console text.
void log_clear();

// ---- Writers (0 written, 1 failure with the old file kept)

// The world in use, every value, as /exportworld asks.
int export_world(world_t *world, const char *path);
// A gamerule section with the running match's rules.
int export_gamerules(world_t *world, const char *path);
// The editor's Export: the world and its rules, values that differ from
// the defaults. ".kvm" is appended when name lacks it.
int export_world_gamerules(world_t *world, const char *name);
// The editor's working copy: every value.
int export_world_gamerules_fast(world_t *world, const char *name);
