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
    // The slot that holds path, else path loaded into the first free slot;
    // -1 when none is free.
    int load_texture(const char *path);
    // Null outside 0..383 and for an empty slot.
    Texture2 *get_texture(int slot);
    // Deletes the slot's texture; slots outside 0..383 are ignored.
    void unload_texture(int slot);

    Texture2 *slots[384];
    char names[384][256];
    int holders[384];
};
