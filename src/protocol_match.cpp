// The game server's lines that start matches, keep their rules and give
// their results: NEWGAME, NEWRULES, TEAMS, ENGAGE, GAME, WIN, WIN2, LOST,
// EARNED, READY, PAUSE, UNPAUSE and POSTGAME.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "beatdown.h"
#include "camera_keyframe.h"
#include "drawstuff.h"
#include "gui/coregui.h"
#include "kv_console.h"
#include "kv_game.h"
#include "kv_network.h"
#include "kv_sound.h"
#include "lua_wrapper.h"
#include "protocol.h"
#include "protocol_handlers.h"
#include "render.h"
#include "rules.h"
#include "simloop.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

// Turns the server's match lines into local match state. TEAMS and ENGAGE gather in the collecting
// rules until NEWGAME starts a match from them; GAME then updates scores and injuries in the
// shared net_gameinfo_t, and WIN, WIN2 and LOST add the result. For most of these the handler
// parses the text and a separate function stores it and sets the state bits. EARNED can only be
// applied once the world state names a winner or loser, so a line that comes too early waits in
// this string until cmd_net_earned_cached is called.
static std::string earnedCachedPacket;

// The per-player lists of GAME and WIN2 carry no length, so this count decides where one list ends
// and the next begins. It must not exceed MAX_FIGHTERS, the size of the arrays they are read into.
static int match_players()
{
    return get_num_fighters();
}

void cmd_net_newgame(int, int, const char *payload)
{
    lock_step();
    game_rules_t *rules = collecting_rules();
    if (!rules)
        return;
    // Parsed into the record that TEAMS and ENGAGE have already written to, which is why those
    // lines must arrive before this one.
    parse_newgame_str(payload ? payload : "", rules);
    if (render)
        dsClearBloodStains();
    camera_keyframe_clear();
    get_gamestate()->server_newgames++;
    new_game(1, 0, rules, 1);
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->new_game_mp_callback();
    // Released only after new_game and the script callback, because new_game is handed this
    // record. The next TEAMS or ENGAGE then starts a new one.
    free_collecting_rules();
    if (coregui)
        coregui->setServerOption();
}

void cmd_net_newrules(int, int, const char *payload)
{
    // Goes straight into the rules in force, not the collecting ones, so it changes the current
    // match. The turn timeout is set again afterwards to follow the new rules.
    parse_newrules_str(payload ? payload : "", get_gamerules());
    set_turn_timeout();
}

void net_set_teams(int n, const int *teams)
{
    game_rules_t *rules = collecting_rules();
    if (!rules)
        return;
    int highest = 0;
    for (int i = 0; i < n; i++) {
        rules->team[i] = teams[i];
        if (teams[i] > highest)
            highest = teams[i];
    }
    // Team numbers start at 0, so the count is the highest number plus one, gaps included: teams 0
    // and 2 give 3. An empty list still gives one team.
    rules->teams = n < 1 ? 1 : highest + 1;
}

void cmd_net_teams(int, int n, const char *payload)
{
    // One team entry per player of the rules; team numbers name a player
    // slot's colour row.
    if (n > MAX_RULE_PLAYERS) {
        fprintf(stderr, "TEAMS parameter out of range (%d)\n", n);
        return;
    }
    int teams[MAX_RULE_PLAYERS] = {0, 0, 0, 0};
    if (n > 0 && payload)
        parse_int(payload, n, teams);
    // One number out of range refuses the whole line before anything is stored, so the collecting
    // rules keep the teams they had.
    for (int i = 0; i < n; i++)
        if (teams[i] < 0 || teams[i] >= MAX_RULE_PLAYERS)
            return;
    net_set_teams(n, teams);
}

void cmd_net_engage(int, int n, const char *payload)
{
    if (n < 0 || n >= MAX_FIGHTERS || !payload)
        return;
    if (game_rules_t *rules = collecting_rules())
        parse_engage_str(payload, n, rules);
}

// The bit is set on each player of the match and on the world state, so both levels show that a
// game line has arrived.
static void mark_game_line()
{
    for (int i = 0; i < match_players(); i++)
        get_player(i)->net_state_mask |= NET_STATE_GAMEINFO;
    get_worldstate()->state_mask |= NET_STATE_GAMEINFO;
}

// List B, or each player's current injury when the line gives none.
static void store_list_b(net_gameinfo_t *gi, const int *b)
{
    for (int i = 0; i < match_players(); i++)
        gi->injury[i] = b ? b[i] : int_of(get_player(i)->injury);
}

void net_set_gameinfo(int frame, const int *a, const int *b)
{
    net_gameinfo_t *gi = get_net_gameinfo();
    for (int i = 0; i < match_players(); i++)
        gi->score[i] = a[i];
    store_list_b(gi, b);
    gi->frame = frame;
}

void cmd_net_game(int, int n, const char *payload)
{
    char buf[256];
    n_strncpyz(buf, payload ? payload : "", sizeof buf);
    const char *p = safe_clean(buf);
    int players = match_players();
    int a[MAX_FIGHTERS] = {0, 0, 0, 0}, b[MAX_FIGHTERS] = {0, 0, 0, 0};
    int failed = 0;
    char *q = const_cast<char *>(p);
    for (int i = 0; i < players; i++)
        q = readInt(q, &a[i], &failed);
    bool have_b = false;
    if (players > 0) {
        // Tests whether a second list follows. The returned position is dropped, so q stays put
        // and the loop below reads the probed number again as b[0]. With two players "10 20 3 4"
        // gives a = 10, 20 and b = 3, 4, while "10 20" fails the probe and b is passed as null.
        int probe = 0;
        readInt(q, &probe, &failed);
        if (!failed) {
            have_b = true;
            for (int i = 0; i < players; i++)
                q = readInt(q, &b[i], &failed);
        }
    }
    mark_game_line();
    net_set_gameinfo(n, a, have_b ? b : nullptr);
}

// A point from the server becomes an impact point of the scene: one that
// is not a finite number is the origin.
static void finite_point(float *p)
{
    // Each coordinate is judged alone, and one beyond MAX_BODY_STATE_VALUE is zeroed too: (NaN, 2,
    // 3) becomes (0, 2, 3). The isfinite test is needed because a comparison with NaN is false.
    for (int k = 0; k < 3; k++)
        if (!std::isfinite(p[k]) || std::fabs(p[k]) > MAX_BODY_STATE_VALUE)
            p[k] = 0;
}

static void set_lost(int player, int frame, int value, const float *point)
{
    if (player < 0 || player >= MAX_FIGHTERS)
        return;
    net_gameinfo_t *gi = get_net_gameinfo();
    gi->lost_frame[player] = frame;
    gi->lost_value[player] = value;
    // A null point leaves the stored position alone, which lets net_set_gameover keep the one it
    // has just copied.
    if (point) {
        memcpy(gi->lost_pos[player], point, sizeof gi->lost_pos[player]);
        finite_point(gi->lost_pos[player]);
    }
    if (player_t *p = get_player(player))
        p->net_state_mask |= NET_STATE_GAMEOVER;
    get_worldstate()->state_mask |= NET_STATE_GAMEOVER;
}

void net_set_gameover(int frame, int type, const int *winners, const int *losers, const int *a,
                      const int *b, const float (*points)[3], int final_value)
{
    net_gameinfo_t *gi = get_net_gameinfo();
    int players = match_players();
    gi->game_over_frame = frame;
    gi->result_type = type;
    for (int i = 0; i < players; i++) {
        gi->winners[i] = winners[i];
        gi->losers[i] = losers[i];
        memcpy(gi->lost_pos[i], points[i], sizeof gi->lost_pos[i]);
        finite_point(gi->lost_pos[i]);
        gi->score[i] = a[i];
    }
    store_list_b(gi, b);
    gi->game_over = 1;
    get_worldstate()->end_frame = frame;
    gi->final_value = final_value;
    for (int i = 0; i < players; i++) {
        // Rows named by the server: an index outside the fighters names
        // none and leaves a row with net id -1.
        bout_t *w = winners[i] >= 0 && winners[i] < MAX_FIGHTERS ? get_bout(winners[i]) : nullptr;
        bout_t *l = losers[i] >= 0 && losers[i] < MAX_FIGHTERS ? get_bout(losers[i]) : nullptr;
        memset(&gi->winner_rows[i], 0, sizeof gi->winner_rows[i]);
        memset(&gi->loser_rows[i], 0, sizeof gi->loser_rows[i]);
        if (w)
            gi->winner_rows[i] = *w;
        else
            gi->winner_rows[i].net_id = -1;
        if (l)
            gi->loser_rows[i] = *l;
        else
            gi->loser_rows[i].net_id = -1;
    }
    // In a two-player match a result of type 2 also records the loser as lost. The loser must
    // stand in its own place of the list: losers {-1, 1} gives player 1, {0, -1} gives player 0,
    // and anything else records nothing. Nothing is recorded either when one of the two has dq set
    // to 1.
    if (type == 2 && players == 2) {
        int loser = losers[1] == 1 ? 1 : losers[0] == 0 ? 0 : -1;
        if (loser < 0)
            return;
        if (get_player(0)->dq == 1 || get_player(1)->dq == 1)
            return;
        set_lost(loser, frame, 1, nullptr);
    }
}

void cmd_net_win(int, int n, const char *payload)
{
    int type = 0, winner = -1, loser = -1, v4 = 0, v5 = 0, final_value = 0;
    float point[3] = {0, 0, 0};
    // Fields are filled from left to right, so a short line keeps the defaults for the rest: no
    // winner, no loser, a point at the origin.
    if (payload)
        sscanf(payload, "%i %i %i %i %i %f %f %f %i", &type, &winner, &loser, &v4, &v5, &point[0],
               &point[1], &point[2], &final_value);
    mark_game_line();
    // The line has only two values for list a, so the third and fourth players get 0.
    int winners[MAX_FIGHTERS], losers[MAX_FIGHTERS], a[MAX_FIGHTERS] = {v4, v5, 0, 0};
    float points[MAX_FIGHTERS][3];
    for (int k = 0; k < MAX_FIGHTERS; k++) {
        // The single winner is spread into the per-player form that net_set_gameover expects, each
        // fighter in its own place: winner 1 gives {-1, 1, -1, -1}. A number outside the fighters
        // leaves every entry at -1.
        winners[k] = winner == k ? k : -1;
        losers[k] = loser == k ? k : -1;
        memcpy(points[k], point, sizeof point);
    }
    net_set_gameover(n, type, winners, losers, a, nullptr, points, final_value);
}

void cmd_net_win2(int, int n, const char *payload)
{
    char buf[1024];
    n_strncpyz(buf, payload ? payload : "", sizeof buf);
    char *p = buf;
    int failed = 0, type = 0, final_value = 0;
    int winners[MAX_FIGHTERS] = {-1, -1, -1, -1}, losers[MAX_FIGHTERS] = {-1, -1, -1, -1};
    int a[MAX_FIGHTERS] = {0, 0, 0, 0}, b[MAX_FIGHTERS] = {0, 0, 0, 0};
    float points[MAX_FIGHTERS][3] = {};
    p = readInt(p, &type, &failed);
    int players = match_players();
    if (players > 0) {
        // The lists follow one another in this order, each with one entry per player. For two
        // players the line is the type, 8 list values, 6 point coordinates and the final value, 16
        // numbers in all.
        int *lists[4] = {winners, losers, a, b};
        for (int l = 0; l < 4; l++)
            for (int i = 0; i < players; i++)
                p = readInt(p, &lists[l][i], &failed);
        for (int i = 0; i < players; i++)
            for (int k = 0; k < 3; k++)
                p = readFloat(p, &points[i][k], &failed);
    }
    readInt(p, &final_value, &failed);
    mark_game_line();
    net_set_gameover(n, type, winners, losers, a, b, points, final_value);
}

void cmd_net_lost(int, int n, const char *payload)
{
    int player = -1, value = 0;
    float point[3] = {0, 0, 0};
    // Player and value are required; a line without a point stores the origin.
    if (!payload ||
        sscanf(payload, "%i %i %f %f %f", &player, &value, &point[0], &point[1], &point[2]) < 2)
        return;
    set_lost(player, n, value, point);
}

// Applies an EARNED payload to the result rows; false when the match has
// no result yet.
static bool apply_earned(const char *payload)
{
    const worldstate_t *w = get_worldstate();
    int winner = -1, loser[2] = {-1, -1};
    // Takes the first valid winner and the first two valid losers from the world state; later ones
    // are passed over.
    for (int i = 0; i < MAX_FIGHTERS; i++) {
        if (winner < 0 && w->winners[i] >= 0 && w->winners[i] < MAX_FIGHTERS)
            winner = w->winners[i];
        int l = w->losers[i];
        if (l >= 0 && l < MAX_FIGHTERS) {
            if (loser[0] < 0)
                loser[0] = l;
            else if (loser[1] < 0)
                loser[1] = l;
        }
    }
    if (winner < 0 && loser[0] < 0)
        return false;
    int wqi = 0, lqi = 0, wgain = 0, lgain = 0, kc = 0, bpxp = 0;
    sscanf(payload, "%i %i %i %i %i %i", &wqi, &lqi, &wgain, &lgain, &kc, &bpxp);
    net_gameinfo_t *gi = get_net_gameinfo();
    int me = get_gamestate()->net_id;
    // The loser's figures are meant for this client, so they go only to a losing row with its own
    // net id. The winner's row below is filled whoever won.
    for (int k = 0; k < 2; k++) {
        if (loser[k] >= 0 && gi->loser_rows[loser[k]].net_id == me) {
            gi->loser_rows[loser[k]].rank.qi = lqi;
            gi->loser_rows[loser[k]].rank.qi_gained = lgain;
            break;
        }
    }
    if (winner >= 0) {
        rank_t *r = &gi->winner_rows[winner].rank;
        r->qi = wqi;
        r->qi_gained = wgain;
        r->kc_gained = kc;
        r->bpxp_gained = bpxp;
    }
    return true;
}

void cmd_net_earned(int, int, const char *payload)
{
    char buf[256];
    n_strncpyz(buf, payload ? payload : "", sizeof buf);
    if (!apply_earned(buf)) {
        // Only the latest early line is kept; it replaces one already waiting.
        earnedCachedPacket = buf;
        return;
    }
    earnedCachedPacket.clear();
}

void cmd_net_earned_cached()
{
    if (earnedCachedPacket.empty())
        return;
    std::string text = earnedCachedPacket;
    // Cleared before the line is applied and not put back, so the line is used up even if there is
    // still no result. Call this only after the winners and losers are in the world state.
    earnedCachedPacket.clear();
    apply_earned(text.c_str());
}

const char *get_earned_cached()
{
    // The pointer is into the held string and goes stale when that changes. It gives an empty
    // string when no line waits.
    return earnedCachedPacket.c_str();
}

void cmd_net_ready(int, int n, const char *)
{
    if (n < 0 || n >= MAX_FIGHTERS)
        return;
    // Only ready_mark is set here; ready, which decides whether turn input is held, is left as it
    // was.
    get_player(n)->ready_mark = 1;
    play_ready();
}

void cmd_net_pause(int, int, const char *)
{
    net_game_pause();
}

void cmd_net_unpause(int, int, const char *)
{
    net_game_unpause();
}

void cmd_net_postgame(int, int, const char *)
{
    // Goes through the console command parser with the user's source value, as a typed command
    // would.
    parse_api_cmd("matchmake disconnect", CONSOLE_USER);
}
