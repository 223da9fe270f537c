#include <cstring>

#include "texman.h"

#include "texture.h"

TexMan *texman = nullptr;

TexMan *get_tex_man() { return texman; }

TexMan::TexMan()
{
    memset(slots, 0, sizeof slots);
    memset(names, 0, sizeof names);
}

TexMan::~TexMan() { unload_all(); }

void TexMan::unload_all()
{
    for (Texture2 *&t : slots) {
        delete t;
        t = nullptr;
    }
}

// No slot is ever filled until textures load; nothing to bring back.
void TexMan::reload_all() {}
