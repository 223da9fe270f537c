// What the two files of the world loader share: the figure blocks a load
// fills (load_mod.cpp) and the state the keyword parser keeps between the
// lines of a file (load_mod_keywords.cpp). Not for other modules: their
// interface is load_mod.h.
#pragma once

#include "struct.h"

#define MOD_BLOCKS 4

// Player blocks of body and joint rows; block 0 serves every player
// unless the file names a player.
extern body_t mod_bodies[MOD_BLOCKS][NUM_BODIES + 1];
extern joint_t mod_joints[MOD_BLOCKS][NUM_JOINTS + 1];

namespace load_mod_parser
{

// The block lines change; whether every player shares block 0.
extern int player_index;
extern int all_players_same;
// Whether the running load met a version line, and a body or joint
// position (the replay version then follows the figure's).
extern int changed_version;
extern int changed_player_obj;

// The state at the start of a world file: no section, block 0 for all,
// objects 1, no message, version 0.
void reset();
// The state at the start of a player's own file: that player's block, no
// section, no message, version 0.
void start_player_file(int player);
// One line of a file; the world editor's lines (editor) apply rule lines
// whatever their locks and log unknown keywords.
void parse_line(const char *line, bool editor);
// Once a file is read: an object or body whose sides cannot size its
// shape (whatever the order of its lines) is refused with a message and
// gets sides that can: an object its default sides, a body its default
// shape and sides.
void check_sized_rows();

} // namespace load_mod_parser
