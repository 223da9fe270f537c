/*
 * Runs posted jobs one at a time on a background thread and hands their completions back to
 * whichever thread polls; it also makes the blocking HTTPS POST that such jobs can use. A post
 * appends to one queue, the worker moves completions to a second, and a poll empties that. One
 * mutex guards both queues and the flags, with one condition variable for new work and one for an
 * idle worker. The first post starts the thread, and a stop is final.
 */
#include "account_worker.h"

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <curl/curl.h>

#include "credential_store.h"

namespace {

struct Job {
    std::function<void()> work;
    std::function<void()> done;
};

std::mutex mutex;
std::condition_variable wake;
std::condition_variable idle;
std::deque<Job> queue;
std::deque<std::function<void()>> finished;
std::thread worker;
// True while a job's work runs outside the mutex, when an empty queue alone does not mean idle.
bool running = false;
bool stopping = false;
bool stopped = false;

void run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [] { return stopping || !queue.empty(); });
        // A stop wins over jobs still queued.
        if (stopping)
            break;
        Job job = std::move(queue.front());
        queue.pop_front();
        running = true;
        // Released while the work runs, so posting and polling do not wait for the job.
        lock.unlock();
        if (job.work)
            job.work();
        lock.lock();
        running = false;
        // The completion is dropped if a stop came while its work ran.
        if (job.done && !stopping)
            finished.push_back(std::move(job.done));
        idle.notify_all();
    }
    idle.notify_all();
}

void stop_at_exit()
{
    account_worker_stop();
}

} // namespace

void account_worker_post(std::function<void()> work, std::function<void()> done)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped)
        return;
    if (!worker.joinable()) {
        // The TLS library is set up here, before the worker, and the worker
        // is joined at exit before the library's own clean-up runs (exit
        // handlers run in reverse order).
        static std::once_flag once;
        std::call_once(once, [] {
            curl_global_init(CURL_GLOBAL_ALL);
            atexit(stop_at_exit);
        });
        worker = std::thread(run);
    }
    queue.push_back(Job{std::move(work), std::move(done)});
    wake.notify_one();
}

void account_worker_poll()
{
    // Completions run after the mutex is released, so a completion may itself post another job
    // without a deadlock.
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ready.swap(finished);
    }
    for (auto &done : ready)
        done();
}

bool account_worker_busy()
{
    std::lock_guard<std::mutex> lock(mutex);
    return running || !queue.empty();
}

bool account_worker_drain(int ms)
{
    bool ok;
    {
        std::unique_lock<std::mutex> lock(mutex);
        ok = idle.wait_for(lock, std::chrono::milliseconds(ms),
                           [] { return !running && queue.empty(); });
    }
    // Outside the lock's scope, because the poll takes the same non-recursive mutex. It runs after
    // a timeout too, for whatever has finished by then.
    account_worker_poll();
    return ok;
}

void account_worker_stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        stopped = true;
        queue.clear();
        finished.clear();
        wake.notify_all();
    }
    credential_cancel();
    // Joined with the mutex free: the worker needs it to leave its loop.
    if (worker.joinable())
        worker.join();
}

// ---- HTTPS requests

namespace {

struct Sink {
    std::string *body;
    size_t cap;
};

size_t append(char *data, size_t size, size_t count, void *user)
{
    Sink *sink = static_cast<Sink *>(user);
    size_t n = size * count;
    // Returning less than n makes the library report a write error. With a cap of 100 and 90 bytes
    // held, a chunk of 11 is refused whole.
    if (sink->body->size() + n > sink->cap)
        return 0; // too long: the library fails the transfer
    sink->body->append(data, n);
    return n;
}

// A cancelled shutdown must not wait for a slow server.
int progress(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Any value but zero makes the library abort the transfer.
    return stopping ? 1 : 0;
}

} // namespace

account_reply account_https_post(const std::string &url, const std::string &body, int timeout_s,
                                 size_t cap)
{
    static std::once_flag once;
    // A caller may get here without a job ever having been posted, so the library is initialised
    // here as well.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });

    account_reply reply;
    CURL *easy = curl_easy_init();
    if (!easy) {
        reply.result = 1;
        return reply;
    }
    Sink sink{&reply.body, cap};
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The library keeps only this pointer, so body must stay alive until the transfer ends. The
    // explicit size below also sends bytes after an embedded zero.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, (long)body.size());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, (long)timeout_s);
    // Exactly the configured authority, not the system's store as well.
    curl_easy_setopt(easy, CURLOPT_CAINFO, "cacert.pem");
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps the library from using signals for timeouts, which do not mix with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The progress callback is called only when this is 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progress);
    CURLcode code = curl_easy_perform(easy);
    // Read before the clean-up, which frees the handle.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(easy);
    if (code != CURLE_OK) {
        reply.result = 2;
        reply.curl_code = (int)code;
        // The library's detail says why (which check a certificate
        // failed, for one); its short text where it gives none.
        reply.error = detail[0] ? detail : curl_easy_strerror(code);
    } else if (reply.status != 200) {
        reply.result = 2;
        reply.error = "The server answered with status " + std::to_string(reply.status);
    }
    return reply;
}
