// The room browser: the room list the server directory streams, kept as
// records that never move, and a sorted and filtered view of their slots.
// A refresh never holds up the frame loop: refreshMaster starts it and
// poll (once per frame, browser_poll) reads what has arrived, within a
// small time budget, until the directory closes the connection or the
// refresh's time limit passes.
#pragma once

#include <functional>

#include "rules.h"
#include "noncopyable.h"

#define BROWSER_SLOTS 2048

struct server_data_t {
    int index;
    char address[128];
    char title[128];
    char room[128];
    char desc[128];
    char clients[32][32];
    int max_players;
    int num_players;
    int min_belt;
    int max_belt;
    int tourney;
    int info6;
    int info7;
    int info8;
    int buddies;
    int locked;
    int has_details;
    int info9;
    int ranked;
    int min_rank;
    int max_rank;
    int min_elo;
    int max_elo;
    int info15;
    int duel;
    game_rules_t rules;
};

class Server : public server_data_t
{
  public:
    Server();
    // Copies the record for a reader: the player names stop at the first
    // empty one and at num_players.
    void get_server_data(server_data_t *out) const;
};

enum server_sort_type {
    SORT_NUM = 0,
    SORT_DESC = 1,
    SORT_MOD = 2,
    SORT_PLAYERS = 3,
    SORT_ROOM = 4,
    SORT_MINBELT = 5,
    SORT_MAXBELT = 6,
};

struct server_sort_pref {
    int type;
    int direction; // 0 ascending, 1 descending
};

// The most players a room's line may give: a count past it, or below 0,
// is a directory's error.
const int ROOM_COUNT_MAX = 1000;

class Browser : private NonCopyable
{
  public:
    Browser();
    ~Browser();

    // Starts fetching the list: 0 when the directory connection is under
    // way, 1 when it could not be started ("failed to connect %s").
    int refreshMaster();
    // Reads the lines that have arrived, for at most budget_ms; ends the
    // refresh when the directory closed or the time limit passed. Returns
    // true while the refresh goes on.
    bool poll(double budget_ms = 2.0);
    bool refreshing() const { return in_refresh; }
    // Seconds a refresh may take before it ends like a close (default 20).
    void set_time_limit(double seconds) { time_limit = seconds; }
    // Whether the last refresh ended on its time limit.
    bool timed_out() const { return last_timed_out; }
    // Runs once when the refresh under way (or the next) ends; ok is false
    // when it failed to connect.
    void on_refreshed(std::function<void(bool ok)> done);

    int sort_servers();
    void set_servers_sort(server_sort_pref *pref);
    void toggle_server_sort(server_sort_type type);
    int toggle_show_all_belt(bool on);
    int toggle_show_all_rank(bool on);
    int toggle_show_only_tourney(bool on);
    int toggle_show_only_duel(bool on);
    int getBeltLevel() const { return belt_level; }

    // The stream's fill operations (the directory handlers call them).
    void setKavoslam();
    void setServerDetails(const char *address, const char *room);
    // A room's counts: players and values[0] (the most players) outside
    // 0..ROOM_COUNT_MAX refuse the whole line.
    void setServerInfo(int players, const int values[16]);
    void setServerRules(const game_rules_t *rules);
    void setServerPlayers(const char *names);
    void setServerDesc(const char *desc);

    int get_num_servers() const { return num_servers; }
    int get_num_visible() const { return num_visible; }
    // View entry i: a record slot, -1 past the visible ones.
    int get_view(int i) const { return i >= 0 && i < BROWSER_SLOTS ? view[i] : -1; }
    // Copies slot i (0 .. num_servers - 1); false for any other.
    bool get_server(int i, server_data_t *out) const;
    server_sort_pref get_sort() const { return sort_pref; }

  private:
    int view[BROWSER_SLOTS];
    server_sort_pref sort_pref;
    server_data_t working;
    Server **servers;
    int belt_level;
    int num_servers;
    int cur_server;
    int num_visible;
    bool show_all_belt;
    bool show_all_rank;
    bool show_only_tourney;
    bool show_only_duel;

    bool in_refresh = false;
    bool stream_started = false;
    bool last_timed_out = false;
    // A directory's flood is reported once a refresh: rooms past the last
    // slot, and rooms whose player counts are out of range.
    bool said_full = false;
    bool said_counts = false;
    double started = 0;
    double time_limit = 20.0;
    std::function<void(bool)> done_cb;

    void store_working();
    void finish(bool timed_out);
};

// Names the browser that the directory's lines fill.
void set_browser(Browser *browser);
// Called once per frame by the main loop.
void browser_poll();

// The directory's line handlers (the browser column of the keyword table).
void cmd_browser_kavoslam(int, int number, const char *payload);
void cmd_browser_server(int, int number, const char *payload);
void cmd_browser_info(int, int number, const char *payload);
void cmd_browser_newgame(int, int number, const char *payload);
void cmd_browser_clients(int, int number, const char *payload);
void cmd_browser_desc(int, int number, const char *payload);
