// The connection to the matchmaking service.
#pragma once

void matchmake_client_init();
void matchmake_client_shutdown();
void matchmake_poll();
bool matchmake_client_is_connected();
// The matchmaking connection is never made yet: connecting does nothing
// and sending fails.
void matchmake_client_connect(const char *hostport, const char *name, const char *password, int tab);
void matchmake_client_disconnect();
int matchmake_client_send(const char *text);
int matchmake_client_send_matchmake();
