/*
 * Carries out the slash commands that reach beyond the local match: rooms, matchmaking, accounts,
 * chat tabs, buddies, room operations, custom files and the shop. A typical handler cuts its text
 * into words or one line, checks it, then changes local state, sends a line to the server or
 * starts a download, and reports through chat(). Some work ends later: /list prints from the
 * browser's refresh callback, and a login check gets its answer in a callback too. That callback
 * may leave a retry in retry_user, retry_password and retry_at, which is carried out only if
 * console_online_poll keeps being called.
 */
#include "kv_console_online.h"
#include "kv_console_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

#include "camera.h"
#include "dirfiles.h"
#include "downloader.h"
#include "gui/coregui.h"
#include "kv_browser.h"
#include "kv_buddy.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_game.h"
#include "kv_ignore.h"
#include "kv_lobby.h"
#include "kv_login.h"
#include "kv_matchmake.h"
#include "kv_money.h"
#include "kv_shout.h"
#include "kv_sound.h"
#include "kv_network.h"
#include "matchmake_client.h"
#include "platform.h"
#include "player_customs.h"
#include "rules.h"
#include "sdl.h"
#include "simloop.h"
#include "string_util.h"
#include "struct.h"
#include "textinput.h"
#include "urlencode.h"
#include "util.h"

namespace
{

using console::online;
using console::read_words;

// Goes through console_print, so replies land in the redirect file while one is open.
void chat(const char *text, int type = 4)
{
    console_print(text, type);
}

// "<format with one %s>" with the argument made one line.
void send_arg(const char *format, const char *text)
{
    // The format must hold exactly one %s and nothing else to fill in. The argument takes at most
    // 511 bytes, which leaves room in the 600-byte line for the command word and the line end.
    char a[512];
    side_line_arg(text, a, sizeof a);
    char line[600];
    snprintf(line, sizeof line, format, a);
    net_send_line(line);
}

void print_rooms(Browser *b)
{
    // The total adds up only rooms with details: a "No Connection.." row shows a player count that
    // is not in the sum. Both kinds of row are counted for the number of chat lines.
    int total = 0, count = 0;
    for (int i = 0; i < b->get_num_servers(); i++) {
        server_data_t s;
        if (!b->get_server(i, &s))
            continue;
        if (s.has_details) {
            chat(va("%s %i/%i %s", s.room, s.num_players, s.max_players, s.desc));
            total += s.num_players;
        } else {
            chat(va("#%i %s %i/%i No Connection..", s.index + 1, s.address, s.num_players,
                    s.max_players));
        }
        count++;
    }
    chat(va("# concurrent users : %i", total));
    set_chat_lines(count);
}

// The login check that could not reach the web host: tried again later.
std::string retry_user, retry_password;
// Zero means that no retry is waiting; otherwise the time from which console_online_poll may start
// it.
time_t retry_at = 0;
// How many more checks may follow a failed one. api_login sets it, and a definite answer, accepted
// or refused, drops it to 0.
int retries_left = 0;

void run_login_check(const std::string &user, const std::string &password,
                     const std::string &old_nick, const std::string &old_password)
{
    // The strings are captured by value, because the answer can come when the caller's own are
    // gone. Result 0 is accepted and 1 is refused, which puts the pair passed as old back in use.
    // Any other result says nothing about the password, so the pair in use stays.
    http_login_async(user.c_str(), password.c_str(), 5,
                     [user, password, old_nick, old_password](int result) {
                         if (result == 0) {
                             is_logged_in = 1;
                             retries_left = 0;
                         } else if (result == 1) {
                             is_logged_in = 0;
                             set_temp_nick(old_nick.c_str());
                             set_temp_password(old_password.c_str());
                             retries_left = 0;
                         } else {
                             // Not verified: never taken as accepted.
                             is_logged_in = 0;
                             // Starting from 3, this allows three more checks, each at least 30
                             // seconds after the failure before it. The message below appears
                             // after each failure, also when no retry follows.
                             if (retries_left > 0) {
                                 retries_left--;
                                 retry_user = user;
                                 retry_password = password;
                                 retry_at = time(nullptr) + 30;
                             }
                             chat("Login not verified: the account service could not be "
                                  "reached");
                         }
                     });
}

} // namespace

// ---- Rooms and servers

void api_list(const char *)
{
    Browser *b = get_browser();
    if (!b)
        return;
    // Registered before the refresh starts, so a quick answer finds it in place. The callback
    // ignores its flag and prints the rooms the browser holds, whatever the outcome.
    b->on_refreshed([b](bool) { print_rooms(b); });
    b->refreshMaster();
}

void api_refresh(const char *)
{
    chat("refreshing server list");
    browser_refresh();
}

void api_search(const char *arg)
{
    // Searches the room list as the browser holds it now, without a refresh. Both sides are put in
    // lower case and a part of a name is enough, so "UK" finds "Uke". "*" matches each name, and
    // so does an empty needle, since an empty string is found in any text.
    char what[256] = "";
    side_line_arg(arg, what, sizeof what);
    chat(va("Searching for %s", what));
    Browser *b = get_browser();
    if (!b)
        return;
    std::string needle = what;
    for (char &c : needle)
        c = (char)tolower((unsigned char)c);
    bool all = needle == "*";
    int found = 0;
    for (int i = 0; i < b->get_num_servers(); i++) {
        server_data_t s;
        if (!b->get_server(i, &s))
            continue;
        // The names of a room end at the first empty one, or after 32.
        for (int k = 0; k < 32 && s.clients[k][0]; k++) {
            std::string name = s.clients[k];
            for (char &c : name)
                c = (char)tolower((unsigned char)c);
            if (all || name.find(needle) != std::string::npos) {
                chat(va("%s %s", s.room, s.clients[k]));
                found++;
            }
        }
    }
    if (found > 0)
        set_chat_lines(found + 2);
}

void api_matchmake(const char *arg)
{
    char w[8][256];
    int n = read_words(arg, w, 8);
    matchmake_t *m = get_matchmake();
    if (n == 0) {
        chat("Usage: /matchmake help - show commands");
        return;
    }
    if (!strcmp(w[0], "help")) {
        chat("/matchmake <pause|continue|disconnect>");
        chat("/matchmake <grappling|kicking|striking|all> <ranked|unranked> <pause|continue>");
        return;
    }
    if (!strcmp(w[0], "disconnect")) {
        matchmake_client_disconnect();
        return;
    }
    // As the first word, pause and continue make the rest of the line count for nothing: "pause
    // ranked" only pauses, while "ranked pause" reaches the word loop and does both.
    if (!strcmp(w[0], "pause")) {
        m->paused = 1;
    } else if (!strcmp(w[0], "continue")) {
        m->paused = 0;
    } else if (!strcmp(w[0], "on")) {
        // Takes three plain numbers. Words that were not given are empty and atoi makes them 0, so
        // "on 3" means mod_type 3, ranked 0 and paused 0.
        m->mod_type = atoi(w[1]);
        m->ranked = atoi(w[2]);
        m->paused = atoi(w[3]);
    } else {
        // The words are applied to a copy, so an unknown one leaves the settings untouched and
        // nothing is sent. Styles are bits added to those already set: from mod_type 1, "kicking
        // ranked" gives mod_type 3 and ranked 2. "all" goes back to 0, and a style named after it
        // starts from there.
        matchmake_t next = *m;
        for (int i = 0; i < n; i++) {
            const char *x = w[i];
            if (!strcmp(x, "pause"))
                next.paused = 1;
            else if (!strcmp(x, "continue"))
                next.paused = 0;
            else if (!strcmp(x, "grappling"))
                next.mod_type |= 1;
            else if (!strcmp(x, "kicking"))
                next.mod_type |= 2;
            else if (!strcmp(x, "striking"))
                next.mod_type |= 4;
            else if (!strcmp(x, "fun"))
                next.mod_type |= 8;
            else if (!strcmp(x, "all"))
                next.mod_type = 0;
            else if (!strcmp(x, "ranked"))
                next.ranked = 2;
            else if (!strcmp(x, "unranked"))
                next.ranked = 0;
            else {
                chat(va("Unknown parameter %s", x));
                return;
            }
        }
        *m = next;
    }
    // Reached only after the settings were written; help, disconnect and the error cases have
    // returned before.
    net_matchmake_update();
}

namespace
{

// The common body of /lobby and /gameserver, where the flag picks the set of functions to call. An
// unknown first word is passed over without a message.
void service_command(const char *arg, const char *command, const char *what, bool lobby)
{
    char w[8][256];
    int n = read_words(arg, w, 8);
    if (n == 0) {
        chat(va("Usage: /%s help - show commands", command));
        return;
    }
    // Builds the text anew at each call, so what is printed after scan or use describes the state
    // at that moment.
    auto line = [lobby]() {
        return lobby ? lobby_to_string(lobby_get(0)) : gameserver_to_string(gameserver_get(0));
    };
    if (!strcmp(w[0], "help")) {
        chat(va("/%s scan - scan %s", command, what));
        chat(va("/%s use <index> - use %s", command, lobby ? "lobby" : "game server"));
        chat(va("/%s list - list %s", command, what));
    } else if (!strcmp(w[0], "scan")) {
        if (lobby)
            lobby_scan();
        else
            gameserver_scan();
        chat(line());
    } else if (!strcmp(w[0], "use")) {
        // Index 0 is the only one accepted. A missing word or one that is not a number also
        // becomes 0, so a plain "use" selects that entry.
        if (atoi(w[1]) != 0)
            chat("invalid index");
        else if (lobby)
            lobby_set_current(0);
        else
            gameserver_set_current(0);
        chat(line());
    } else if (!strcmp(w[0], "list")) {
        chat(line());
    }
}

} // namespace

void api_lobby(const char *arg)
{
    service_command(arg, "lobby", "lobbies", true);
}

void api_gameserver(const char *arg)
{
    service_command(arg, "gameserver", "game servers", false);
}

// ---- Chat tabs and the history

void api_history(const char *)
{
    // Stops at the first empty entry, which relies on peek_lifo leaving line empty once there is
    // nothing more; 1024 is the upper bound.
    for (int n = 0; n < 1024; n++) {
        char line[256];
        history_queue.peek_lifo(line, sizeof line, n);
        if (!line[0])
            break;
        chat(line);
    }
}

void api_addtab(const char *arg)
{
    // Without a coregui the number is -1, which ends in the same message as a refusal by addTab.
    // The number addTab returns is also used for the chat's own tab data, so window and chat mean
    // the same tab.
    int tab = coregui ? coregui->addTab(arg ? arg : "") : -1;
    if (tab < 0) {
        chat("no more tabs available");
        return;
    }
    set_chat_tab(tab);
    coregui->selectTab(tab);
    set_chat_tab_caption(tab, arg ? arg : "");
    set_chat_tab_type(tab, 4);
    clear_chat_tab(tab);
}

void api_closetab(const char *)
{
    int tab = get_chat_tab();
    if (tab == 0) {
        chat("main tab can't be closed");
        return;
    }
    // Other tab numbers, or having no coregui, make the command do nothing.
    if (tab >= 1 && tab <= 7 && coregui)
        coregui->closeTab(tab);
}

// ---- Account

void api_login(const char *arg)
{
    char user[256] = "", password[256] = "";
    if (arg)
        sscanf(arg, "%255s %255s", user, password);
    // The former pair is read before it is overwritten, because a refusal by the account service
    // has to bring it back. The new pair is in use at once, and a connected server gets the login
    // without waiting for the web check.
    std::string old_nick = get_temp_nick(), old_password = get_temp_password();
    set_temp_nick(user);
    set_temp_password(password);
    if (net_is_connected())
        net_send_login(user, password);
    // Must be set before the check starts, since its callback reads the number to decide on a
    // retry.
    retries_left = 3;
    run_login_check(user, password, old_nick, old_password);
}

void console_online_poll()
{
    // A retry that falls due while another check is running is kept and taken up by a later poll.
    if (retry_at == 0 || time(nullptr) < retry_at || login_check_running())
        return;
    // Cleared first, so the next poll does not start the same retry again. If this check fails
    // too, its callback sets a new time while retries are left.
    retry_at = 0;
    std::string nick = get_temp_nick(), pw = get_temp_password();
    run_login_check(retry_user, retry_password, nick, pw);
}

void api_download(const char *arg)
{
    char name[256] = "";
    side_line_arg(arg, name, sizeof name);
    // ".kvm" anywhere in the name makes it a mod, fetched by the part before it: "judo.kvm" asks
    // for "judo". Anything else is taken for a player, and the account's own nick has a download
    // call of its own.
    if (const char *ext = strstr(name, ".kvm")) {
        chat(va("Downloading mod %s", name));
        std::string world(name, (size_t)(ext - name));
        downloader_fetch_mod(world.c_str());
        return;
    }
    char clan[256], lower[256];
    split_nick_lower(name, sizeof lower, clan, lower);
    chat(va("Downloading customs for %s", name));
    if (strcmp(lower, get_master_nick_clean()) == 0)
        downloader_fetch_me(lower);
    else
        downloader_fetch_user(lower);
}

// ---- Buddies and the ignore list

void api_add_buddy(const char *arg)
{
    char name[64] = "";
    side_line_arg(arg, name, sizeof name);
    // Result 2 means the name was there already; then the list is not saved, as nothing changed.
    if (buddy_add(name, -1, -1, 0, 0) == 2) {
        chat(va("%s is already in your buddies list.", name));
        return;
    }
    chat(va("%s was added to your buddies list.", name));
    buddy_save();
}

void api_remove_buddy(const char *arg)
{
    char name[64] = "";
    side_line_arg(arg, name, sizeof name);
    if (buddy_remove(name, 0) != 0) {
        chat(va("%s is not in your buddies list.", name));
        return;
    }
    chat(va("%s was removed from your buddies list.", name));
    buddy_save();
}

void api_list_buddy(const char *)
{
    int n = buddy_list_get_size();
    if (n == 0) {
        chat("You didn't add any buddy yet. Use /addbuddy or /ab to add one.");
        chat("e.g.: /addbuddy uke");
        return;
    }
    chat("Your buddies:");
    // The walk keeps its position inside the buddy list, not here, so the loop body must not start
    // another walk.
    for (const char *b = buddy_list_get_first(); b; b = buddy_list_get_next())
        chat(b);
    // One line for the heading and one for each name: 5 buddies need 6. The number of lines is
    // only ever raised, so a larger chat stays as it is.
    if (get_cur_num_chats() < n + 1)
        set_chat_lines(n + 1);
}

void api_ignore(const char *arg)
{
    char w[8][256];
    int n = read_words(arg, w, 8);
    // "add" or "remove" without a name fails its n >= 2 test and ends at the usage line. Only the
    // second word is used as the name; further words are ignored.
    if (n >= 1 && !strcmp(w[0], "help")) {
        chat("/ignore add <name>");
        chat("/ignore remove <name>");
        chat("/ignore list - list all ignored");
    } else if (n >= 2 && !strcmp(w[0], "add")) {
        if (ignore_ismember(w[1])) {
            chat(va("%s is already in your ignore list.", w[1]));
        } else {
            ignore_add(w[1]);
            chat(va("%s was added to your ignore list.", w[1]));
        }
    } else if (n >= 2 && !strcmp(w[0], "remove")) {
        if (ignore_ismember(w[1])) {
            ignore_remove(w[1]);
            chat(va("%s was removed from your ignore list.", w[1]));
        } else {
            chat(va("%s is not in your ignore list.", w[1]));
        }
    } else if (n >= 1 && !strcmp(w[0], "list")) {
        for (const ignore_t &e : ignore_get_list())
            chat(e.name);
    } else {
        chat("Usage: /ignore help - show commands");
    }
}

// ---- The player pop-up's room operations

namespace
{

// When not online, the command is dropped without a message, unlike op, deop and stats, which call
// send_arg directly.
void online_arg(const char *format, const char *text)
{
    if (online())
        send_arg(format, text);
}

} // namespace

void api_kick(const char *t) { online_arg("kick %s\n", t); }
void api_mute(const char *t) { online_arg("mute %s\n", t); }
void api_unmute(const char *t) { online_arg("unmute %s\n", t); }
void api_fspec(const char *t) { online_arg("fspec %s\n", t); }
void api_fenter(const char *t) { online_arg("fenter %s\n", t); }
void api_fknock(const char *t) { online_arg("fknock %s\n", t); }
void api_nudge_up(const char *t) { online_arg("nudgeup %s\n", t); }
void api_nudge_down(const char *t) { online_arg("nudgedown %s\n", t); }

void api_spec_all(const char *)
{
    if (online())
        net_send_line("specall\n");
}

void api_scramble(const char *)
{
    if (online())
        net_send_line("scramble\n");
}

void api_whisper(const char *text)
{
    if (!online())
        return;
    const char *p = text ? text : "";
    while (*p == ' ' || *p == '\t')
        p++;
    // Splits at the first blank: "uke  hello there" gives the name "uke" and the message "hello
    // there". The message starts after the whole first word, even when that word is cut to the 31
    // bytes name can hold.
    size_t len = strcspn(p, " \t");
    char name[32];
    n_strncpyz(name, std::string(p, len).c_str(), sizeof name);
    const char *rest = p + len;
    while (*rest == ' ' || *rest == '\t')
        rest++;
    char msg[256];
    n_strncpyz(msg, rest, sizeof msg);
    net_send_whisper(name, msg);
}

// Sent whatever the game type, as the pop-up gives them; with no
// connection they are a lost connection like any failed send.
void api_op(const char *t) { send_arg("op %s\n", t); }
void api_deop(const char *t) { send_arg("deop %s\n", t); }
void api_stats(const char *t) { send_arg("stats %s\n", t); }

// ---- Shouts, files, items, flames and the shop

void api_shout(const char *arg)
{
    char text[256];
    side_line_arg(arg, text, sizeof text);
    float focus[3], perp[3];
    dsGetCameraLookAtFocus(focus, 4.0f);
    dsGetCameraVectorPerp(perp);
    // Online the shout is only sent, with the camera's point and direction in the line; pushing
    // and playing it directly is left to the offline path, which stamps it with the current frame.
    if (online()) {
        shout_t s = {};
        memcpy(s.point, focus, sizeof s.point);
        memcpy(s.direction, perp, sizeof s.direction);
        net_send_line(get_shout_str(text, &s));
        return;
    }
    push_shout(text, focus, perp, get_gamestate()->frame_tick);
    play_shout();
}

void api_dir_list(const char *arg)
{
    // Each array is one byte larger than its width in the sscanf format, for the terminator.
    char name[257] = "", ext[9] = "";
    if (arg)
        sscanf(arg, "%256s %8s", name, ext);
    if (!name[0]) {
        chat("Usage: /dir <username> [*|ogg|tga|wav|dat|obj]");
        return;
    }
    if (!path_is_safe(name, true)) {
        chat(va("Invalid player name %s", name));
        return;
    }
    std::string folder = std::string("custom/") + name;
    // "tga" becomes ".tga"; no extension or "*" gives an empty suffix, which lets all files
    // through.
    std::string suffix = ext[0] && strcmp(ext, "*") != 0 ? std::string(".") + ext : "";
    int found = 0;
    KVDIR *d = kvdata_opendir(folder.c_str());
    while (struct dirent *e = kvdata_readdir(d)) {
        std::string f = e->d_name;
        if (f == "." || f == "..")
            continue;
        // Compares the end of the name, with letter case: "head.tga" is tested against ".tga" from
        // position 4. The length test has to come first, because the unsigned subtraction would
        // wrap around for a shorter name.
        if (!suffix.empty() &&
            (f.size() < suffix.size() || f.compare(f.size() - suffix.size(), suffix.size(), suffix)))
            continue;
        chat(f.c_str());
        found++;
    }
    kvdata_closedir(d);
    // The closing count needs a line too, hence one more than the files found.
    if (found >= get_cur_num_chats())
        set_chat_lines(found + 1);
    chat(va("Found %i files", found));
}

void api_load_player(const char *arg)
{
    int slot = -1;
    char name[256] = "";
    if (!arg || sscanf(arg, "%i %255s", &slot, name) < 2)
        return;
    // The slot counts from 0 and must lie below both the rules' number of players and
    // MAX_FIGHTERS. A bad slot, like a missing argument, ends the command without a message.
    if (slot < 0 || slot >= get_gamerules()->numplayers || slot >= MAX_FIGHTERS)
        return;
    if (!path_is_safe(name, true)) {
        chat(va("Invalid player name %s", name));
        return;
    }
    // The account's balance belongs to the account, not to the figure.
    money_t kept = *get_moneys();
    player_load(slot, name);
    *get_moneys() = kept;
}

void api_load_gui(const char *arg)
{
    char name[256] = "";
    side_line_arg(arg, name, sizeof name);
    if (!path_is_safe(name, true)) {
        chat(va("Invalid player name %s", name));
        return;
    }
    player_load_gui(name);
}

void api_cache_flames(const char *)
{
    // The cache is fetched anew; its arrival drops the records read from
    // the old one (api_load_flame_deferred).
    remove("data/flames.dat");
    // flames_pending is not set here, so the arrival changes no player's flames unless a
    // /loadflame is waiting as well. A /loadflame typed before the new file is there finds none
    // and starts to wait itself.
    chat("Downloading flames cache.");
    downloader_fetch_flames();
}

void api_refresh_shop(const char *)
{
    chat("Refreshing kavoshop.");
    downloader_fetch_shop_list();
}

namespace
{

// The shop's overlay page for the account. The account's password (or its
// digest) never goes into an address: the page asks for the login itself.
void open_overlay(const std::string &redir)
{
    if (!web_host()[0]) {
        chat("The shop page needs the setting webhost");
        return;
    }
    char user[256];
    // Encoded so that a blank or "&" in the nick stays inside its own parameter.
    url_encode(user, get_master_nick_clean(), sizeof user);
    std::string url = std::string(web_host()) + "/kavo_overlay.php?username=" + user + "&redir=" + redir;
    platform_open_url(url.c_str());
}

bool logged_in()
{
    // Tests only that a nick is set; is_logged_in, the result of the web check, plays no part.
    return get_master_nick()[0] != 0;
}

} // namespace

void api_inventory(const char *)
{
    if (!logged_in()) {
        chat("Please log in to view inventory");
        return;
    }
    open_overlay("kavo_inventory.php");
}

void api_buy_item(const char *arg)
{
    if (!logged_in()) {
        chat("Please log in to make purchase.");
        return;
    }
    // A missing argument, text that is not a number, zero and negative numbers all fail the one
    // test below.
    int id = arg ? atoi(arg) : 0;
    if (id < 1) {
        chat("Invalid item id.");
        return;
    }
    open_overlay(va("kavo_shop.php?action=buy&item=%i", id));
}

void api_multi_buy_item(const char *arg)
{
    if (!logged_in()) {
        chat("Please log in to make purchase.");
        return;
    }
    int count = 0;
    char list[512] = "";
    // The list ends at the first blank, so the ids are joined by commas alone, as in "3 12,7,9".
    if (!arg || sscanf(arg, "%i %511s", &count, list) < 2 || count < 1) {
        chat("Invalid item count.");
        return;
    }
    if (count >= 11) {
        chat("Too much items.");
        return;
    }
    const char *p = list;
    for (int i = 0; i < count; i++) {
        // Digits are taken only while id is below 100000000, so it ends at 999999999 at most and
        // fits even a 32-bit long. A longer number leaves a digit where a comma or the end is
        // expected and is refused there.
        long id = 0;
        while (*p >= '0' && *p <= '9' && id < 100000000)
            id = id * 10 + (*p++ - '0');
        if (*p != ',' && *p != 0) {
            chat(va("Invalid seperator used. (%c)", *p));
            return;
        }
        // Also catches a list with fewer ids than the count says: for "3 12,7" the third round
        // stands on the terminator, reads no digit and reports "(0 at 2)".
        if (id <= 0) {
            chat(va("Invalid item id. (%i at %i)", (int)id, i));
            return;
        }
        // Steps over a comma but never over the terminator, so the remaining rounds cannot run
        // past the end of the list.
        if (*p)
            p++;
    }
    open_overlay(va("kavo_shop.php?action=multibuy&items=%s", list));
}
