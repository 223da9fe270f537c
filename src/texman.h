// The texture manager: textures handed out by slot number.
#pragma once

class Texture2;

class TexMan
{
  public:
    TexMan();
    ~TexMan();

    // The slot of a texture file; slot 0 holds no texture until textures
    // load.
    int load_texture(const char *path);
    // The slot's texture, or null for an empty slot or a number outside
    // 0..383.
    Texture2 *get_texture(int slot);
    // Empties a slot in 0..383; other numbers are ignored.
    void unload_texture(int slot);
    void unload_all();
    void reload_all();

    Texture2 *slots[384];
    char names[384][256];
};
