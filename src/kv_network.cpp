#include "kv_network.h"

#include <cstdio>
#include <cstring>

#include "kv_chat.h"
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
