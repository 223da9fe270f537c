// The account login: the remembered login (the login store), the check of
// a login against the web service, the last login error text and the flag
// that tells the rest of the game whether a login is known.
//
// The store file keeps only the user name ("user <name>\r\n" in UTF-16LE);
// the password goes to the desktop's secret service. Checks and secret
// service calls run on the account worker; their results come back on the
// main thread through login_poll.
#pragma once

#include <functional>

class Config;

// Name of the store, also the secret service's "store" attribute.
#define LOGIN_STORE_NAME "kv_login.dat"

// ---- the login store

// With remember set: stores user (and the password, in the secret
// service) and sets the login flag. With remember clear: empties the store
// and forgets the secret. Each text at most 255 UTF-16 units.
void store_login_info(const unsigned short *user, const unsigned short *password, bool remember);
void store_login_info_s(const char *user, const char *password, bool remember);
// The stored login as last read or stored, into 256-unit buffers; the
// buffers stay as they were when the store cannot be read.
void get_login_info(unsigned short *user, unsigned short *password);
// The stored login into 32-byte buffers (cut to 31 bytes): 0 when both
// the name and the password are known, else 1.
int get_login_info_s(char *user, char *password);
// Reads the store file again (name, and an old plain password which is
// then moved into the secret service). True when a user name was found.
bool login_read_store();
// The user name the store holds after the last read or store ("" none).
const char *login_stored_user();
// The store file in use: the personal folder's when it can be opened,
// else the one in the working folder.
const char *login_store_path();

// ---- the login check

// Checks user and password with the main site: 0 accepted, 1 refused or
// not possible, 2 transfer failure. Blocks the calling thread up to
// timeout seconds; the game itself uses http_login_async.
int http_login(const char *user, const char *password, int timeout);
// The same check on the account worker; done(result) runs on the main
// thread (login_poll) with login_get_error() already updated.
void http_login_async(const char *user, const char *password, int timeout,
                      std::function<void(int)> done);
// Whether a check is on its way.
bool login_check_running();
// The reply or the error text of the last check.
const char *login_get_error();
void login_set_error(const char *text);

// ---- flags and the running game

bool have_login_pass();
void set_credentials();
// For tests: forgets this run's login state (the flag, the last read and
// the error text); the store file is untouched.
void login_reset_state();

// The start-up login: reads the store; with a stored login fetches the
// password from the secret service and checks it on the worker, the Login
// window showing a notice meanwhile. Without one: the usage event
// "firstlaunch".
void start_stored_login();
// Whether the start-up check is still on its way.
bool stored_login_pending();
// Called once per frame by the main loop: completions of account jobs.
void login_poll();
// At shutdown: drops pending work and joins the worker.
void login_shutdown();

// ---- the main site: the base address of the login page (setting
// "mainsite", https only, empty by default)
void set_main_site(const char *address);
const char *main_site();
// The main site without its scheme, as the messages show it.
const char *main_site_name();
void load_main_site(Config *config);
