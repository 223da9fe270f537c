#include "chat_cache.h"

SDL_Surface *chat_surface = nullptr;
unsigned int chat_texture = 0;

// The chat cache comes with the chat; until then there is nothing to create.
void chat_cache_init() {}

void chat_cache_delete() {}

void font_clear_chat_surface() {}
void font_create_chat_texture() {}
void font_draw_chat_surface() {}
void print_ttf_cache(int, float, float, const unsigned short *) {}
