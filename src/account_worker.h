// The account worker: one thread for everything about the account that
// may wait on the network or on the desktop's secret service (login
// checks, registrations, remembered passwords). The frame loop posts jobs
// and, once per frame, runs the finished jobs' completions on its own
// thread; it never waits for a job.
#pragma once

#include <functional>
#include <string>

// Runs work on the worker, then done on the main thread at the next
// account_worker_poll. Jobs run one at a time, in the order posted.
void account_worker_post(std::function<void()> work, std::function<void()> done = nullptr);
// Main thread, once per frame: the completions of finished jobs.
void account_worker_poll();
// Whether a job is queued or running.
bool account_worker_busy();
// Drops the queued jobs and the completions not yet run, cancels a secret
// service call in progress and joins the worker. Jobs posted later run
// nowhere (their completions never run).
void account_worker_stop();
// For tests: waits (up to ms) until no job is queued or running, then
// polls once. True when the worker went idle in time.
bool account_worker_drain(int ms);

// Outcome of an account request.
struct account_reply {
    int result = 0;      // 0 transferred, 1 not started, 2 transfer failure
    int curl_code = 0;   // the library's code of a failure
    long status = 0;     // the HTTP status of the reply
    std::string body;    // the reply as far as it came
    std::string error;   // the library's text of a failure
};

// One HTTPS POST of body (form encoding) to url, on the calling thread:
// https only, no redirects, certificates checked against "cacert.pem" of
// the working folder, the whole transfer (connection included) within
// timeout_s seconds. A reply over cap bytes fails the transfer, and so
// does a status other than 200 (a redirect among them): only a page the
// site itself answered counts.
account_reply account_https_post(const std::string &url, const std::string &body, int timeout_s,
                                 size_t cap);
