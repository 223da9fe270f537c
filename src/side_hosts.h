// Addresses of the side services: the server directory, the lobby, the
// matchmaking service and the rewards service. Each is a setting of
// custom.cfg ("directoryhost", "lobbyhost", "matchmakehost", "rewardhost"),
// a host with an optional ":port"; an empty setting means the game host.
// The ports default to 22000, 22001, 22002 and 22223.
#pragma once

class Config;

#define KV_DIRECTORY_PORT 22000
#define KV_LOBBY_PORT 22001

// "host:port" of each service (a static buffer per service).
const char *side_directory_address();
const char *side_lobby_address();
const char *side_matchmake_address();
const char *side_reward_address();
// Sets one service's address ("directory", "lobby", "matchmake", "reward");
// false when the text is no single word. An empty text restores the default.
bool set_side_host(const char *service, const char *address);
// Reads the four settings.
void load_side_hosts(Config *config);
