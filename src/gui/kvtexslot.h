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
// Draws the slot's texture on the screen; nothing when it holds none.
void kv_draw_slot(int slot, float x, float y, float w, float h);

// The textured frame of the text box and the scroll area: a background and
// five edge tiles, no top row.
struct KVFrameTiles {
    int bg = KV_NO_SLOT, midleft = KV_NO_SLOT, midright = KV_NO_SLOT, midbot = KV_NO_SLOT,
        botleft = KV_NO_SLOT, botright = KV_NO_SLOT;

    // The six tiles, the background first.
    void load();
    void unload();
    // The side tiles `edge` wide beside a content `tall` high from (x, y),
    // w wide in all, and the bottom row under it.
    void drawEdges(float x, float y, int w, int edge, float tall) const;
};
