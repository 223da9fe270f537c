// The connection to the rewards service.
#pragma once

#include <mutex>

struct rank_t;

void reward_client_init();
void reward_client_shutdown();
void reward_client_connect(const char *hostport, const char *name, const char *password, int flag);
void reward_client_disconnect();
// The player's standing the rewards service and the PLAYERSTATS line
// fill; read and written under reward_client_lock().
rank_t *reward_client_rankData();
std::mutex &reward_client_lock();
