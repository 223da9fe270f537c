#include "reward_client.h"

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
