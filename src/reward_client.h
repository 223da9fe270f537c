// The connection to the rewards service.
#pragma once

void reward_client_init();
void reward_client_shutdown();
void reward_client_connect(const char *hostport, const char *name, const char *password, int flag);
void reward_client_disconnect();
