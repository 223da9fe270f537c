// The connection to a game server.
#pragma once

class Network
{
  public:
    Network();
    ~Network();
    bool is_connected();
    // Sends one text line; -1 on failure.
    int send_buf(const char *text);
    // Sends the quit line and closes.
    void quit();
    // 0 when a connection was closed, 1 when there was none.
    int disconnect();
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
