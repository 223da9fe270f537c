// The connection to the matchmaking service.
#pragma once

void matchmake_client_init();
void matchmake_client_shutdown();
void matchmake_poll();
bool matchmake_client_is_connected();
