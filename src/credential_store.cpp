/*
 * Keeps passwords in the desktop's secret service through libsecret. The public functions forward
 * to the backend in use, which starts out as the three secret_ functions here. Each of those holds
 * a Call while it runs, so that credential_cancel can break off its request from another thread;
 * the mutex ties the cancelled flag to the current request. Errors of the service end in failed,
 * which turns them into CREDENTIAL_UNAVAILABLE.
 */
#include "credential_store.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <libsecret/secret.h>

namespace {

const SecretSchema *login_schema()
{
    // Static, so the returned pointer stays valid after the function ends. The row with a null
    // name ends the attribute list.
    static const SecretSchema schema = {
        "kavoslam.Login",
        SECRET_SCHEMA_NONE,
        {
            {"store", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

std::mutex cancel_mutex;
GCancellable *current = nullptr;
std::atomic<bool> cancelled{false};

// One cancellable per call, so that credential_cancel reaches the call in
// progress; after a cancel every later call fails at once.
struct Call {
    GCancellable *c;
    Call()
    {
        c = g_cancellable_new();
        // Testing the flag and publishing c under one lock leaves no gap: a cancel either came
        // before and is seen here, or comes later and finds current.
        std::lock_guard<std::mutex> lock(cancel_mutex);
        if (cancelled)
            g_cancellable_cancel(c);
        current = c;
    }
    ~Call()
    {
        {
            // current is emptied before the reference is dropped, so credential_cancel can't reach
            // a freed object.
            std::lock_guard<std::mutex> lock(cancel_mutex);
            if (current == c)
                current = nullptr;
        }
        g_object_unref(c);
    }
};

// Takes ownership of error and frees it; a null error is reported as unknown.
credential_result failed(GError *error, const char *what)
{
    // The message names the service's trouble, never the secret.
    fprintf(stderr, "Secret service: unable to %s the login: %s\n", what,
            error && error->message ? error->message : "unknown error");
    if (error)
        g_error_free(error);
    return CREDENTIAL_UNAVAILABLE;
}

credential_result secret_store(const char *store, const char *user, const char *secret)
{
    Call call;
    GError *error = nullptr;
    std::string label = std::string("Kavoslam login ") + user;
    gboolean ok = secret_password_store_sync(login_schema(), SECRET_COLLECTION_DEFAULT,
                                             label.c_str(), secret, call.c, &error, "store", store,
                                             "user", user, nullptr);
    if (!ok || error)
        return failed(error, "store");
    return CREDENTIAL_FOUND;
}

credential_result secret_lookup(const char *store, const char *user, std::string &secret)
{
    Call call;
    GError *error = nullptr;
    gchar *value = secret_password_lookup_sync(login_schema(), call.c, &error, "store", store,
                                               "user", user, nullptr);
    // A null value without an error means no such item, so the error has to be tested first.
    if (error)
        return failed(error, "read");
    if (!value)
        return CREDENTIAL_NONE;
    secret.assign(value);
    // Wipes the memory before freeing it, which a plain g_free would not.
    secret_password_free(value);
    return CREDENTIAL_FOUND;
}

credential_result secret_clear(const char *store, const char *user)
{
    Call call;
    GError *error = nullptr;
    gboolean removed = secret_password_clear_sync(login_schema(), call.c, &error, "store", store,
                                                  "user", user, nullptr);
    if (error)
        return failed(error, "forget");
    return removed ? CREDENTIAL_FOUND : CREDENTIAL_NONE;
}

std::atomic<const credential_backend *> backend{&credential_libsecret};

} // namespace

const credential_backend credential_libsecret = {secret_store, secret_lookup, secret_clear};

const credential_backend &credential_get_backend()
{
    return *backend.load();
}

// Keeps the pointer, not a copy, so b must outlive its use; null brings back the libsecret
// backend.
void credential_set_backend(const credential_backend *b)
{
    backend = b ? b : &credential_libsecret;
}

credential_result credential_store(const char *store, const char *user, const char *secret)
{
    return credential_get_backend().store(store, user, secret);
}

credential_result credential_lookup(const char *store, const char *user, std::string &secret)
{
    // Whatever the backend answers, no password from an earlier lookup stays in the caller's
    // string.
    secret.clear();
    return credential_get_backend().lookup(store, user, secret);
}

credential_result credential_clear(const char *store, const char *user)
{
    return credential_get_backend().clear(store, user);
}

// Nothing sets the flag back, so a cancel holds for the rest of the process.
void credential_cancel()
{
    std::lock_guard<std::mutex> lock(cancel_mutex);
    cancelled = true;
    if (current)
        g_cancellable_cancel(current);
}
