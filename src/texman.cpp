#include <cstdio>
#include <cstring>

#include "texman.h"

#include "string_util.h"
#include "texture.h"

enum { TEXMAN_SLOTS = 384 };

TexMan::TexMan()
{
    memset(slots, 0, sizeof slots);
    memset(names, 0, sizeof names);
    memset(holders, 0, sizeof holders);
}

TexMan::~TexMan()
{
    unload_all();
}

int TexMan::load_texture(const char *path)
{
    if (!path)
        return -1;
    int free_slot = -1;
    for (int i = 0; i < TEXMAN_SLOTS; i++) {
        // Matched by the slot's name, so that a file that failed to load
        // keeps one slot however often it is asked for.
        if (holders[i] > 0 && strncmp(names[i], path, sizeof names[i]) == 0) {
            holders[i]++;
            return i;
        }
        if (holders[i] == 0 && free_slot < 0)
            free_slot = i;
    }
    // Slot 0 would be another holder's texture, which the caller might
    // later unload.
    if (free_slot < 0) {
        fprintf(stderr, "Texture slots full\n");
        return -1;
    }
    delete slots[free_slot];
    slots[free_slot] = new Texture2(path);
    n_strncpyz(names[free_slot], path, sizeof names[free_slot]);
    holders[free_slot] = 1;
    return free_slot;
}

Texture2 *TexMan::get_texture(int slot)
{
    if (slot < 0 || slot >= TEXMAN_SLOTS)
        return nullptr;
    return slots[slot];
}

void TexMan::unload_texture(int slot)
{
    if (slot < 0 || slot >= TEXMAN_SLOTS || holders[slot] == 0)
        return;
    if (--holders[slot] > 0)
        return;
    delete slots[slot];
    slots[slot] = nullptr;
    memset(names[slot], 0, sizeof names[slot]);
}

void TexMan::unload_all()
{
    for (Texture2 *&t : slots) {
        delete t;
        t = nullptr;
    }
}

void TexMan::reload_all()
{
    for (int i = 0; i < TEXMAN_SLOTS; i++) {
        if (!names[i][0])
            continue;
        delete slots[i];
        slots[i] = new Texture2(names[i]);
    }
}
