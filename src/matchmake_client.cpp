#include "matchmake_client.h"

// Matchmaking is never connected yet.
void matchmake_client_init() {}
void matchmake_client_shutdown() {}
void matchmake_poll() {}
bool matchmake_client_is_connected()
{
    return false;
}
void matchmake_client_connect(const char *hostport, const char *name, const char *password, int tab)
{
    (void)hostport;
    (void)name;
    (void)password;
    (void)tab;
}
void matchmake_client_disconnect() {}
int matchmake_client_send(const char *text)
{
    (void)text;
    return -1;
}
int matchmake_client_send_matchmake()
{
    return -1;
}
