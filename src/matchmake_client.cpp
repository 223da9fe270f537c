#include "matchmake_client.h"

// Matchmaking is never connected yet.
void matchmake_client_init() {}
void matchmake_client_shutdown() {}
void matchmake_poll() {}
bool matchmake_client_is_connected()
{
    return false;
}
