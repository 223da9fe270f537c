/*
 * Turns the system's linked interface list into a null-terminated array of heap records, picks a
 * preferred record from it and frees it. new_pNetAdapterInfo obtains and releases the system list
 * through two replaceable function pointers, while new_pNetAdapterInfo_from does the building. The
 * caller owns the array and ends it with delete_pNetAdapterInfo; the primary record is a pointer
 * into it and must not be used after that.
 */
#include "NetAdapter/NetAdapter.h"

#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

NetAdapterInfo **Adapters = nullptr;
// Replace both pointers together: a list obtained through this one is released through the next.
int (*netadapter_getifaddrs)(struct ifaddrs **) = getifaddrs;
void (*netadapter_freeifaddrs)(struct ifaddrs *) = freeifaddrs;

NetAdapterInfo *new_NetAdapterInfo()
{
    // The parentheses zero the record, so text that is never filled in reads as empty.
    return new NetAdapterInfo();
}

static void ip_text(const struct sockaddr *sa, char *out)
{
    out[0] = 0;
    if (sa && sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &((const struct sockaddr_in *)sa)->sin_addr, out, 16);
}

NetAdapterInfo **new_pNetAdapterInfo_from(const struct ifaddrs *list)
{
    int count = 0;
    for (const struct ifaddrs *a = list; a; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
            count++;
    // One extra slot for the closing null; without IPv4 entries the array holds just that.
    NetAdapterInfo **out = new NetAdapterInfo *[count + 1];
    int n = 0;
    for (const struct ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        NetAdapterInfo *r = new_NetAdapterInfo();
        r->ip_addr = ((const struct sockaddr_in *)a->ifa_addr)->sin_addr.s_addr;
        ip_text(a->ifa_addr, r->ip);
        snprintf(r->name, sizeof r->name, "%s", a->ifa_name ? a->ifa_name : "");
        ip_text(a->ifa_netmask, r->netmask);
        // The flag matters because Linux keeps a point-to-point link's peer address in the same
        // field.
        if ((a->ifa_flags & IFF_BROADCAST) && a->ifa_broadaddr)
            ip_text(a->ifa_broadaddr, r->broadcast);
        out[n++] = r;
    }
    out[n] = nullptr;
    // Linux lists the hardware address as a packet-family entry.
    for (const struct ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name)
            continue;
        const struct sockaddr_ll *ll = (const struct sockaddr_ll *)a->ifa_addr;
        // No break after a match: an interface with two IPv4 addresses has two records, and both
        // need the hardware address.
        for (int i = 0; i < n; i++) {
            if (strcmp(out[i]->name, a->ifa_name) != 0)
                continue;
            // The reported length is bounded by the record's bytes.
            size_t len = ll->sll_halen;
            if (len > sizeof out[i]->mac_addr)
                len = sizeof out[i]->mac_addr;
            // Bytes beyond the reported length become 0; a length of 6 clears the last two of
            // eight.
            memset(out[i]->mac_addr, 0, sizeof out[i]->mac_addr);
            memcpy(out[i]->mac_addr, ll->sll_addr, len);
            const unsigned char *m = out[i]->mac_addr;
            snprintf(out[i]->mac, sizeof out[i]->mac, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1],
                     m[2], m[3], m[4], m[5]);
        }
    }
    return out;
}

NetAdapterInfo **new_pNetAdapterInfo()
{
    struct ifaddrs *list = nullptr;
    if (netadapter_getifaddrs(&list) != 0)
        return nullptr;
    NetAdapterInfo **out = new_pNetAdapterInfo_from(list);
    netadapter_freeifaddrs(list);
    return out;
}

NetAdapterInfo *get_primary_pNetAdapterInfo(NetAdapterInfo **list)
{
    if (!list)
        return nullptr;
    // Array order decides, not the order of the names: em0 listed before eth0 wins.
    for (NetAdapterInfo **a = list; *a; a++)
        if (!strcmp((*a)->name, "eth0") || !strcmp((*a)->name, "en0") ||
            !strcmp((*a)->name, "em0"))
            return *a;
    for (NetAdapterInfo **a = list; *a; a++)
        if ((*a)->ip_addr != htonl(INADDR_LOOPBACK))
            return *a;
    return nullptr;
}

int delete_pNetAdapterInfo(NetAdapterInfo **list)
{
    if (!list)
        return -1;
    for (NetAdapterInfo **a = list; *a; a++)
        delete *a;
    delete[] list;
    return 0;
}
