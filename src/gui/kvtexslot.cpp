#include "gui/kvtexslot.h"

#include "sdl.h"
#include "texman.h"
#include "texture.h"

void kv_load_into(int &slot, const char *file)
{
    kv_unload_slot(slot);
    TexMan *tm = get_tex_man();
    if (!tm || !file)
        return;
    int s = tm->load_texture(file);
    slot = s >= 0 ? s : KV_NO_SLOT;
}

Texture2 *kv_slot_texture(int slot)
{
    if (slot < 0)
        return nullptr;
    TexMan *tm = get_tex_man();
    Texture2 *t = tm ? tm->get_texture(slot) : nullptr;
    return t && t->isLoaded() ? t : nullptr;
}

void kv_unload_slot(int &slot)
{
    if (slot >= 0) {
        if (TexMan *tm = get_tex_man())
            tm->unload_texture(slot);
    }
    slot = KV_NO_SLOT;
}
