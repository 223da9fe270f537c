// The live handlers of the keyword table (dispatch type 1), shared by the
// modules that define them: body state and turn input, the connection,
// room, chat and item lines, and the match set-up and results.
#pragma once

#include "kv_custom.h"

// Declares the handlers that keyword lines are dispatched to, with the rules record and the store
// functions that the match handlers share. The handlers have one signature: an int they leave
// unnamed, the line's number n, and the payload after it. What n means depends on the line: a
// player slot for body state and turn input, a frame for GAME, WIN, WIN2 and LOST, an entry count
// for TEAMS. Match set-up depends on order: TEAMS and ENGAGE fill the collecting rules, then
// NEWGAME starts the match from them and releases them. Result lines pass their parsed values to
// the net_set_ functions.
struct game_rules_t;

// The lines of a player's item slots, in the keyword table's order:
// keyword, live handler, the item reader it hands the payload to.
#define PROTO_ITEM_SLOT(X, KEY, name, k) X(KEY #k, cmd_net_##name##k, parse_##name##k##_str)
// X receives three arguments per line, so a use of the list can take what it needs and ignore the
// rest. KEY must be a string literal, because it is joined to #k as a neighbouring literal, and k
// must be the bare digit, because # and ## do not expand macros first. A slot given "ABC", abc and
// 2 becomes X("ABC2", cmd_net_abc2, parse_abc2_str).
#define PROTO_ITEM_LINES(X)                                                                        \
    KV_FLAME_SLOTS(PROTO_ITEM_SLOT, X)                                                             \
    KV_HAIR_SLOTS(PROTO_ITEM_SLOT, X)                                                              \
    KV_OBJ_SLOTS(PROTO_ITEM_SLOT, X)                                                               \
    KV_OBJFLOOR_SLOTS(PROTO_ITEM_SLOT, X)                                                          \
    KV_OBJJOINT_SLOTS(PROTO_ITEM_SLOT, X)                                                          \
    KV_EFFECT_SLOTS(PROTO_ITEM_SLOT, X)                                                            \
    X("OBJBELT", cmd_net_objbelt, parse_objbelt_str)                                               \
    X("OBJFLAG", cmd_net_objflag, parse_objflag_str)                                               \
    X("OBJUSERGROUP", cmd_net_objusergroup, parse_objusergroup_str)

#define PROTO_DECLARE_ITEM_HANDLER(keyword, name, reader)                                          \
    void name(int, int n, const char *payload);
// A line added to PROTO_ITEM_LINES is declared here without further edits, but its handler still
// needs a definition.
PROTO_ITEM_LINES(PROTO_DECLARE_ITEM_HANDLER)

void cmd_net_addfriend(int, int n, const char *payload);
void cmd_net_angvel(int, int n, const char *payload);
void cmd_net_announce(int, int n, const char *payload);
// Writes into the row chosen by the player's current batch, so the BATCH line has to come first.
// Player 2's grips go to columns 3 and 7.
void cmd_net_b_grip(int, int n, const char *payload);
// Fills the same row as B_GRIP, from column 9 on with 20 columns per player: joint 3 of player 1
// lands in 9 + 20 + 3 = 32.
void cmd_net_b_joint(int, int n, const char *payload);
// The value -1 selects no row but sets the player's state to 1. Other values are stored as they
// come, and their range is tested when a row is looked up.
void cmd_net_batch(int, int n, const char *payload);
void cmd_net_belt(int, int n, const char *payload);
void cmd_net_beltname(int, int n, const char *payload);
void cmd_net_bet(int, int n, const char *payload);
void cmd_net_bmapbody(int, int n, const char *payload);
void cmd_net_bmapjoint(int, int n, const char *payload);
void cmd_net_bodcol(int, int n, const char *payload);
void cmd_net_bout(int, int n, const char *payload);
void cmd_net_break(int, int n, const char *payload);
void cmd_net_centerprint(int, int n, const char *payload);
void cmd_net_clan(int, int n, const char *payload);
void cmd_net_clanwar(int, int n, const char *payload);
void cmd_net_clients(int, int n, const char *payload);
void cmd_net_comicfx(int, int n, const char *payload);
void cmd_net_connect(int, int n, const char *payload);
// The player's state bit is set even when the payload is null or lists no joint, so an empty line
// still counts as received.
void cmd_net_crush(int, int n, const char *payload);
void cmd_net_decal(int, int n, const char *payload);
void cmd_net_discl(int, int n, const char *payload);
void cmd_net_disconnect(int, int n, const char *payload);
void cmd_net_disconnected(int, int n, const char *payload);
void cmd_net_earned(int, int n, const char *payload);
void cmd_net_echo(int, int n, const char *payload);
void cmd_net_emote(int, int n, const char *payload);
void cmd_net_engage(int, int n, const char *payload);
void cmd_net_forward(int, int n, const char *payload);
void cmd_net_fract(int, int n, const char *payload);
// Here n is the frame, not a slot. With two players "5 6 7" sets injuries 5 and 6 and the first
// score to 7; the second score keeps its value.
void cmd_net_frame(int, int n, const char *payload);
void cmd_net_game(int, int n, const char *payload);
void cmd_net_gender(int, int n, const char *payload);
void cmd_net_ghost(int, int n, const char *payload);
// At least three numbers are needed, since the third picks the hand, 0 or 1. A missing grab point
// is stored as zeros.
void cmd_net_grab(int, int n, const char *payload);
void cmd_net_gradcol1(int, int n, const char *payload);
void cmd_net_gradcol2(int, int n, const char *payload);
void cmd_net_grip(int, int n, const char *payload);
void cmd_net_hinge_fmax(int, int n, const char *payload);
void cmd_net_hinge_vel(int, int n, const char *payload);
void cmd_net_id(int, int n, const char *payload);
void cmd_net_info(int, int n, const char *payload);
void cmd_net_item(int, int n, const char *payload);
void cmd_net_jforce(int, int n, const char *payload);
void cmd_net_join(int, int n, const char *payload);
void cmd_net_joint(int, int n, const char *payload);
void cmd_net_jrelax(int, int n, const char *payload);
void cmd_net_jreplay(int, int n, const char *payload);
void cmd_net_kavolobby(int, int n, const char *payload);
void cmd_net_kavoslam(int, int n, const char *payload);
void cmd_net_kick(int, int n, const char *payload);
void cmd_net_linvel(int, int n, const char *payload);
void cmd_net_lost(int, int n, const char *payload);
void cmd_net_matchmake_streak(int, int n, const char *payload);
void cmd_net_money(int, int n, const char *payload);
void cmd_net_newgame(int, int n, const char *payload);
void cmd_net_newrules(int, int n, const char *payload);
void cmd_net_opener(int, int n, const char *payload);
void cmd_net_p_angvel(int, int n, const char *payload);
// The payload is a block, not text: a count word that includes itself, then 13 words per object.
// Rows go in slot order to defined objects that are not static, so the sender must skip the same
// slots. A count of 27 holds two rows.
void cmd_net_p_env(int, int n, const char *payload);
void cmd_net_p_linvel(int, int n, const char *payload);
void cmd_net_p_pos(int, int n, const char *payload);
void cmd_net_p_qat(int, int n, const char *payload);
void cmd_net_pause(int, int n, const char *payload);
void cmd_net_playerstats(int, int n, const char *payload);
void cmd_net_pos(int, int n, const char *payload);
void cmd_net_postgame(int, int n, const char *payload);
void cmd_net_qat(int, int n, const char *payload);
void cmd_net_quest(int, int n, const char *payload);
void cmd_net_ready(int, int n, const char *payload);
void cmd_net_rpg(int, int n, const char *payload);
void cmd_net_rpg_dm_thresh(int, int n, const char *payload);
void cmd_net_rpg_speed(int, int n, const char *payload);
void cmd_net_rpg_strength(int, int n, const char *payload);
void cmd_net_rtghost(int, int n, const char *payload);
void cmd_net_run(int, int n, const char *payload);
void cmd_net_say(int, int n, const char *payload);
void cmd_net_server(int, int n, const char *payload);
void cmd_net_shout(int, int n, const char *payload);
void cmd_net_sig(int, int n, const char *payload);
void cmd_net_size(int, int n, const char *payload);
void cmd_net_specinfo(int, int n, const char *payload);
void cmd_net_specs(int, int n, const char *payload);
void cmd_net_specstate(int, int n, const char *payload);
void cmd_net_steam(int, int n, const char *payload);
void cmd_net_steamids(int, int n, const char *payload);
void cmd_net_teams(int, int n, const char *payload);
void cmd_net_tex(int, int n, const char *payload);
void cmd_net_texbody(int, int n, const char *payload);
void cmd_net_texdq(int, int n, const char *payload);
void cmd_net_texflame(int, int n, const char *payload);
void cmd_net_texground(int, int n, const char *payload);
void cmd_net_texjoint(int, int n, const char *payload);
void cmd_net_text(int, int n, const char *payload);
void cmd_net_textrail(int, int n, const char *payload);
void cmd_net_timestamp(int, int n, const char *payload);
void cmd_net_trailcol(int, int n, const char *payload);
void cmd_net_ugc(int, int n, const char *payload);
void cmd_net_unpause(int, int n, const char *payload);
void cmd_net_users(int, int n, const char *payload);
void cmd_net_whisper(int, int n, const char *payload);
void cmd_net_win(int, int n, const char *payload);
void cmd_net_win2(int, int n, const char *payload);
void cmd_net_world(int, int n, const char *payload);

// The rules TEAMS and ENGAGE collect for the NEWGAME line after them
// (allocated on first use), and their release.
game_rules_t *collecting_rules();
// NEWGAME calls this once the match has started, so that the teams and engage data of one match do
// not carry over into the next.
void free_collecting_rules();

// The result records of the match-set-up lines.
void net_set_teams(int n, const int *teams);
// Array a needs one entry per player of the match; b may be null, and the current injuries are
// then stored in its place.
void net_set_gameinfo(int frame, const int *a, const int *b);
// The arrays and points need one entry per player of the match, and only b may be null. Winners
// and losers hold fighter indexes, or -1 for none.
void net_set_gameover(int frame, int type, const int *winners, const int *losers, const int *a,
                      const int *b, const float (*points)[3], int final_value);
