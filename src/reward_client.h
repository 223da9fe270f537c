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

// The login reward's state as the rewards service reports it.
struct reward_t {
    int days;
    int available;
    int seconds;
    int result;
    int error;
};
// Read and written under reward_client_lock().
reward_t *reward_client_rewardData();
