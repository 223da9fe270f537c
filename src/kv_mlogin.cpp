#include "kv_mlogin.h"

#include <cstdio>
#include <mutex>

#include "NetAdapter/NetAdapter.h"
#include "md5sum.h"

// The reward thread builds lines too: the list is built once under this
// lock and each thread formats into its own buffer.
static std::mutex adapters_mutex;

const char *get_mlogin_str(const char *user, const char *password)
{
    thread_local char line[512];
    char pass_digest[33] = "";
    char mac_digest[33] = "";
    mdbuf(password ? password : "", pass_digest, sizeof pass_digest);
    {
        std::lock_guard<std::mutex> lock(adapters_mutex);
        if (!Adapters)
            Adapters = new_pNetAdapterInfo(); // null stays null: tried again next time
        NetAdapterInfo *a = get_primary_pNetAdapterInfo(Adapters);
        if (!a && Adapters)
            a = Adapters[0];
        if (a)
            mdbuf(a->mac, mac_digest, sizeof mac_digest);
    }
    snprintf(line, sizeof line, "mlogin %s %s %llu %s\n", user ? user : "", pass_digest, 0ull,
             mac_digest);
    return line;
}

void mlogin_reset_adapters()
{
    std::lock_guard<std::mutex> lock(adapters_mutex);
    delete_pNetAdapterInfo(Adapters);
    Adapters = nullptr;
}
