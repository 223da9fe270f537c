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
