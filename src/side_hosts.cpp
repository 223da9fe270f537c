/*
 * Keeps one table row for each of four side services and turns a row into "host:port" text on
 * request. The getters pick rows by fixed index, so the order of the table must match them.
 * Settings are read by key and stored by service name, and text that fails the checks leaves the
 * row as it was.
 */
#include "side_hosts.h"

#include <cstdio>
#include <cstring>

#include "config.h"
#include "kv_network.h"
#include "sdl.h"
#include "string_util.h"

namespace
{

struct side_host_t {
    const char *service;
    const char *key;
    int port;
    char address[256];
    char formed[300];
};

side_host_t hosts[] = {
    {"directory", "directoryhost", KV_DIRECTORY_PORT, "", ""},
    {"lobby", "lobbyhost", KV_LOBBY_PORT, "", ""},
    {"matchmake", "matchmakehost", KV_MATCHMAKE_PORT, "", ""},
    {"reward", "rewardhost", KV_REWARD_PORT, "", ""},
};

const char *formed(side_host_t &h)
{
    // The fallback is fetched on each call, so a row with no address follows the game host. Text
    // with a colon is used whole; otherwise the row's own port is added, so "play" in the lobby
    // row gives "play:22001".
    const char *a = h.address[0] ? h.address : net_game_host();
    if (strchr(a, ':'))
        n_strncpyz(h.formed, a, sizeof h.formed);
    else
        snprintf(h.formed, sizeof h.formed, "%s:%i", a, h.port);
    return h.formed;
}

bool single_word(const char *s)
{
    for (; *s; s++)
        if ((unsigned char)*s <= ' ' || *s == '"' || *s == '\\' || *s == '/')
            return false;
    return true;
}

} // namespace

const char *side_directory_address()
{
    return formed(hosts[0]);
}

const char *side_lobby_address()
{
    return formed(hosts[1]);
}

const char *side_matchmake_address()
{
    return formed(hosts[2]);
}

const char *side_reward_address()
{
    return formed(hosts[3]);
}

bool set_side_host(const char *service, const char *address)
{
    if (!service || !address || strlen(address) > 200 || !single_word(address))
        return false;
    for (side_host_t &h : hosts)
        if (strcmp(h.service, service) == 0) {
            n_strncpyz(h.address, address, sizeof h.address);
            return true;
        }
    return false;
}

void load_side_hosts(Config *config)
{
    if (!config)
        return;
    for (side_host_t &h : hosts) {
        char value[256] = "";
        if (config->getKey(h.key, value, sizeof value) == 0 && !set_side_host(h.service, value))
            fprintf(stderr, "setting %s: \"%s\" is no host address, kept %s\n", h.key, value,
                    formed(h));
    }
}
