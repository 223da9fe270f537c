// The game-server list (its entry is the server directory) and the lobby
// list (the lobby that joins a room by name). Each list holds one entry
// taken from the side-service settings; connects never wait: they start
// the connection and the caller's poll finishes it.
#pragma once

class Network;

struct gameserver_t {
    char ip[32];    // dotted address, empty until known
    int port;
    char host[128]; // looked up when ip is empty
    int status;     // last connect: 0 connected (or under way), 1 unresolved, 2 failed
};
typedef gameserver_t lobby_t;

// ---- game-server list (the directory connection is its own)
void gameserver_init();
void gameserver_shutdown();
// Starts connecting the directory connection to the entry: 0 under way or
// up, 1 the name cannot be looked up, 2 the connection failed at once.
int gameserver_connect(gameserver_t *entry);
// Connects to the current entry, falling back to the others: 0 under way
// or up, 1 no entry could be reached, 2 not up afterwards.
int gameserver_refresh();
void gameserver_set_current(int i);
// Entry i, null for an index the list lacks.
gameserver_t *gameserver_get(int i);
Network *gameserver_get_network();
// "* host ip=... port=... status=..." ("- " for a non-current entry); a
// static buffer that the next call overwrites.
const char *gameserver_to_string(gameserver_t *entry);
int gameserver_scan();

// ---- lobby list (uses the game-server connection it is given)
void lobby_init(Network *network);
int lobby_connect(lobby_t *entry);
void lobby_set_current(int i);
lobby_t *lobby_get(int i);
const char *lobby_to_string(lobby_t *entry);
int lobby_scan();
// Connects to a lobby and asks for the room ("join %s\n" once the
// connection is up): 0 under way, 1 no lobby could be reached, 2 the
// request could not be written. The connection's error text says why.
int lobby_join_room(const char *room);
// Finishes a pending join; called once per frame. Returns 1 while a join
// waits, 0 otherwise.
int lobby_poll();
// Whether a join waits for its connection.
bool lobby_join_pending();
