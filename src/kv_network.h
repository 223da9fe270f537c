// The connection to a game server.
#pragma once

#include <cstddef>
#include <string>

// Size of the buffer fetch_buf fills; a message needing more is malformed.
enum { NET_BUF_SIZE = 4096 };

// Cuts one message off the front of data: a text line with its newline, or
// a "P_" header, its NUL, a block of N little-endian words (the count word
// N included) and one closing byte. Returns 0 with the message copied into
// buf (zero-filled, NET_BUF_SIZE bytes), its length in *used and, for a
// "P_" message, the block's offset in *offset (when not null); 1 when the
// message is not complete yet; -1 when it is malformed (a NUL in a text
// line, a count below 1, or longer than the buffer holds).
int net_frame_message(const char *data, size_t len, char *buf, int *offset, size_t *used);

class Network
{
  public:
    Network();
    ~Network();
    Network(const Network &) = delete;
    Network &operator=(const Network &) = delete;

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

    void close_socket(bool say_quit);
    void lost(const char *why);
    bool flush_output();
};

// Non-zero while the game-server connection is up.
int net_is_connected();
void net_close();
// Reads and applies the game server's messages.
void checkNetworkTraffic();


// The game's handlers of finished downloads and purchases.
void on_downloader_complete(int reload, int notification, int flames, int shop);
void on_purchase_complete(int type, const char *text, int value);

// Sends the player's pending grips and joint states as "GRIP"/"JOINT"
// lines ("B_GRIP"/"B_JOINT" with batch) and marks its turn as sent.
void net_send_events(int player, int batch);
// Lost contact: the chat says so, the connection is quit, the room's
// queue cleared.
void net_error();
// Back to a local game with the configured rules.
void new_client_game();
// Runs a tutorial script and starts a new game for it.
void new_tutorial(const char *script);
