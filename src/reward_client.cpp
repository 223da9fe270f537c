#include "reward_client.h"

#include "kv_bout.h"

void reward_client_init() {}
void reward_client_shutdown() {}
void reward_client_connect(const char *hostport, const char *name, const char *password, int flag)
{
    (void)hostport;
    (void)name;
    (void)password;
    (void)flag;
}

// No connection is ever made yet: nothing to close.
void reward_client_disconnect() {}

// The rewards connection comes later; the record and its lock are already
// shared with the game server's statistics line.
static rank_t rank_data;
static std::mutex reward_mutex;

rank_t *reward_client_rankData()
{
    return &rank_data;
}

std::mutex &reward_client_lock()
{
    return reward_mutex;
}

// Filled by the rewards connection once it exists; zero until then.
static reward_t reward_data;

reward_t *reward_client_rewardData()
{
    return &reward_data;
}
