#include "NetAdapter/NetAdapter.h"

NetAdapterInfo *Adapters = nullptr;

void delete_pNetAdapterInfo(NetAdapterInfo *list)
{
    (void)list;
}
