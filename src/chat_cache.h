// The chat text cache (a texture and an SDL surface).
#pragma once

void chat_cache_init();
void chat_cache_delete();
// Clears the cache surface to transparent, and uploads it as the chat
// texture.
void font_clear_chat_surface();
void font_create_chat_texture();
