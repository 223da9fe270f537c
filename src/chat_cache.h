// The chat text cache (a texture and an SDL surface).
#pragma once

void chat_cache_init();
void chat_cache_delete();
