// The texture manager: textures handed out by slot number.
#pragma once

class Texture2;

class TexMan
{
  public:
    TexMan();
    ~TexMan();

    void unload_all();
    void reload_all();

    Texture2 *slots[384];
    char names[384][256];
};
