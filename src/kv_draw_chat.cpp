#include "kv_draw_hud_parts.h"

// The chat lines arrive with the HUD; until then nothing is printed.
void draw_chats(int, int, bool) {}
void draw_chat_to_texture() {}
void draw_chat_message(int, int, int) {}
