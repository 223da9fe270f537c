// The remembered password lives in the desktop's secret service (libsecret),
// never in a file: one item per store name and user name. Every call talks
// to the service over D-Bus and may take a while, so the game makes them on
// the account worker thread, never on the frame loop.
#pragma once

#include <string>

// What a lookup found.
enum credential_result {
    CREDENTIAL_FOUND = 0,
    CREDENTIAL_NONE = 1,        // the service answered: no such item
    CREDENTIAL_UNAVAILABLE = -1 // no secret service (or it refused the call)
};

// The operations, replaceable so that tests need no desktop session.
struct credential_backend {
    credential_result (*store)(const char *store, const char *user, const char *secret);
    credential_result (*lookup)(const char *store, const char *user, std::string &secret);
    credential_result (*clear)(const char *store, const char *user);
};

// The libsecret backend (schema "kavoslam.Login", attributes "store" and
// "user").
extern const credential_backend credential_libsecret;

// The backend in use; the libsecret one unless a test set another.
const credential_backend &credential_get_backend();
void credential_set_backend(const credential_backend *backend);

// Stores secret under (store, user), replacing what was there.
credential_result credential_store(const char *store, const char *user, const char *secret);
credential_result credential_lookup(const char *store, const char *user, std::string &secret);
// Deletes the item; CREDENTIAL_NONE when there was none.
credential_result credential_clear(const char *store, const char *user);

// Cancels a call in progress (at shutdown, so that the worker can be
// joined at once).
void credential_cancel();
