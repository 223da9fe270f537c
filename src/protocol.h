// The line protocol shared by game-server messages, replay files and the
// server-list stream: the keyword table, its dispatcher and validating
// twin, and the replay-file reader built on the table's replay column.
//
// A text line is "KEYWORD <number>;<payload>\n". Keywords beginning "P_"
// carry a binary block: their header ends with a NUL instead of the
// newline and is followed by a little-endian count word N, N - 1
// fixed-point words (value x 1,000,000) and a newline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct game_rules_t;

struct history_event;

// A handler takes (0, the line's number, the payload); the payload is the
// text after the first ";" up to and including the newline, null when the
// line has none, or for a binary row the block starting at its count word.
typedef void (*proto_handler_t)(int unused, int number, const char *payload);

struct proto_cmd_t {
    const char *keyword; // null ends the table
    proto_handler_t live;
    proto_handler_t replay;
    proto_handler_t browser;
    proto_handler_t preview;
    int32_t flags;
};

// Dispatch types.
enum { PROTO_REPLAY = 0, PROTO_LIVE = 1, PROTO_BROWSER = 2, PROTO_PREVIEW = 3 };

// Kinds of line (flags); only PROTO_BINARY is read by the dispatcher.
#define PROTO_BODY_STATE 1
#define PROTO_TURN_INPUT 2
#define PROTO_OTHER 4
#define PROTO_BINARY 8

#define NUM_PROTO_CMDS 191
// Longest text line, newline included; longer lines are ignored.
#define PROTO_LINE_MAX 2048
// Words a binary block may hold, its count word included.
#define PROTO_BLOCK_WORDS 512

// NUM_PROTO_CMDS rows, then the end row.
extern const proto_cmd_t cmds[NUM_PROTO_CMDS + 1];

// Dispatches one line. pending points to the stream's one-byte flag
// (required for the replay and live types): when it is set on entry, the
// line is the binary block of the previous header.
void parse_cmd_type(int type, const char *line, char *pending);
// 1 when the line is acceptable for the type, 0 when not. For the replay
// type no handler runs. Keeps its own cursor, apart from parse_cmd_type's.
int parse_cmd_type_check(int type, const char *line, char *pending);

// Turn input of the live match. "%i %i" into the player's pending grips:
// the scan count, -1 for no such player.
int cmd_op_grip(int player, const char *payload);
int cmd_op_batch_grip(int player, int batch, const char *payload);
// Up to 20 "joint state" pairs into the pending joint states; fractured
// joints keep theirs (joint_takes_state).
void cmd_op_joint(int player, const char *payload);
void cmd_op_batch_joint(int player, int batch, const char *payload);
// Turn input of a later turn than the one this client stands at (a faster
// client's commit of the next turn, relayed while this one still runs the
// turn before or waits to start it) waits for the freeze, so that every
// client runs each turn on the same input: the freeze calls this to apply
// what was held, in the order it came; outside a match on a game server
// the held lines are dropped.
void release_held_turn_input();
// A new match starts with nothing held from the last one.
void drop_held_turn_input();

// Row of the batch table (a spare int, 4 left grips, 4 right grips, 4 x 20
// joint states), null outside 0..1023.
int *get_mussle_batch_row(int batch);

// The bound of every number of a body or object state (position, rotation,
// velocity) that a replay or a server hands the engine: far outside any
// world, far above any speed a match makes.
#define MAX_BODY_STATE_VALUE 100000.0
// True when every one of the count values is finite and within the bound;
// a state line that fails is refused and the frame keeps its bodies.
bool body_state_acceptable(const double *values, int count);
// The body-state quantities, each sent as a text line and as a binary one
// ("P_" and the keyword): the handlers' name (cmd_replay_<name>,
// cmd_replay_p_<name>, cmd_net_<name>, cmd_net_p_<name>), the keyword, the
// text and the block reader, the history record's field and mark, the
// figure's field and mark.
#define PROTO_BODY_STATE_LINES(X)                                                                  \
    X(pos, "POS", parse_doubles3, unpack_intArr3, body_pos, HISTORY_POS, net_pos, NET_STATE_POS)   \
    X(qat, "QAT", parse_doubles4, unpack_intArr4, body_quat, HISTORY_QUAT, net_qat, NET_STATE_QAT) \
    X(linvel, "LINVEL", parse_doubles3, unpack_intArr3, body_linvel, HISTORY_LINVEL, net_linvel,   \
      NET_STATE_LINVEL)                                                                            \
    X(angvel, "ANGVEL", parse_doubles3, unpack_intArr3, body_angvel, HISTORY_ANGVEL, net_angvel,   \
      NET_STATE_ANGVEL)

// Copies the values read over rows when they are acceptable; otherwise
// prints "Refused <line> line: a value out of bounds" and rows keep theirs.
bool keep_body_state(double *rows, const double *read, int values, const char *line);
// A body-state line (a row of N values for each of the 21 bodies): read
// fills a copy of the rows, which replaces them only when acceptable.
// True when kept.
template <size_t N, typename Read>
bool update_body_state(double (*rows)[N], const char *line, Read read)
{
    double copy[21][N];
    memcpy(copy, rows, sizeof copy);
    read(copy);
    return keep_body_state(&rows[0][0], &copy[0][0], 21 * (int)N, line);
}

// ---- Replay-file reading

// The history record being filled and the frame of the last FRAME line.
extern int proto_history_index;
extern int proto_current_frame;

// Reads a replay file into the history: 0 when read, 1 when it cannot be
// opened ("Unable to open %s\n" on standard error, nothing changed).
int file_load_history_full(const char *path);
// 0 when the file is a valid replay, 1 when not. Changes nothing.
int file_load_history_check(const char *path);

// The header of the replay file read last, as the file gave it, so that a
// loaded replay saved again keeps it: the "#SCORE" and "#WIN" lines (without
// their newline; "" when the file had none) and the NEWGAME line's game type
// and rules (with what TEAMS and ENGAGE collected; null when none was
// read). A match changes what is shown from the history (scores from frame
// 0, the rules a replay plays by), not what the file said. Clearing the
// history forgets it.
const char *replay_read_score_line();
const char *replay_read_win_line();
const game_rules_t *replay_read_rules(int *game_type);

// Zeroes the history records from `from` to the end and sets the count of
// recorded frames and the play position to `from`.
void clear_history(int from);
// Stores an emote (31 characters, cleaned) into a record for a player.
void set_history_emote(history_event *record, int player, const char *text);

// A hand's grab record as the GRAB line carries it.
struct proto_grab_t {
    int32_t a;
    int32_t d;
    double pos[3];
    int32_t b;
    int32_t set;
};

// The grab records replay GRAB lines filled: player 0..3, hand 0..1; null
// for any other index.
proto_grab_t *get_replay_grab(int player, int hand);

// The grab records live GRAB lines filled: player 0..3, hand 0..1; null
// for any other index.
proto_grab_t *get_live_grab(int player, int hand);

// The match's rewards from an EARNED line that came before its result:
// applied once when the end of the match is shown; "" when none waits.
void cmd_net_earned_cached();
const char *get_earned_cached();
