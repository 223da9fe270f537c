// The machine's network adapters: one record per IPv4 address of each
// interface, with the interface's hardware address.
#pragma once

#include <cstdint>

struct ifaddrs;

struct NetAdapterInfo {
    char name[128];
    char ip[16];
    char netmask[16];
    char broadcast[16];
    // "%02x:..:%02x" of the first six bytes of mac_addr; empty when the
    // system lists no link-level entry for the interface.
    char mac[24];
    uint32_t ip_addr; // network byte order
    unsigned char mac_addr[8];
};

// A null-terminated array; built on the first mlogin line and kept.
extern NetAdapterInfo **Adapters;

NetAdapterInfo *new_NetAdapterInfo();
// Reads the system's interface list; null when it cannot be read.
NetAdapterInfo **new_pNetAdapterInfo();
// The list from an interface list in the system's format (the seam for
// made-up lists).
NetAdapterInfo **new_pNetAdapterInfo_from(const struct ifaddrs *list);
// The first adapter named eth0, en0 or em0, else the first that is not
// 127.0.0.1; null when none.
NetAdapterInfo *get_primary_pNetAdapterInfo(NetAdapterInfo **list);
// -1 for a null list, else 0.
int delete_pNetAdapterInfo(NetAdapterInfo **list);

// Where the interface list comes from (getifaddrs by default); tests put
// a made-up list in its place.
extern int (*netadapter_getifaddrs)(struct ifaddrs **list);
extern void (*netadapter_freeifaddrs)(struct ifaddrs *list);
