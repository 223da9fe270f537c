// The chat text cache: the visible chat lines are printed once into an
// off-screen surface, uploaded as one texture and drawn as one quad each
// frame. Surface row r lies on screen row height - 512 + r.
#pragma once

struct SDL_Surface;

extern SDL_Surface *chat_surface;
extern unsigned int chat_texture;

void chat_cache_init();
void chat_cache_delete();
// Fills the surface with transparent white.
void font_clear_chat_surface();
// Uploads the surface into the chat texture.
void font_create_chat_texture();
// Draws the chat texture over the screen's lower part.
void font_draw_chat_surface();
// The same, leaving out what lies above screen row y.
void font_draw_chat_surface_from(int y);
// Prints one chat line into the surface, its left edge at screen x and its
// top at screen y, in the current drawing colour; colour and character
// markup as in the other text printers. The font is chosen per character.
void print_ttf_cache(int font, float x, float y, const unsigned short *text);
