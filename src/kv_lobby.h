// Lobby servers.
#pragma once

class Network;

// Keeps the game-server connection for lobby use.
void lobby_init(Network *network);
// Asks the lobby service to join the room: 0 joined, non-zero failed (the
// connection's error text says why). No lobby service is reached yet.
int lobby_join_room(const char *room);
