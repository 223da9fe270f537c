#include "kv_login.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "account_worker.h"
#include "config.h"
#include "credential_store.h"
#include "downloader.h"
#include "gui/login.h"
#include "kv_localize.h"
#include "kv_usagestats.h"
#include "md5sum.h"
#include "options.h"
#include "platform.h"
#include "player_customs.h"
#include "reward_client.h"
#include "save_file.h"
#include "side_hosts.h"
#include "sdl.h"
#include "string_util.h"
#include "unicode.h"
#include "urlencode.h"

// ---- module state (main thread)

static unsigned short login_username[256];
static unsigned short login_password[256];
static bool login_pass = false;
static char login_message[256];
static char store_path[1024];
static char main_site_address[256];
static bool startup_pending = false;
static bool store_read = false;
// The user whose password is being looked up in the secret service, and
// the last one looked up (asked once until the store names another).
static std::string lookup_user;
static std::string looked_up;
static int checks_running = 0;

static std::string to_utf8(const unsigned short *text)
{
    int n = 0;
    while (n < 255 && text[n])
        n++;
    if (n == 0)
        return "";
    char out[3 * 255 + 1];
    utf162char(out, text, n);
    return out;
}

static void to_utf16(unsigned short *dst, const char *text)
{
    dst[0] = 0;
    if (text && *text)
        utf82unicode(dst, text, (int)strlen(text), 256);
    dst[255] = 0;
}

static const char *text_of(const char *key, const char *fallback)
{
    const localize_t *row = localization ? localization->getLocalize(key) : nullptr;
    return row ? row->text.c_str() : fallback;
}

// ---- where the store lives

static std::string personal_store()
{
    if (!options[OPT_PERSONAL].value)
        return "";
    std::string folder = platform_savegames_folder();
    for (char &c : folder)
        if (c == '\\')
            c = '/';
    return folder + "/" LOGIN_STORE_NAME;
}

const char *login_store_path()
{
    return store_path;
}

// The folder of the personal store, created when missing, kept private.
static bool make_private_folder(const std::string &file)
{
    std::string folder = file.substr(0, file.rfind('/'));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return chmod(folder.c_str(), 0700) == 0;
}

static bool write_store(const std::string &path, const unsigned short *user)
{
    // "user <name>\r\n" as UTF-16LE code units; nothing when user is empty.
    std::string bytes;
    if (user && user[0]) {
        auto put = [&bytes](unsigned short u) {
            bytes.push_back((char)(u & 0xff));
            bytes.push_back((char)(u >> 8));
        };
        for (const char *p = "user "; *p; p++)
            put((unsigned char)*p);
        for (int i = 0; i < 255 && user[i]; i++)
            put(user[i]);
        put('\r');
        put('\n');
    }
    if (path != LOGIN_STORE_NAME && !make_private_folder(path))
        return false;
    SaveFile f;
    if (!f.open(path.c_str(), "wb"))
        return false;
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f.fp());
    if (!f.commit())
        return false;
    chmod(path.c_str(), 0600);
    return true;
}

// Writes the store to the personal folder, else the working folder.
static bool save_store(const unsigned short *user)
{
    std::string personal = personal_store();
    if (!personal.empty() && write_store(personal, user)) {
        n_strncpyz(store_path, personal.c_str(), sizeof store_path);
        return true;
    }
    if (write_store(LOGIN_STORE_NAME, user)) {
        n_strncpyz(store_path, LOGIN_STORE_NAME, sizeof store_path);
        return true;
    }
    fprintf(stderr, "Unable to retrieve login information\n");
    return false;
}

// Reads the store's name and an old plain password. False when neither
// location could be opened.
static bool read_store(unsigned short *user, unsigned short *password)
{
    FILE *f = nullptr;
    std::string personal = personal_store();
    if (!personal.empty() && (f = fopen(personal.c_str(), "rb")))
        n_strncpyz(store_path, personal.c_str(), sizeof store_path);
    else if ((f = fopen(LOGIN_STORE_NAME, "rb")))
        n_strncpyz(store_path, LOGIN_STORE_NAME, sizeof store_path);
    if (!f) {
        // No file at all is simply no stored login (the first start).
        if (errno != ENOENT)
            fprintf(stderr, "Unable to retrieve login information\n");
        return false;
    }
    // Keep the file private also when an older version left it open.
    if (store_path[0] && strcmp(store_path, LOGIN_STORE_NAME) != 0)
        chmod(store_path, 0600);
    unsigned char raw[2 * 1023];
    size_t n = fread(raw, 1, sizeof raw, f) / 2;
    fclose(f);
    unsigned short units[1024];
    for (size_t i = 0; i < n; i++)
        units[i] = (unsigned short)(raw[2 * i] | (raw[2 * i + 1] << 8));
    size_t start = 0;
    for (size_t i = 0; i <= n; i++) {
        if (i < n && units[i] != '\r' && units[i] != '\n')
            continue;
        size_t len = i - start;
        const unsigned short *piece = units + start;
        if (len > 5) {
            unsigned short *out = nullptr;
            if (piece[0] == 'u' && piece[1] == 's' && piece[2] == 'e' && piece[3] == 'r')
                out = user;
            else if (piece[0] == 'p' && piece[1] == 'a' && piece[2] == 's' && piece[3] == 's')
                out = password;
            if (out) {
                size_t k = 0;
                for (; k < len - 5 && k < 255; k++)
                    out[k] = piece[5 + k];
                out[k] = 0;
            }
        }
        start = i + 1;
    }
    return true;
}

// ---- the secret service, on the worker

static void secret_store_async(const std::string &user, const std::string &password)
{
    account_worker_post([user, password] {
        if (credential_store(LOGIN_STORE_NAME, user.c_str(), password.c_str()) ==
            CREDENTIAL_UNAVAILABLE)
            fprintf(stderr, "No secret service: only the user name is remembered\n");
    });
}

static void secret_clear_async(const std::string &user)
{
    if (user.empty())
        return;
    account_worker_post([user] { credential_clear(LOGIN_STORE_NAME, user.c_str()); });
}

// The password of user from the secret service, on the worker; it is
// taken only while the store still names that user.
static void lookup_secret_async(const std::string &user)
{
    if (user.empty() || lookup_user == user || looked_up == user)
        return;
    lookup_user = user;
    auto secret = std::make_shared<std::string>();
    account_worker_post(
        [user, secret] { credential_lookup(LOGIN_STORE_NAME, user.c_str(), *secret); },
        [user, secret] {
            if (lookup_user == user) {
                lookup_user.clear();
                looked_up = user;
            }
            if (!secret->empty() && to_utf8(login_username) == user && !login_password[0])
                to_utf16(login_password, secret->c_str());
            Login::refill();
        });
}

// ---- the store's interface

bool login_read_store()
{
    unsigned short user[256] = {0}, password[256] = {0};
    store_read = true;
    memset(login_username, 0, sizeof login_username);
    memset(login_password, 0, sizeof login_password);
    if (!read_store(user, password))
        return false;
    memcpy(login_username, user, sizeof user);
    if (password[0]) {
        // An old store kept the password in clear: move it into the secret
        // service and rewrite the file without it, at once.
        memcpy(login_password, password, sizeof password);
        if (user[0])
            secret_store_async(to_utf8(user), to_utf8(password));
        save_store(user);
    }
    return user[0] != 0;
}

const char *login_stored_user()
{
    static std::string name;
    name = to_utf8(login_username);
    return name.c_str();
}

void store_login_info(const unsigned short *user, const unsigned short *password, bool remember)
{
    if (!remember) {
        std::string old = to_utf8(login_username);
        if (!save_store(nullptr))
            return;
        secret_clear_async(old);
        memset(login_username, 0, sizeof login_username);
        memset(login_password, 0, sizeof login_password);
        store_read = true;
        return;
    }
    unsigned short u[256] = {0}, p[256] = {0};
    for (int i = 0; i < 255 && user && user[i]; i++)
        u[i] = user[i];
    for (int i = 0; i < 255 && password && password[i]; i++)
        p[i] = password[i];
    if (!save_store(u))
        return;
    std::string old = to_utf8(login_username);
    std::string name = to_utf8(u);
    if (!old.empty() && old != name)
        secret_clear_async(old);
    memcpy(login_username, u, sizeof u);
    memcpy(login_password, p, sizeof p);
    // What was stored is what a read gives now: no read of the file may
    // clear the password it does not hold.
    store_read = true;
    if (!name.empty() && p[0])
        secret_store_async(name, to_utf8(p));
    login_pass = true;
}

void store_login_info_s(const char *user, const char *password, bool remember)
{
    unsigned short u[256], p[256];
    to_utf16(u, user);
    to_utf16(p, password);
    store_login_info(u, p, remember);
}

// The store as it stands now: the name from its file, the password kept
// in memory while the name is the one it belongs to, else asked of the
// secret service (it arrives at a later poll). False when the file cannot
// be read and nothing was read or stored before.
static bool refresh_store()
{
    if (!store_read)
        return login_read_store() || login_username[0];
    unsigned short user[256] = {0}, password[256] = {0};
    if (!read_store(user, password))
        return login_username[0] != 0;
    if (password[0]) {
        // An old plain store written meanwhile: migrated as at start-up.
        memcpy(login_username, user, sizeof user);
        memcpy(login_password, password, sizeof password);
        if (user[0])
            secret_store_async(to_utf8(user), to_utf8(password));
        save_store(user);
        return true;
    }
    if (memcmp(user, login_username, sizeof user) != 0) {
        memcpy(login_username, user, sizeof user);
        memset(login_password, 0, sizeof login_password);
        looked_up.clear();
    }
    if (login_username[0] && !login_password[0])
        lookup_secret_async(to_utf8(login_username));
    return true;
}

void get_login_info(unsigned short *user, unsigned short *password)
{
    if (!refresh_store())
        return;
    memcpy(user, login_username, sizeof login_username);
    memcpy(password, login_password, sizeof login_password);
}

int get_login_info_s(char *user, char *password)
{
    refresh_store();
    if (!login_username[0] || !login_password[0])
        return 1;
    n_strncpyz(user, to_utf8(login_username).c_str(), 32);
    n_strncpyz(password, to_utf8(login_password).c_str(), 32);
    login_pass = true;
    return 0;
}

// ---- the check

// The check itself; any thread. message gets the reply or error text.
static int check_login(const std::string &site, const std::string &user,
                       const std::string &password, int timeout, std::string &message)
{
    char clan[256], name[256];
    split_nick(user.c_str(), 256, clan, name);
    if (!name[0] && clan[0])
        n_strncpyz(name, user.c_str(), sizeof name); // only a clan tag: checked whole
    if (!name[0]) {
        message = "\x01"; // "username is empty", localised by the caller
        return 1;
    }
    if (site.empty()) {
        // Nothing is asked: the player learns which setting is missing,
        // not the library's complaint about an address with no host.
        message = "No account site is set (setting \"mainsite\")";
        return 2;
    }
    char digest[33] = "";
    mdbuf(password.c_str(), digest, sizeof digest);
    char enc_name[512], enc_digest[512];
    url_encode(enc_name, name, sizeof enc_name);
    url_encode(enc_digest, digest, sizeof enc_digest);
    std::string body = std::string("username=") + enc_name + "&md5password=" + enc_digest;
    account_reply reply = account_https_post(site + "/cp/login.php", body, timeout, 255);
    if (reply.result == 1) {
        message = "\x02"; // no transfer handle: the message stays
        return 1;
    }
    if (reply.result == 2) {
        fprintf(stderr, "Unable to log in. Curl error: %d %s\n", reply.curl_code,
                reply.error.c_str());
        message = "error : " + reply.error;
        return 2;
    }
    message = reply.body;
    return reply.body == "PASS" ? 0 : 1;
}

static void take_message(const std::string &message)
{
    if (message == "\x01")
        n_strncpyz(login_message, text_of("UsernameIsEmpty", "username is empty"),
                   sizeof login_message);
    else if (message != "\x02")
        n_strncpyz(login_message, message.c_str(), sizeof login_message);
}

int http_login(const char *user, const char *password, int timeout)
{
    std::string message;
    int result = check_login(main_site(), user ? user : "", password ? password : "", timeout,
                             message);
    take_message(message);
    return result;
}

void http_login_async(const char *user, const char *password, int timeout,
                      std::function<void(int)> done)
{
    auto result = std::make_shared<int>(1);
    auto message = std::make_shared<std::string>();
    std::string site = main_site(), u = user ? user : "", p = password ? password : "";
    checks_running++;
    account_worker_post(
        [=] { *result = check_login(site, u, p, timeout, *message); },
        [=] {
            checks_running--;
            take_message(*message);
            if (done)
                done(*result);
        });
}

bool login_check_running()
{
    return checks_running > 0;
}

const char *login_get_error()
{
    return login_message;
}

void login_set_error(const char *text)
{
    n_strncpyz(login_message, text ? text : "", sizeof login_message);
}

bool have_login_pass()
{
    return login_pass;
}

void set_credentials()
{
    login_pass = true;
}

void login_reset_state()
{
    login_pass = false;
    store_read = false;
    lookup_user.clear();
    looked_up.clear();
    startup_pending = false;
    login_message[0] = 0;
    memset(login_username, 0, sizeof login_username);
    memset(login_password, 0, sizeof login_password);
}

// ---- start-up

static void show_in_login_window(const char *text)
{
    unsigned short utf16[1024], wrapped[1024];
    char utf8[3 * 1023 + 1] = "";
    utf82unicode(utf16, text, (int)strlen(text), 1023);
    unibuf2lines(utf16, 30, wrapped, 1024);
    utf162char(utf8, wrapped, 1023);
    Login::setErrorMessage(utf8);
}

static void stored_login_checked(int result)
{
    startup_pending = false;
    if (result == 0) {
        is_logged_in = 1;
        downloader_fetch_user_quest(get_master_nick());
        reward_client_connect(side_reward_address(), get_master_nick(), get_master_password(), -1);
        Login::storedLoginAccepted();
        return;
    }
    // A refusal shows the service's text; a transfer failure leaves the
    // player logged out with the library's reason.
    show_in_login_window(login_get_error());
}

void start_stored_login()
{
    if (!login_read_store() || !login_username[0]) {
        set_usage_event("firstlaunch");
        return;
    }
    startup_pending = true;
    // The password lives in the secret service; an old store's plain one
    // is known already.
    if (!login_password[0])
        lookup_secret_async(to_utf8(login_username));
    // Once the password is known: the account's files, then the check.
    account_worker_post(nullptr, [] {
        char nick[32], password[32];
        if (!startup_pending || get_login_info_s(nick, password) != 0) {
            startup_pending = false;
            return;
        }
        set_username(nick);
        set_password(password);
        player_load_equipment();
        player_load_gui();
        player_load_sounds_local();
        downloader_fetch_me(get_master_nick_clean());
        Login::showNotice();
        http_login_async(nick, password, 5, stored_login_checked);
    });
}

bool stored_login_pending()
{
    return startup_pending;
}

void login_poll()
{
    account_worker_poll();
}

void login_shutdown()
{
    account_worker_stop();
}

// ---- the main site

void set_main_site(const char *address)
{
    main_site_address[0] = 0;
    if (!address || !*address)
        return;
    // The check sends the password's digest: plain http is never used.
    if (strncmp(address, "https://", 8) != 0 || strchr(address, ' ')) {
        fprintf(stderr, "Main site address refused (https:// only): %s\n", address);
        return;
    }
    n_strncpyz(main_site_address, address, sizeof main_site_address);
    size_t n = strlen(main_site_address);
    if (n > 8 && main_site_address[n - 1] == '/')
        main_site_address[n - 1] = 0;
}

const char *main_site()
{
    return main_site_address;
}

const char *main_site_name()
{
    return main_site_address[0] ? main_site_address + 8 : "";
}

void load_main_site(Config *config)
{
    char buf[CONFIG_FIELD] = "";
    if (config && config->getKey("mainsite", buf, sizeof buf) == 0)
        set_main_site(buf);
    else
        set_main_site("");
}
