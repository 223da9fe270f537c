// Texture-manager slots as the textured widgets hold them: a widget unloads
// only the slots it loaded, each once.
#pragma once

class Texture2;

// The slot of file in the texture manager (0 without a manager).
int kv_load_slot(const char *file);
// The loaded texture of a slot, or null when the slot holds none.
Texture2 *kv_slot_texture(int slot);
// Unloads a slot above 0 and sets it to 0.
void kv_unload_slot(int &slot);
