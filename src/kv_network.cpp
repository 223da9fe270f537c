#include "kv_network.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <strings.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "beatdown.h"
#include "config.h"
#include "kv_console_online.h"
#include "kv_lobby.h"
#include "kv_spectator.h"
#include "downloader.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_money.h"
#include "network.h"
#include "player_customs.h"
#include "util.h"
#include "matchmake_client.h"
#include "camera_keyframe.h"
#include "drawstuff.h"
#include "kv_chat.h"
#include "kv_custom.h"
#include "kv_game.h"
#include "lua_wrapper.h"
#include "options.h"
#include "protocol.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"

// The game host before any connection; no real host is configured here.
static const int DEFAULT_GAME_PORT = 20184;
// A message begun and not finished within this many seconds is lost contact.
static const double MESSAGE_LIMIT = 30.0;
// More output than this waiting for the socket is a peer that stopped
// reading: lost contact rather than memory without end.
static const size_t OUTPUT_LIMIT = 1 << 20;

static double now_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int net_frame_message(const char *data, size_t len, char *buf, int *offset, size_t *used)
{
    bool binary = len >= 2 && data[0] == 'P' && data[1] == '_';
    size_t end = 0;
    if (!binary) {
        const void *nl = memchr(data, '\n', len < NET_BUF_SIZE ? len : NET_BUF_SIZE);
        size_t scan = nl ? (size_t)((const char *)nl - data) + 1 : len;
        if (memchr(data, '\0', scan < NET_BUF_SIZE ? scan : NET_BUF_SIZE))
            return -1;
        if (!nl)
            return len >= NET_BUF_SIZE - 1 ? -1 : 1;
        end = scan;
        if (end > NET_BUF_SIZE - 1)
            return -1;
    } else {
        const void *nul = memchr(data, '\0', len < NET_BUF_SIZE ? len : NET_BUF_SIZE);
        if (!nul)
            return len >= NET_BUF_SIZE - 1 ? -1 : 1;
        size_t block = (size_t)((const char *)nul - data) + 1;
        if (len < block + 4)
            return block + 4 > NET_BUF_SIZE - 1 ? -1 : 1;
        uint32_t w = (uint32_t)(unsigned char)data[block] | (uint32_t)(unsigned char)data[block + 1] << 8 |
                     (uint32_t)(unsigned char)data[block + 2] << 16 |
                     (uint32_t)(unsigned char)data[block + 3] << 24;
        int32_t n = (int32_t)w;
        if (n < 1 || (size_t)n > NET_BUF_SIZE / 4)
            return -1;
        // The block, then one closing byte.
        end = block + 4 * (size_t)n + 1;
        if (end > NET_BUF_SIZE - 1)
            return -1;
        if (len < end)
            return 1;
        if (offset)
            *offset = (int)block;
    }
    memset(buf, 0, NET_BUF_SIZE);
    memcpy(buf, data, end);
    *used = end;
    return 0;
}

Network::Network() : socket_fd(0), error_text{}, is_up(0), host{}, port(0)
{
    signal(SIGPIPE, SIG_IGN);
}

Network::~Network()
{
    close_socket(true);
}

void Network::set_error(const char *text)
{
    n_strncpyz(error_text, text ? text : "", sizeof error_text);
}

void Network::get_host(char *buf, size_t size) const
{
    if (host[0])
        snprintf(buf, size, "%s:%i", host, port);
    else
        snprintf(buf, size, "%s:%i", net_game_host(), DEFAULT_GAME_PORT);
}

void Network::close_socket(bool say_quit)
{
    if (socket_fd > 0) {
        // Whatever is still queued goes first, but never waits.
        if (say_quit && is_up) {
            out_pending += "QUIT\n";
            flush_output();
        }
        close(socket_fd);
    }
    socket_fd = 0;
    is_up = 0;
    connecting = false;
    connect_deadline = 0;
    // A lookup still running finishes on its own thread and is dropped.
    resolving.reset();
    in_pending.clear();
    out_pending.clear();
    message_began = 0;
}

void Network::lost(const char *why)
{
    if (why)
        set_error(why);
    close_socket(false);
}

int Network::begin_connect(const char *address, int timeout)
{
    error_text[0] = 0;
    close_socket(true);
    const char *colon = strchr(address, ':');
    if (colon) {
        if (!colon[1]) {
            snprintf(error_text, sizeof error_text, "invalid port in %s", address);
            return -1;
        }
        size_t n = (size_t)(colon - address);
        if (n > sizeof host - 1)
            n = sizeof host - 1;
        memcpy(host, address, n);
        host[n] = 0;
        port = atoi(colon + 1);
    } else {
        n_strncpyz(host, address, sizeof host);
        port = DEFAULT_GAME_PORT;
    }
    connect_deadline = timeout > 0 ? now_seconds() + timeout : 0;
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    if (inet_pton(AF_INET, host, &sa.sin_addr) == 1)
        return start_socket(sa);
    // A name is looked up on a thread of its own: a slow name server never
    // holds the frame loop. The connect goes on in poll_connect.
    auto r = std::make_shared<Resolve>();
    r->host = host;
    try {
        std::thread([r] {
            struct addrinfo hints = {}, *res = nullptr;
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            int rc = getaddrinfo(r->host.c_str(), nullptr, &hints, &res);
            if (rc == 0 && res)
                memcpy(&r->sa, res->ai_addr, sizeof r->sa);
            else
                r->error = rc == EAI_SYSTEM ? strerror(errno) : gai_strerror(rc);
            if (res)
                freeaddrinfo(res);
            r->done.store(1, std::memory_order_release);
        }).detach();
    } catch (const std::exception &) {
        set_error("name lookup could not start");
        return -1;
    }
    resolving = r;
    connecting = true;
    return 0;
}

int Network::start_socket(struct sockaddr_in sa)
{
    // A failure here also ends a connect that waited for its name lookup.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_error(strerror(errno));
        close_socket(false);
        return -1;
    }
    // The socket stays non-blocking for good: reads and writes never wait.
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) {
        set_error(strerror(errno));
        close(fd);
        close_socket(false);
        return -1;
    }
    socket_fd = fd;
    if (connect(fd, (struct sockaddr *)&sa, sizeof sa) == 0) {
        connecting = false;
        is_up = 1;
        return 0;
    }
    if (errno != EINPROGRESS) {
        snprintf(error_text, sizeof error_text, "connection error %i - %s", errno, strerror(errno));
        close_socket(false);
        return -1;
    }
    connecting = true;
    return 0;
}

int Network::poll_connect()
{
    if (is_up)
        return 0;
    if (!connecting)
        return -1;
    if (resolving) {
        if (!resolving->done.load(std::memory_order_acquire)) {
            if (connect_deadline > 0 && now_seconds() >= connect_deadline) {
                set_error("connection timeout");
                close_socket(false);
                return -1;
            }
            return 1;
        }
        std::shared_ptr<Resolve> r = resolving;
        resolving.reset();
        if (!r->error.empty()) {
            set_error(r->error.c_str());
            close_socket(false);
            return -1;
        }
        struct sockaddr_in sa = r->sa;
        sa.sin_port = htons((uint16_t)port);
        if (start_socket(sa) < 0)
            return -1;
        if (is_up)
            return 0;
    }
    struct pollfd p = {socket_fd, POLLOUT, 0};
    int r = poll(&p, 1, 0);
    if (r < 0 && errno != EINTR) {
        snprintf(error_text, sizeof error_text, "connection error %s", strerror(errno));
        close_socket(false);
        return -1;
    }
    if (r <= 0) {
        if (connect_deadline > 0 && now_seconds() >= connect_deadline) {
            set_error("connection timeout");
            close_socket(false);
            return -1;
        }
        return 1;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(socket_fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) {
        set_error(strerror(errno));
        close_socket(false);
        return -1;
    }
    if (err) {
        snprintf(error_text, sizeof error_text, "error in delayed connection, %s", strerror(err));
        close_socket(false);
        return -2;
    }
    connecting = false;
    is_up = 1;
    return 0;
}

int Network::init(const char *address, int timeout)
{
    if (begin_connect(address, timeout) < 0)
        return -1;
    for (;;) {
        int r = poll_connect();
        if (r != 1)
            return r;
        struct pollfd p = {socket_fd, POLLOUT, 0};
        if (socket_fd > 0)
            poll(&p, 1, 50);
        else
            usleep(5000);
    }
}

bool Network::flush_output()
{
    while (!out_pending.empty() && socket_fd > 0) {
        ssize_t n = send(socket_fd, out_pending.data(), out_pending.size(), MSG_NOSIGNAL);
        if (n > 0) {
            out_pending.erase(0, (size_t)n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        return false;
    }
    return true;
}

long Network::send_buf(const char *text)
{
    if (socket_fd <= 0 || connecting)
        return -1;
    size_t n = strlen(text);
    if (out_pending.size() + n > OUTPUT_LIMIT) {
        lost("output queue full");
        return -1;
    }
    out_pending.append(text, n);
    if (!flush_output()) {
        lost(strerror(errno));
        return -1;
    }
    return (long)n;
}

int Network::fetch_buf(char *buf, int *offset)
{
    error_text[0] = 0;
    if (socket_fd <= 0 || !is_up)
        return -1;
    if (!flush_output()) {
        lost(strerror(errno));
        return -1;
    }
    size_t used = 0;
    // A whole message may already be waiting from an earlier read.
    int r = in_pending.empty() ? 1 : net_frame_message(in_pending.data(), in_pending.size(), buf, offset, &used);
    if (r == 1) {
        char chunk[NET_BUF_SIZE];
        for (;;) {
            ssize_t n = recv(socket_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                if (in_pending.empty())
                    message_began = now_seconds();
                in_pending.append(chunk, (size_t)n);
                // Stop once a whole message is in; the rest waits for later.
                r = net_frame_message(in_pending.data(), in_pending.size(), buf, offset, &used);
                if (r != 1)
                    break;
                continue;
            }
            if (n == 0) {
                lost("connection closed");
                return -1;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            lost(strerror(errno));
            return -1;
        }
    }
    if (r < 0) {
        lost("malformed packet");
        return -1;
    }
    if (r == 1) {
        if (!in_pending.empty() && now_seconds() - message_began > MESSAGE_LIMIT) {
            lost("message unfinished");
            return -1;
        }
        return 1;
    }
    in_pending.erase(0, used);
    message_began = now_seconds();
    return 0;
}

int Network::disconnect()
{
    if (socket_fd > 0 && is_up) {
        close_socket(true);
        return 0;
    }
    close_socket(false);
    return 1;
}

void Network::quit()
{
    disconnect();
}

int net_is_connected()
{
    return network && network->is_connected();
}

// ---- Settings

static char game_host[256] = "127.0.0.1";
static char update_site[256] = "";

const char *net_game_host()
{
    return game_host;
}

const char *net_update_site()
{
    return update_site;
}

// A host name is one word: no blank, no line break.
static bool plain_word(const char *text)
{
    return text && text[0] && !strpbrk(text, " \t\r\n");
}

void set_game_hosts(const char *host, const char *site)
{
    if (host && plain_word(host))
        n_strncpyz(game_host, host, sizeof game_host);
    if (site && (!site[0] || plain_word(site)))
        n_strncpyz(update_site, site, sizeof update_site);
}

void load_game_hosts(Config *cfg)
{
    char host[CONFIG_FIELD] = "", site[CONFIG_FIELD] = "";
    if (!cfg)
        return;
    if (cfg->getKey("gamehost", host, sizeof host) == 0)
        set_game_hosts(host, nullptr);
    if (cfg->getKey("updatesite", site, sizeof site) == 0)
        set_game_hosts(nullptr, site);
}

// ---- Online match flow

static char last_connected_ip[256];
static char join_room_name[256];
// Where a FORWARD goes back to when its new server cannot be reached.
static char forward_fallback[256];
// A connection begun by net_connect and not yet reported.
static bool connect_pending;
// A connection made by net_connect whose server has not yet said a whole
// line, and until when it may stay silent.
static bool greeting_pending;
static double greeting_deadline;
static double greeting_wait = 15.0;
// The player was told of the last loss; a later failed write to the
// connection already gone says it no more.
static bool loss_told;

void net_set_greeting_wait(double seconds)
{
    greeting_wait = seconds > 0 ? seconds : 15.0;
}

// The reason of a lost connection as the player reads it, from the
// connection's own error text; "" when the connection gave none (as with no
// connection at all).
static const char *lost_reason(const char *error)
{
    static const struct {
        const char *error, *reason;
    } reasons[] = {
        {"connection closed", "closed by the server"},
        {"malformed packet", "malformed line from the server"},
        {"message unfinished", "time-out: the server left a line unfinished"},
        {"output queue full", "time-out: the server stopped reading"},
    };
    if (!error || !error[0])
        return "";
    for (const auto &r : reasons)
        if (!strcmp(error, r.error))
            return r.reason;
    return error;
}

// Lost contact: the chat and the disconnection text say why when a reason
// is known, the connection is quit and the room's queue cleared.
static void connection_lost(const char *text)
{
    // Callers may pass a va() text, whose buffer the lines below reuse.
    char reason[256];
    n_strncpyz(reason, text, sizeof reason);
    greeting_pending = false;
    if (!loss_told) {
        loss_told = true;
        if (reason[0]) {
            push_chat_message(va("Disconnected. Lost contact with server: %s", reason), 4);
            set_disconnect_message(va("Disconnected: %s", reason));
        } else {
            push_chat_message("Disconnected. Lost contact with server", 4);
            set_disconnect_message("Disconnected");
        }
    }
    if (network)
        network->quit();
    clear_bouts();
}

const char *net_last_connected()
{
    return last_connected_ip;
}

const char *net_join_room_name()
{
    return join_room_name;
}

void set_net_id(int id)
{
    get_gamestate()->net_id = id;
}

void net_get_host(char *buf, size_t size)
{
    if (network)
        network->get_host(buf, size);
    else
        snprintf(buf, size, "%s:%i", game_host, KV_GAME_PORT);
}

// The host part of "host:port".
static std::string host_of(const char *address)
{
    const char *colon = strchr(address, ':');
    return colon ? std::string(address, (size_t)(colon - address)) : std::string(address);
}

bool net_forward_allowed(const char *address)
{
    if (!address || !plain_word(address))
        return false;
    std::string host = host_of(address);
    char current[300];
    net_get_host(current, sizeof current);
    const std::string known[3] = {host_of(current), game_host, host_of(last_connected_ip)};
    for (const std::string &k : known)
        if (!k.empty() && strcasecmp(k.c_str(), host.c_str()) == 0)
            return true;
    return false;
}

static void clear_room()
{
    clear_bouts();
    if (Spectator *users = get_users())
        users->clear();
    get_gamestate()->num_users = 0;
}

// The connection and the room state dropped, a local server-type game.
static void reset_for_connect()
{
    net_close();
    clear_custom_deferred();
    new_game(1, 0, &cfg_game_rules, 0);
}

static void connect_failed(const char *address)
{
    push_chat_message(va("Failed to connect to %s %s", address, network ? network->get_error() : ""), 4);
}

int net_connect(const char *typed)
{
    if (!typed)
        return 1;
    // Callers pass va() texts, whose buffers the reset below may reuse.
    char address[256];
    n_strncpyz(address, typed, sizeof address);
    set_room_name("game");
    n_strncpyz(last_connected_ip, address, sizeof last_connected_ip);
    reset_for_connect();
    set_whisper_nick("");
    forward_fallback[0] = 0;
    if (!network || network->begin_connect(address, 30) < 0) {
        connect_failed(address);
        return 1;
    }
    // A connection that completed at once is reported by the next poll.
    connect_pending = true;
    return 0;
}

void net_connect_forward(const char *address, const char *previous)
{
    char back[256];
    n_strncpyz(back, previous ? previous : "", sizeof back);
    // Any failure goes back, whether at once or once the connect ends.
    if (net_connect(address) != 0) {
        if (back[0])
            net_connect(back);
        return;
    }
    n_strncpyz(forward_fallback, back, sizeof forward_fallback);
}

void net_poll_connect()
{
    if (greeting_pending && (!network || !network->is_connected()))
        greeting_pending = false;
    if (greeting_pending && now_seconds() >= greeting_deadline) {
        // A server that accepted and never spoke is no game server: the
        // player is not left "connected" to it for ever.
        connection_lost(va("no greeting within %.0f seconds", greeting_wait));
        return;
    }
    if (!connect_pending || !network)
        return;
    int r = network->poll_connect();
    if (r == 1)
        return;
    connect_pending = false;
    if (r == 0) {
        push_chat_message(va("Connected to %s", last_connected_ip), 4);
        forward_fallback[0] = 0;
        greeting_pending = true;
        greeting_deadline = now_seconds() + greeting_wait;
        loss_told = false;
        // A local game begun while the connection was under way gives way
        // to the server's: its lines are read only in a server-type game.
        if (get_gamestate()->game_type != 1)
            new_game(1, 0, &cfg_game_rules, 0);
        return;
    }
    connect_failed(last_connected_ip);
    if (forward_fallback[0]) {
        char back[256];
        n_strncpyz(back, forward_fallback, sizeof back);
        forward_fallback[0] = 0;
        net_connect(back);
    }
}

void net_close()
{
    matchmake_client_disconnect();
    connect_pending = false;
    greeting_pending = false;
    if (network)
        network->quit();
    clear_room();
}

int net_connect_lobby(const char *room)
{
    reset_for_connect();
    if (lobby_join_room(room ? room : "") != 0) {
        push_chat_message(va("Failed to connect to lobbies %s", network ? network->get_error() : ""), 4);
        return 1;
    }
    n_strncpyz(join_room_name, room ? room : "", sizeof join_room_name);
    return 0;
}

void new_game_multi()
{
    gamestate_t *gs = get_gamestate();
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->leave_game_callback();
    if (render)
        dsClearBloodStains();
    clear_custom_deferred();
    clear_bouts();
    memset(prev_motor_param, 0, sizeof prev_motor_param);
    for (int i = 0; i < MAX_FIGHTERS; i++)
        set_player_name(i, players_names[i]);
    // A multiplayer set-up counts the server's new games afresh.
    gs->server_newgames = 0;
    new_game(1, 0, &game_multi_rules, 0);
    gs->welcome_shown = 0;
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->new_mp_game_callback();
    camera_keyframe_clear();
}

void set_player_names()
{
    int n = get_worldstate()->num_players;
    if (n < 2)
        return;
    for (int i = 1; i < n && i < MAX_PLAYERS; i++) {
        player_t *p = get_player(i);
        if (strcmp(p->name, players_names[i]) != 0) {
            n_strncpyz(p->name, players_names[i], sizeof p->name);
            char clan[32];
            split_nick_lower(p->name, sizeof p->nick, clan, p->nick);
        }
    }
}
// One pending flag for the game-server stream: set by a "P_" header, the
// next call to the dispatcher brings its block.
static char net_pending;
static int net_poll_count;

void checkNetworkTraffic()
{
    gamestate_t *gs = get_gamestate();
    // Two frames only count; the third reads.
    if (++net_poll_count >= 3) {
        net_poll_count = 0;
        char buf[NET_BUF_SIZE];
        for (int i = 0; i < 2 && network; i++) {
            int offset = 0;
            bool was_up = network->is_connected();
            int got = network->fetch_buf(buf, &offset);
            if (got < 0 && was_up)
                connection_lost(lost_reason(network->get_error()));
            if (got != 0)
                break;
            greeting_pending = false;
            parse_cmd_type(1, buf, &net_pending);
            if (offset > 0 && net_pending)
                parse_cmd_type(1, buf + offset, &net_pending);
            // A header the dispatcher did not claim leaves no block waiting.
            net_pending = 0;
        }
    }
    if (gs->next_ping < gs->frame_tick) {
        if (!network || network->send_buf("PING\n") == -1)
            net_error();
        gs->next_ping = gs->frame_tick + 20000;
    }
}

void on_downloader_complete(int reload, int notification, int flames, int shop)
{
    (void)notification;
    (void)shop;
    if (reload != 0) {
        reload_customs(true, get_gamestate()->game_type != 1);
        player_load_gui();
        if (reload == 2)
            player_load_sounds_local();
    }
    if (flames != 0)
        api_load_flame_deferred();
}

// A script web task ended: the scripts read the reply or the error text.
void on_lua_network_complete()
{
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->network_complete_callback();
}

void on_lua_network_error()
{
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->network_error_callback();
}

void on_purchase_complete(int type, const char *text, int value)
{
    fprintf(stderr, "Purchase: type=%i %s\n", type, text ? text : "");
    if (type == 2)
        return;
    disp_confirm_close();
    if (type == 1) {
        disp_confirm_show(1001, "", text ? text : "", false);
    } else if (type == 3) {
        const char *name = get_master_nick_clean();
        if (!name || !name[0] || !path_is_safe(name, true))
            return;
        downloader_fetch_me(name);
        get_moneys()->value1 = value;
        std::string path = std::string("custom/") + name + "/item.dat";
        custom_t *scratch = new custom_t;
        // An item file that cannot be read is never overwritten.
        if (load_customs(path, scratch) != 1 || !file_exists(path.c_str())) {
            mkdir_ifneeded(path.c_str());
            save_customs(path, scratch);
        }
        delete scratch;
        disp_confirm_show(1000, "", text ? text : "", false);
    }
}

void net_error()
{
    connection_lost(lost_reason(network ? network->get_error() : nullptr));
}

static bool send_line(const char *line)
{
    if (network && network->send_buf(line) != -1)
        return true;
    fprintf(stderr, "Unable to net_send_buf %s\n", line);
    net_error();
    return false;
}

void net_send_events(int player, int batch)
{
    // The index picks a row of the match.
    if (player < 0 || player >= get_worldstate()->num_players || player >= MAX_FIGHTERS)
        return;
    player_t *p = get_player(player);
    char line[2048];
    snprintf(line, sizeof line, batch ? "B_GRIP %i;%i %i\n" : "GRIP %i;%i %i\n", player,
             p->grips[0], p->grips[1]);
    if (!send_line(line))
        return;
    p->turn_sent = 1;
    int len = snprintf(line, sizeof line, batch ? "B_JOINT %i;" : "JOINT %i;", player);
    for (int j = 0; j < NUM_JOINTS; j++) {
        if (p->joint_states[j] != 0)
            len += snprintf(line + len, sizeof line - len, " %i %i", j, p->joint_states[j]);
    }
    snprintf(line + len, sizeof line - len, "\n");
    send_line(line);
}

// The shop windows that a local game also closes come with the shop.
void new_client_game()
{
    gamestate_t *gs = get_gamestate();
    gs->replay_mode = 0;
    options[OPT_EXHIBITION].value = 0;
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->leave_game_callback();
    arrangePlayersInTeams(&cfg_game_rules);
    // Stains exist only where something draws them.
    if (render)
        dsClearBloodStains();
    clear_custom_deferred();
    memset(prev_motor_param, 0, sizeof prev_motor_param);
    gs->num_bouts = 0;
    clear_clan_war();
    set_name_heads(cfg_game_rules.numplayers);
    new_game(0, 0, &cfg_game_rules, 0);
    for (int i = 1; i < get_worldstate()->num_players && i < MAX_FIGHTERS; i++)
        set_all_mussle_state(i, JOINT_STATE_HOLD);
    camera_keyframe_clear();
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->new_game_callback();
}

void new_tutorial(const char *script)
{
    DIRodAvoruvo *lw = get_lua_wrapper();
    if (lw) {
        lw->leave_game_callback();
        lw->new_game_callback();
        lw->parse_file(script ? script : "");
    }
    clear_chats();
    clear_custom_deferred();
    if (render)
        dsClearBloodStains();
    new_game(0, 0, &cfg_game_rules, 0);
    for (int i = 1; i < get_worldstate()->num_players && i < MAX_FIGHTERS; i++)
        set_all_mussle_state(i, JOINT_STATE_HOLD);
    set_game_rule("matchframes", "100", get_gamerules());
    if (lw)
        lw->new_game_callback();
}

void new_client_mod()
{
    gamestate_t *gs = get_gamestate();
    gs->replay_mode = 0;
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->leave_game_callback();
    arrangePlayersInTeams(&cfg_game_rules);
    clear_custom_deferred();
    gs->num_bouts = 0;
    set_name_heads(get_worldstate()->num_players);
    new_game_mod(0, 0, &cfg_game_rules, 0);
    for (int i = 1; i < get_worldstate()->num_players && i < MAX_FIGHTERS; i++)
        set_all_mussle_state(i, JOINT_STATE_HOLD);
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->new_game_callback();
    camera_keyframe_clear();
}
