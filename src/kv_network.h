// The connection to a game server.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include <netinet/in.h>

#include "noncopyable.h"

// Size of the buffer fetch_buf fills; a message needing more is malformed.
constexpr size_t NET_BUF_SIZE = 4096;

// Cuts one message off the front of data: a text line with its newline, or
// a "P_" header, its NUL, a block of N little-endian words (the count word
// N included) and one closing byte. Returns 0 with the message copied into
// buf (zero-filled, NET_BUF_SIZE bytes), its length in *used and, for a
// "P_" message, the block's offset in *offset (when not null); 1 when the
// message is not complete yet; -1 when it is malformed (a NUL in a text
// line, a count below 1, or longer than the buffer holds).
int net_frame_message(const char *data, size_t len, char *buf, int *offset, size_t *used);

class Network : private NonCopyable
{
  public:
    Network();
    ~Network();

    // Connects to "host:port" (bare host: port 20184), waiting at most
    // timeout seconds (0: no limit). 0 connected, -1 failure, -2 when the
    // delayed connection reported an error. For callers off the frame loop.
    int init(const char *address, int timeout);
    // Starts a connection without waiting: 0 when it is under way (or
    // done), -1 on failure. poll_connect then finishes it.
    int begin_connect(const char *address, int timeout);
    // 1 while pending, 0 once connected, -1 or -2 as init.
    int poll_connect();
    bool is_connecting() const { return connecting; }

    // Reads at most one whole message into buf (NET_BUF_SIZE bytes): 0 read,
    // 1 nothing whole has arrived yet, -1 lost or malformed (then down).
    // Never waits; a message begun and not finished within 30 s is lost
    // contact.
    int fetch_buf(char *buf, int *offset);
    // Queues the line and writes what the socket takes now; the bytes of the
    // line on success, -1 with no socket or a failed write.
    long send_buf(const char *text);
    // Says "QUIT\n" and closes when up: 0; otherwise 1.
    int disconnect();
    void quit();
    int is_connected() const { return is_up; }
    const char *get_error() const { return error_text; }
    void set_error(const char *text);
    // "host:port" of the last address, or the configured game host.
    void get_host(char *buf, size_t size) const;
    // Bytes queued and not yet taken by the socket.
    size_t pending_output() const { return out_pending.size(); }

  private:
    int socket_fd;
    char error_text[512];
    int is_up;
    char host[256];
    int port;

    bool connecting = false;
    double connect_deadline = 0;
    std::string in_pending;
    std::string out_pending;
    double message_began = 0;

    // A host name being looked up off the frame loop.
    struct Resolve {
        std::string host;
        struct sockaddr_in sa = {};
        std::string error;
        std::atomic<int> done{0};
    };
    std::shared_ptr<Resolve> resolving;

    int start_socket(struct sockaddr_in sa);
    void close_socket(bool say_quit);
    void lost(const char *why);
    bool flush_output();
};

class Config;

// ---- Settings: the game host (game server 20184, matchmaking 22002 and
// rewards 22223 on it) and the site the wrong-version notice names. No
// real host is configured by default.
#define KV_GAME_PORT 20184
#define KV_MATCHMAKE_PORT 22002
const char *net_game_host();
const char *net_update_site();
void set_game_hosts(const char *game_host, const char *update_site);
// "gamehost" and "updatesite" of a settings file.
void load_game_hosts(Config *config);

// ---- Online match flow

// Non-zero while the game-server connection is up.
int net_is_connected();
// Connects the game connection to a room ("host:port"); the old connection
// and the room state are dropped first and a local server-type game
// starts. The connection completes off the frame loop (net_poll_connect):
// 0 when it is under way, 1 when it failed at once ("Failed to connect to
// %s %s").
int net_connect(const char *address);
// FORWARD: connects to address; should that fail at any point, connects
// back to previous.
void net_connect_forward(const char *address, const char *previous);
// Whether a server may move this client to address: only the current
// host, the configured game host and the last address connected to.
bool net_forward_allowed(const char *address);
// Finishes a pending connection; the main loop calls it every frame. A
// server that sends no whole line within the greeting wait of connecting
// is left, and the player told.
void net_poll_connect();
// The greeting wait in seconds (15; tests shorten it).
void net_set_greeting_wait(double seconds);
// Leaves the game server: matchmaking disconnected, the connection quit,
// the room's queue and user list cleared.
void net_close();
// Joins a room through the lobby service: 0 joined, 1 failed ("Failed to
// connect to lobbies %s").
int net_connect_lobby(const char *room);
// The current address, "host:port".
void net_get_host(char *buf, size_t size);
// The address of the last connection attempt (the console's reconnect).
const char *net_last_connected();
const char *net_join_room_name();
// The server's id of this client.
void set_net_id(int id);
// Reads and applies the game server's messages.
void checkNetworkTraffic();
// The multiplayer game the login sequence sets up.
void new_game_multi();
// Names players 1 and up by their slots' default names.
void set_player_names();

// ---- Lines to the game server

// The login that answers the server's greeting: the mlogin line, the
// statistics and TUTORIAL lines, VERSION, then the multiplayer game.
void net_send_game_server_login();
// Writes the line as given: false, and lost contact (net_error), when there
// is no connection or the write failed.
bool net_send_line(const char *line);
// The line as given, only when connected: the write's result, or -1.
long net_send_buf(int unused, const char *line);
void net_send_nick(const char *nick);
void net_refresh_login();
void net_send_login(const char *user, const char *password);
void net_send_join();
void net_send_statistics();
void net_send_version();
void net_send_whisper(const char *nick, const char *text);

// The senders of a line that is only its keyword, and of a line
// "<keyword> <text>" (the text up to its first line break): sender, keyword.
#define KV_NET_PLAIN_SENDERS(X)                                                                    \
    X(net_send_enter, "ENTER")                                                                     \
    X(net_send_spec, "SPEC")                                                                       \
    X(net_send_spec_all, "specall")                                                                \
    X(net_send_lockdown, "lockdown")                                                               \
    X(net_send_reset, "reset")                                                                     \
    X(net_send_knockout, "knockout")                                                               \
    X(net_send_scramble, "scramble")
#define KV_NET_WORD_SENDERS(X)                                                                     \
    X(net_send_pass, "pass")                                                                       \
    X(net_send_nudge_up, "nudgeup")                                                                \
    X(net_send_nudge_down, "nudgedown")                                                            \
    X(net_send_nudge, "nudge")                                                                     \
    X(net_send_fspec, "fspec")                                                                     \
    X(net_send_fenter, "fenter")                                                                   \
    X(net_send_fknock, "fknock")                                                                   \
    X(net_send_mute, "mute")                                                                       \
    X(net_send_unmute, "unmute")                                                                   \
    X(net_send_kick, "kick")                                                                       \
    X(net_send_center_print, "centerprint")                                                        \
    X(net_send_rpg, "rpg")                                                                         \
    X(net_steam_addfriend, "steamfriend")
#define KV_NET_DECLARE_PLAIN_SENDER(sender, keyword) void sender();
#define KV_NET_DECLARE_WORD_SENDER(sender, keyword) void sender(const char *text);
KV_NET_PLAIN_SENDERS(KV_NET_DECLARE_PLAIN_SENDER)
KV_NET_WORD_SENDERS(KV_NET_DECLARE_WORD_SENDER)

void net_send_matchmake(const char *text);
void matchmake_console_log(const char *text);
// Queues for matchmaking: connects the matchmaking client when needed,
// then sends the search.
void net_matchmake_update();

// The game's handlers of finished downloads and purchases.
void on_downloader_complete(int reload, int notification, int flames, int shop);
void on_purchase_complete(int type, const char *text, int value);
// The scripts' web-task handlers: fire the "network_complete" and
// "network_error" hooks.
void on_lua_network_complete();
void on_lua_network_error();

// Sends the player's pending grips and joint states as "GRIP"/"JOINT"
// lines ("B_GRIP"/"B_JOINT" with batch) and marks its turn as sent.
void net_send_events(int player, int batch);
// Lost contact: the chat and the disconnection text say why
// ("Disconnected. Lost contact with server: <reason>"), the connection is
// quit, the room's queue cleared.
void net_error();
// Back to a local game with the configured rules.
void new_client_game();
// Back to a local game in the world file in use.
void new_client_mod();
// Runs a tutorial script and starts a new game for it.
void new_tutorial(const char *script);
