// Texture-manager slots as the textured widgets hold them. Slot 0 is a slot
// like any other; a widget that holds nothing keeps KV_NO_SLOT. Each widget
// unloads only the slots it loaded, each once.
#pragma once

class Texture2;

const int KV_NO_SLOT = -1;

// Lets go of what slot held, then loads file into it: the manager's slot,
// or KV_NO_SLOT without a manager, without a file or when the manager is
// full.
void kv_load_into(int &slot, const char *file);
// The loaded texture of a slot, or null when the slot holds none.
Texture2 *kv_slot_texture(int slot);
// Lets go of a slot this widget loaded; the slot becomes KV_NO_SLOT.
void kv_unload_slot(int &slot);
