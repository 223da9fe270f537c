/*
 * Runs the scripts' web requests one at a time over a single shared transfer object. A request
 * starts only when busy() is false: it sets the task number, builds the address or form and hands
 * it to the transfer, and lua_network_update then drives it. On completion or error the task goes
 * back to 0 and the registered callback is called. lua_network_init must come before the first
 * request; until then, and after lua_network_delete, requests are refused. The two post_ functions
 * work on a transfer given by their caller and leave the busy test to it.
 */
#include "lua_network.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "OVCurl.h"
#include "downloader.h"
#include "kv_chat.h"
#include "protocol.h"
#include "sdl.h"
#include "string_util.h"
#include "urlencode.h"
#include "util.h"

OVCurl *lua_network_curl = nullptr;
// 0 is idle, 1 is a request whose answer is left to the callback, and 2 is an object request whose
// answer is parsed before the callback runs.
int lua_network_task = 0;
void (*lua_network_complete_callback)() = nullptr;
void (*lua_network_error_callback)() = nullptr;
// Sent by each purchase and kept afterwards, until it is replaced or lua_network_init clears it.
static std::string purchase_data;

// May be called again: the old transfer is deleted first, and the script callbacks are dropped, so
// they have to be registered after this call.
void lua_network_init()
{
    delete lua_network_curl;
    lua_network_curl = new OVCurl();
    lua_network_curl->complete_callback = lua_network_complete;
    lua_network_curl->error_callback = lua_network_error;
    lua_network_task = 0;
    purchase_data.clear();
    lua_network_complete_callback = nullptr;
    lua_network_error_callback = nullptr;
}

void lua_network_delete()
{
    delete lua_network_curl;
    lua_network_curl = nullptr;
    lua_network_complete_callback = nullptr;
    lua_network_error_callback = nullptr;
}

void lua_network_update()
{
    if (lua_network_curl && lua_network_curl->IsRunning())
        lua_network_curl->Update();
}

void lua_network_complete()
{
    // The parse comes first because it depends on the task number and the received data. The task
    // is cleared before the callback, which therefore already sees the data parsed and the task at
    // 0.
    if (lua_network_task == 2)
        downloader_parse_ugcdata(lua_network_curl->GetReceivedData());
    lua_network_task = 0;
    if (lua_network_complete_callback)
        lua_network_complete_callback();
}

void lua_network_error()
{
    lua_network_task = 0;
    if (lua_network_error_callback)
        lua_network_error_callback();
}

const char *lua_network_get_received_data()
{
    // Without a transfer the result is an empty string, so callers need no null test for that
    // case.
    return lua_network_curl ? lua_network_curl->GetReceivedData() : "";
}

int lua_network_get_task()
{
    return lua_network_task;
}

const char *lua_network_get_error_string()
{
    return lua_network_curl ? lua_network_curl->GetErrorStr() : "";
}

// ---- building requests

static bool busy()
{
    // Also true without a transfer object, which is why code that has passed this test may use
    // lua_network_curl directly.
    return !lua_network_curl || lua_network_task != 0 || lua_network_curl->IsRunning();
}

// A value for a query string, encoded whole (the request is cut to its
// limit later); nothing for none.
static std::string enc(const char *value)
{
    return value ? url_encoded(value) : std::string();
}

// Script text meant as query parameters ("a=1&b=2"): every key and value
// is encoded on its own, so a script value can add no parameter and change
// no path, while the gateway decodes the same pairs.
static std::string query_pairs(const char *text)
{
    std::string out;
    const char *p = text ? text : "";
    bool first = true;
    while (true) {
        // Splits at each "&" and then at the first "=" of the piece only: in "a=b=c" the key is
        // "a" and "b=c" is encoded as one value. Empty pieces are kept, so "a&&b" keeps both
        // separators.
        size_t len = strcspn(p, "&");
        std::string piece(p, len);
        if (!first)
            out += "&";
        first = false;
        size_t eq = piece.find('=');
        if (eq == std::string::npos) {
            out += url_encoded(piece);
        } else {
            out += url_encoded(piece.substr(0, eq)) + "=" + url_encoded(piece.substr(eq + 1));
        }
        p += len;
        // The end is tested before the step over "&", so a text ending in "&" goes round once more
        // with an empty piece and keeps its last separator.
        if (!*p)
            break;
        p++;
    }
    return out;
}

static std::string gateway_url(const std::string &query)
{
    return std::string(web_host()) + "/kavo_gateway.php?" + query;
}

// URLs are limited to 255 characters, as the request buffers hold.
static std::string cut_url(std::string url)
{
    // The cut is made at the end of the address, so the parameters a request depends on belong at
    // the front of its query.
    if (url.size() > 255)
        url.resize(255);
    return url;
}

// A request made while another runs is dropped, not queued, and the caller is not told.
static void start_fetch(const std::string &url, int task)
{
    if (busy())
        return;
    lua_network_task = task;
    lua_network_curl->GetUrlBuf(cut_url(url).c_str());
}

// A gateway request: the account's fields are posted, the rest is query.
static void start_gateway(const std::string &query, int task)
{
    if (busy())
        return;
    lua_network_task = task;
    lua_network_curl->Clear();
    gateway_add_credentials(lua_network_curl, "steam");
    lua_network_curl->PostUrlFinal(cut_url(gateway_url(query)).c_str());
}

void lua_network_fetch_objects(const char *name, int by_item_id)
{
    // The flag chooses the key, "itemid" or "action", for the same address. Task 2 is what makes
    // lua_network_complete hand the answer to the downloader.
    start_fetch(std::string(web_host()) + "/kavo_ingame_datafiles.php?" +
                    (by_item_id ? "itemid=" : "action=") + enc(name),
                2);
}

void lua_network_fetch_objects_info(const char *action)
{
    start_fetch(std::string(web_host()) + "/kavo_ingame_datafiles.php?action=" + enc(action), 1);
}

void lua_network_fetch_userinfo(const char *user, int full)
{
    start_fetch(std::string(web_host()) + "/kavo_ingame_userinfo.php?v=1&username=" + enc(user) +
                    va("&full=%i", full),
                1);
}

void lua_network_fetch_version()
{
    start_fetch(std::string(web_host()) + "/kavo_ingame_datafiles.php?action=client_version", 1);
}

void lua_network_fetch_gateway_info(const char *action, const char *extra)
{
    // The action may carry further pairs: "marketplace&target=datafiles" becomes
    // action=marketplace&target=datafiles, because query_pairs keeps the "&" and "=" between them.
    // Without extra text the query ends in "&".
    start_gateway("action=" + query_pairs(action) + "&" + (extra && *extra ? query_pairs(extra) : ""),
                  1);
}

void lua_network_fetch_market_info(const char *extra)
{
    lua_network_fetch_gateway_info("marketplace&target=datafiles", extra);
}

void lua_network_battlepass_reward()
{
    lua_network_fetch_gateway_info("battlepass", "");
}

void lua_network_achievement_reward()
{
    lua_network_fetch_gateway_info("tutorial_reward_claim", "data=2/22");
}

void lua_network_claim_quest(int id)
{
    lua_network_fetch_gateway_info("quest_claim", va("id=%i", id));
}

void lua_network_claim_quest_global(int id)
{
    // The global claim names its number "quest_id" where the plain claim uses "id": 7 gives
    // action=quest_claim_global&quest_id=7.
    lua_network_fetch_gateway_info("quest_claim_global", va("quest_id=%i", id));
}

void lua_network_fetch_notifications_data(const char *extra)
{
    lua_network_fetch_gateway_info("notifications", extra);
}

void lua_network_claim_reward(int user_id, int mode)
{
    // Mode 0 asks whether a reward is available and mode 1 claims it; other modes send nothing.
    // The address is not the gateway's, so start_gateway cannot be used here.
    if (mode != 0 && mode != 1)
        return;
    if (busy())
        return;
    // The account's number is a form field, not part of the address.
    lua_network_task = 1;
    lua_network_curl->Clear();
    lua_network_curl->FormAdd("userid", va("%i", user_id));
    lua_network_curl->PostUrlFinal(
        (std::string(web_host()) + "/kavo_ingame_login_reward.php" +
         (mode == 0 ? "?available=1" : "?claim=1"))
            .c_str());
}

// ---- uploads

static std::string cut255(const char *text)
{
    std::string s = text ? text : "";
    if (s.size() > 255)
        s.resize(255);
    return s;
}

// A file a script asks to upload: the shared path check, and inside the
// one folder that kind of upload may read from.
static bool upload_path_allowed(const char *path, const std::string &folder)
{
    if (!path || !path_is_safe(path, false))
        return false;
    // The folder ends in "/", so "custom/bob/" does not match "custom/bobby/a.tga", and the
    // folder's own name with nothing after it is refused.
    if (strncmp(path, folder.c_str(), folder.size()) != 0 || !path[folder.size()])
        return false;
    for (const char *p = path; *p;) {
        size_t len = strcspn(p, "/");
        // A segment that is just "." is refused, so "replay/./a.rpl" fails although it starts with
        // the right folder.
        if (len == 1 && p[0] == '.')
            return false;
        p += len;
        if (*p == '/')
            p++;
    }
    return true;
}

static std::string own_folder()
{
    // Without a nick this would be "custom//", so lua_network_upload_texture tests for an empty
    // nick before it relies on this folder.
    return std::string("custom/") + get_master_nick_clean() + "/";
}

void lua_network_upload_texture(const char *field, const char *value, const char *image)
{
    if (busy() || !*get_master_nick_clean() || !upload_path_allowed(image, own_folder())) {
        // The message is for a refused path or a missing nick; a request made while another runs
        // is dropped silently.
        if (!busy())
            fprintf(stderr, "Upload refused: %s\n", image ? image : "(none)");
        return;
    }
    lua_network_task = 1;
    lua_network_curl->Clear();
    gateway_add_credentials(lua_network_curl, "steam");
    lua_network_curl->FormAdd("submit", "1");
    lua_network_curl->FormAdd(field ? field : "", value ? value : "");
    lua_network_curl->FormAddFile("imagefile", image);
    lua_network_curl->PostUrlFinal(cut_url(gateway_url("action=texture_upload")).c_str());
}

static bool valid_replay(const char *path)
{
    // The path test comes first, so the file is looked at only when it lies under replay/. A
    // history check result of 0 means the replay is accepted.
    return upload_path_allowed(path, "replay/") && file_load_history_check(path) == 0;
}

bool post_replay_upload(OVCurl *c, int event, const char *name, const char *description,
                        const char *tags, const char *replay, const char *steam_key)
{
    // Tested before Clear, so a refused replay leaves the caller's transfer untouched. True means
    // the upload was started, not that it succeeded.
    if (!valid_replay(replay)) {
        fprintf(stderr, "Upload refused: %s is not a replay under replay/\n",
                replay ? replay : "(none)");
        return false;
    }
    c->Clear();
    gateway_add_credentials(c, steam_key);
    c->FormAdd("replay_submit", "1");
    c->FormAdd("replay_name", cut255(name).c_str());
    c->FormAdd("replay_description", cut255(description).c_str());
    c->FormAdd("replay_tags", cut255(tags).c_str());
    c->FormAddFile("replay_file", replay);
    c->PostUrlFinal(
        cut_url(gateway_url(event ? "action=replay_event_upload" : "action=replay_upload")).c_str());
    return true;
}

void post_player_report(OVCurl *c, const char *user, const char *reason, const char *message,
                        const char *replay, const char *replay_field)
{
    c->Clear();
    gateway_add_credentials(c, "steamid");
    c->FormAdd("report_submit", "1");
    c->FormAdd("report_user", cut255(user).c_str());
    c->FormAdd("report_reason", cut255(reason).c_str());
    c->FormAdd("report_message", cut255(message).c_str());
    c->FormAdd("report_chatdump", dump_chats(-1));
    // A replay that fails the check is left out and the report is still sent, unlike in
    // post_replay_upload. The temporary replay is likewise added only when it exists and passes
    // the history check.
    if (replay && valid_replay(replay))
        c->FormAddFile(replay_field, replay);
    const char *temp = "replay/system/temp/temp.rpl";
    if (file_exists(temp) && file_load_history_check(temp) == 0)
        c->FormAddFile("report_replay_temp", temp);
    c->PostUrlFinal(cut_url(gateway_url("action=player_report")).c_str());
}

void lua_network_upload_replay(int event, const char *name, const char *description,
                               const char *tags, const char *replay)
{
    if (busy())
        return;
    // The task is set only after the upload was accepted. Set earlier, a refused replay would
    // leave it at 1 with no transfer to reset it, and busy() would stay true.
    if (post_replay_upload(lua_network_curl, event, name, description, tags, replay, "steam"))
        lua_network_task = 1;
}

void lua_network_upload_report(const char *user, const char *reason, const char *message,
                               const char *replay)
{
    if (busy())
        return;
    lua_network_task = 1;
    post_player_report(lua_network_curl, user, reason, message, replay, "report_replay_file");
}

// ---- purchases and the marketplace

void lua_network_set_buy_data(const char *text)
{
    purchase_data = text ? text : "";
}

const char *lua_network_get_buy_data()
{
    // The pointer is valid only until the purchase data is next changed.
    return purchase_data.c_str();
}

// A post of the account's fields and one "data" field; refused while a
// task runs, so that a running transfer is never cleared.
static bool start_post(const std::string &query, const char *data, const char *id_key)
{
    if (busy())
        return false;
    lua_network_task = 1;
    lua_network_curl->Clear();
    gateway_add_credentials(lua_network_curl, id_key);
    lua_network_curl->FormAdd("data", data);
    lua_network_curl->PostUrlFinal(cut_url(gateway_url(query)).c_str());
    return true;
}

static bool start_purchase(const std::string &query)
{
    return start_post(query, purchase_data.c_str(), "steam");
}

bool lua_network_post_action(const char *action, const char *data)
{
    // Null data is sent as an empty field, but the action must not be null, since it is appended
    // to a std::string.
    return start_post(std::string("action=") + action, data ? data : "", "steamid");
}

bool lua_network_buy_kc()
{
    return start_purchase("action=purchase_shop_kc");
}

bool lua_network_buy_st()
{
    return start_purchase("action=purchase_shop_st");
}

bool lua_network_market_action(int verb)
{
    static const char *verbs[] = {"", "buy", "sell", "update", "cancel", "save_shop",
                                  "notification_read"};
    // Verb 2 gives do=sell. The empty first entry keeps the numbers in line with the array, and a
    // verb outside 1..6 is still posted, with an empty "do".
    const char *v = verb >= 1 && verb <= 6 ? verbs[verb] : "";
    return start_purchase(std::string("action=marketplace&do=") + v);
}

void lua_network_check_steam_color(int color)
{
    (void)color;
}

void lua_network_check_steam_global_achievements() {}
