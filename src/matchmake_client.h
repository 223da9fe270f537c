// The side services' line dispatcher and the connection to the matchmaking
// service.
#pragma once

// One row of a side service's keyword table; a table ends with the row of
// id -1 and no keyword.
struct parse_cmd_t {
    int id;
    const char *keyword;
    void (*handler)(int argument, int number, const char *payload);
    void *spare;
};

// Dispatches one line "KEYWORD N;payload" through table: the matched row's
// id, -1 for a comment line ("#..."), -2 for a keyword the table lacks.
// The payload (text after the first ';', at most size - 1 bytes) goes to
// the handler and into payload.
int get_parse_cmd(int argument, const parse_cmd_t *table, const char *line, int *number,
                  char *payload, int size);
// Cuts trailing blanks, tabs, CR and LF and leading blanks and tabs in place.
char *side_strip_line(char *line);
class Network;
// Reads one line of a side service when a whole one has arrived: false
// when none has; otherwise true, the line stripped in line (NET_BUF_SIZE
// bytes) and dispatched through table, the result of get_parse_cmd in *id.
// A line no row takes is printed ("Unable to find command <line>").
bool side_fetch_line(Network *network, int argument, const parse_cmd_t *table, char *line,
                     char *payload, int size, int *id);
// Leaves a side service: "quit\n", then the connection's own goodbye.
void side_close(Network *network);
// A text for a side line: CR, LF and NUL removed, at most size - 1 bytes.
void side_line_arg(const char *text, char *out, int size);

// The matchmaking table (7 rows and the end row).
extern const parse_cmd_t parse_cmds[];
// The lobby's client count and search count from MATCHMAKESTATE.
extern int matchmake_state[2];

void matchmake_client_init();
void matchmake_client_shutdown();
// Connects to the lobby ("host:port") without waiting; the mlogin line goes
// out once the connection is up. Nothing connects without an account name
// of 3 characters or more and a password.
void matchmake_client_connect(const char *hostport, const char *name, const char *password, int tab);
void matchmake_client_disconnect();
// One poll step (one line at most); the main loop calls matchmake_poll.
void matchmake_client_poll();
void matchmake_poll();
bool matchmake_client_is_connected();
// Whether a connection is under way or up.
bool matchmake_client_is_active();
// Writes the line as given: 1 when the write failed, else 0.
int matchmake_client_send(const char *text);
int matchmake_client_sendf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "matchmake %i %i %i\n" with mod_type, ranked and paused of the search.
int matchmake_client_send_matchmake();
int matchmake_get_pause();
void matchmake_client_pause();
void matchmake_client_continue();
int matchmake_client_get_matchmake_count();
int matchmake_client_get_matchmake_connections();
int matchmake_client_get_matchmake_rankers();
int matchmake_client_get_matching_all();
int matchmake_client_get_matching_grappling();
int matchmake_client_get_matching_kicking();
int matchmake_client_get_matching_striking();
int matchmake_client_get_matching_fun();
// The chat tab of the matchmaking lobby, -1 before the first connect.
int matchmake_client_tab();
// For tests: the clock in seconds the client reads (null: the system's).
void matchmake_client_set_clock(long (*clock)());
// For tests: whether a lost connection will be made again, and how many
// connects armed that so far.
bool matchmake_client_auto_reconnect();
int matchmake_client_connect_count();
