#include "downloader.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "OVCurl.h"
#include "config.h"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "lua_wrapper.h"
#include "md5sum.h"
#include "reward_client.h"
#include "side_hosts.h"
#include "save_file.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "urlencode.h"
#include "util.h"

// ---- base addresses

static char hosts[3][CONFIG_FIELD];
static const char *const host_keys[3] = {"webhost", "contenthost", "cachehost"};
// Whether the player was told that a host setting is empty (once a run).
static std::atomic<bool> host_told[3];

static void tell_player(const std::string &text);

const char *web_host()
{
    return hosts[0];
}
const char *content_host()
{
    return hosts[1];
}
const char *cache_host()
{
    return hosts[2];
}

static void set_host(int i, const char *value)
{
    hosts[i][0] = 0;
    host_told[i] = false;
    if (!value || !*value)
        return;
    // Requests carry account data: plain http is never configured.
    if (strncmp(value, "https://", 8) != 0 || strchr(value, ' ')) {
        fprintf(stderr, "Web address refused (https:// only): %s\n", value);
        return;
    }
    n_strncpyz(hosts[i], value, sizeof hosts[i]);
    size_t n = strlen(hosts[i]);
    if (n > 8 && hosts[i][n - 1] == '/')
        hosts[i][n - 1] = 0;
}

void set_web_hosts(const char *web, const char *content, const char *cache)
{
    set_host(0, web);
    set_host(1, content);
    set_host(2, cache);
}

void load_web_hosts(Config *cfg)
{
    for (int i = 0; i < 3; i++) {
        char buf[CONFIG_FIELD] = "";
        if (cfg && cfg->getKey(host_keys[i], buf, sizeof buf) == 0)
            set_host(i, buf);
        else
            set_host(i, "");
    }
}

bool web_host_ready(WebHost which)
{
    int i = (int)which;
    if (i < 0 || i > 2)
        return false;
    if (hosts[i][0])
        return true;
    if (!host_told[i].exchange(true))
        tell_player(std::string("No web address is set (setting \"") + host_keys[i] +
                    "\"): its web service is not asked");
    return false;
}

void gateway_add_credentials(OVCurl *c, const char *steam_key)
{
    char digest[33] = "";
    mdbuf(get_master_password(), digest, sizeof digest);
    c->FormAdd("username", get_master_nick_clean());
    c->FormAdd("md5password", digest);
    c->FormAdd(steam_key, "0");
}

// ---- module state

// What a queued line sends along as form fields of a post: nothing, the
// gateway's credentials, or the account's number.
enum LineAuth { AUTH_NONE, AUTH_GATEWAY, AUTH_USERID };

struct QueuedLine {
    std::string url, path, checksum;
    // Form fields, taken on the offering thread: the account strings
    // belong to the main thread.
    std::vector<std::pair<std::string, std::string>> fields;
};

static std::vector<std::pair<std::string, std::string>> auth_fields(LineAuth auth)
{
    std::vector<std::pair<std::string, std::string>> f;
    if (auth == AUTH_GATEWAY) {
        char digest[33] = "";
        mdbuf(get_master_password(), digest, sizeof digest);
        f.push_back({"username", get_master_nick_clean()});
        f.push_back({"md5password", digest});
        f.push_back({"steam", "0"});
    } else if (auth == AUTH_USERID) {
        f.push_back({"userid", std::to_string(master_userid)});
    }
    return f;
}

void (*downloader_complete_callback)(int, int, int, int) = nullptr;
void (*downloader_hook_trace)(const char *) = nullptr;
static void notice_in_chat(const char *text)
{
    push_chat_message(text, 4);
}
void (*downloader_notice)(const char *) = notice_in_chat;
OVCurl *curl = nullptr;
std::recursive_mutex download_mutex;
int needs_reload = 0;
int needs_notification = 0;
int updated_flames = 0;
int updated_rorazuzu = 0;
std::atomic<bool> downloader_callback_ready(false);

static std::deque<QueuedLine> download_queue;
// A line taken from the queue and being checked outside the lock.
static bool checking = false;
// A transfer ended since the game was last told: the batch's flags wait.
static bool batch_pending = false;

// The queue's size with the line being checked or fetched, for the HUD of
// every frame. Each change of the queue or the transfer sets it under the
// lock; the frame reads it without the lock, so it neither waits for the
// download thread nor shares the lock's cache line with it.
alignas(64) static std::atomic<int> shown_queue_size{0};

static void publish_queue_size()
{
    int n = (int)download_queue.size();
    if (checking || (curl && curl->IsRunning()))
        n++;
    if (shown_queue_size.load(std::memory_order_relaxed) != n)
        shown_queue_size.store(n, std::memory_order_relaxed);
}

// Holds the queue's lock and publishes the size when it lets go.
struct QueueLock {
    std::unique_lock<std::recursive_mutex> lock{download_mutex};
    ~QueueLock()
    {
        if (lock.owns_lock())
            publish_queue_size();
    }
};

// What the player is told about downloads, from any thread; the frame
// loop shows it in the chat.
static std::mutex notice_mutex;
static std::vector<std::string> notices;

static void tell_player(const std::string &text)
{
    fprintf(stderr, "%s\n", text.c_str());
    std::lock_guard<std::mutex> lk(notice_mutex);
    if (notices.size() < 16)
        notices.push_back(text);
}

static std::mutex wake_mutex;
static std::condition_variable wake_cv;
static bool wake_flag = false;

static void wake_thread()
{
    std::lock_guard<std::mutex> lk(wake_mutex);
    wake_flag = true;
    wake_cv.notify_one();
}

// ---- target checks

static bool starts_with(const char *s, const char *prefix)
{
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

// The files the client itself fetches outside the folders open to every
// line; a server-sent line may not name them.
static const char *const own_targets[] = {
    "custom.tmp",
    "head.tmp",
    "data/flames.dat",
    "data/store.txt",
    "data/store_obj.txt",
    "data/quest.txt",
    "data/quests_global.dat",
    "data/ranking_toplist.txt",
    "data/ranking_trends.txt",
    "data/bounties.txt",
    "data/qireset.txt",
    "data/script/clans/clans.txt",
    "data/script/clans/clanlevels.txt",
    "data/script/clans/clanachievements.txt",
    "data/script/system/rplres.txt",
    "data/script/system/rplcomments.txt",
    "data/script/rorazuzu/invent.txt",
    "data/script/rorazuzu/uinvent.tmp",
    "data/script/rorazuzu/rorazuzu.txt",
};

static const char *const open_folders[] = {
    "data/cache/", "data/models/", "data/textures/", "data/mod/downloads/", "replay/downloads/",
};

// The lexical rule for a (lower-case) target path.
static bool target_allowed(const char *path, bool own)
{
    if (!path_is_safe(path, false) || strchr(path, ' '))
        return false;
    // No "." components either: each part names a real folder or file.
    for (const char *p = path; *p;) {
        size_t len = strcspn(p, "/");
        if (len == 0 || (len == 1 && p[0] == '.'))
            return false;
        p += len;
        if (*p == '/')
            p++;
    }
    if (own)
        for (const char *t : own_targets)
            if (!strcmp(path, t))
                return true;
    for (const char *f : open_folders)
        if (starts_with(path, f) && path[strlen(f)])
            return true;
    if (starts_with(path, "custom/")) {
        // custom/<one name>/<file...>
        const char *name = path + 7;
        const char *slash = strchr(name, '/');
        return slash && slash > name && slash[1];
    }
    return false;
}

// On the file system: no folder of the path, and not the file itself, is a
// symbolic link, so the file lands where its path says, inside the
// working folder.
static bool target_resolves_inside(const std::string &path)
{
    struct stat st;
    for (size_t i = path.find('/'); ; i = path.find('/', i + 1)) {
        std::string prefix = i == std::string::npos ? path : path.substr(0, i);
        if (lstat(prefix.c_str(), &st) != 0)
            return true; // the rest will be created by us
        if (S_ISLNK(st.st_mode))
            return false;
        if (i == std::string::npos)
            return S_ISREG(st.st_mode);
        if (!S_ISDIR(st.st_mode))
            return false;
    }
}

static bool checksum_is_digest(const std::string &sum)
{
    if (sum.size() != 32)
        return false;
    for (char c : sum)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// "data/cache/<checksum><ext>", the extension taken from the file name's
// first "."; empty when the checksum is not a digest or the extension is odd.
static std::string cache_name(const std::string &path, const std::string &sum)
{
    if (!checksum_is_digest(sum))
        return "";
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.find('.');
    std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    if (ext.size() > 32)
        return "";
    for (char c : ext)
        if (!(isalnum((unsigned char)c) || c == '.' || c == '_' || c == '-'))
            return "";
    return "data/cache/" + sum + ext;
}

static bool copy_file(const std::string &from, const std::string &to)
{
    FILE *in = fopen(from.c_str(), "rb");
    if (!in)
        return false;
    mkdir_ifneeded(to.c_str());
    SaveFile out;
    bool ok = out.open(to.c_str(), "wb");
    char buf[16384];
    size_t n;
    while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0)
        if (fwrite(buf, 1, n, out.fp()) != n)
            ok = false;
    if (ferror(in))
        ok = false;
    fclose(in);
    if (!ok) {
        out.abandon();
        return false;
    }
    return out.commit();
}

// ---- splitting and offering lines

// Splits a line into at most three blank-separated words; false when a
// word is longer than 255 characters.
static bool split_line(const char *line, std::string words[3])
{
    int n = 0;
    const char *p = line;
    while (*p && n < 3) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        size_t len = strcspn(p, " \t");
        if (len > 255)
            return false;
        words[n++].assign(p, len);
        p += len;
    }
    return true;
}

static void offer_line(const char *text, bool own, LineAuth auth)
{
    char line[1024];
    n_strncpyz(line, text ? text : "", sizeof line);
    size_t len = strlen(line);
    while (len > 0 && strchr(" \t\r\n", line[len - 1]))
        line[--len] = 0;
    if (!len)
        return;
    std::string w[3];
    if (!split_line(line, w) || w[0].empty() || w[1].empty()) {
        fprintf(stderr, "Download line refused: %s\n", line);
        return;
    }
    // The checksum names the cache file: only a digest (or no checksum)
    // may stand there.
    const std::string &sum = w[2];
    bool no_sum = sum.empty() || sum == "0" || sum == "1";
    bool digest = sum.size() == 32 && sum.find_first_not_of("0123456789abcdefABCDEF") == sum.npos;
    if (!no_sum && !digest) {
        fprintf(stderr, "Download refused: bad checksum %s\n", sum.c_str());
        return;
    }
    // One lower-case target for the checks, the transfer and the cache.
    for (char &c : w[1])
        c = (char)tolower((unsigned char)c);
    if (!target_allowed(w[1].c_str(), own)) {
        fprintf(stderr, "Download refused: unsafe target %s\n", w[1].c_str());
        return;
    }
    {
        QueueLock queue;
        download_queue.push_back({w[0], w[1], w[2], auth_fields(auth)});
    }
    wake_thread();
}

void downloader_push_ugc(const char *line)
{
    offer_line(line, false, AUTH_NONE);
}

void downloader_clear_queue()
{
    QueueLock queue;
    download_queue.clear();
}

int downloader_get_queue_size()
{
    return shown_queue_size.load(std::memory_order_relaxed);
}

std::string downloader_get_downloading_file()
{
    std::lock_guard<std::recursive_mutex> lock(download_mutex);
    if (curl && curl->IsRunning())
        return curl->path;
    return "";
}

std::vector<std::string> downloader_get_queued_files()
{
    std::lock_guard<std::recursive_mutex> lock(download_mutex);
    std::vector<std::string> out;
    out.reserve(download_queue.size());
    for (const QueuedLine &l : download_queue)
        out.push_back(l.path);
    return out;
}

static int parse_list_file(const char *path, const char *pattern)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    char buf[256];
    while (fgets(buf, sizeof buf, f)) {
        char *line = strip(buf);
        if (!*line || line[0] == '#')
            continue;
        if (pattern && !strstr(line, pattern))
            continue;
        downloader_push_ugc(line);
    }
    fclose(f);
    return 0;
}

int downloader_parse_ugcfile(const char *path)
{
    return parse_list_file(path, nullptr);
}

int downloader_parse_ugcfile_find(const char *path, const char *pattern)
{
    return parse_list_file(path, pattern);
}

int downloader_parse_ugcdata(const char *text)
{
    if (!text)
        return 0;
    const char *p = text;
    while (*p) {
        size_t len = strcspn(p, "\n");
        if (len > 0 && p[0] != '#' && len < 1024) {
            std::string line(p, len);
            downloader_push_ugc(line.c_str());
        }
        p += len;
        if (*p == '\n')
            p++;
    }
    return 0;
}

// ---- the thread

void downloader_init()
{
    QueueLock queue;
    download_queue.clear();
    delete curl;
    curl = new OVCurl();
    curl->complete_callback = downloader_complete;
    curl->error_callback = downloader_error;
    downloader_complete_callback = nullptr;
    needs_reload = needs_notification = updated_flames = updated_rorazuzu = 0;
    checking = false;
    batch_pending = false;
    downloader_callback_ready = false;
}

void downloader_delete()
{
    QueueLock queue;
    download_queue.clear();
    delete curl;
    curl = nullptr;
    downloader_complete_callback = nullptr;
}

static void raise_ready()
{
    batch_pending = false;
    downloader_callback_ready.exchange(true);
}

// The most a download of each kind of target may write; the first row
// whose folder starts the target applies, the last one (the client's own
// lists and pages) to every other target.
static const struct {
    const char *folder;
    const char *kind;
    long long bytes;
} size_caps[] = {
    {"replay/downloads/", "replay", 32LL << 20},
    {"data/mod/downloads/", "world", 16LL << 20},
    {"data/models/", "model", 16LL << 20},
    {"data/cache/", "cached file", 16LL << 20},
    {"data/textures/", "texture", 8LL << 20},
    {"custom/", "item file", 8LL << 20},
    {"", "list", 2LL << 20},
};

static int size_cap_row(const std::string &path)
{
    int n = (int)(sizeof size_caps / sizeof size_caps[0]);
    for (int i = 0; i < n - 1; i++)
        if (path.compare(0, strlen(size_caps[i].folder), size_caps[i].folder) == 0)
            return i;
    return n - 1;
}

long long downloader_size_cap(const char *path)
{
    return size_caps[size_cap_row(path ? path : "")].bytes;
}

enum LineFate { LINE_DROP, LINE_START };

// The file-system checks of a taken line, made without the lock so that
// the frame loop never waits for a digest or a copy.
static LineFate check_line(const QueuedLine &l)
{
    if (!target_resolves_inside(l.path)) {
        fprintf(stderr, "Download refused: %s is reached through a link\n", l.path.c_str());
        return LINE_DROP;
    }
    const char *path = l.path.c_str();
    if (OVCurl::VerifyFileChecksum(path, l.checksum.c_str()) || is_readonly(path))
        return LINE_DROP;
    std::string cache = cache_name(l.path, l.checksum);
    if (!cache.empty() && target_resolves_inside(cache) &&
        OVCurl::VerifyFileChecksum(cache.c_str(), l.checksum.c_str())) {
        if (copy_file(cache, l.path))
            return LINE_DROP;
    }
    return LINE_START;
}

void downloader_update()
{
    QueueLock queue;
    std::unique_lock<std::recursive_mutex> &lock = queue.lock;
    if (!curl) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return;
    }
    if (curl->IsRunning()) {
        curl->Update();
        if (curl->IsRunning()) {
            lock.unlock();
            curl->Wait(50); // on the sockets, without the lock
        }
        return;
    }
    if (download_queue.empty()) {
        if (batch_pending)
            raise_ready();
        lock.unlock();
        std::unique_lock<std::mutex> lk(wake_mutex);
        wake_cv.wait_for(lk, std::chrono::milliseconds(200), [] { return wake_flag; });
        wake_flag = false;
        return;
    }
    QueuedLine l = download_queue.front();
    download_queue.pop_front();
    checking = true;
    lock.unlock();
    LineFate fate = check_line(l);
    lock.lock();
    checking = false;
    if (fate == LINE_DROP || !curl || curl->IsRunning()) {
        if (fate != LINE_DROP)
            download_queue.push_front(l); // a post took curl meanwhile
        return;
    }
    curl->max_bytes = downloader_size_cap(l.path.c_str());
    if (!l.fields.empty()) {
        curl->Clear();
        for (const auto &f : l.fields)
            curl->FormAdd(f.first.c_str(), f.second.c_str());
        curl->GetUrlPost(l.url.c_str(), l.path.c_str(), l.checksum.c_str());
    } else {
        curl->GetUrl(l.url.c_str(), l.path.c_str(), l.checksum.c_str());
    }
}

// ---- completion

static void set_reload_from_owner(const char *path)
{
    char owner[256];
    if (!ugc_to_username(path, owner))
        return;
    bool in_match = false;
    for (int i = 0; i < 2; i++) {
        player_t *p = get_player(i);
        if (p && p->name[0]) {
            char tag[32], name[32];
            split_nick_lower(p->name, sizeof name, tag, name);
            if (strstr(path, name) || strstr(path, p->name))
                in_match = true;
        }
    }
    // The clean form made here: this runs on the download thread, and the
    // shared clean-name buffer belongs to the main thread.
    char clan[32], me[32];
    split_nick_lower(get_master_nick(), sizeof me, clan, me);
    if (!strcmp(owner, me))
        needs_reload = in_match ? 2 : 0;
    else
        needs_reload = in_match ? 1 : 0;
}

static void copy_to_cache(const char *path)
{
    std::string cache = cache_name(path, curl->checksum);
    if (cache.empty() || !target_resolves_inside(cache))
        return;
    copy_file(path, cache);
}

static void step_flames(const char *)
{
    updated_flames = 1;
}
static void step_item(const char *)
{
    if (needs_notification == 2)
        reward_client_connect(side_reward_address(), get_master_nick(),
                              get_master_password(), -1);
    needs_reload = 1;
}
static void step_custom_list(const char *)
{
    if (downloader_parse_ugcfile("custom.tmp") != 0)
        fprintf(stderr, "failed to parse custom.tmp\n");
}
static void step_obj_list(const char *path)
{
    if (downloader_parse_ugcfile(path) != 0)
        fprintf(stderr, "failed to parse %s\n", path);
    remove(path);
}
static void step_store_model(const char *path)
{
    copy_to_cache(path);
}
static void step_head_list(const char *)
{
    downloader_parse_ugcfile_find("head.tmp", "head.tga");
}
static void step_custom_file(const char *path)
{
    set_reload_from_owner(path);
    copy_to_cache(path);
}
static void step_shop(const char *)
{
    updated_rorazuzu = 1;
}

// The first matching row applies.
static const struct {
    bool exact;
    const char *text;
    void (*step)(const char *path);
} completion_steps[] = {
    {true, "data/flames.dat", step_flames},
    {false, "item.dat", step_item},
    {false, "custom.tmp", step_custom_list},
    {false, "data/cache/obj_data_", step_obj_list},
    {false, "data/models/store", step_store_model},
    {false, "head.tmp", step_head_list},
    {false, "custom/", step_custom_file},
    {true, "data/script/rorazuzu/rorazuzu.txt", step_shop},
    {true, "data/store.txt", step_shop},
};

void downloader_complete()
{
    QueueLock queue;
    std::string path = curl->path;
    if (!path.empty()) {
        for (const auto &row : completion_steps) {
            if (row.exact ? path == row.text : path.find(row.text) != std::string::npos) {
                row.step(path.c_str());
                break;
            }
        }
    }

    const char *reply = curl->GetReceivedData();
    const char *gw = reply[0] ? strstr(reply, "GATEWAY 0;") : nullptr;
    if (gw) {
        int state = -1, code = -1;
        if (sscanf(gw, "%*s %*s %i %i", &state, &code) != 2) {
            state = -1;
            code = -1;
        }
        disp_set_uploadreplay_state(state, code);
        disp_set_uploadreport_state(state, code);
    }

    if (downloader_hook_trace)
        downloader_hook_trace(path.c_str());
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->queue_downloader_complete_callback(path);

    batch_pending = true;
    if (download_queue.empty())
        raise_ready();
}

void downloader_error()
{
    QueueLock queue;
    if (curl && curl->TooLarge()) {
        const auto &cap = size_caps[size_cap_row(curl->path)];
        tell_player(std::string("Download stopped: ") + curl->path + " is larger than the " +
                    cap.kind + " limit of " + std::to_string(cap.bytes >> 20) +
                    " MiB; the old file stays");
    }
    // The flags raised by the batch's earlier files still reach the game
    // when the last file fails.
    batch_pending = true;
    if (download_queue.empty())
        raise_ready();
}

void downloader_complete_callback_async()
{
    std::vector<std::string> told;
    {
        std::lock_guard<std::mutex> lk(notice_mutex);
        told.swap(notices);
    }
    for (const std::string &text : told)
        if (downloader_notice)
            downloader_notice(text.c_str());
    if (!downloader_callback_ready.load())
        return;
    int reload, notification, flames, shop;
    {
        // While the download thread holds the lock the flags wait for a
        // later frame: the frame does not wait for the thread.
        std::unique_lock<std::recursive_mutex> lock(download_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        downloader_callback_ready.exchange(false);
        reload = needs_reload;
        notification = needs_notification;
        flames = updated_flames;
        shop = updated_rorazuzu;
        needs_reload = needs_notification = updated_flames = updated_rorazuzu = 0;
    }
    if (downloader_complete_callback)
        downloader_complete_callback(reload, notification, flames, shop);
}

// ---- fetch operations

// A value that becomes a file or folder name: one component, no blank.
static bool single_name(const char *name)
{
    return name && path_is_safe(name, true) && !strchr(name, ' ') && !strchr(name, '\t');
}

// A value's encoding, at most its first 1023 bytes.
static std::string encoded(const char *value)
{
    std::string s = url_encoded(value ? value : "");
    if (s.size() > 1023)
        s.resize(1023);
    return s;
}

static std::string lower(const char *s)
{
    std::string out = s ? s : "";
    for (char &c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

// A line of the client's own to the service of host; nothing is queued
// while that host's setting is empty.
static void own_line(WebHost host, const std::string &rest, const std::string &target,
                     const char *sum, LineAuth auth = AUTH_NONE)
{
    if (!web_host_ready(host))
        return;
    std::string line = std::string(hosts[host]) + rest + " " + target;
    if (sum)
        line += std::string(" ") + sum;
    offer_line(line.c_str(), true, auth);
}

static void set_flags(int reload, int notification)
{
    std::lock_guard<std::recursive_mutex> lock(download_mutex);
    needs_reload = reload;
    needs_notification = notification;
}

static void fetch_items(const char *name, const char *list, bool me)
{
    if (!single_name(name))
        return;
    std::string n = encoded(name);
    own_line(HOST_CONTENT, "/cp/textures.php?username=" + n, list, "0");
    std::string items = me ? "/cp/items.php?steam=0&username=" + n + "&me=1"
                           : "/cp/items.php?&username=" + n;
    own_line(HOST_CONTENT, items, "custom/" + lower(name) + "/item.dat", "0");
}

// A fetch whose end reloads the items and raises the given notification.
static void fetch_for_reload(const char *name, int notification, bool me)
{
    if (!single_name(name))
        return;
    set_flags(1, notification);
    fetch_items(name, "custom.tmp", me);
}

void downloader_fetch_user(const char *name)
{
    fetch_for_reload(name, 1, false);
}

void downloader_fetch_user_head(const char *name)
{
    fetch_items(name, "head.tmp", false);
}

void downloader_fetch_me(const char *name)
{
    fetch_for_reload(name, 3, true);
}

void downloader_fetch_kc(const char *name)
{
    fetch_for_reload(name, 2, true);
}

void downloader_fetch_rorazuzu()
{
    own_line(HOST_WEB, "/kavo_ingame_shop.php", "data/store.txt", nullptr);
    own_line(HOST_WEB, "/kavo_ingame_shop_models.php", "data/store_obj.txt",
             nullptr);
}

void downloader_fetch_clans(int index)
{
    static const char *pages[3] = {"/kavo_ingame_clan.php", "/kavo_ingame_clan_level.php",
                                   "/kavo_ingame_clan_achievement.php"};
    static const char *targets[3] = {"data/script/clans/clans.txt",
                                     "data/script/clans/clanlevels.txt",
                                     "data/script/clans/clanachievements.txt"};
    for (int i = 0; i < 3; i++)
        if (index < 1 || index > 3 || index == i + 1)
            own_line(HOST_WEB, pages[i], targets[i], nullptr);
}

void downloader_fetch_clan_logo(int clan_id)
{
    own_line(HOST_CACHE, va("/forum/images/clanlogo/%i.png.tga", clan_id),
             va("data/textures/clans/%i.tga", clan_id), nullptr);
}

void downloader_fetch_mod(const char *name)
{
    if (!single_name(name))
        return;
    own_line(HOST_CACHE, "/cp/data/mod/" + encoded(name) + ".kvm",
             "data/mod/downloads/" + std::string(name) + ".kvm", nullptr);
}

void downloader_fetch_user_quest(const char *name)
{
    own_line(HOST_WEB, "/kavo_ingame_quests.php?username=" + encoded(name),
             "data/quest.txt", nullptr);
}

static std::string gateway(const char *query)
{
    return std::string("/kavo_gateway.php?") + query;
}

void downloader_fetch_replay(int id, const char *name)
{
    if (!single_name(name))
        return;
    own_line(HOST_WEB, gateway(va("action=replay_download&download=%i", id)),
             "replay/downloads/" + std::string(name) + ".rpl", nullptr, AUTH_GATEWAY);
}

void downloader_fetch_replay_result(int action, int offset, const char *search)
{
    std::string s = encoded(search);
    own_line(HOST_WEB,
                 va("/kavo_ingame_replays.php?action=%i&offset=%i&search=", action, offset) + s,
             "data/script/system/rplres.txt", nullptr, AUTH_USERID);
}

void downloader_fetch_replay_comments(int id)
{
    own_line(HOST_WEB, gateway(va("action=get_replay_comments&replay_id=%i", id)),
             "data/script/system/rplcomments.txt", nullptr, AUTH_GATEWAY);
}

void downloader_fetch_inventory()
{
    own_line(HOST_WEB, "/kavo_ingame_inventory.php?steam=0",
             "data/script/rorazuzu/invent.txt", nullptr, AUTH_USERID);
}

void downloader_fetch_inventory_name(const char *name)
{
    own_line(HOST_WEB, "/kavo_ingame_inventory.php?username=" + encoded(name),
             "data/script/rorazuzu/uinvent.tmp", nullptr);
}

void downloader_fetch_ranking_toplist(const char *name)
{
    own_line(HOST_WEB, "/kavo_ingame_ranking_toplist.php?username=" +
                 encoded(name),
             "data/ranking_toplist.txt", nullptr);
}

void downloader_fetch_ranking_trends()
{
    own_line(HOST_WEB, gateway("action=get_ranking_trends"), "data/ranking_trends.txt", nullptr, AUTH_GATEWAY);
}

void downloader_fetch_bounties()
{
    own_line(HOST_WEB, "/kavo_ingame_headhunt.php", "data/bounties.txt", nullptr);
}

void downloader_get_qi_reset_info()
{
    own_line(HOST_WEB, gateway("action=get_qi_reset_info"), "data/qireset.txt", nullptr, AUTH_GATEWAY);
}

void downloader_fetch_global_quests()
{
    own_line(HOST_WEB, "/kavo_ingame_datafiles.php?action=quests_global&username=" +
                 encoded(get_master_nick_clean()),
             "data/quests_global.dat", nullptr);
}

void downloader_fetch_flames()
{
    own_line(HOST_CONTENT, "/cp/flames.php", "data/flames.dat", "0");
}

void downloader_fetch_shop_list()
{
    own_line(HOST_WEB, "/kavo_ingame_shop.php", "data/script/rorazuzu/rorazuzu.txt",
             nullptr);
}
