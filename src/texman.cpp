#include <cstring>

#include "texman.h"

#include "texture.h"

TexMan::TexMan()
{
    memset(slots, 0, sizeof slots);
    memset(names, 0, sizeof names);
}

TexMan::~TexMan()
{
    unload_all();
}

void TexMan::unload_all()
{
    for (Texture2 *&t : slots) {
        delete t;
        t = nullptr;
    }
}

// Slots are filled with the texture loading; until then there is nothing
// to bring back.
void TexMan::reload_all() {}

// Textures load with the texture manager's own work; until then no slot
// is ever filled.
int TexMan::load_texture(const char *path)
{
    (void)path;
    return -1;
}

Texture2 *TexMan::get_texture(int slot)
{
    if (slot < 0 || slot >= 384)
        return nullptr;
    return slots[slot];
}

void TexMan::unload_texture(int slot)
{
    if (slot < 0 || slot >= 384)
        return;
    delete slots[slot];
    slots[slot] = nullptr;
    names[slot][0] = 0;
}
