/*
 * Counts named events in memory and posts them as one form from a separate thread. Each submit
 * function gathers its strings on the calling thread and hands over copies, so the posting thread
 * does not touch usageStats or the account. The returned threads must be joined or detached,
 * because destroying a joinable std::thread ends the program.
 */
#include "kv_usagestats.h"

#include <cstring>

#include "OVCurl.h"
#include "downloader.h"
#include "md5sum.h"
#include "sdl.h"

std::vector<KVUsageEvent *> usageStats;
// The events live as long as the program; their records go with it.
static struct UsageStatsRelease {
    ~UsageStatsRelease()
    {
        // usageStats is defined before this object and so destroyed after it, which keeps the
        // vector valid here.
        for (KVUsageEvent *e : usageStats)
            delete e;
        usageStats.clear();
    }
} usage_stats_release;

void set_usage_event(const char *name)
{
    set_usage_event(name, 1);
}

void set_usage_event(const char *name, int count)
{
    if (!name)
        return;
    for (KVUsageEvent *e : usageStats) {
        if (e->name == name) {
            e->count += (uint64_t)count;
            return;
        }
    }
    // The vector owns the new event until the release at exit. Names are searched one by one, so a
    // first use lands at the end.
    usageStats.push_back(new KVUsageEvent{name, (uint64_t)count});
}

std::string usage_report_body()
{
    std::string body;
    for (const KVUsageEvent *e : usageStats)
        body += e->name + ":" + std::to_string(e->count) + ";";
    return body;
}

// The account's fields as they stand when the report is made: the thread
// must not read the main thread's strings later.
struct ReportAccount {
    std::string name, digest;
};

static void post_report(const std::string &url, const std::string &data,
                        const ReportAccount *account, long timeout)
{
    OVCurl c;
    c.timeout_seconds = timeout;
    c.Clear();
    if (account) {
        c.FormAdd("username", account->name.c_str());
        c.FormAdd("md5password", account->digest.c_str());
        c.FormAdd("steamid", "0");
    }
    c.FormAdd("data", data.c_str());
    c.PostUrlFinal(url.c_str());
    while (c.IsRunning()) {
        c.Wait(100); // on the socket: the thread does not spin
        c.Update();
    }
}

void submit_curl(std::string url, std::string data)
{
    post_report(url, data, nullptr, 0);
}

std::thread submit_usage_report()
{
    std::string url = std::string(web_host()) + "/kavo_gateway.php?build=" KV_BUILD
                                                "&action=report_usage";
    // A longer address loses its tail, where the action parameter stands.
    if (url.size() > 255)
        url.resize(255);
    char digest[33] = "";
    mdbuf(get_master_password(), digest, sizeof digest);
    ReportAccount account{get_master_nick_clean(), digest};
    std::string body = usage_report_body();
    // Captured by value, since these locals are gone once the function returns.
    return std::thread([url, body, account] { post_report(url, body, &account, 10); });
}

std::thread submit_statistics_report(const char *url, const char *data)
{
    // Null pointers become empty strings, as std::string must not be built from null.
    return std::thread(submit_curl, std::string(url ? url : ""), std::string(data ? data : ""));
}
