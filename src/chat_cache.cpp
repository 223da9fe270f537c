#include "chat_cache.h"

// The chat cache comes with the chat; until then there is nothing to create.
void chat_cache_init() {}

void chat_cache_delete() {}
