#include "kv_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rules.h"
#include "string_util.h"
#include "struct.h"

char cur_mod[256];
int mflag = 0;
int num_history = 4096;
int num_cache = 4198;
int times_replayed = 0;
int prev_motor_param[4][20];

const char *players_names[8] = {"kavo",   "uke",   "nage", "sensei",
                                "zerodo", "ukeko", "nage", "sensei"};
const char *player4_names[13] = {"kuzushi", "tsukuri", "kake",    "randori", "tori",
                                 "seme",    "kiai",    "zanshin", "shisei",  "kumite",
                                 "hikite",  "tsurite", "ashi"};

// ---- Small game-state operations

int set_player_name(int player, const char *name)
{
    player_t *p = get_player(player);
    if (!p || !name)
        return 1;
    if (strcmp(p->name, name) == 0)
        return 1;
    n_strncpyz(p->name, name, sizeof p->name);
    char clan[32];
    split_nick_lower(p->name, sizeof p->nick, clan, p->nick);
    return 0;
}

int player_parse_name(int player, const char *name)
{
    return set_player_name(player, name);
}

void set_fight_author(const char *author)
{
    if (author)
        n_strncpyz(get_gamestate()->author, author, sizeof get_gamestate()->author);
}

void set_fight_name(const char *name)
{
    if (name)
        n_strncpyz(get_gamestate()->fight_name, name, sizeof get_gamestate()->fight_name);
}

void arrangePlayersInTeams(game_rules_t *rules)
{
    if (rules->teams < 2)
        return;
    for (int i = 0; i < rules->numplayers && i < MAX_RULE_PLAYERS; i++)
        rules->team[i] = i % rules->teams;
}

void clear_preset_gamerules()
{
    memset(preset_gamerules, 0, sizeof preset_gamerules);
}

void reset_cur_mod()
{
    cur_mod[0] = 0;
}

const char *fix_config_mod_path(const char *path)
{
    if (!path || !path[0] || path[1] != ':')
        return path;
    const char *found = nullptr;
    for (const char *p = strstr(path, "data/mod/"); p; p = strstr(p + 1, "data/mod/"))
        found = p;
    return found ? found + strlen("data/mod/") : nullptr;
}

void pause_game()
{
    get_worldstate()->game_paused = 1;
}

void un_pause_game()
{
    get_worldstate()->game_paused = 0;
}

void reset_replay_count()
{
    times_replayed = 0;
}

void set_num_history(int n)
{
    num_history = n;
}

void set_num_cache(int n)
{
    num_cache = n;
}

int get_num_history()
{
    return num_history;
}

int get_prev_motor_param(int player, int joint)
{
    if (player < 0 || player >= 4 || joint < 0 || joint >= 20)
        return 0;
    return prev_motor_param[player][joint];
}
