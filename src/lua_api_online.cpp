// The online family: uploads, the download queue, web tasks whose replies
// the scripts poll, the account's figures and the file and folder lists.
// The requests themselves are built by the downloader and the scripts'
// web client (lua_network), which encode every value they put in an
// address.

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <lua.hpp>

#include "dirfiles.h"
#include "downloader.h"
#include "kv_bout.h"
#include "kv_chat.h"
#include "kv_custom.h"
#include "kv_money.h"
#include "kv_usagestats.h"
#include "lua_network.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "options.h"
#include "reward_client.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "util.h"

// Every function may raise a Lua error (a long jump): none keeps an object
// with a destructor alive where it can raise.

namespace
{

// A master_userid of -1 counts as no account. The claim functions test this first and quietly send
// nothing when it fails.
bool user_id_known()
{
    return master_userid != -1;
}

// ---- Uploads and reports

// A replay named without its folder is one of replay/.
std::string replay_path(const char *name)
{
    // Seven is the length of "replay/", so only a leading folder counts: "replay/a.rpl" comes back
    // unchanged, while "a.rpl" and "old/replay/a.rpl" both get the prefix.
    if (strncmp(name, "replay/", 7) == 0)
        return name;
    return std::string("replay/") + name;
}

// A Lua C function receives only the state, so the event number is a template argument. The
// function table registers upload_replay<0> and upload_replay<1> under two script names, and the
// number goes through unchanged as the first argument of the upload.
template <int event> int upload_replay(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *description = luaL_checkstring(L, 2);
    const char *tags = luaL_checkstring(L, 3);
    const char *file = luaL_checkstring(L, 4);
    // The temporary string from replay_path lives until the end of this full statement, so its
    // c_str() stays valid for the whole call.
    lua_network_upload_replay(event, name, description, tags, replay_path(file).c_str());
    return 0;
}

// The fourth argument is optional. With it the report carries a replay path, without it the path
// is passed as nullptr.
int report_player(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *reason = luaL_checkstring(L, 2);
    const char *message = luaL_checkstring(L, 3);
    if (lua_gettop(L) >= 4) {
        // luaL_checkstring runs before the string is built, so a bad fourth argument raises while
        // there is no destructor to skip.
        const std::string file = replay_path(luaL_checkstring(L, 4));
        lua_network_upload_report(name, reason, message, file.c_str());
    } else {
        lua_network_upload_report(name, reason, message, nullptr);
    }
    return 0;
}

// The texture upload takes its key and value as text, so the item id is printed in decimal and
// sent under "inventid". upload_texture_image uses the same call with a "target" key and the
// script's own string.
int upload_item_texture(lua_State *L)
{
    const int id = api_arg<int>(L, 1);
    const char *path = luaL_checkstring(L, 2);
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 bytes hold any id.
    char value[16];
    snprintf(value, sizeof value, "%d", id);
    lua_network_upload_texture("inventid", value, path);
    return 0;
}

int upload_texture_image(lua_State *L)
{
    const char *target = luaL_checkstring(L, 1);
    const char *path = luaL_checkstring(L, 2);
    lua_network_upload_texture("target", target, path);
    return 0;
}

// Keeps the discord_* names in the function table callable: a script that uses them gets no error
// and no result.
int do_nothing(lua_State *)
{
    return 0;
}

// ---- Downloads

int get_downloads(lua_State *L)
{
    // The queue is copied under the downloader's own lock, which is taken
    // before the host's download lock and never inside it; the copy is
    // what the table shows.
    const std::string current = downloader_get_downloading_file();
    const std::vector<std::string> queued = downloader_get_queued_files();
    // The extra slot is for the file in progress. The size is only a preallocation hint, so an
    // idle downloader does no harm.
    lua_createtable(L, (int)queued.size() + 1, 0);
    // One key runs through both parts, so the list starts at 1 and has no holes. With "a" in
    // progress and "b", "c" queued the script gets {a, b, c}; with nothing in progress it gets {b,
    // c}.
    int key = 1;
    if (!current.empty()) {
        lua_pushstring(L, current.c_str());
        // lua_rawseti pops the value it stores, so the table is back on top for the next entry
        // and, at the end, for the return.
        lua_rawseti(L, -2, key++);
    }
    for (const std::string &path : queued) {
        lua_pushstring(L, path.c_str());
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int download_clan(lua_State *L)
{
    // A missing or nil argument becomes 0, while a value that is not a number raises a Lua error.
    downloader_fetch_clans((int)luaL_optinteger(L, 1, 0));
    return 0;
}

// The two forms differ in their results. Without an argument the general fetch is started and
// nothing is returned; with a name that name's fetch is started and the name is handed back to the
// script.
int download_inventory(lua_State *L)
{
    if (lua_gettop(L) < 1) {
        downloader_fetch_inventory();
        return 0;
    }
    const char *name = luaL_checkstring(L, 1);
    downloader_fetch_inventory_name(name);
    lua_pushstring(L, name);
    return 1;
}

int update_kc_balance(lua_State *)
{
    // A null or empty nick means there is nobody to ask about, so no request is made.
    const char *nick = get_master_nick_clean();
    if (nick && *nick)
        downloader_fetch_kc(nick);
    return 0;
}

// ---- Web tasks

int fetch_ranking_toplist(lua_State *L)
{
    // Without an argument the player's own cleaned nick is used. That may be null, which is why
    // the test below covers it as well as the forbidden characters.
    const char *name = lua_gettop(L) >= 1 ? luaL_checkstring(L, 1) : get_master_nick_clean();
    // The name is one value of the request: a name that would add a pair
    // of its own is no player's name.
    if (!name || strpbrk(name, "&="))
        return 0;
    std::string extra = std::string("player=") + name;
    lua_network_fetch_gateway_info("ranking_toplist", extra.c_str());
    return 0;
}

int fetch_ranking_trends(lua_State *)
{
    lua_network_fetch_gateway_info("ranking_trends", "");
    return 0;
}

// Without an argument the own nick is asked for with flag 1 and nothing is returned. A named
// player is asked for with flag 0 and the name is returned.
int get_player_userinfo(lua_State *L)
{
    if (lua_gettop(L) < 1) {
        lua_network_fetch_userinfo(get_master_nick_clean(), 1);
        return 0;
    }
    const char *name = luaL_checkstring(L, 1);
    lua_network_fetch_userinfo(name, 0);
    lua_pushstring(L, name);
    return 1;
}

int claim_reward(lua_State *)
{
    if (user_id_known())
        lua_network_claim_reward(master_userid, 1);
    return 0;
}

// Shared body of the two quest claims, which differ only in the usage event and in the function
// passed as send. The id is read before the account test, so the argument is handled the same way
// whether or not an account is known.
int claim(lua_State *L, const char *event, void (*send)(int))
{
    const int id = api_arg<int>(L, 1);
    if (user_id_known()) {
        // The usage event is set just before the request and only when one goes out, so a call
        // without an account leaves it alone.
        set_usage_event(event);
        send(id);
    }
    return 0;
}

int claim_quest(lua_State *L)
{
    return claim(L, "questsclaim", lua_network_claim_quest);
}

int claim_quest_global(lua_State *L)
{
    return claim(L, "questsglobalclaim", lua_network_claim_quest_global);
}

// Misuses of award_achievement during this run; one is enough to stop it.
// Kept in the interpreter's registry, which lives as long as the run and
// which no script reaches.
const char *ACHIEVEMENT_ERRORS = "kv.achievement_errors";

int achievement_errors(lua_State *L)
{
    // Before the first misuse the key is absent, so this pushes nil, which lua_tointeger turns
    // into 0. No setup step is needed.
    lua_getfield(L, LUA_REGISTRYINDEX, ACHIEVEMENT_ERRORS);
    const int n = (int)lua_tointeger(L, -1);
    // Leaves the stack as it was found, which count_achievement_error and award_achievement rely
    // on while arguments are still on it.
    lua_pop(L, 1);
    return n;
}

// Adds one to the stored count. lua_setfield pops the new value, so the caller's stack is
// unchanged.
void count_achievement_error(lua_State *L)
{
    lua_pushinteger(L, achievement_errors(L) + 1);
    lua_setfield(L, LUA_REGISTRYINDEX, ACHIEVEMENT_ERRORS);
}

// The award is sent only if no misuse has been counted in this run and the game state matches. A
// wrong argument count and a failed condition both count as misuse, so a single bad call also
// blocks correct calls that come later.
int award_achievement(lua_State *L)
{
    if (lua_gettop(L) != 1) {
        count_achievement_error(L);
        print_debug(L, "Wrong usage of function");
    }
    const int id = api_arg<int>(L, 1);
    // This also stops the present call if its argument count was wrong. With two arguments the
    // count has just become 1, so the function ends here.
    if (achievement_errors(L) != 0)
        return 0;
    // Player 1 is the second player, so it is looked up only when the world has at least two.
    // Otherwise uke is null and the test below treats that as a failure.
    const player_t *uke = get_worldstate()->num_players > 1 ? get_player(1) : nullptr;
    // All four conditions must hold: the id, the loaded mod, a second player and enough injury. An
    // injury of 499999 fails and 500000 passes. The null test must stay ahead of uke->injury.
    if (id != 788 || strcmp(get_gamerules()->mod, "system/tutorial/t2_stage3.kvm") != 0 || !uke ||
        uke->injury < 500000) {
        count_achievement_error(L);
        return 0;
    }
    lua_network_achievement_reward();
    return 0;
}

int get_notifications(lua_State *L)
{
    // Only a call with exactly one argument uses it. With none, or with two or more, the request
    // says lastpmid=0.
    const int last = lua_gettop(L) == 1 ? api_arg<int>(L, 1) : 0;
    char extra[48];
    snprintf(extra, sizeof extra, "lastpmid=%i", last);
    lua_network_fetch_notifications_data(extra);
    return 0;
}

int get_notifications_count(lua_State *)
{
    lua_network_fetch_notifications_data("unread=1");
    return 0;
}

// Builds the request for one message from its id and a fixed verb. For id 12 and "view" it is
// "pmid=12&do=view".
int notification_call(lua_State *L, const char *verb)
{
    // The longest case, an 11-character id with "delete", needs 27 bytes including the terminator.
    // A longer verb must still fit in 64.
    char extra[64];
    snprintf(extra, sizeof extra, "pmid=%i&do=%s", api_arg<int>(L, 1), verb);
    lua_network_fetch_notifications_data(extra);
    return 0;
}

int get_notifications_pmtext(lua_State *L)
{
    return notification_call(L, "view");
}

int delete_notification(lua_State *L)
{
    return notification_call(L, "delete");
}

int check_steam_color(lua_State *L)
{
    // The argument is optional and defaults to 0.
    const int c = lua_gettop(L) >= 1 ? api_arg<int>(L, 1) : 0;
    lua_network_check_steam_color(c);
    return 0;
}

// ---- Account and files

// The account's item file read into record without changing the file: a
// query must not drop lines this client does not know.
void read_own_items(custom_t *record)
{
    // Clearing comes first so that each early return, for a missing nick, a refused path or an
    // absent file, leaves a zeroed record and not the previous call's data.
    memset(record, 0, sizeof *record);
    const char *nick = get_master_nick_clean();
    if (!nick || !path_is_safe(nick, true))
        return;
    char path[256];
    snprintf(path, sizeof path, "custom/%s/item.dat", nick);
    FILE *f = fopen(path, "r");
    if (!f)
        return;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        // strcspn gives the index of the first line-end character or, if there is none, the
        // length. This handles both line-end styles and a last line without one.
        line[strcspn(line, "\r\n")] = 0;
        if (line[0])
            parse_custom(line, record);
    }
    fclose(f);
}

// Returns a table whose single field "master" holds the account's figures. The values are gathered
// into local copies first and the tables are built afterwards.
int get_master(lua_State *L)
{
    push_chat_message(get_master_nick(), 4);
    rank_t rank;
    reward_t reward;
    {
        // Rank and reward are copied under one lock so they belong together. The inner block
        // releases it before the table calls below, since a Lua error there would jump past the
        // guard's destructor and leave the mutex locked.
        std::lock_guard<std::mutex> lock(reward_client_lock());
        rank = *reward_client_rankData();
        reward = *reward_client_rewardData();
    }
    const money_t money = *get_moneys();
    // Being static, the record outlives the call, so read_own_items must refill it each time
    // before its fields are read.
    static custom_t items;
    read_own_items(&items);

    lua_createtable(L, 0, 1);
    lua_createtable(L, 0, 15);
    set_str_field(L, "nick", get_master_nick());
    set_int_field(L, "rank", rank.rank);
    set_num_field(L, "elo", rank.rating);
    set_int_field(L, "season_win", rank.season_wins);
    set_int_field(L, "season_lose", rank.season_losses);
    set_int_field(L, "days", reward.days);
    set_int_field(L, "available", reward.available);
    set_int_field(L, "seconds", reward.seconds);
    set_int_field(L, "reward_result", reward.result);
    set_int_field(L, "reward_error", reward.error);
    set_int_field(L, "kc", money.value1);
    set_int_field(L, "st", money.value3);
    set_int_field(L, "qi", items.belt);
    set_int_field(L, "clanid", items.clan_id);
    set_str_field(L, "clan_name", items.clan_name);
    // Pops the inner table into the outer one, which is then on top as the single result.
    lua_setfield(L, -2, "master");
    return 1;
}

// Listings stay inside the game folder: no ".." and no absolute name.
bool listable(const char *dir)
{
    // The ".." test matches anywhere, so a name such as "a..b" is refused too. "replay/autosave"
    // passes the first three tests and is then left to path_is_safe.
    return !strstr(dir, "..") && dir[0] != '/' && dir[0] != '\\' && path_is_safe(dir, false);
}

// One listing for the scripts, kept for the run: a raised error leaves
// nothing to free.
DirFiles &script_listing()
{
    static DirFiles listing;
    return listing;
}

// Returns a list of names, or the number 0 for a refused directory. Zero is true in Lua, so a
// script has to check the type and not just the truth of the result.
int get_files(lua_State *L)
{
    const char *dir = luaL_checkstring(L, 1);
    const char *suffix = luaL_checkstring(L, 2);
    if (!listable(dir)) {
        lua_pushinteger(L, 0);
        return 1;
    }
    DirFiles &d = script_listing();
    // The match is exact, so "replay/autosave/" takes one of the other branches. Among those, true
    // is passed as the third argument only when OPT_FILESORT is 0 and the suffix is empty.
    if (strcmp(dir, "replay/autosave") == 0)
        d.loadDir(dir, suffix, false, "", 2);
    else if (options[OPT_FILESORT].value != 0 || suffix[0])
        d.loadDir(dir, suffix, false, "", 0);
    else
        d.loadDir(dir, suffix, true, "", 0);
    kv_vector<char *> *files = d.getFiles();
    // A null list counts as empty, so the script gets an empty table.
    const int n = files ? files->size() : 0;
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; i++) {
        // lua_pushstring copies the text, so the table stays valid when the shared listing is
        // loaded again by the next call.
        lua_pushstring(L, (*files)[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Loads the directory without a suffix and keeps the entries flagged as folders. A refused
// directory gives the number 0, as in get_files.
int get_folders(lua_State *L)
{
    const char *dir = luaL_checkstring(L, 1);
    if (!listable(dir)) {
        lua_pushinteger(L, 0);
        return 1;
    }
    DirFiles &d = script_listing();
    d.loadDir(dir, "", true, "", 0);
    kv_vector<char *> *files = d.getFiles();
    // This runs parallel to the names: entry i tells whether name i is a folder. If it is null,
    // every entry is skipped and the table stays empty.
    kv_vector<char> *is_dir = d.isDir();
    const int n = files ? files->size() : 0;
    lua_createtable(L, n, 0);
    // Counted apart from i so that skipped entries leave no holes. From ".", "a", "b.txt" and "c",
    // where "a" and "c" are folders, the script gets {a, c}.
    int key = 1;
    for (int i = 0; i < n; i++) {
        const char *name = (*files)[i];
        if (!is_dir || !(*is_dir)[i] || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        lua_pushstring(L, name);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int is_folder(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    struct stat st;
    // The order matters: a refused path never reaches stat, and st is read only after stat has
    // filled it. A missing path therefore gives 0, the same as a plain file.
    const bool folder = listable(path) && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    // The result is a number, and 0 is true in Lua, so scripts must compare it with 1.
    lua_pushinteger(L, folder ? 1 : 0);
    return 1;
}

} // namespace

// clang-format off
const ApiRow api_online_functions[] = {
    {"open_upload_replay", upload_replay<0>, at_least(4), "Usage: open_upload_replay( string name, string description, string tags, string file_name)"},
    {"upload_event_replay", upload_replay<1>, at_least(4), "Usage: upload_event_replay( string name, string description, string tags, string file_name)"},
    {"report_player", report_player, at_least(3), "Usage: report_player( string name, string reason, string message[, string file_name])"},
    {"upload_item_texture", upload_item_texture, at_least(2), "Usage: upload_item_texture(integer inventid, string filepath)"},
    {"upload_texture_image", upload_texture_image, at_least(2), "Usage: upload_texture_image(string destination, string filepath)"},
    {"discord_accept_join", do_nothing},
    {"discord_reject_join", do_nothing},
    {"set_discord_rpc", do_nothing},
    {"get_downloads", get_downloads},
    {"download_clan_logo", api_native<downloader_fetch_clan_logo>, exactly(1), "Usage: download_clan_logo(clanid)"},
    {"download_clan", download_clan},
    {"download_rorazuzu", api_run<downloader_fetch_rorazuzu>},
    {"download_mod", api_native<downloader_fetch_mod>, exactly(1), "Usage: download_mod(string mod_name)"},
    {"download_quest", api_native<downloader_fetch_user_quest>, exactly(1), "Usage: download_quest(string username)"},
    {"download_head", api_native<downloader_fetch_user_head>, at_least(1), "Usage: download_head(string nick)"},
    {"download_replay", api_native<downloader_fetch_replay>, at_least(2), "Usage: download_replay(integer id, string replay_name)"},
    {"download_replay_result", api_native<downloader_fetch_replay_result>, at_least(3), "Usage: download_replay_result(integer id, integer offset, string search_text)"},
    {"download_replay_comments", api_native<downloader_fetch_replay_comments>, at_least(1), "Usage: download_replay_comments(integer replay_id)"},
    {"download_inventory", download_inventory},
    {"download_ranking_toplist", api_native<downloader_fetch_ranking_toplist>, at_least(1), "Usage: download_ranking_toplist(string username)"},
    {"download_ranking_trends", api_run<downloader_fetch_ranking_trends>},
    {"download_fetch_bounties", api_run<downloader_fetch_bounties>},
    {"download_global_quests", api_run<downloader_fetch_global_quests>},
    {"get_qi_reset_info", api_run<downloader_get_qi_reset_info>},
    {"clear_download", api_run<downloader_clear_queue>},
    {"update_kc_balance", update_kc_balance},
    {"download_server_file", api_native<lua_network_fetch_objects>, exactly(2), "Usage: download_server_file(itemid, mode)"},
    {"download_server_info", api_native<lua_network_fetch_objects_info>, exactly(1), "Usage: download_server_info(string request)"},
    {"download_market_info", api_native<lua_network_fetch_market_info>, exactly(1), "Usage: download_market_info(string request)"},
    {"fetch_ranking_toplist", fetch_ranking_toplist},
    {"fetch_ranking_trends", fetch_ranking_trends},
    {"get_player_userinfo", get_player_userinfo},
    {"get_latest_version", api_run<lua_network_fetch_version>},
    {"battlepass_claim_reward", api_run<lua_network_battlepass_reward>},
    {"claim_reward", claim_reward},
    {"claim_quest", claim_quest, at_least(1), "Usage: claim_quest(integer id)"},
    {"claim_quest_global", claim_quest_global, at_least(1), "Usage: claim_quest_global(integer id)"},
    {"award_achievement", award_achievement},
    {"get_notifications", get_notifications},
    {"get_notifications_count", get_notifications_count},
    {"get_notifications_pmtext", get_notifications_pmtext, at_least(1), "Usage: get_notifications_pmtext(int pmid)"},
    {"delete_notification", delete_notification, at_least(1), "Usage: delete_notification(int pmid)"},
    {"check_steam_color", check_steam_color},
    {"check_steam_global_achievements", api_run<lua_network_check_steam_global_achievements>},
    {"get_master", get_master},
    {"get_files", get_files, exactly(2), "Usage: files = get_files(directory, suffix)"},
    {"get_folders", get_folders, exactly(1), "Usage: files = get_folders(directory)"},
    {"is_folder", is_folder, at_least(1), "Usage: is_folder(string path)"},
    {nullptr, nullptr},
};
// clang-format on
