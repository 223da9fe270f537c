/*
 * Fetches the room list from the server directory a little per frame, then sorts and filters it
 * for display. refreshMaster starts the connection; poll hands each arrived line to the command
 * parser, and the cmd_browser_ handlers fill whichever browser b_browser names. One room's lines
 * gather in the working record, which store_working copies into the room's slot. When the stream
 * ends, finish stores the last room, rebuilds the view through sort_servers and runs the callback.
 * Sorting never moves the records, only the slot numbers in view.
 */
#include "kv_browser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "kv_buddy.h"
#include "kv_chat.h"
#include "kv_custom.h"
#include "kv_lobby.h"
#include "kv_malloc.h"
#include "kv_network.h"
#include "protocol.h"
#include "sdl.h"
#include "side_hosts.h"
#include "string_util.h"
#include "util.h"

namespace
{

// Null makes the handlers drop their lines. poll sets it before reading, and the destructor clears
// it if it still points at the dying browser.
Browser *b_browser = nullptr;

// The steady clock doesn't follow changes of the wall clock, so the budget and the time limit
// hold. Only the difference of two readings means anything.
double seconds_now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

typedef int (*comparator_t)(const server_data_t *, const server_data_t *);

// The order of two numbers, -1, 0 or 1: never their difference, which can
// overflow for counts a server sends.
int order_of(int a, int b)
{
    return (a > b) - (a < b);
}

int comparator_num_asc(const server_data_t *a, const server_data_t *b) { return order_of(a->index, b->index); }
int comparator_num_des(const server_data_t *a, const server_data_t *b) { return order_of(b->index, a->index); }
int comparator_desc_asc(const server_data_t *a, const server_data_t *b)
{
    return strncasecmp(a->desc, b->desc, 128);
}
int comparator_desc_des(const server_data_t *a, const server_data_t *b)
{
    return -comparator_desc_asc(a, b);
}

// Rooms without a mod come last, "classic" rooms just before them; the
// rest by name.
int mod_order(const server_data_t *a, const server_data_t *b, bool descending)
{
    const char *ma = a->rules.mod, *mb = b->rules.mod;
    // An empty mod against "classic" gives 1 - 0 = 1, so it sorts after it. This test and the
    // classic one below ignore descending, so both groups stay at the end in either direction.
    if (!ma[0] || !mb[0])
        return (ma[0] ? 0 : 1) - (mb[0] ? 0 : 1);
    bool ca = strcasecmp(ma, "classic") == 0, cb = strcasecmp(mb, "classic") == 0;
    if (!ca && !cb) {
        int c = strncasecmp(ma, mb, 256);
        return descending ? -c : c;
    }
    return (ca ? 1 : 0) - (cb ? 1 : 0);
}
int comparator_mod_asc(const server_data_t *a, const server_data_t *b) { return mod_order(a, b, false); }
int comparator_mod_des(const server_data_t *a, const server_data_t *b) { return mod_order(a, b, true); }
int comparator_players_asc(const server_data_t *a, const server_data_t *b)
{
    return order_of(a->num_players, b->num_players);
}
int comparator_players_des(const server_data_t *a, const server_data_t *b)
{
    return order_of(b->num_players, a->num_players);
}
int comparator_room_asc(const server_data_t *a, const server_data_t *b)
{
    return strncasecmp(a->room, b->room, 128);
}
int comparator_room_des(const server_data_t *a, const server_data_t *b)
{
    return -comparator_room_asc(a, b);
}
int comparator_minbelt_asc(const server_data_t *a, const server_data_t *b)
{
    return order_of(a->min_belt, b->min_belt);
}
int comparator_minbelt_des(const server_data_t *a, const server_data_t *b)
{
    return order_of(b->min_belt, a->min_belt);
}
int comparator_maxbelt_asc(const server_data_t *a, const server_data_t *b)
{
    return order_of(a->max_belt, b->max_belt);
}
int comparator_maxbelt_des(const server_data_t *a, const server_data_t *b)
{
    return order_of(b->max_belt, a->max_belt);
}

// Rows follow server_sort_type and columns the direction. A new sort type needs its row at the
// matching position, and the upper bound of 6 in sort_servers must grow with it.
const comparator_t comparators[7][2] = {
    {comparator_num_asc, comparator_num_des},         {comparator_desc_asc, comparator_desc_des},
    {comparator_mod_asc, comparator_mod_des},         {comparator_players_asc, comparator_players_des},
    {comparator_room_asc, comparator_room_des},       {comparator_minbelt_asc, comparator_minbelt_des},
    {comparator_maxbelt_asc, comparator_maxbelt_des},
};

void strip_name(const char *in, char *out)
{
    // Leading blanks are skipped before the copy, so they don't use up the 32 bytes that out must
    // hold.
    while (*in == ' ' || *in == '\t')
        in++;
    n_strncpyz(out, in, 32);
    size_t n = strlen(out);
    while (n > 0 && strchr("\t\n\r ", out[n - 1]))
        out[--n] = 0;
}

} // namespace

Server::Server()
{
    memset(static_cast<server_data_t *>(this), 0, sizeof(server_data_t));
}

void Server::get_server_data(server_data_t *out) const
{
    // The names are rebuilt after the full copy, so entries past num_players or past a gap read as
    // empty. num_players may exceed the 32 names kept, hence both bounds.
    memcpy(out, static_cast<const server_data_t *>(this), sizeof *out);
    memset(out->clients, 0, sizeof out->clients);
    for (int i = 0; i < num_players && i < 32 && clients[i][0]; i++)
        strip_name(clients[i], out->clients[i]);
}

Browser::Browser()
{
    sort_pref = {0, 0};
    memset(&working, 0, sizeof working);
    servers = (Server **)kv_malloc(sizeof(Server *) * BROWSER_SLOTS, 10);
    for (int i = 0; i < BROWSER_SLOTS; i++)
        servers[i] = new Server();
    for (int &v : view)
        v = -1;
    belt_level = 0;
    num_servers = 0;
    cur_server = -1;
    num_visible = 0;
    show_all_belt = show_all_rank = show_only_tourney = show_only_duel = false;
    gameserver_init();
}

Browser::~Browser()
{
    for (int i = 0; i < BROWSER_SLOTS; i++)
        delete servers[i];
    kv_free(servers, 10);
    gameserver_shutdown();
    if (b_browser == this)
        b_browser = nullptr;
}

bool Browser::get_server(int i, server_data_t *out) const
{
    // The bound is num_servers, not BROWSER_SLOTS, because slots past it may still hold rooms of
    // an earlier refresh.
    if (i < 0 || i >= num_servers || !out)
        return false;
    servers[i]->get_server_data(out);
    return true;
}

void Browser::on_refreshed(std::function<void(bool)> done)
{
    done_cb = std::move(done);
}

int Browser::refreshMaster()
{
    std::unique_ptr<custom_t> own(new custom_t());
    const char *nick = get_master_nick_clean();
    // The nick becomes part of a path, so it must pass path_is_safe before the file is read. The
    // belt found there is what sort_servers filters rooms by.
    if (nick && nick[0] && path_is_safe(nick, true))
        load_customs(va("custom/%s/item.dat", nick), own.get());
    belt_level = own->belt;
    for (int &v : view)
        v = -1;
    // This drops a refresh still under way without running its callback; done_cb stays set and
    // serves the refresh started here.
    in_refresh = false;
    last_timed_out = false;
    Network *net = gameserver_get_network();
    if (gameserver_refresh() != 0 || !net) {
        printf("failed to connect %s\n", side_directory_address());
        fflush(stdout);
        num_visible = 0;
        if (done_cb) {
            // Moving the callback out and clearing done_cb first makes it run once, and lets it
            // register a new one through on_refreshed.
            auto cb = std::move(done_cb);
            done_cb = nullptr;
            cb(false);
        }
        return 1;
    }
    // The records of the last refresh stay readable until the directory
    // answers.
    stream_started = false;
    in_refresh = true;
    started = seconds_now();
    return 0;
}

// Each pass moves a pending connection on or handles one line. The budget is checked after the
// line, so even a budget of 0 lets one waiting line through per call.
bool Browser::poll(double budget_ms)
{
    if (!in_refresh)
        return false;
    Network *net = gameserver_get_network();
    double t0 = seconds_now();
    set_browser(this);
    while (net) {
        if (net->is_connecting()) {
            // A result of 1 ends this frame's work until the next call, and one below 0 ends the
            // refresh. Anything else goes on to reading.
            int r = net->poll_connect();
            if (r == 1)
                break;
            if (r < 0) {
                if (gameserver_t *e = gameserver_get(0))
                    e->status = 2;
                printf("failed to connect %s\n", side_directory_address());
                fflush(stdout);
                num_visible = 0;
                in_refresh = false;
                if (done_cb) {
                    auto cb = std::move(done_cb);
                    done_cb = nullptr;
                    cb(false);
                }
                return false;
            }
        }
        // The old list is dropped here, once per refresh, on the first pass that finds the
        // connection made.
        if (!stream_started && net->is_connected()) {
            stream_started = true;
            said_full = said_counts = false;
            num_servers = 0;
            cur_server = -1;
            memset(&working, 0, sizeof working);
        }
        char line[NET_BUF_SIZE];
        int r = net->fetch_buf(line, nullptr);
        if (r == 0) {
            parse_cmd_type(2, line, nullptr);
        } else if (r < 0) {
            // A normal close leaves no error text; a malformed or
            // over-long line does.
            if (net->get_error()[0])
                fprintf(stderr, "server list: the directory's stream ended: %s\n",
                        net->get_error());
            finish(false);
            return false;
        } else {
            break;
        }
        if ((seconds_now() - t0) * 1000.0 >= budget_ms)
            break;
    }
    // The limit counts from refreshMaster, so connecting is included. The check also runs when the
    // loop stopped for lack of data, so a silent directory can't hold the refresh open.
    if (in_refresh && seconds_now() - started >= time_limit) {
        net->quit();
        finish(true);
        return false;
    }
    return in_refresh;
}

// Ends the refresh with whatever rooms arrived. The callback gets true even after a timeout, since
// false stands for a failed connection; timed_out() tells a timeout from a close.
void Browser::finish(bool timed_out)
{
    in_refresh = false;
    last_timed_out = timed_out;
    if (timed_out) {
        fprintf(stderr, "server list: the directory did not finish within %.0f s\n", time_limit);
        push_chat_message("The server list refresh timed out", 4);
    }
    // The last room's INFO, NEWGAME or CLIENTS lines after its last SERVER
    // or DESC line are kept too.
    if (stream_started)
        store_working();
    for (int i = 0; i < BROWSER_SLOTS; i++)
        view[i] = i < num_servers ? i : -1;
    sort_servers();
    if (done_cb) {
        auto cb = std::move(done_cb);
        done_cb = nullptr;
        cb(true);
    }
}

void Browser::store_working()
{
    // cur_server is -1 until setKavoslam opens a slot, so fields set before the first room are not
    // stored.
    if (cur_server >= 0 && cur_server < BROWSER_SLOTS)
        memcpy(static_cast<server_data_t *>(servers[cur_server]), &working, sizeof working);
}

void Browser::setKavoslam()
{
    // The previous room must be saved before cur_server moves on, or its last lines would land in
    // the next room's slot.
    store_working();
    // At 2046 rooms the test still passes and makes 2047; at 2047 it fails. From then on
    // cur_server stands still, and further rooms overwrite slot 2046.
    if (num_servers <= BROWSER_SLOTS - 2) {
        cur_server++;
        num_servers++;
    } else if (!said_full) {
        said_full = true;
        fprintf(stderr, "too many servers\n");
    }
    // Storing the blank record at once clears what an earlier refresh left in the slot. index must
    // equal the slot number, because sort_servers puts it into view.
    memset(&working, 0, sizeof working);
    working.index = cur_server;
    store_working();
}

void Browser::setServerDetails(const char *address, const char *room)
{
    working.has_details = 1;
    n_strncpyz(working.address, address ? address : "", sizeof working.address);
    n_strncpyz(working.room, room ? room : "", sizeof working.room);
    n_strncpyz(working.title, room ? room : "", sizeof working.title);
    store_working();
}

void Browser::setServerInfo(int players, const int v[16])
{
    // A refused line leaves the working record untouched, so a new room keeps counts of 0.
    if (players < 0 || players > ROOM_COUNT_MAX || v[0] < 0 || v[0] > ROOM_COUNT_MAX) {
        if (!said_counts) {
            said_counts = true;
            fprintf(stderr, "server list: a room's player count out of range refused (%i of %i)\n",
                    players, v[0]);
        }
        return;
    }
    working.num_players = players;
    // The list gives the order of the values in the line, not that of the struct: v[0] is
    // max_players, v[1] locked, v[2] min_belt. Reordering it would mix up the fields.
    int *fields[16] = {&working.max_players, &working.locked,  &working.min_belt, &working.max_belt,
                       &working.tourney,     &working.info6,   &working.info7,    &working.info8,
                       &working.info9,       &working.ranked,  &working.min_rank, &working.max_rank,
                       &working.min_elo,     &working.max_elo, &working.info15,   &working.duel};
    for (int i = 0; i < 16; i++)
        *fields[i] = v[i];
}

void Browser::setServerRules(const game_rules_t *rules)
{
    if (rules)
        working.rules = *rules;
}

void Browser::setServerPlayers(const char *names)
{
    working.buddies = 0;
    memset(working.clients, 0, sizeof working.clients);
    if (!names || !names[0] || names[0] == '\n')
        return;
    const char *p = names;
    int n = 0;
    while (n < 32 && *p && *p != '\n') {
        // An empty piece between tabs still takes an entry: "Ann", tab, tab, "Bob" gives "Ann", ""
        // and "Bob". get_server_data then stops at the gap and shows only "Ann".
        size_t len = strcspn(p, "\t\n");
        if (len == 0 && (p[0] != '\t')) // empty piece at the end
            break;
        // An entry holds 31 characters and the terminator. p still moves on by the full len, so
        // the rest of a cut name doesn't become the next one.
        size_t keep = len < 31 ? len : 31;
        memcpy(working.clients[n], p, keep);
        working.clients[n][keep] = 0;
        n++;
        p += len;
        if (*p != '\t')
            break;
        p++;
    }
    for (int i = 0; i < n; i++) {
        if (!working.clients[i][0])
            continue;
        char clan[64], name[64];
        split_nick_lower(working.clients[i], sizeof name, clan, name);
        // The name was just split and lowered the way clean_name does it for buddies, so it is
        // looked up raw.
        if (buddy_ismember(name, 1))
            working.buddies++;
    }
}

void Browser::setServerDesc(const char *desc)
{
    n_strncpyz(working.desc, desc ? desc : "", sizeof working.desc);
    size_t n = strlen(working.desc);
    // Trailing blanks and quotes are cut, but a description of a single character is left as it
    // is.
    if (n >= 2)
        while (n > 0 && strchr("\t\n\r \"", working.desc[n - 1]))
            working.desc[--n] = 0;
    store_working();
}

// Sorts slot numbers over copies of the records, then fills view with those that pass the filters.
// Returns how the first sorted room compares with the last: 0 when all tie, below 0 otherwise, and
// 1 when there are no rooms.
int Browser::sort_servers()
{
    if (num_servers < 1) {
        num_visible = 0;
        for (int &v : view)
            v = -1;
        return 1;
    }
    int type = sort_pref.type >= 0 && sort_pref.type <= 6 ? sort_pref.type : 0;
    comparator_t cmp = comparators[type][sort_pref.direction ? 1 : 0];
    std::vector<server_data_t> copies((size_t)num_servers);
    for (int i = 0; i < num_servers; i++)
        servers[i]->get_server_data(&copies[(size_t)i]);
    std::vector<int> order((size_t)num_servers);
    for (int i = 0; i < num_servers; i++)
        order[(size_t)i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return cmp(&copies[(size_t)a], &copies[(size_t)b]) < 0; });
    int result = cmp(&copies[(size_t)order.front()], &copies[(size_t)order.back()]);
    // If first and last tie, so does everything between them. std::sort may shuffle equal
    // elements, so slot order is put back.
    if (result == 0)
        for (int i = 0; i < num_servers; i++)
            order[(size_t)i] = i;
    num_visible = 0;
    for (int slot : order) {
        const server_data_t &s = copies[(size_t)slot];
        // A max_belt below 1 sets no upper limit. With belt_level 3, a room with min 2 and max 0
        // stays, and one with min 1 and max 2 is dropped.
        if (!show_all_belt && belt_level < s.min_belt)
            continue;
        if (!show_all_belt && s.max_belt >= 1 && s.max_belt < belt_level)
            continue;
        // With the flag on, ranked rooms are left out; with it off they are kept.
        if (show_all_rank && s.ranked)
            continue;
        if (show_only_tourney && !s.tourney)
            continue;
        if (show_only_duel && !s.duel)
            continue;
        view[num_visible++] = s.index;
    }
    for (int i = num_visible; i < BROWSER_SLOTS; i++)
        view[i] = -1;
    return result;
}

void Browser::set_servers_sort(server_sort_pref *pref)
{
    // A null pref keeps the current sort and only rebuilds the view.
    if (pref)
        sort_pref = *pref;
    sort_servers();
}

void Browser::toggle_server_sort(server_sort_type type)
{
    sort_pref.type = type;
    // The direction flips even when the type changes: from {0, 0}, choosing SORT_ROOM sorts
    // descending, and choosing it again ascending.
    sort_pref.direction = sort_pref.direction ? 0 : 1;
    sort_servers();
}

int Browser::toggle_show_all_belt(bool on)
{
    show_all_belt = on;
    // Unlike the other filter toggles, this one also returns the sort to ascending index.
    sort_pref = {0, 0};
    return sort_servers();
}

int Browser::toggle_show_all_rank(bool on)
{
    show_all_rank = on;
    return sort_servers();
}

int Browser::toggle_show_only_tourney(bool on)
{
    show_only_tourney = on;
    return sort_servers();
}

int Browser::toggle_show_only_duel(bool on)
{
    show_only_duel = on;
    return sort_servers();
}

void set_browser(Browser *browser)
{
    b_browser = browser;
}

void browser_poll()
{
    if (Browser *b = get_browser())
        b->poll();
}

// ---- The directory's lines

void cmd_browser_kavoslam(int, int, const char *)
{
    if (b_browser)
        b_browser->setKavoslam();
}

void cmd_browser_server(int, int, const char *payload)
{
    char address[256] = "", room[256] = "";
    // The widths leave a byte for the terminator. A missing word stays empty, and the setter cuts
    // each to 127 characters.
    sscanf(payload ? payload : "", "%255s %255s", address, room);
    if (b_browser)
        b_browser->setServerDetails(address, room);
}

void cmd_browser_info(int, int number, const char *payload)
{
    // number is the player count, and the payload holds the other 16 values. sscanf stops at the
    // first word it can't read, so "8 1" sets max_players 8, locked 1 and the rest 0.
    int v[16] = {};
    sscanf(payload ? payload : "", "%i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i", &v[0], &v[1],
           &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13],
           &v[14], &v[15]);
    if (b_browser)
        b_browser->setServerInfo(number, v);
}

void cmd_browser_newgame(int, int, const char *payload)
{
    std::unique_ptr<game_rules_t> rules(new game_rules_t());
    memset(rules.get(), 0, sizeof *rules);
    parse_newgame_str(payload ? payload : "", rules.get());
    if (b_browser)
        b_browser->setServerRules(rules.get());
}

void cmd_browser_clients(int, int, const char *payload)
{
    if (b_browser)
        b_browser->setServerPlayers(payload ? payload : "");
}

void cmd_browser_desc(int, int, const char *payload)
{
    // An empty description is ignored, so one already set for this room stays.
    if (b_browser && payload && payload[0])
        b_browser->setServerDesc(payload);
}
