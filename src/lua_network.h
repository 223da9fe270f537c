// The scripts' web tasks: one request at a time on lua_network_curl, polled
// by the frame step. Task 1 keeps the reply for the scripts, task 2 turns
// it into download lines. The end fires "network_complete" or
// "network_error" through the installed handlers.
#pragma once

class OVCurl;

extern OVCurl *lua_network_curl;
extern int lua_network_task;
extern void (*lua_network_complete_callback)();
extern void (*lua_network_error_callback)();

void lua_network_init();
void lua_network_delete();
void lua_network_update();
void lua_network_complete();
void lua_network_error();
const char *lua_network_get_received_data();
int lua_network_get_task();
const char *lua_network_get_error_string();

// Buffered fetches; each does nothing while a task runs.
void lua_network_fetch_objects(const char *name, int by_item_id);
void lua_network_fetch_objects_info(const char *action);
void lua_network_fetch_userinfo(const char *user, int full);
void lua_network_fetch_version();
void lua_network_fetch_gateway_info(const char *action, const char *extra = "");
void lua_network_fetch_market_info(const char *extra);
void lua_network_battlepass_reward();
void lua_network_achievement_reward();
void lua_network_claim_quest(int id);
void lua_network_claim_quest_global(int id);
void lua_network_fetch_notifications_data(const char *extra);
void lua_network_claim_reward(int user_id, int mode);

// Form posts to the gateway. Files must lie under the user's own
// custom/<name>/ folder (textures) or under replay/ (replays).
void lua_network_upload_texture(const char *field, const char *value, const char *image);
void lua_network_upload_replay(int event, const char *name, const char *description,
                               const char *tags, const char *replay);
void lua_network_upload_report(const char *user, const char *reason, const char *message,
                               const char *replay);
// The two gateway forms on client c (idle), the upload windows' and the
// scripts' alike: the credentials as fields under the key names given.
// The replay post is refused (false, nothing sent) for a file that is not
// a replay under replay/.
class OVCurl;
bool post_replay_upload(OVCurl *c, int event, const char *name, const char *description,
                        const char *tags, const char *replay, const char *steam_key);
void post_player_report(OVCurl *c, const char *user, const char *reason, const char *message,
                        const char *replay, const char *replay_field);

// Purchases and the marketplace: true when the post started.
void lua_network_set_buy_data(const char *text);
bool lua_network_buy_kc();
bool lua_network_buy_st();
bool lua_network_market_action(int verb);
// The confirmation box's account action as a task of its own: false (and
// nothing touched) while another task runs.
bool lua_network_post_action(const char *action, const char *data);
const char *lua_network_get_buy_data();

void lua_network_check_steam_color(int color);
void lua_network_check_steam_global_achievements();
