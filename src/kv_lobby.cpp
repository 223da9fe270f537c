/*
 * Holds two one-entry server lists, the game-server list and the lobby list, and starts
 * connections to their entries without waiting for them. Both share the same steps: fill_entry
 * turns a setting into an entry, connect_entry starts the connection and refresh_list picks the
 * entry to use. The game-server list owns its Network, while the lobby list works on the one
 * passed to lobby_init. lobby_join_room stores the room name and starts the connection; lobby_poll
 * must then be called repeatedly until the connection is up and the join request is sent.
 */
#include "kv_lobby.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kv_chat.h"
#include "kv_network.h"
#include "matchmake_client.h"
#include "side_hosts.h"
#include "string_util.h"
#include "util.h"

namespace
{

gameserver_t gameservers[1];
gameserver_t *current_server = &gameservers[0];
Network *gameserver_network = nullptr;

lobby_t lobbies[1];
lobby_t *current_lobby = &lobbies[0];
Network *lobby_network = nullptr;

// A copy of the room name, kept because the join line is sent from lobby_poll, perhaps many frames
// after the caller's string is gone.
char pending_room[256];
bool join_pending = false;

// Fills an entry from a "host:port" setting: a dotted address goes to ip
// at once, a name waits for its lookup.
void fill_entry(gameserver_t *e, const char *address, int port)
{
    // Clears ip and status as well, so a refilled entry starts at status 0 with no leftover
    // address.
    memset(e, 0, sizeof *e);
    char host[256];
    n_strncpyz(host, address, sizeof host);
    e->port = port;
    if (char *colon = strchr(host, ':')) {
        *colon = 0;
        // A port that is not above 0 leaves the default: "name:7000" gives 7000, while "name:" and
        // "name:abc" keep port.
        if (atoi(colon + 1) > 0)
            e->port = atoi(colon + 1);
    }
    n_strncpyz(e->host, host, sizeof e->host);
    struct in_addr a;
    if (inet_pton(AF_INET, host, &a) == 1)
        n_strncpyz(e->ip, host, sizeof e->ip);
}

// The connect step shared by both lists: the Network looks a name up off
// the frame loop, so an entry without ip hands it the host name.
int connect_entry(Network *net, gameserver_t *e, const char *who)
{
    if (!net)
        return e->status = 2;
    const char *name = e->ip[0] ? e->ip : e->host;
    if (!name[0])
        return e->status = 1;
    char address[300];
    snprintf(address, sizeof address, "%s:%i", name, e->port);
    if (net->begin_connect(address, 30) < 0) {
        fprintf(stderr, "%s: failed to connect to %s\n", who, address);
        return e->status = 2;
    }
    // 0 means only that the start did not fail; a later failure shows up when the connection is
    // polled.
    return e->status = 0;
}

// The current entry, then the others; the first that connects is current.
int refresh_list(gameserver_t *list, int size, gameserver_t **current, Network *net,
                 int (*connect)(gameserver_t *), const char *fail)
{
    bool ok = connect(*current) == 0;
    for (int i = 0; i < size && !ok; i++) {
        if (&list[i] == *current)
            continue;
        if (connect(&list[i]) == 0) {
            *current = &list[i];
            ok = true;
        }
    }
    if (!ok) {
        fprintf(stderr, "%s", fail);
        return 1;
    }
    // An entry was accepted, but the result depends on the state of the Network now: neither
    // connected nor connecting gives 2.
    return net && (net->is_connected() || net->is_connecting()) ? 0 : 2;
}

char gameserver_text[512];
char lobby_text[512];

const char *entry_string(char *buf, const gameserver_t *e, const gameserver_t *current)
{
    if (!e)
        return "";
    // 512 is the size of both text buffers; a buffer passed here must be at least that big.
    snprintf(buf, 512, "%s %s ip=%s port=%i status=%i", e == current ? "*" : "-", e->host, e->ip,
             e->port, e->status);
    return buf;
}

} // namespace

// ---- game-server list

void gameserver_init()
{
    // A second call keeps the existing Network and only refills the entry.
    if (!gameserver_network)
        gameserver_network = new Network();
    fill_entry(&gameservers[0], side_directory_address(), KV_DIRECTORY_PORT);
    current_server = &gameservers[0];
}

void gameserver_shutdown()
{
    delete gameserver_network;
    gameserver_network = nullptr;
}

int gameserver_connect(gameserver_t *entry)
{
    if (!entry)
        return 2;
    return connect_entry(gameserver_network, entry, "gameserver_connect");
}

int gameserver_refresh()
{
    // The setting may have changed since the list was made.
    if (current_server == &gameservers[0] && gameservers[0].status == 0)
        fill_entry(&gameservers[0], side_directory_address(), KV_DIRECTORY_PORT);
    return refresh_list(gameservers, 1, &current_server, gameserver_network, gameserver_connect,
                        "gameserver_refresh : unable to find any gameserver\n");
}

void gameserver_set_current(int i)
{
    if (i == 0)
        current_server = &gameservers[0];
}

gameserver_t *gameserver_get(int i)
{
    return i == 0 ? &gameservers[0] : nullptr;
}

Network *gameserver_get_network()
{
    return gameserver_network;
}

const char *gameserver_to_string(gameserver_t *entry)
{
    return entry_string(gameserver_text, entry, current_server);
}

int gameserver_scan()
{
    int r = gameserver_connect(&gameservers[0]);
    // A scan only asks whether the entry answers: the directory would
    // start streaming, so the connection is dropped again.
    if (gameserver_network)
        gameserver_network->quit();
    return r;
}

// ---- lobby list

void lobby_init(Network *network)
{
    lobby_network = network;
    fill_entry(&lobbies[0], side_lobby_address(), KV_LOBBY_PORT);
    current_lobby = &lobbies[0];
    join_pending = false;
}

int lobby_connect(lobby_t *entry)
{
    if (!entry)
        return 2;
    return connect_entry(lobby_network, entry, "lobby_connect");
}

void lobby_set_current(int i)
{
    if (i == 0)
        current_lobby = &lobbies[0];
}

lobby_t *lobby_get(int i)
{
    return i == 0 ? &lobbies[0] : nullptr;
}

const char *lobby_to_string(lobby_t *entry)
{
    return entry_string(lobby_text, entry, current_lobby);
}

int lobby_scan()
{
    return lobby_connect(&lobbies[0]);
}

int lobby_join_room(const char *room)
{
    if (current_lobby == &lobbies[0] && lobbies[0].status == 0)
        fill_entry(&lobbies[0], side_lobby_address(), KV_LOBBY_PORT);
    // An older waiting join is dropped before the new connect, so its room is not requested later
    // if this connect fails.
    join_pending = false;
    int r = refresh_list(lobbies, 1, &current_lobby, lobby_network, lobby_connect,
                         "lobby_join_room : unable to find any open lobbies\n");
    if (r != 0)
        return r;
    side_line_arg(room, pending_room, sizeof pending_room);
    join_pending = true;
    // The first poll runs at once: a connection that is already up sends the request within this
    // call, and one still under way gives 1, which is returned as 0 here.
    return lobby_poll() < 0 ? 2 : 0;
}

int lobby_poll()
{
    if (!join_pending || !lobby_network)
        return 0;
    int r = lobby_network->poll_connect();
    if (r == 1)
        return 1;
    // Cleared before the outcome is handled, so the request is sent, or the failure reported, once
    // per join.
    join_pending = false;
    if (r < 0) {
        current_lobby->status = 2;
        push_chat_message(va("Failed to connect to lobbies %s", lobby_network->get_error()), 4);
        return -1;
    }
    if (lobby_network->send_buf(va("join %s\n", pending_room)) == -1) {
        push_chat_message(va("Failed to connect to lobbies %s", lobby_network->get_error()), 4);
        return -1;
    }
    return 0;
}

bool lobby_join_pending()
{
    return join_pending;
}
