// The client's lines to the game server.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "kv_chat.h"
#include "dirfiles.h"
#include "kv_mlogin.h"
#include "kv_network.h"
#include "kv_usagestats.h"
#include "matchmake_client.h"
#include "options.h"
#include "side_hosts.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

namespace
{

// An argument for a line: one line only, a CR or LF ends it, so that a
// name or a text can never add a line of its own.
std::string arg(const char *text)
{
    std::string s = text ? text : "";
    size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos)
        s.resize(end);
    return s;
}

// One line from a printf format without its newline, in a buffer of
// `size` bytes (at most 1024). A line cut to fit keeps its newline, so
// that it never runs into the next one.
__attribute__((format(printf, 2, 3))) void send_line(size_t size, const char *format, ...)
{
    char line[1024];
    if (size > sizeof line)
        size = sizeof line;
    if (size < 2)
        size = 2; // room for the newline at least
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, size - 1, format, ap);
    va_end(ap);
    strcat(line, "\n");
    net_send_line(line);
}

// "<keyword> <text>", the text up to its first line break.
void send_word(const char *keyword, const char *text)
{
    send_line(1024, "%s %s", keyword, arg(text).c_str());
}

} // namespace

bool net_send_line(const char *line)
{
    if (network && network->send_buf(line) != -1)
        return true;
    net_error();
    return false;
}

long net_send_buf(int, const char *line)
{
    if (!net_is_connected() || !line)
        return -1;
    return network->send_buf(line);
}

void net_send_nick(const char *nick)
{
    char clean[256];
    n_strncpyz(clean, arg(nick).c_str(), sizeof clean);
    stripUnwantedChars(clean);
    set_username(clean[0] ? clean : "Unnamed");
    send_word("NICK", get_master_nick());
}

void net_send_login(const char *user, const char *password)
{
    if (!net_is_connected())
        return;
    // The line carries only digests; it is never printed.
    net_send_line(get_mlogin_str(arg(user).c_str(), password ? password : ""));
}

void net_refresh_login()
{
    net_send_login(get_master_nick(), get_master_password());
}

void net_send_join()
{
    if (net_is_connected())
        send_word("join", net_join_room_name());
}

#define KV_NET_DEFINE_PLAIN_SENDER(sender, keyword)                                                \
    void sender()                                                                                  \
    {                                                                                              \
        net_send_line(keyword "\n");                                                               \
    }
#define KV_NET_DEFINE_WORD_SENDER(sender, keyword)                                                 \
    void sender(const char *text)                                                                  \
    {                                                                                              \
        send_word(keyword, text);                                                                  \
    }
KV_NET_PLAIN_SENDERS(KV_NET_DEFINE_PLAIN_SENDER)
KV_NET_WORD_SENDERS(KV_NET_DEFINE_WORD_SENDER)

void net_send_statistics()
{
    const char *path = kvdata("data/stats.dat", 0);
    if (FILE *f = fopen(path, "r")) {
        char line[4096];
        bool sent_all = true;
        while (fgets(line, sizeof line, f)) {
            // Only graphics report lines go out, each as one message: any
            // other text in the file (a script may write there) is dropped.
            size_t len = strlen(line);
            bool whole = len > 0 && line[len - 1] == '\n';
            if (!whole) {
                int c;
                while ((c = fgetc(f)) != EOF && c != '\n') {
                }
                if (c == '\n')
                    continue; // longer than a message may be
            }
            if (whole)
                line[--len] = 0;
            if (strncmp(line, "STAT_GRF 0;", 11) != 0 || strpbrk(line, "\r\n"))
                continue;
            if (!net_send_line((std::string(line) + "\n").c_str())) {
                sent_all = false;
                break;
            }
        }
        fclose(f);
        // A file not sent whole is kept for the next login.
        if (sent_all)
            remove(path);
    }
    send_line(256, "TUTORIAL 0;%s %i", arg(get_master_nick()).c_str(), options[OPT_BEGINNER].value);
}

void net_send_version()
{
    send_line(64, "VERSION 0;%i %s", 2, KV_VERSION);
}

void net_send_whisper(const char *nick, const char *text)
{
    char who[32];
    n_strncpyz(who, arg(nick).c_str(), sizeof who);
    set_whisper_nick(who);
    send_line(512, "whisper %s %s", who, arg(text).c_str());
}

void net_send_matchmake(const char *text)
{
    matchmake_client_send(text);
}

void matchmake_console_log(const char *) {}

void net_matchmake_update()
{
    if (!matchmake_client_is_active()) {
        int tab = chat_tab_exist("Matchmake Lobby");
        if (tab < 0)
            tab = chat_add_tab(-2, "Matchmake Lobby");
        if (tab < 0) {
            if (!options[OPT_MATCHMAKECHAT].value)
                push_chat_message(main_tab, "Connecting to Matchmake Lobby..", 0);
            return;
        }
        set_chat_tab_type(tab, 5);
        matchmake_client_connect(side_matchmake_address(), get_master_nick(), get_master_password(),
                                 tab);
        if (!options[OPT_MATCHMAKECHAT].value) {
            set_chat_tabid(tab, -1);
            set_chat_tab_type(tab, 0);
            set_chat_tab_caption(tab, "");
        }
    }
    if (matchmake_client_is_connected())
        matchmake_client_send_matchmake();
}

void net_send_game_server_login()
{
    net_refresh_login();
    net_send_statistics();
    net_send_version();
    new_game_multi();
    set_usage_event("mpjoin");
}
