/*
 * Fetches an account's reports over a network connection on a background thread and hands the
 * results to the main thread. reward_client_connect() starts the thread or queues the newest
 * request; the thread logs in and polls, and the handlers named in parse_reward_cmds fill the
 * records as lines arrive. The second complete report closes the connection, which ends the run.
 * Chat lines, balance and login answer wait under reward_mutex until reward_client_poll_main()
 * collects them, while atomics carry the wish to stop or quit.
 */
#include "reward_client.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "kv_bout.h"
#include "kv_chat.h"
#include "kv_matchmake.h"
#include "kv_mlogin.h"
#include "kv_money.h"
#include "kv_network.h"
#include "string_util.h"

namespace
{

// The records and the client's shared state, under reward_mutex.
std::mutex reward_mutex;
rank_t rank_data;
reward_t reward_data;

// Monotonic seconds, so a change of the system clock neither fires nor delays the ping and silence
// timers.
double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct request_t {
    std::string host, user, password;
};

class rewardClient
{
  public:
    // Shared with the main thread, under reward_mutex.
    bool running = false;
    // There is one waiting slot: a further request overwrites next, so only the newest is served.
    bool has_next = false;
    request_t next;
    std::deque<std::string> said;
    bool balance_pending = false;
    // -1 while no answer waits for the main thread, otherwise 1 for accepted and 0 for refused.
    int login_answer = -1;
    int balance = 0;
    std::thread thread;
    // stop ends the thread for good, while quit_now ends one connection and is consumed by run().
    std::atomic<bool> stop{false};
    std::atomic<bool> quit_now{false};
    std::atomic<int> connects{0};
    double silent_limit = 180.0;
    int retries = 3;

    // The request thread's own.
    Network *network = nullptr;
    request_t req;
    bool got_reply = false;
    bool reconnect_wanted = false;
    double ping_time = 0;
    double connected_at = 0;

    ~rewardClient() { delete network; }

    // Returns 0 once the login line is handed to the network, 1 on failure. A failure leaves
    // reconnect_wanted false, so run() does not try again after it.
    int connect()
    {
        connects++;
        if (req.user.size() < 3 || req.password.empty()) {
            fprintf(stderr, "rewards: no account to log in with\n");
            return 1;
        }
        // The connection is made outside the lock, its wait cut short by a
        // shutdown.
        if (network->begin_connect(req.host.c_str(), 8) < 0) {
            fprintf(stderr, "network init failed %s\n", network->get_error());
            return 1;
        }
        int r;
        // A result of 1 means the connect is still under way and 0 that it succeeded. A stop can
        // leave r at 1, which is why the failure branch prints nothing then.
        while ((r = network->poll_connect()) == 1 && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (r != 0) {
            if (!stop)
                fprintf(stderr, "network init failed %s\n", network->get_error());
            network->quit();
            return 1;
        }
        ping_time = now() + 10;
        network->send_buf(get_mlogin_str(req.user.c_str(), req.password.c_str()));
        // Each connection starts without a reply, so a repeated request needs both reports again.
        got_reply = false;
        connected_at = now();
        return 0;
    }

    void close() { side_close(network); }

    void poll()
    {
        char line[NET_BUF_SIZE];
        static thread_local char payload[NET_BUF_SIZE];
        int id;
        side_fetch_line(network, 0, parse_reward_cmds, line, payload, sizeof payload, &id);
        // The silence limit counts from the login, as connected_at is set only in connect(). Past
        // it, a connection that got one complete report is closed and not repeated; one that got
        // none is repeated.
        if (now() > ping_time) {
            ping_time = now() + 10;
            if (network->is_connected())
                network->send_buf("PING\n");
        } else if (now() > connected_at + silent_limit) {
            close();
            if (!got_reply)
                reconnect_wanted = true;
        }
    }

    // One request: connects, polls until the connection ends, connects
    // again a bounded number of times when the service stays silent or
    // sends a malformed report.
    void run()
    {
        // With retries at 3 the request is made at most four times: tries reaches 1, 2 and 3 and
        // goes on, then 4 ends the loop.
        int tries = 0;
        for (;;) {
            reconnect_wanted = false;
            if (connect() == 0) {
                while (network->is_connected() && !stop) {
                    // The exchange clears the flag as it reads it, so one quit does not also close
                    // the next connection.
                    if (quit_now.exchange(false)) {
                        close();
                        break;
                    }
                    poll();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            if (stop || !reconnect_wanted || ++tries > retries)
                break;
        }
        network->quit();
    }

    // Called once for each complete report: the first is noted, the second closes the connection.
    // The two may come in either order.
    void mark_reply()
    {
        if (got_reply)
            close();
        got_reply = true;
    }
};

rewardClient *client = nullptr;

void thread_main(rewardClient *c)
{
    for (;;) {
        c->run();
        // The look at has_next and the clearing of running share one hold of the lock. A request
        // made at this moment is therefore either seen here or finds running false and starts a
        // new thread.
        std::lock_guard<std::mutex> lock(reward_mutex);
        if (!c->has_next || c->stop) {
            c->running = false;
            return;
        }
        c->req = c->next;
        c->has_next = false;
    }
}

void cmd_kavoreward(int, int, const char *) {}

void malformed()
{
    // The report is asked for again, on this same thread.
    client->close();
    client->reconnect_wanted = true;
}

// "3 1 3600" gives days 3, available 1, seconds 3600, result -1 and error 0. With fewer than three
// numbers the record stays zeroed and the report is asked for again.
void cmd_reward_available(int, int, const char *payload)
{
    int d, a, s;
    int n = sscanf(payload, "%i %i %i", &d, &a, &s);
    {
        std::lock_guard<std::mutex> lock(reward_mutex);
        reward_data = reward_t{0, 0, 0, 0, 0};
        if (n == 3)
            reward_data = reward_t{d, a, s, -1, 0};
    }
    if (n == 3)
        client->mark_reply();
    else
        malformed();
}

void cmd_player_stats(int, int, const char *payload)
{
    // sixth is read only to reach the ranking behind it and is stored nowhere. Six numbers are
    // enough; ranking is then -1.
    int money, rank, sixth, wins, losses, ranking;
    float rating;
    int n = sscanf(payload, "%i %i %f %i %i %i %i", &money, &rank, &rating, &wins, &losses, &sixth,
                   &ranking);
    {
        std::lock_guard<std::mutex> lock(reward_mutex);
        memset(&rank_data, 0, sizeof rank_data);
        if (n >= 6) {
            rank_data.rank = rank;
            rank_data.rating = rating;
            rank_data.season_wins = wins;
            rank_data.season_losses = losses;
            rank_data.ranking = n >= 7 ? ranking : -1;
            client->balance = money;
            client->balance_pending = true;
        }
    }
    if (n >= 6)
        client->mark_reply();
    else
        malformed();
}

void cmd_reward_say(int, int, const char *payload)
{
    std::lock_guard<std::mutex> lock(reward_mutex);
    // Lines beyond 64 are dropped until the main thread empties the queue, which bounds the memory
    // used.
    if (client->said.size() < 64)
        client->said.emplace_back(payload);
}

void cmd_reward_login(int, int number, const char *)
{
    // The search record is the main thread's: the answer goes over with
    // the next frame.
    std::lock_guard<std::mutex> lock(reward_mutex);
    client->login_answer = number == 0 ? 1 : 0;
}

// The first number picks the meaning of the rest: "1 7" stores error 7, and "2 50 4" stores
// available 50 and days 4.
void cmd_rewards(int, int, const char *payload)
{
    int v[3] = {-1, -1, -1};
    sscanf(payload, "%i %i %i", &v[0], &v[1], &v[2]);
    std::lock_guard<std::mutex> lock(reward_mutex);
    reward_data.result = v[0];
    if (v[0] == 1) {
        reward_data.error = v[1];
    } else if (v[0] == 2) {
        reward_data.available = v[1];
        reward_data.days = v[2];
    } else {
        reward_data.days++;
        reward_data.available = 0;
    }
}

} // namespace

const parse_cmd_t parse_reward_cmds[] = {
    {88, "KAVOREWARD", cmd_kavoreward, nullptr},
    {89, "REWARDAVAILABLE", cmd_reward_available, nullptr},
    {90, "PLAYERSTATS", cmd_player_stats, nullptr},
    {10, "SAY", cmd_reward_say, nullptr},
    {85, "LOGIN", cmd_reward_login, nullptr},
    {91, "REWARDS", cmd_rewards, nullptr},
    {-1, nullptr, nullptr, nullptr},
};

void reward_client_init()
{
    if (client)
        return;
    client = new rewardClient();
    client->network = new Network();
    std::lock_guard<std::mutex> lock(reward_mutex);
    memset(&rank_data, 0, sizeof rank_data);
}

void reward_client_shutdown()
{
    if (!client)
        return;
    // stop must be set before the join, or the thread would run its request to the end. The client
    // is freed only after the join, because the thread still uses it and its network.
    client->stop = true;
    if (client->thread.joinable())
        client->thread.join();
    delete client;
    client = nullptr;
}

void reward_client_connect(const char *hostport, const char *name, const char *password, int)
{
    if (!client)
        return;
    request_t r{hostport ? hostport : "", name ? name : "", password ? password : ""};
    std::lock_guard<std::mutex> lock(reward_mutex);
    if (client->running) {
        client->next = r;
        client->has_next = true;
        return;
    }
    // A finished thread stays joinable, and assigning over a joinable std::thread ends the
    // program. Its last use of the lock is over once running reads false, so joining here cannot
    // deadlock.
    if (client->thread.joinable())
        client->thread.join();
    client->req = r;
    client->running = true;
    client->connects = 0;
    try {
        client->thread = std::thread(thread_main, client);
    } catch (const std::exception &) {
        client->running = false;
    }
}

// The flag is raised only while a thread runs, so that it is not left over for a later request.
void reward_client_disconnect()
{
    if (client && reward_client_busy())
        client->quit_now = true;
}

void reward_client_poll_main()
{
    if (!client)
        return;
    std::deque<std::string> said;
    bool balance = false;
    int value = 0;
    {
        std::lock_guard<std::mutex> lock(reward_mutex);
        // The swap keeps the lock short: the chat lines are pushed after it is released, and the
        // request thread need not wait for them.
        said.swap(client->said);
        balance = client->balance_pending;
        value = client->balance;
        client->balance_pending = false;
        if (client->login_answer >= 0)
            get_matchmake()->authorized = client->login_answer;
        client->login_answer = -1;
    }
    for (const std::string &s : said)
        push_chat_message(main_tab, s.c_str(), 1);
    if (balance)
        get_moneys()->value1 = value;
}

// Takes reward_mutex, which is not recursive, so a caller must not already hold
// reward_client_lock().
bool reward_client_busy()
{
    if (!client)
        return false;
    std::lock_guard<std::mutex> lock(reward_mutex);
    return client->running;
}

rank_t *reward_client_rankData()
{
    return &rank_data;
}

std::mutex &reward_client_lock()
{
    return reward_mutex;
}

reward_t *reward_client_rewardData()
{
    return &reward_data;
}

// The request thread reads both fields without the lock, so call this while no request runs, and
// after reward_client_init(), before which it does nothing.
void reward_client_set_limits(double silent_seconds, int retries)
{
    if (!client)
        return;
    client->silent_limit = silent_seconds;
    client->retries = retries;
}

int reward_client_connects()
{
    return client ? client->connects.load() : 0;
}
