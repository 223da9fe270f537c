/*
 * Dispatches text lines of the form KEYWORD number;payload through a table of handlers, and builds
 * the matchmaking client on top of that. One heap object holds the connection, account, timers and
 * counts; matchmake_client_init must create it before a connect has any effect. Progress comes
 * from polling: a poll advances the connect, sends the login once, handles at most one line, and
 * pings or retries when due. Handlers run inside that poll and store what arrives in the shared
 * matchmake record, matchmake_state or the client's counts.
 */
#include "matchmake_client.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kv_bout.h"
#include "kv_chat.h"
#include "kv_draw_util.h"
#include "kv_matchmake.h"
#include "kv_mlogin.h"
#include "kv_network.h"
#include "options.h"
#include "protocol_handlers.h"
#include "string_util.h"
#include "struct.h"

// ---- The dispatcher shared by the side services

char *side_strip_line(char *line)
{
    // The tail is cut first, so that n is right for the move, which also carries the terminator: "
    // a \n" has n 5, then 3, and with lead 2 two bytes move, the letter and the zero.
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r' ||
                     line[n - 1] == '\n'))
        line[--n] = 0;
    size_t lead = strspn(line, " \t");
    if (lead)
        memmove(line, line + lead, n - lead + 1);
    return line;
}

// Line breaks are dropped so that a value placed in a command cannot end that line and begin
// another. At most size - 1 characters are kept, null text gives an empty string, and a size of 0
// writes nothing.
void side_line_arg(const char *text, char *out, int size)
{
    int n = 0;
    for (const char *p = text ? text : ""; *p && n < size - 1; p++)
        if (*p != '\r' && *p != '\n')
            out[n++] = *p;
    if (size > 0)
        out[n] = 0;
}

// With parse_cmds, "SAY 0;hello" gives number 0 and payload "hello", runs cmd_say and returns 10.
// A null line or one starting with # returns -1, an unknown keyword -2; no handler runs for
// either.
int get_parse_cmd(int argument, const parse_cmd_t *table, const char *line, int *number,
                  char *payload, int size)
{
    if (payload && size > 0)
        payload[0] = 0;
    if (number)
        *number = 0;
    if (!line || line[0] == '#')
        return -1;
    // The keyword: the first blank-delimited word; one past 255 characters
    // matches no row.
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    // Only a blank ends the keyword, so "SAY;hello" is looked up as one word and matches no row.
    size_t len = strcspn(p, " \t");
    char keyword[256];
    bool too_long = len > 255;
    memcpy(keyword, p, too_long ? 255 : len);
    keyword[too_long ? 255 : len] = 0;
    int n = 0;
    // A keyword without a number is logged but still dispatched, with 0. The %i format also takes
    // hexadecimal and octal.
    if (sscanf(p + len, "%i", &n) != 1) {
        fprintf(stderr, "parse_cmd wrong start %s\n", line);
        n = 0;
    }
    if (number)
        *number = n;
    const parse_cmd_t *row = table;
    for (; row && row->keyword; row++)
        if (!too_long && strcmp(row->keyword, keyword) == 0)
            break;
    if (!row || !row->keyword)
        return -2;
    const char *semi = strchr(line, ';');
    if (semi && payload && size > 0)
        n_strncpyz(payload, semi + 1, (size_t)size);
    if (row->handler)
        row->handler(argument, n, payload ? payload : "");
    return row->id;
}

// True means that a line was taken, even one that no row matched; a negative id tells that case.
// On false, id and payload are left untouched.
bool side_fetch_line(Network *network, int argument, const parse_cmd_t *table, char *line,
                     char *payload, int size, int *id)
{
    if (network->fetch_buf(line, nullptr) != 0)
        return false;
    // Keeps the line's own ending, which the strip removes; the message below therefore adds none.
    char raw[NET_BUF_SIZE];
    n_strncpyz(raw, line, sizeof raw);
    side_strip_line(line);
    int number;
    *id = get_parse_cmd(argument, table, line, &number, payload, size);
    if (*id < 0) {
        printf("Unable to find command %s", raw);
        fflush(stdout);
    }
    return true;
}

void side_close(Network *network)
{
    if (!network)
        return;
    if (network->is_connected()) {
        // Unread input would make the close a reset, which can drop the
        // goodbye before the service reads it: what has arrived is taken
        // (and dropped) first.
        char buf[NET_BUF_SIZE];
        // The bound keeps a service that sends without pause from holding up the close.
        for (int i = 0; i < 256 && network->fetch_buf(buf, nullptr) == 0; i++) {
        }
    }
    // Asked again, since the reads above may have met the end of the connection.
    if (network->is_connected())
        network->send_buf("quit\n");
    network->disconnect();
}

// ---- The matchmaking client

int matchmake_state[2];

namespace
{

long system_clock()
{
    return (long)time(nullptr);
}

// The timers below read this through now(), in whole seconds.
long (*clock_fn)() = system_clock;

long now()
{
    return clock_fn();
}

void cmd_kavomatchmake(int, int, const char *) {}

void cmd_matchmakestate(int, int, const char *payload)
{
    // Cleared first, so a number absent from the payload becomes 0 instead of keeping its last
    // value: "3" gives 3 and 0.
    matchmake_state[0] = matchmake_state[1] = 0;
    sscanf(payload, "%i %i", &matchmake_state[0], &matchmake_state[1]);
}

void cmd_matchmake(int, int, const char *payload)
{
    parse_matchmake_str(payload, get_matchmake());
}

void cmd_say(int tab, int, const char *payload)
{
    if (options[OPT_MATCHMAKECHAT].value)
        push_chat_message(tab, payload, 0);
}

void cmd_login(int, int number, const char *)
{
    // Number 0 is the accepting answer; any other clears the flag.
    get_matchmake()->authorized = number == 0 ? 1 : 0;
}

void cmd_forward(int, int, const char *payload);
void cmd_matchmakecount(int, int, const char *payload);

// The largest count of players or connections a matchmaking line may give.
const long MATCHMAKE_COUNT_MAX = 1000000;

class matchmakeClient
{
  public:
    Network *network = new Network();
    int tab = -1;
    char user[256] = "guest";
    char password[256] = "";
    char host[256] = "";
    long ping_time = 0;
    int auto_reconnect = 0;
    long reconnect_time = 0;
    int connect_count = 0;
    int counts[8] = {};
    // A refused count line is reported once a connection.
    bool said_counts = false;

    ~matchmakeClient() { delete network; }

    // 0 when the connection is under way, 1 when it failed.
    int connect(const char *address)
    {
        auto_reconnect = 0;
        if (strlen(user) >= 3) {
            // The counter is compared before it goes up, and neither connect nor disconnect resets
            // it: the first three calls with a long enough name (counts 0, 1 and 2) arm the retry,
            // the fourth leaves it off.
            if (connect_count++ <= 2)
                auto_reconnect = 1;
        }
        n_strncpyz(host, address ? address : "", sizeof host);
        said_counts = false;
        if (strlen(user) < 3 || !password[0]) {
            fprintf(stderr, "matchmaking: no account to log in with\n");
            return 1;
        }
        if (network->begin_connect(host, 8) < 0) {
            fprintf(stderr, "network init failed %s\n", network->get_error());
            return 1;
        }
        // Makes poll send the login once the new connection stands.
        logged_in = false;
        return 0;
    }

    void poll()
    {
        if (network->is_connecting()) {
            int r = network->poll_connect();
            if (r == 1)
                return;
            if (r < 0) {
                fprintf(stderr, "network init failed %s\n", network->get_error());
                log("Reconnect failed");
                return;
            }
        }
        if (network->is_connected() && !logged_in) {
            logged_in = true;
            // The later test is strictly greater, so after a login at second 100 the first PING
            // goes out at second 111 at the earliest.
            ping_time = now() + 10;
            network->send_buf(get_mlogin_str(user, password));
        }
        if (network->is_connected()) {
            char line[NET_BUF_SIZE];
            static char payload[NET_BUF_SIZE];
            int id;
            if (side_fetch_line(network, tab, parse_cmds, line, payload, sizeof payload, &id)) {
                // The row id of LOGIN. Its handler has already run inside side_fetch_line, so
                // authorized is current here.
                if (id == 85) {
                    log("Login %s", get_matchmake()->authorized ? "OK" : "Failed");
                    matchmake_t *m = get_matchmake();
                    log("matching on %i %i %i", m->mod_type, m->ranked, m->paused);
                    matchmake_client_send_matchmake();
                } else if (id == 70) {
                    auto_reconnect = 0;
                } else if (id < 0) {
                    if (options[OPT_MATCHMAKECHAT].value) {
                        char text[300];
                        snprintf(text, sizeof text, "Unable to find command '%.255s'", line);
                        push_chat_message(tab >= 0 ? tab : main_tab, text, 0);
                    }
                }
            }
            // Tested again because a FORWARD line handled just above closes the connection.
            if (network->is_connected() && now() > ping_time) {
                ping_time = now() + 10;
                network->send_buf("PING\n");
            }
        } else if (!network->is_connecting() && auto_reconnect && now() > reconnect_time) {
            log("Reconnecting to %s", host);
            // Set before the attempt, so a failed one waits as well. It starts at 0, which lets
            // the first retry go out without a delay.
            reconnect_time = now() + 10;
            // connect copies its argument into host, so it must not be given host itself.
            char again[256];
            n_strncpyz(again, host, sizeof again);
            if (connect(again) != 0)
                log("Reconnect failed");
        }
    }

    void log(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[256];
        va_list ap;
        va_start(ap, format);
        vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
    }

    bool logged_in = false;
};

matchmakeClient *client = nullptr;

void cmd_forward(int, int number, const char *payload)
{
    cmd_net_forward(0, number, payload);
    // Also clears auto_reconnect, so that poll does not return to this service after the forward.
    matchmake_client_disconnect();
}

void cmd_matchmakecount(int, int, const char *payload)
{
    if (!client)
        return;
    // Counts of players and connections: a line with one outside
    // 0..MATCHMAKE_COUNT_MAX (or past an int) changes none of them.
    long v[8];
    int n = 0;
    const char *p = payload;
    while (n < 8) {
        char *end;
        // strtol sets errno only on failure, so an old ERANGE would otherwise refuse a good
        // number.
        errno = 0;
        long x = strtol(p, &end, 0);
        if (end == p)
            break;
        if (errno == ERANGE || x < 0 || x > MATCHMAKE_COUNT_MAX) {
            if (!client->said_counts) {
                client->said_counts = true;
                fprintf(stderr, "matchmaking: a count out of range refused (%s)\n", payload);
            }
            return;
        }
        v[n++] = x;
        p = end;
    }
    // Reached only when every number read was in range. A shorter line updates just the leading
    // counts: "5 2" sets the first two and leaves six as they were.
    for (int i = 0; i < n; i++)
        client->counts[i] = (int)v[i];
}

int count(int i)
{
    return client ? client->counts[i] : 0;
}

} // namespace

// Keywords are compared whole, so the order of MATCHMAKE and MATCHMAKESTATE does not matter. The
// null keyword ends the search and must stay last; poll tests the ids 85 and 70 by value.
const parse_cmd_t parse_cmds[] = {
    {86, "KAVOMATCHMAKE", cmd_kavomatchmake, nullptr},
    {83, "MATCHMAKESTATE", cmd_matchmakestate, nullptr},
    {84, "MATCHMAKE", cmd_matchmake, nullptr},
    {10, "SAY", cmd_say, nullptr},
    {85, "LOGIN", cmd_login, nullptr},
    {70, "FORWARD", cmd_forward, nullptr},
    {87, "MATCHMAKE_COUNT", cmd_matchmakecount, nullptr},
    {-1, nullptr, nullptr, nullptr},
};

void matchmake_client_init()
{
    if (!client)
        client = new matchmakeClient();
}

// Sends no goodbye itself; matchmake_client_disconnect does that and has to come first. Nulling
// the pointer turns the other calls into no-ops and lets init create a new client.
void matchmake_client_shutdown()
{
    delete client;
    client = nullptr;
}

void matchmake_client_connect(const char *hostport, const char *name, const char *password, int tab)
{
    if (!client)
        return;
    n_strncpyz(client->user, name ? name : "", sizeof client->user);
    n_strncpyz(client->password, password ? password : "", sizeof client->password);
    client->connect(hostport);
    client->tab = tab;
}

void matchmake_client_disconnect()
{
    if (!client)
        return;
    // Cleared before the close, or the next poll would find the connection gone and open it again.
    client->auto_reconnect = 0;
    side_close(client->network);
}

void matchmake_client_poll()
{
    if (client)
        client->poll();
}

void matchmake_poll()
{
    // The search waits while this client fights or is next in its room's
    // queue, and goes on once it is no longer listed.
    static int prev_pause = 0;
    // A pause is lifted only if it already stood at the end of the previous check. Next in the
    // queue with both values 0, the client pauses and prev_pause becomes 1; once it is unlisted
    // both are 1, the search continues and prev_pause returns to 0.
    if (matchmake_client_is_connected() && multi_game_is_on()) {
        gamestate_t *gs = get_gamestate();
        int paused = matchmake_get_pause();
        if (gs->in_queue) {
            if ((get_bout_queue_number() < 2 || get_bout_player() != -1) && !paused && !prev_pause)
                matchmake_client_pause();
        } else if (paused && prev_pause) {
            matchmake_client_continue();
        }
        prev_pause = matchmake_get_pause();
    }
    // Runs without a connection too, since connecting and retrying advance only here.
    matchmake_client_poll();
}

bool matchmake_client_is_connected()
{
    return client && client->network->is_connected();
}

bool matchmake_client_is_active()
{
    return client && (client->network->is_connected() || client->network->is_connecting());
}

// Returns 0 when the text was handed on, and 1 for a null text, a missing client or a failed send.
// The caller supplies the line ending.
int matchmake_client_send(const char *text)
{
    if (!client || !text)
        return 1;
    return client->network->send_buf(text) < 0 ? 1 : 0;
}

int matchmake_client_sendf(const char *format, ...)
{
    // The formatted line, with its newline, must fit in 255 characters; the rest is cut off.
    char line[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    return matchmake_client_send(line);
}

int matchmake_client_send_matchmake()
{
    matchmake_t *m = get_matchmake();
    return matchmake_client_sendf("matchmake %i %i %i\n", m->mod_type, m->ranked, m->paused);
}

int matchmake_get_pause()
{
    return get_matchmake()->paused;
}

void matchmake_client_pause()
{
    // Set before sending, because the line is built from the record. If the send fails the flag
    // still stands, and goes out with the settings after the next LOGIN answer.
    get_matchmake()->paused = 1;
    matchmake_client_send_matchmake();
}

void matchmake_client_continue()
{
    get_matchmake()->paused = 0;
    matchmake_client_send_matchmake();
}

// The index is the number's position in the MATCHMAKE_COUNT payload: "12 30 4" gives 12 here, 30
// connections and 4 rankers. Without a client each getter returns 0.
int matchmake_client_get_matchmake_count() { return count(0); }
int matchmake_client_get_matchmake_connections() { return count(1); }
int matchmake_client_get_matchmake_rankers() { return count(2); }
int matchmake_client_get_matching_all() { return count(3); }
int matchmake_client_get_matching_grappling() { return count(4); }
int matchmake_client_get_matching_kicking() { return count(5); }
int matchmake_client_get_matching_striking() { return count(6); }
int matchmake_client_get_matching_fun() { return count(7); }

int matchmake_client_tab()
{
    return client ? client->tab : -1;
}

void matchmake_client_set_clock(long (*clock)())
{
    // Null restores the system clock. A replacement must count in seconds, as the ten-second
    // intervals are added to its value.
    clock_fn = clock ? clock : system_clock;
}

bool matchmake_client_auto_reconnect()
{
    return client && client->auto_reconnect;
}

int matchmake_client_connect_count()
{
    return client ? client->connect_count : 0;
}
