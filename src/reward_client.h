// The connection to the rewards service. Each request runs on a thread of
// its own (one at a time): it logs in, waits for the service's two reports
// (REWARDAVAILABLE and PLAYERSTATS), stores them and closes again. The main
// thread reads the records under reward_client_lock() and calls
// reward_client_poll_main() once per frame for what the service said.
#pragma once

#include <mutex>

#include "matchmake_client.h"

struct rank_t;

// The login reward's state as the rewards service reports it.
struct reward_t {
    int days;
    int available;
    int seconds;
    int result; // the last claim's result, -1 none since the last report
    int error;  // the last failed claim's error code
};

extern const parse_cmd_t parse_reward_cmds[];

void reward_client_init();
// Ends the running request (waiting for its thread) and frees the client.
void reward_client_shutdown();
// Asks the service at hostport for the account's reports, without waiting.
// A request made while one runs is served by that thread once it is done,
// with the newest credentials. Nothing connects without a name of 3
// characters or more and a password.
void reward_client_connect(const char *hostport, const char *name, const char *password, int flag);
// Closes the running request's connection ("quit\n").
void reward_client_disconnect();
// Main thread, once per frame: the service's SAY lines to the main chat and
// the reported balance to the money record.
void reward_client_poll_main();
// Whether a request thread runs.
bool reward_client_busy();
// The player's standing the rewards service and the PLAYERSTATS line
// fill; read and written under reward_client_lock().
rank_t *reward_client_rankData();
std::mutex &reward_client_lock();
// Read and written under reward_client_lock().
reward_t *reward_client_rewardData();
// For tests: seconds the service may stay silent before the request is
// made again (180), and how many times a request is made again (3).
void reward_client_set_limits(double silent_seconds, int retries);
// For tests: how many connects the running or last request made.
int reward_client_connects();
