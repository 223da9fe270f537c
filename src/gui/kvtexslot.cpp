#include "gui/kvtexslot.h"

#include "sdl.h"
#include "texman.h"
#include "texture.h"

int kv_load_slot(const char *file)
{
    TexMan *tm = get_tex_man();
    return tm ? tm->load_texture(file) : 0;
}

Texture2 *kv_slot_texture(int slot)
{
    TexMan *tm = get_tex_man();
    Texture2 *t = tm ? tm->get_texture(slot) : nullptr;
    return t && t->isLoaded() ? t : nullptr;
}

void kv_unload_slot(int &slot)
{
    if (slot > 0) {
        if (TexMan *tm = get_tex_man())
            tm->unload_texture(slot);
    }
    slot = 0;
}
