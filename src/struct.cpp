/*
 * Holds the match records as globals and hands out pointers into them, so callers read and change
 * the records in place. Lookups by index give null or 0 when the index is out of range, while the
 * whole-table accessors return a start row and leave the bounds to the caller. History differs
 * from a plain lookup: fetching a record may first zero old ones.
 */
#include "struct.h"

#include <cstring>

#include "kv_game.h"
#include "world.h"

player_t players[MAX_PLAYERS];
worldstate_t the_ws;
worldstate_t *ws = &the_ws;
gamestate_t gamestate;
bout_t bouts[NUM_BOUTS];
bout_t tmp_bouts[NUM_BOUTS];
net_gameinfo_t net_gameinfo;
history_event *history;
int history_touched = 0;
int history_stale_from = 0, history_stale_to = 0;

// The indices below come from scripts and network lines: a row past the
// end is refused, not read.
template <class T, size_t N> static T *row_or_null(T (&table)[N], int i)
{
    return i < 0 || i >= (int)N ? nullptr : &table[i];
}

player_t *get_player(int i)
{
    return row_or_null(players, i);
}

player_t *get_players()
{
    return &players[0];
}

player_t *get_ghosts()
{
    return &players[ws->num_players];
}

history_event *get_history(int i)
{
    if (!history || i < 0 || i >= get_num_history())
        return nullptr;
    // Zeroes from the stale start through record i, not just record i, so what is still stale
    // stays one unbroken range. With 0..99 stale, asking for record 9 zeroes 0..9 and moves the
    // start to 10; asking for record 4 afterwards leaves its new contents alone.
    if (i >= history_stale_from && history_stale_from < history_stale_to) {
        const int end = i + 1 < history_stale_to ? i + 1 : history_stale_to;
        memset(&history[history_stale_from], 0,
               sizeof(history_event) * (size_t)(end - history_stale_from));
        history_stale_from = end;
    }
    if (i >= history_touched)
        history_touched = i + 1;
    return &history[i];
}

game_rules_t *get_gamerules()
{
    return &game_rules;
}

bout_t *get_bout(int i)
{
    return row_or_null(bouts, i);
}

bout_t *get_bouts()
{
    return &bouts[0];
}

bout_t *get_tmp_bouts()
{
    return &tmp_bouts[0];
}

void clear_bouts()
{
    memset(bouts, 0, sizeof(bout_t) * NUM_ROOM_BOUTS);
}

worldstate_t *get_worldstate()
{
    return ws;
}

gamestate_t *get_gamestate()
{
    return &gamestate;
}

int get_num_fighters()
{
    int n = ws->num_players;
    return n < 0 ? 0 : (n > MAX_FIGHTERS ? MAX_FIGHTERS : n);
}

world_t *get_kv_world()
{
    return &kv_world;
}

net_gameinfo_t *get_net_gameinfo()
{
    return &net_gameinfo;
}

int get_replay_index()
{
    return ws->replay_index;
}

float get_joint_radius(int player, int joint)
{
    if (player < 0 || player >= MAX_PLAYERS || joint < 0 || joint >= NUM_JOINTS)
        return 0.0f;
    const joint_t *table = kv_world.joint_tables[player];
    return table ? table[joint].radius : 0.0f;
}

void init_worldstate()
{
    // Must come before the ws fields set below, or it would wipe them. gamestate is not cleared:
    // only the three fields assigned here change.
    memset(ws, 0, sizeof(worldstate_t));
    gamestate.own_player = -1;
    gamestate.replay_mode = 2;
    ws->game_paused = 1;
    gamestate.net_id = -1;
    ws->num_players = 2;
    ws->ghost_length = 100;
}
