/*
 * Wraps the texture manager so that widgets can hold textures as plain slot numbers. Loading,
 * looking up and drawing accept a missing manager or an empty slot, so callers need no checks of
 * their own.
 */
#include "gui/kvtexslot.h"

#include "sdl.h"
#include "texman.h"
#include "texture.h"

void kv_load_into(int &slot, const char *file)
{
    // Any number of 0 or more is released here, so slot must be initialised before the first load.
    // It also leaves KV_NO_SLOT behind for the early return below.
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

void kv_draw_slot(int slot, float x, float y, float w, float h)
{
    if (Texture2 *t = kv_slot_texture(slot))
        t->draw2d_guichan(x, y, w, h);
}

void KVFrameTiles::load()
{
    kv_load_into(bg, "data/textures/multiplayer/textbg.tga");
    kv_load_into(midleft, "data/textures/multiplayer/textmidleft.tga");
    kv_load_into(midright, "data/textures/multiplayer/textmidright.tga");
    kv_load_into(midbot, "data/textures/multiplayer/textmidbot.tga");
    kv_load_into(botleft, "data/textures/multiplayer/textbotleft.tga");
    kv_load_into(botright, "data/textures/multiplayer/textbotright.tga");
}

// A copied KVFrameTiles holds the same slot numbers, so only one of the copies may unload them.
void KVFrameTiles::unload()
{
    for (int *slot : {&bg, &midleft, &midright, &midbot, &botleft, &botright})
        kv_unload_slot(*slot);
}

void KVFrameTiles::drawEdges(float x, float y, int w, int edge, float tall) const
{
    const float fe = (float)edge;
    kv_draw_slot(midleft, x, y, fe, tall);
    kv_draw_slot(midright, x + (float)(w - edge), y, fe, tall);
    // With w = 300 and edge = 32 the bottom middle is 236 wide, between corners at 0 and 268.
    kv_draw_slot(midbot, x + fe, y + tall, (float)(w - 2 * edge), fe);
    kv_draw_slot(botleft, x, y + tall, fe, fe);
    kv_draw_slot(botright, x + (float)(w - edge), y + tall, fe, fe);
}
