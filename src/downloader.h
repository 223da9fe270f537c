// The download queue: one line at a time ("URL target [checksum]"), worked
// off by the download thread with its own client. Files already current
// and files in the content cache (data/cache/<checksum><ext>) are not
// fetched again. The web services' three base addresses live here too.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class Config;
class OVCurl;

// ---- the web services' base addresses (settings "webhost", "contenthost",
// "cachehost"; "https://host[:port]", no trailing "/"). Empty by default:
// a request then fails at once.
const char *web_host();
const char *content_host();
const char *cache_host();
// Sets one address; anything but an https:// address leaves it empty.
void set_web_hosts(const char *web, const char *content, const char *cache);
// Takes the three addresses from the settings file.
void load_web_hosts(Config *config);
enum WebHost { HOST_WEB, HOST_CONTENT, HOST_CACHE };
// Whether the host is set. When it is empty its service is not asked:
// false, and the player is told once (until the setting changes) which
// setting is empty.
bool web_host_ready(WebHost which);
// Adds the logged-in account's fields to the form being built on c:
// "username" (lower case, no clan tag), "md5password", and steam_key = "0".
// Credentials travel as form fields of an https post, never in a URL.
void gateway_add_credentials(OVCurl *c, const char *steam_key);

// ---- the queue

// The game's handler of finished downloads: (reload, notification,
// flames, shop); null = none.
extern void (*downloader_complete_callback)(int reload, int notification, int flames, int shop);
extern OVCurl *curl;
// Guards the queue, curl and the four flags; recursive, since the
// completion step runs with it held and offers further lines.
extern std::recursive_mutex download_mutex;
extern int needs_reload;
extern int needs_notification;
extern int updated_flames;
extern int updated_rorazuzu;
extern std::atomic<bool> downloader_callback_ready;
// Observes the names handed to the scripts' "downloader_complete" hook.
extern void (*downloader_hook_trace)(const char *path);
// Shows a download notice (a size cap hit, an empty host setting) to the
// player; the chat unless replaced.
extern void (*downloader_notice)(const char *text);

void downloader_init();
void downloader_delete();
// One step of the download thread: advance the transfer, or check and start
// the next line, or wait up to 200 ms for one.
void downloader_update();
// The completion and error handlers of curl.
void downloader_complete();
void downloader_error();
// Main thread, once per frame: shows the downloads' notices in the chat
// and hands a finished batch to the game.
void downloader_complete_callback_async();
// The most bytes a download to path may write (by the kind of its target:
// replays 32 MiB, worlds, models and cached files 16 MiB, textures and
// item files 8 MiB, the client's own lists and pages 2 MiB). Past it the
// transfer stops, the old file stays and the player is told.
long long downloader_size_cap(const char *path);

// Offers one line from outside (servers, list files, web replies). Targets
// must be relative and lie in custom/<name>/, data/cache/, data/models/,
// data/textures/, data/mod/downloads/ or replay/downloads/; others are
// refused with a message. The target is lower-cased.
void downloader_push_ugc(const char *line);
void downloader_clear_queue();
// Queued lines, plus one while a line is checked or transferred.
int downloader_get_queue_size();
// The target of the transfer in progress, "" when idle.
std::string downloader_get_downloading_file();
// The targets of the queued lines, in queue order (the line in progress
// is no longer queued).
std::vector<std::string> downloader_get_queued_files();
// Offers the lines of a list file (at most 255 characters a line, "#"
// comments skipped); -1 when it cannot be opened.
int downloader_parse_ugcfile(const char *path);
int downloader_parse_ugcfile_find(const char *path, const char *pattern);
// Offers the lines of a text (LF ends a line; "#" lines and empty ones
// skipped). Returns 0.
int downloader_parse_ugcdata(const char *text);

// ---- fetch operations
void downloader_fetch_user(const char *name);
void downloader_fetch_user_head(const char *name);
void downloader_fetch_me(const char *name);
void downloader_fetch_kc(const char *name);
void downloader_fetch_rorazuzu();
void downloader_fetch_clans(int index);
void downloader_fetch_clan_logo(int clan_id);
void downloader_fetch_mod(const char *name);
void downloader_fetch_user_quest(const char *name);
void downloader_fetch_replay(int id, const char *name);
void downloader_fetch_replay_result(int action, int offset, const char *search);
void downloader_fetch_replay_comments(int id);
void downloader_fetch_inventory();
void downloader_fetch_inventory_name(const char *name);
void downloader_fetch_ranking_toplist(const char *name);
void downloader_fetch_ranking_trends();
void downloader_fetch_bounties();
void downloader_get_qi_reset_info();
void downloader_fetch_global_quests();
void downloader_fetch_flames();
void downloader_fetch_shop_list();
