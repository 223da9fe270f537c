#include "kv_comicfx.h"

// The effects arrive with the item effects; until then the ring is empty.
void clear_comicfx() {}
