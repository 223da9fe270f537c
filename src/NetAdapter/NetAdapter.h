// The list of network adapters and their hardware addresses.
#pragma once

struct NetAdapterInfo;

// Made by the adapter lookup; null when never made.
extern NetAdapterInfo *Adapters;

void delete_pNetAdapterInfo(NetAdapterInfo *list);
