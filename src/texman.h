// The texture manager: textures handed out by slot number, one loaded copy
// per path shared by every holder of the slot.
#pragma once

class Texture2;

class TexMan
{
  public:
    TexMan();
    ~TexMan();

    // The slot holding path (loaded now if new), counted as one more
    // holder; -1 when all slots are taken.
    int load_texture(const char *path);
    // The slot's texture, or null for an empty slot or a number outside
    // 0..383.
    Texture2 *get_texture(int slot);
    // One holder lets go; the last one frees the slot.
    void unload_texture(int slot);
    void unload_all();
    void reload_all();

    Texture2 *slots[384];
    char names[384][256];
    int holders[384];
};
