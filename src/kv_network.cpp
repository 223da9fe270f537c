#include "kv_network.h"

// No game server is joined yet: never connected, every send fails.
Network::Network() {}
Network::~Network() {}
bool Network::is_connected() { return false; }
int Network::send_buf(const char *text)
{
    (void)text;
    return -1;
}
void Network::quit() {}
int Network::disconnect() { return 1; }

int net_is_connected() { return 0; }
void net_close() {}
void checkNetworkTraffic() {}

void on_downloader_complete(int reload, int notification, int flames, int shop)
{
    (void)reload;
    (void)notification;
    (void)flames;
    (void)shop;
}

void on_purchase_complete(int type, const char *text, int value)
{
    (void)type;
    (void)text;
    (void)value;
}
