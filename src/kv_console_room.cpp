// The console's connection and room commands and the remembered account.
#include "kv_console.h"
#include "kv_console_commands.h"
#include "kv_login.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kv_network.h"
#include "kv_sound.h"
#include "matchmake_client.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"

using namespace console;

namespace
{

// A typed argument for a line to the server: it ends at a line break.
std::string one_line_arg(const char *text)
{
    std::string s = text ? text : "";
    s.resize(s.find_first_of("\r\n") == std::string::npos ? s.size() : s.find_first_of("\r\n"));
    return s;
}

} // namespace

namespace console
{

// ---- The remembered account

void api_rememberme(const char *)
{
    // The typed account when both parts were typed, else the running one.
    if (get_temp_nick()[0] && get_temp_password()[0]) {
        set_username(get_temp_nick());
        set_password(get_temp_password());
    }
    store_login_info_s(get_master_nick(), get_master_password(), true);
    console_print("Your account is remembered!", 4);
}
void api_forgetme(const char *)
{
    store_login_info_s("", "", false);
    console_print("Your account is forgotten! Next time you launch the game you'll need to log in "
                  "again.",
                  4);
}

// ---- Connection and room commands

void api_spec(const char *)
{
    net_send_spec();
    chat("joining spectators");
}

void api_emote(const char *arg)
{
    if (online()) {
        send_line(va("emote %s\n", one_line_arg(arg).c_str()));
        return;
    }
    char text[33];
    n_strncpyz(text, arg ? arg : "", sizeof text);
    int player = get_gamestate()->selected_player;
    set_emote(player >= 0 ? player : 0, text, 10);
    play_shout();
}

void api_enter(const char *)
{
    net_send_enter();
}

void api_pass(const char *arg)
{
    net_send_pass(arg ? arg : "");
}
// The player name, then the rest of the line after the blanks that follow.
void api_whisper_cmd(const char *arg)
{
    const char *p = skip_blanks(arg ? arg : "");
    char name[32] = "";
    int len = 0;
    while (p[len] && p[len] != ' ' && p[len] != '\t')
        len++;
    n_strncpyz(name, std::string(p, (size_t)len).c_str(), sizeof name);
    char text[256];
    n_strncpyz(text, skip_blanks(p + len), sizeof text);
    net_send_whisper(name, text);
}

void api_connect(const char *arg)
{
    char host[256] = "", ignored[256] = "";
    int port = 22000;
    if (!arg || sscanf(arg, "%255s %i %255s", host, &port, ignored) < 1)
        return;
    matchmake_client_disconnect();
    // A name is looked up by the connection off the frame loop; only a
    // text that cannot be a host is refused here.
    if (strpbrk(host, ":/\\\"") || (int)strlen(host) > 200) {
        chat(va("Error: invalid url %s", host));
        chat("Usage: /connect <url port>");
        return;
    }
    net_connect(va("%s:%i", host, port));
}

void api_reconnect(const char *)
{
    matchmake_client_disconnect();
    char address[256];
    n_strncpyz(address, net_last_connected(), sizeof address);
    if (address[0])
        net_connect(address);
}

} // namespace console

void api_join(const char *arg)
{
    net_connect_lobby(arg ? arg : "");
}
