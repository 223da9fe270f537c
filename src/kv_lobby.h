// Lobby servers.
#pragma once

class Network;

// Keeps the game-server connection for lobby use.
void lobby_init(Network *network);
