// The game server's lines about the connection, the room and its people,
// chat, the players' items and the account.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <lua.hpp>

#include "downloader.h"
#include "kv_bout.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_ignore.h"
#include "kv_money.h"
#include "kv_network.h"
#include "kv_rpg.h"
#include "kv_shout.h"
#include "kv_sound.h"
#include "kv_spectator.h"
#include "lua_wrapper.h"
#include "network.h"
#include "options.h"
#include "player_customs.h"
#include "protocol_handlers.h"
#include "reward_client.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

namespace
{

// The payload cut to size - 1 characters (a missing one is empty text).
const char *payload_copy(const char *payload, char *buf, int size)
{
    n_strncpyz(buf, payload ? payload : "", size);
    return buf;
}

// Text from the server for one line of the client: it ends at a CR or LF.
char *one_line(char *text)
{
    // Without a line break strcspn gives the full length, so the zero lands on the existing
    // terminator. The text is cut in place and must therefore be writable.
    text[strcspn(text, "\r\n")] = 0;
    return text;
}

// Works on a copy in the caller's buffer, which has to stay alive as long as the returned text is
// in use. Some callers cast the const away and cut the result further.
const char *cleaned(const char *payload, char *buf, int size)
{
    payload_copy(payload, buf, size);
    return safe_clean(buf);
}

// The chat counterpart of cleaned, used for text that people wrote: say, emote and disconnect
// lines.
const char *cleaned_chat(const char *payload, char *buf, int size)
{
    payload_copy(payload, buf, size);
    return safe_clean_chat(buf);
}

void main_chat(const char *text, int type)
{
    push_chat_message(main_tab, text, type);
}

} // namespace

// The non-empty cells of a tab- or newline-separated list, each cut to
// 31 characters, at most max.
static int list_cells(const char *payload, char (*cells)[32], int max)
{
    int n = 0;
    const char *p = payload ? payload : "";
    // For example "Ann\t\tBob\r\n" gives two cells: the empty one between the tabs and the one
    // between CR and LF have length 0 and are skipped.
    while (*p && n < max) {
        size_t len = strcspn(p, "\t\r\n");
        if (len > 0) {
            // A 40-character cell keeps its first 31 characters plus the terminator. p still
            // advances by all 40, so the cut-off tail does not turn up as a cell of its own.
            size_t k = len < 31 ? len : 31;
            memcpy(cells[n], p, k);
            cells[n][k] = 0;
            n++;
        }
        p += len;
        // At the end of the text there is no separator to step over; moving on would read past the
        // terminator.
        if (*p)
            p++;
    }
    return n;
}

// ---- Connection

void cmd_net_kavoslam(int, int n, const char *)
{
    // 31 and below answers with the login; 32 and above shows the message and closes the
    // connection.
    if (n < 32) {
        net_send_game_server_login();
        return;
    }
    const char *site = net_update_site();
    if (site[0])
        main_chat(va("Wrong version. Get the current version at %s", site), 4);
    else
        main_chat("Wrong version. Please update the game.", 4);
    net_close();
}

void cmd_net_id(int, int n, const char *)
{
    set_net_id(n);
}

void cmd_net_server(int, int, const char *payload)
{
    char first[256] = "", name[17] = "";
    // The widths leave room for the terminators. Both words have to be present, and the first is
    // read just to reach the room name behind it.
    if (payload && sscanf(payload, "%255s %16s", first, name) == 2)
        set_room_name(name);
}

void cmd_net_info(int, int, const char *payload)
{
    int values[16];
    // values is uninitialised until parse_int fills it, so the count is tested before values[0] is
    // read.
    if (payload && parse_int(payload, 16, values) >= 1)
        set_room_max_client(values[0]);
}

void cmd_net_connect(int, int, const char *)
{
    main_chat("Player connected", 1);
}

void cmd_net_disconnect(int, int n, const char *payload)
{
    char buf[256];
    const char *text = cleaned_chat(payload, buf, sizeof buf);
    main_chat(text, 1);
    // Closed tabs carry id -1 and the matchmaking tab -2: only a net id.
    int tab = n > 0 ? get_chat_tab_id(n) : -1;
    // The main tab already has the line, so it is excluded here to keep the text from appearing
    // twice.
    if (tab >= 0 && tab != main_tab)
        push_chat_message(tab, text, 1);
}

void cmd_net_disconnected(int, int, const char *payload)
{
    char buf[256];
    // The const_cast is valid because payload_copy returns the local, writable buf.
    set_disconnect_message(one_line(const_cast<char *>(payload_copy(payload, buf, sizeof buf))));
}

void cmd_net_kick(int, int, const char *payload)
{
    // Two copies are needed: the chat line is a cleaned one, while the disconnect message is made
    // from the payload as it came.
    char buf[256], raw[256];
    main_chat(cleaned(payload, buf, sizeof buf), 1);
    net_close();
    payload_copy(payload, raw, sizeof raw);
    // Set after net_close, so nothing the close does can replace the server's reason.
    set_disconnect_message(one_line(raw));
}

void cmd_net_forward(int, int, const char *payload)
{
    char address[256] = "";
    if (!payload || sscanf(payload, "%255s", address) != 1)
        return;
    // The new server gets the login line: only a host this client already
    // trusts may be named.
    if (!net_forward_allowed(address)) {
        main_chat(va("Refused to move to the server %s: not a known game host", address), 4);
        return;
    }
    // The present host is read before the new connection starts, because net_connect_forward is
    // given both addresses.
    char previous[300];
    net_get_host(previous, sizeof previous);
    net_connect_forward(address, previous);
}

void cmd_net_join(int, int, const char *payload)
{
    char buf[256];
    // A missing payload becomes empty text and still reaches net_connect_lobby.
    net_connect_lobby(cleaned(payload, buf, sizeof buf));
}

void cmd_net_echo(int, int, const char *payload)
{
    // Short payloads have no character 1500.
    size_t len = payload ? strnlen(payload, 1501) : 0;
    // The test passes when character 1499 is an A and character 1500 a newline, so the line must
    // have come through at least 1501 characters long. A missing payload has length 0 and fails
    // without being read.
    if (len > 1500 && payload[1500] == '\n' && payload[1499] == 'A')
        push_chat_message(get_chat_tab(), "echo test succeded", 1);
    else
        push_chat_message(get_chat_tab(), "echo test failed\n", 4);
}

void cmd_net_run(int, int, const char *payload)
{
    char buf[256];
    // The console refuses every command a server may not run.
    parse_api_cmd(one_line(const_cast<char *>(cleaned(payload, buf, sizeof buf))), CONSOLE_SERVER);
}

void cmd_net_announce(int, int n, const char *payload)
{
    // Calls the script function announce_callback(n, payload) if the scripts define one. With no
    // Lua state or no such function the line has no effect, and the stack is left as it was found.
    DIRodAvoruvo *lw = get_lua_wrapper();
    lua_State *L = lw ? lw->getLuaState() : nullptr;
    if (!L)
        return;
    // Raw: a script's metatable on _G must not raise outside a protected call.
    lua_pushliteral(L, "announce_callback");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // Arguments go on the stack in call order, above the function. lua_pcall removes all three,
    // leaving nothing on success and one error value on failure, which is popped below.
    lua_pushinteger(L, n);
    lua_pushstring(L, payload ? payload : "");
    int status;
    {
        // The inner block ends the ScriptRun's life right after the call, before the error is
        // looked at.
        ScriptRun run;
        status = lua_pcall(L, 2, 0, 0);
    }
    if (status != 0) {
        // A script can raise a value that is not a string, such as a table; lua_tostring then
        // gives null.
        const char *err = lua_tostring(L, -1);
        fprintf(stderr, "error running function `%s': %s\n", "announce_callback",
                err ? err : "(no message)");
        lua_pop(L, 1);
    }
}

void cmd_net_quest(int, int, const char *payload)
{
    if (!options[OPT_NEWMENU].value)
        return;
    char arg[256];
    payload_copy(payload, arg, sizeof arg);
    // The server's text is only the script's argument: one line after the
    // fixed script name.
    api_load_script2(va("system/quest_popup.lua %s", safe_clean(one_line(arg))));
}

void cmd_net_timestamp(int, int, const char *payload)
{
    char name[256] = "";
    long long stamp = -1;
    // One field is enough: a line with just a name keeps the stamp at -1. The %lli conversion also
    // takes hexadecimal with 0x and octal with a leading 0.
    if (!payload || sscanf(payload, "%255s %lli", name, &stamp) < 1)
        return;
    // A name without a tab of its own puts the stamp on the main tab.
    int tab = chat_tab_exist(name);
    set_current_message_timestamp(tab >= 0 ? tab : main_tab, stamp);
}

void cmd_net_ugc(int, int n, const char *payload)
{
    char line[1024];
    // An n of -1 means there is nothing to queue, whatever the payload says.
    if (n == -1 || !payload)
        return;
    // The download queue checks the target path itself.
    downloader_push_ugc(one_line(const_cast<char *>(payload_copy(payload, line, sizeof line))));
}

// These handlers take their lines and do nothing with them.
void cmd_net_specs(int, int, const char *) {}
void cmd_net_kavolobby(int, int, const char *) {}
void cmd_net_tex(int, int, const char *) {}
void cmd_net_text(int, int, const char *) {}
void cmd_net_steam(int, int, const char *) {}
void cmd_net_addfriend(int, int, const char *) {}
void cmd_net_steamids(int, int, const char *) {}
void cmd_net_rpg_strength(int, int, const char *) {}
void cmd_net_rpg_speed(int, int, const char *) {}
void cmd_net_rpg_dm_thresh(int, int, const char *) {}

// ---- Room, people and ranks

void cmd_net_clients(int, int n, const char *payload)
{
    if (n != 2 || !payload)
        return;
    // Zero-filled, so both cells are terminated text before split_tab writes to them.
    char cells[2][SPLIT_TAB_CELL] = {};
    if (split_tab(payload, cells, 0, 2) < 2)
        return;
    for (int i = 0; i < 2; i++) {
        one_line(cells[i]);
        // This call comes before the path check below, which reads the nick stored in the player
        // and not the cell from the line. A non-zero result skips the item load for this player
        // and goes on with the other.
        if (set_player_name(i, cells[i]) != 0)
            continue;
        // The name names the player's item folder.
        if (!path_is_safe(get_player(i)->nick, true)) {
            fprintf(stderr, "Refused item folder for player name %s\n", cells[i]);
            continue;
        }
        player_load(i, cells[i]);
    }
}

void cmd_net_users(int, int n, const char *payload)
{
    Spectator *users = get_users();
    // n is the place in the list where this line's names begin, so it must be a valid index.
    if (!users || n < 0 || n >= NUM_SPECTATORS)
        return;
    // A long list can come in several lines. Line n = 0 starts it afresh; a line with n = 20 and 5
    // names then fills entries 20 to 24 and makes the count 25.
    if (n == 0)
        users->clear();
    char cells[NUM_SPECTATORS][32] = {};
    // The limit is the room left behind n, so n + i stays inside the names array.
    int reached = list_cells(payload, cells, NUM_SPECTATORS - n);
    for (int i = 0; i < reached; i++)
        n_strncpyz(users->names[n + i], cells[i], sizeof users->names[0]);
    get_gamestate()->num_users = n + reached;
}

void cmd_net_bout(int, int n, const char *payload)
{
    rank_t r;
    memset(&r, 0, sizeof r);
    // Set after the memset, since 0 would look like a real id. A value still at -1 after parsing
    // means that the line named nobody.
    r.net_id = -1;
    parse_bout_str(payload, &r);
    get_achievement_str(r.achievements, sizeof r.achievement_mark, r.achievement_mark);
    set_bout(n, &r);
    // An entry without a person, while there are fewer bouts than the match has players, sends the
    // match back to frame 0.
    if (r.net_id == -1 && get_gamestate()->num_bouts < get_worldstate()->num_players)
        rewind_match(0);
}

void cmd_net_matchmake_streak(int, int n, const char *payload)
{
    rank_t r;
    // Zeroed first, so fields the parser leaves alone do not hold stack garbage.
    memset(&r, 0, sizeof r);
    parse_matchmake_streak_str(payload, &r);
    set_matchmake_streak(n, &r);
}

void cmd_net_specstate(int, int, const char *payload)
{
    Spectator *spec = get_spectator();
    if (!spec)
        return;
    // The line replaces the whole list, so an empty payload leaves no spectators and a count of 0.
    spec->clear();
    char cells[NUM_SPECTATORS][32] = {};
    // Cells past the list's 32 entries are dropped.
    int count = list_cells(payload, cells, NUM_SPECTATORS);
    for (int i = 0; i < count; i++) {
        // Defaults for a cell that does not begin with a number: no flags and an empty name.
        int flags = 0;
        char name[32] = "";
        sscanf(cells[i], "%i %31s", &flags, name);
        n_strncpyz(spec->names[i], name, sizeof spec->names[0]);
        // Bit k of the number becomes flag k: "5 Ann" sets flags 0 and 2 and clears the rest.
        for (int k = 0; k < SPECTATOR_FLAGS; k++)
            spec->flags[i][k] = (flags >> k) & 1;
    }
    get_gamestate()->num_specs = count;
}

void cmd_net_specinfo(int, int n, const char *payload)
{
    Spectator *spec = get_spectator();
    if (!spec || n < 0 || n >= NUM_SPECTATORS)
        return;
    rank_t *r = &spec->ranks[n];
    parse_specinfo_str(payload, r);
    get_achievement_str(r->achievements, sizeof r->achievement_mark, r->achievement_mark);
}

void cmd_net_playerstats(int, int, const char *payload)
{
    int rank = 0, wins = 0, losses = 0, money = 0, ranking = -1;
    float rating = 0;
    if (!payload)
        return;
    int got =
        sscanf(payload, "%i %f %i %i %i %i", &rank, &rating, &wins, &losses, &money, &ranking);
    // The first four fields are required, the last two optional. "12 1500.5 30 10 250" gives five:
    // the balance becomes 250 and the ranking is stored as -1.
    if (got < 4)
        return;
    {
        // The rank data is shared under this lock. Parsing is finished beforehand, so the lock
        // covers just the copy and a bad line never takes it.
        std::lock_guard<std::mutex> lock(reward_client_lock());
        rank_t *r = reward_client_rankData();
        memset(r, 0, sizeof *r);
        r->rank = rank;
        r->rating = rating;
        r->season_wins = wins;
        r->season_losses = losses;
        r->ranking = got >= 6 ? ranking : -1;
    }
    if (got >= 5)
        get_moneys()->value3 = money;
}

void cmd_net_clanwar(int, int n, const char *payload)
{
    // Clears the table but does not return: the payload is still read, and one without a number
    // and a name clears it again.
    if (n == -1)
        clear_clan_war();
    int value = 0;
    char name[16] = "";
    if (payload && sscanf(payload, "%i %15s", &value, name) == 2) {
        if (clan_war_t *c = get_clan_war(n)) {
            c->value = value;
            n_strncpyz(c->name, name, sizeof c->name);
            c->active = 1;
        }
    } else {
        clear_clan_war();
    }
}

void cmd_net_bet(int, int n, const char *payload)
{
    if (n < 0 || n >= MAX_FIGHTERS || !payload)
        return;
    player_t *p = get_player(n);
    // The fields start from the stored values, so a line with one number changes bet[1] and keeps
    // bet[0]. The line's order is the reverse of the array's.
    int bets = p->bet[1], amount = p->bet[0];
    sscanf(payload, "%i %i", &bets, &amount);
    p->bet[1] = bets;
    p->bet[0] = amount;
}

// ---- Chat and on-screen text

void cmd_net_say(int, int n, const char *payload)
{
    char buf[256];
    char *text = const_cast<char *>(cleaned_chat(payload, buf, sizeof buf));
    // Tested after cleaning, so the ignore rules see the same text that would be shown.
    if (ignore_message(text))
        return;
    const gamestate_t *gs = get_gamestate();
    if (n == 0) {
        main_chat(text, 1);
    } else if (n == gs->net_id && options[OPT_PLAYERTEXT].value) {
        // Same size as buf, which is enough because "^85" and "^92" have the same length.
        char own[256];
        replaceStrings(own, text, "^85", "^92");
        main_chat(own, 16);
    } else {
        main_chat(text, 8);
    }
}

void cmd_net_whisper(int, int n, const char *payload)
{
    const gamestate_t *gs = get_gamestate();
    int id = 0;
    char nick[33] = "", text[1024] = "";
    // The form is "id *nick text". The text may be missing, as it starts out empty, but id and
    // nick are required.
    if (!payload || sscanf(payload, "%i *%32s %1023[^\n]", &id, nick, text) < 2)
        return;
    one_line(text);
    int partner;
    // The partner is the one of the two ids that is not ours. With own id 5, "5 *..." and n = 9
    // gives partner 9, and "9 *..." with n = 5 gives 9 as well. If both are ours, the line goes to
    // the main chat.
    if (id == gs->net_id) {
        if (n == gs->net_id) {
            main_chat(va("%s: %s", nick, text), 32);
            return;
        }
        partner = n;
    } else {
        partner = id;
    }
    size_t len = strlen(nick);
    // Too short to hold a name and its closing character, so just the text is shown.
    if (len < 3) {
        main_chat(text, 32);
        return;
    }
    // Drops the word's last character: "Ann:" becomes "Ann".
    nick[len - 1] = 0;

    int tab = get_chat_tab_id(partner);
    if (partner < 0)
        tab = -1; // -1 and -2 are closed and matchmaking tabs, not people
    // Somebody else wrote and no tab carries their id. A tab already open under the nick is bound
    // to the new id; otherwise one is added.
    if (tab < 0 && n != gs->net_id) {
        tab = chat_tab_exist(nick);
        if (tab >= 0)
            set_chat_tabid(tab, partner);
        else
            tab = chat_add_tab(partner, nick);
    } else if (tab < 0) {
        // Our own whisper with no tab for the partner yet: the tab's name comes from the recorded
        // whisper nick.
        const char *recorded = get_whisper_nick();
        if (recorded && recorded[0]) {
            char partner_nick[32];
            n_strncpyz(partner_nick, recorded, sizeof partner_nick);
            tab = chat_tab_exist(partner_nick);
            if (tab >= 0)
                set_chat_tabid(tab, partner);
            else
                tab = chat_add_tab(partner, partner_nick);
            // The record is used up, so a later whisper to another person does not open a tab
            // under this name.
            set_whisper_nick("");
        }
    }
    // Without a private tab the whisper still shows in the main chat, marked with a star.
    if (tab < 0 || tab == main_tab) {
        main_chat(va("*%s %s", nick, text), 32);
        return;
    }
    push_chat_message(tab, va("%s: %s", nick, text), 8);
    set_chat_tab_type(tab, 2);
}

void cmd_net_centerprint(int, int, const char *payload)
{
    char buf[256];
    center_print(get_worldstate(), 0, 77, 10, cleaned(payload, buf, sizeof buf), "", "", 0, 0);
}

void cmd_net_emote(int, int n, const char *payload)
{
    // n is a fighter's index, so anything outside the fighter table is dropped.
    if (n < 0 || n >= MAX_FIGHTERS)
        return;
    char buf[256];
    set_emote(n, cleaned_chat(payload, buf, sizeof buf), 10);
}

void cmd_net_shout(int, int, const char *payload)
{
    shout_t s;
    char buf[256];
    parse_shout_str(one_line(const_cast<char *>(payload_copy(payload, buf, sizeof buf))), &s,
                    get_gamestate()->frame_tick);
    push_shout(&s);
    play_shout();
}

// ---- Items, money and account

#define ITEM_LIVE(name, reader)                                                                    \
    void name(int, int n, const char *payload)                                                     \
    {                                                                                              \
        if (custom_t *c = get_custom_deferred(n))                                                  \
            reader(payload ? payload : "", c);                                                     \
    }
// PROTO_ITEM_LINES passes a keyword as well; it is dropped, as the handler needs just a name and a
// reader.
#define ITEM_SLOT_LIVE(keyword, name, reader) ITEM_LIVE(name, reader)

// Each expansion is a whole handler. It drops the line when there is no record for n and gives the
// reader empty text when the payload is missing.
ITEM_LIVE(cmd_net_bodcol, parse_bodcol_str)
ITEM_LIVE(cmd_net_gradcol1, parse_gradcol1_str)
ITEM_LIVE(cmd_net_gradcol2, parse_gradcol2_str)
ITEM_LIVE(cmd_net_trailcol, parse_trailcol_str)
ITEM_LIVE(cmd_net_jforce, parse_forcol_str)
ITEM_LIVE(cmd_net_jrelax, parse_relcol_str)
ITEM_LIVE(cmd_net_jreplay, parse_repcol_str)
ITEM_LIVE(cmd_net_item, parse_item_str)
ITEM_LIVE(cmd_net_decal, parse_decal_str)
ITEM_LIVE(cmd_net_sig, parse_sig_str)
ITEM_LIVE(cmd_net_belt, parse_belt_str)
ITEM_LIVE(cmd_net_gender, parse_gender_str)
ITEM_LIVE(cmd_net_beltname, parse_beltname_str)
ITEM_LIVE(cmd_net_clan, parse_clan_str)
ITEM_LIVE(cmd_net_comicfx, parse_comicfx_str)
ITEM_LIVE(cmd_net_texbody, parse_texbody_str)
ITEM_LIVE(cmd_net_bmapbody, parse_bmapbody_str)
ITEM_LIVE(cmd_net_texjoint, parse_texjoint_str)
ITEM_LIVE(cmd_net_bmapjoint, parse_bmapjoint_str)
ITEM_LIVE(cmd_net_textrail, parse_textrail_str)
ITEM_LIVE(cmd_net_texground, parse_texground_str)
ITEM_LIVE(cmd_net_texflame, parse_texflame_str)
ITEM_LIVE(cmd_net_texdq, parse_texdq_str)
PROTO_ITEM_LINES(ITEM_SLOT_LIVE)

void cmd_net_rpg(int, int n, const char *payload)
{
    if (rpg_t *r = get_rpg_deferred(n))
        parse_rpg_str(payload, r);
}

void cmd_net_money(int, int, const char *payload)
{
    money_t *m = get_moneys();
    // The balance is taken over before the name is checked, so it is updated even if no file gets
    // written.
    parse_money_str(payload, m);
    const char *name = get_master_nick_clean();
    // The own name becomes a folder: nothing is touched for a name that
    // is empty or is not a single safe path component.
    if (!name || !name[0] || !path_is_safe(name, true))
        return;
    std::string folder = std::string("custom/") + name + "/";
    std::string path = folder + "item.dat";
    // Looked up before loading, to tell a missing file from an unreadable one when load_customs
    // returns 1.
    bool present = file_exists(path.c_str());
    custom_t *scratch = new custom_t;
    int loaded = load_customs(path, scratch);
    // Three outcomes: a record that loads is saved back with the new balance, an unreadable file
    // is kept, and a missing one is created from a zeroed record. The last two also ask the
    // downloader for the player's file.
    if (loaded == 1) {
        downloader_fetch_kc(name);
        // A file that is there and could not be read is left as it is.
        if (present) {
            delete scratch;
            return;
        }
        memset(scratch, 0, sizeof *scratch);
    }
    // The record's KC line carries the balance just read.
    mkdir_ifneeded(folder.c_str());
    save_customs(path, scratch);
    delete scratch;
}

void cmd_net_ghost(int, int, const char *payload)
{
    // The equipment is saved just when the parser reports a positive result.
    if (payload && parse_ghost_str(payload, get_equipment()) > 0)
        player_save_equipment();
}
