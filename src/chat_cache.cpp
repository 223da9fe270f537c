#include "chat_cache.h"

// The chat cache comes with the chat; until then there is nothing to create.
void chat_cache_init() {}

void chat_cache_delete() {}

void font_clear_chat_surface() {}
void font_create_chat_texture() {}
