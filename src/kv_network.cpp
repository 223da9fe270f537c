#include "kv_network.h"

#include <cstdio>
#include <cstring>

#include "beatdown.h"
#include "camera_keyframe.h"
#include "drawstuff.h"
#include "kv_chat.h"
#include "kv_custom.h"
#include "kv_game.h"
#include "lua_wrapper.h"
#include "options.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"

// No game server is joined yet: never connected, every send fails.
Network::Network() {}
Network::~Network() {}
bool Network::is_connected()
{
    return false;
}
int Network::send_buf(const char *text)
{
    (void)text;
    return -1;
}
void Network::quit() {}
int Network::disconnect()
{
    return 1;
}

int net_is_connected()
{
    return 0;
}
void net_close() {}
void checkNetworkTraffic() {}

void on_downloader_complete(int reload, int notification, int flames, int shop)
{
    (void)reload;
    (void)notification;
    (void)flames;
    (void)shop;
}

void on_purchase_complete(int type, const char *text, int value)
{
    (void)type;
    (void)text;
    (void)value;
}

void net_error()
{
    push_chat_message("Disconnected. Lost contact with server", 4);
    if (network)
        network->quit();
    clear_bouts();
}

static bool send_line(const char *line)
{
    if (network && network->send_buf(line) != -1)
        return true;
    fprintf(stderr, "Unable to net_send_buf %s\n", line);
    net_error();
    return false;
}

void net_send_events(int player, int batch)
{
    // The index picks a row of the match.
    if (player < 0 || player >= get_worldstate()->num_players || player >= MAX_FIGHTERS)
        return;
    player_t *p = get_player(player);
    char line[2048];
    snprintf(line, sizeof line, batch ? "B_GRIP %i;%i %i\n" : "GRIP %i;%i %i\n", player,
             p->grips[0], p->grips[1]);
    if (!send_line(line))
        return;
    p->turn_sent = 1;
    int len = snprintf(line, sizeof line, batch ? "B_JOINT %i;" : "JOINT %i;", player);
    for (int j = 0; j < NUM_JOINTS; j++) {
        if (p->joint_states[j] != 0)
            len += snprintf(line + len, sizeof line - len, " %i %i", j, p->joint_states[j]);
    }
    snprintf(line + len, sizeof line - len, "\n");
    send_line(line);
}

// The shop windows and the clan-war entries that a local game also resets
// come with their own features.
void new_client_game()
{
    gamestate_t *gs = get_gamestate();
    gs->replay_mode = 0;
    options[OPT_EXHIBITION].value = 0;
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->leave_game_callback();
    arrangePlayersInTeams(&cfg_game_rules);
    // Stains exist only where something draws them.
    if (render)
        dsClearBloodStains();
    clear_custom_deferred();
    memset(prev_motor_param, 0, sizeof prev_motor_param);
    gs->num_bouts = 0;
    set_name_heads(cfg_game_rules.numplayers);
    new_game(0, 0, &cfg_game_rules, 0);
    for (int i = 1; i < get_worldstate()->num_players && i < MAX_FIGHTERS; i++)
        set_all_mussle_state(i, JOINT_STATE_HOLD);
    camera_keyframe_clear();
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->new_game_callback();
}

// Tutorials come with the scripted game set-ups; until then nothing runs.
void new_tutorial(const char *script)
{
    (void)script;
}
