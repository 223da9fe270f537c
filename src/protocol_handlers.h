// The live handlers of the keyword table (dispatch type 1), shared by the
// modules that define them: body state and turn input, the connection,
// room, chat and item lines, and the match set-up and results.
#pragma once

struct game_rules_t;

// The lines of a player's item slots, in the keyword table's order:
// keyword, live handler, the item reader it hands the payload to.
#define PROTO_ITEM_LINES(X)                                                                        \
    X("FLAME0", cmd_net_flame0, parse_flame0_str)                                                  \
    X("FLAME1", cmd_net_flame1, parse_flame1_str)                                                  \
    X("FLAME2", cmd_net_flame2, parse_flame2_str)                                                  \
    X("FLAME3", cmd_net_flame3, parse_flame3_str)                                                  \
    X("FLAME4", cmd_net_flame4, parse_flame4_str)                                                  \
    X("HAIR0", cmd_net_hair0, parse_hair0_str)                                                     \
    X("HAIR1", cmd_net_hair1, parse_hair1_str)                                                     \
    X("HAIR2", cmd_net_hair2, parse_hair2_str)                                                     \
    X("HAIR3", cmd_net_hair3, parse_hair3_str)                                                     \
    X("HAIR4", cmd_net_hair4, parse_hair4_str)                                                     \
    X("HAIR5", cmd_net_hair5, parse_hair5_str)                                                     \
    X("HAIR6", cmd_net_hair6, parse_hair6_str)                                                     \
    X("HAIR7", cmd_net_hair7, parse_hair7_str)                                                     \
    X("HAIR8", cmd_net_hair8, parse_hair8_str)                                                     \
    X("HAIR9", cmd_net_hair9, parse_hair9_str)                                                     \
    X("HAIR10", cmd_net_hair10, parse_hair10_str)                                                  \
    X("HAIR11", cmd_net_hair11, parse_hair11_str)                                                  \
    X("HAIR12", cmd_net_hair12, parse_hair12_str)                                                  \
    X("HAIR13", cmd_net_hair13, parse_hair13_str)                                                  \
    X("HAIR14", cmd_net_hair14, parse_hair14_str)                                                  \
    X("HAIR15", cmd_net_hair15, parse_hair15_str)                                                  \
    X("OBJ0", cmd_net_obj0, parse_obj0_str)                                                        \
    X("OBJ1", cmd_net_obj1, parse_obj1_str)                                                        \
    X("OBJ2", cmd_net_obj2, parse_obj2_str)                                                        \
    X("OBJ3", cmd_net_obj3, parse_obj3_str)                                                        \
    X("OBJ4", cmd_net_obj4, parse_obj4_str)                                                        \
    X("OBJ5", cmd_net_obj5, parse_obj5_str)                                                        \
    X("OBJ6", cmd_net_obj6, parse_obj6_str)                                                        \
    X("OBJ7", cmd_net_obj7, parse_obj7_str)                                                        \
    X("OBJ8", cmd_net_obj8, parse_obj8_str)                                                        \
    X("OBJ9", cmd_net_obj9, parse_obj9_str)                                                        \
    X("OBJ10", cmd_net_obj10, parse_obj10_str)                                                     \
    X("OBJ11", cmd_net_obj11, parse_obj11_str)                                                     \
    X("OBJ12", cmd_net_obj12, parse_obj12_str)                                                     \
    X("OBJ13", cmd_net_obj13, parse_obj13_str)                                                     \
    X("OBJ14", cmd_net_obj14, parse_obj14_str)                                                     \
    X("OBJ15", cmd_net_obj15, parse_obj15_str)                                                     \
    X("OBJ16", cmd_net_obj16, parse_obj16_str)                                                     \
    X("OBJ17", cmd_net_obj17, parse_obj17_str)                                                     \
    X("OBJ18", cmd_net_obj18, parse_obj18_str)                                                     \
    X("OBJ19", cmd_net_obj19, parse_obj19_str)                                                     \
    X("OBJ20", cmd_net_obj20, parse_obj20_str)                                                     \
    X("OBJ21", cmd_net_obj21, parse_obj21_str)                                                     \
    X("OBJ22", cmd_net_obj22, parse_obj22_str)                                                     \
    X("OBJFLOOR0", cmd_net_objfloor0, parse_objfloor0_str)                                         \
    X("OBJFLOOR1", cmd_net_objfloor1, parse_objfloor1_str)                                         \
    X("OBJFLOOR2", cmd_net_objfloor2, parse_objfloor2_str)                                         \
    X("OBJFLOOR3", cmd_net_objfloor3, parse_objfloor3_str)                                         \
    X("OBJJOINT0", cmd_net_objjoint0, parse_objjoint0_str)                                         \
    X("OBJJOINT1", cmd_net_objjoint1, parse_objjoint1_str)                                         \
    X("OBJJOINT2", cmd_net_objjoint2, parse_objjoint2_str)                                         \
    X("OBJJOINT3", cmd_net_objjoint3, parse_objjoint3_str)                                         \
    X("OBJJOINT4", cmd_net_objjoint4, parse_objjoint4_str)                                         \
    X("OBJJOINT5", cmd_net_objjoint5, parse_objjoint5_str)                                         \
    X("OBJJOINT6", cmd_net_objjoint6, parse_objjoint6_str)                                         \
    X("OBJJOINT7", cmd_net_objjoint7, parse_objjoint7_str)                                         \
    X("OBJJOINT8", cmd_net_objjoint8, parse_objjoint8_str)                                         \
    X("OBJJOINT9", cmd_net_objjoint9, parse_objjoint9_str)                                         \
    X("OBJJOINT10", cmd_net_objjoint10, parse_objjoint10_str)                                      \
    X("OBJJOINT11", cmd_net_objjoint11, parse_objjoint11_str)                                      \
    X("OBJJOINT12", cmd_net_objjoint12, parse_objjoint12_str)                                      \
    X("OBJJOINT13", cmd_net_objjoint13, parse_objjoint13_str)                                      \
    X("OBJJOINT14", cmd_net_objjoint14, parse_objjoint14_str)                                      \
    X("OBJJOINT15", cmd_net_objjoint15, parse_objjoint15_str)                                      \
    X("OBJJOINT16", cmd_net_objjoint16, parse_objjoint16_str)                                      \
    X("OBJJOINT17", cmd_net_objjoint17, parse_objjoint17_str)                                      \
    X("OBJJOINT18", cmd_net_objjoint18, parse_objjoint18_str)                                      \
    X("OBJJOINT19", cmd_net_objjoint19, parse_objjoint19_str)                                      \
    X("EFFECT0", cmd_net_effect0, parse_effect0_str)                                               \
    X("EFFECT1", cmd_net_effect1, parse_effect1_str)                                               \
    X("EFFECT2", cmd_net_effect2, parse_effect2_str)                                               \
    X("EFFECT3", cmd_net_effect3, parse_effect3_str)                                               \
    X("OBJBELT", cmd_net_objbelt, parse_objbelt_str)                                               \
    X("OBJFLAG", cmd_net_objflag, parse_objflag_str)                                               \
    X("OBJUSERGROUP", cmd_net_objusergroup, parse_objusergroup_str)

#define PROTO_DECLARE_ITEM_HANDLER(keyword, name, reader)                                          \
    void name(int, int n, const char *payload);
PROTO_ITEM_LINES(PROTO_DECLARE_ITEM_HANDLER)

void cmd_net_addfriend(int, int n, const char *payload);
void cmd_net_angvel(int, int n, const char *payload);
void cmd_net_announce(int, int n, const char *payload);
void cmd_net_b_grip(int, int n, const char *payload);
void cmd_net_b_joint(int, int n, const char *payload);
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
void cmd_net_frame(int, int n, const char *payload);
void cmd_net_game(int, int n, const char *payload);
void cmd_net_gender(int, int n, const char *payload);
void cmd_net_ghost(int, int n, const char *payload);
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
void free_collecting_rules();

// The result records of the match-set-up lines.
void net_set_teams(int n, const int *teams);
void net_set_gameinfo(int frame, const int *a, const int *b);
void net_set_gameover(int frame, int type, const int *winners, const int *losers, const int *a,
                      const int *b, const float (*points)[3], int final_value);
