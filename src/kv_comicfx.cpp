#include "kv_comicfx.h"

// The effects arrive with the item effects; until then the ring is empty
// and no sound places a word.
void clear_comicfx() {}

void add_comicfx_event_pain(int sound, int player, int frame, float value)
{
    (void)sound;
    (void)player;
    (void)frame;
    (void)value;
}

void add_comicfx_event_hit(int sound, int player, int frame, float value)
{
    (void)sound;
    (void)player;
    (void)frame;
    (void)value;
}

void add_comicfx_event_impact(int sound, int player, int frame, float value)
{
    (void)sound;
    (void)player;
    (void)frame;
    (void)value;
}

void add_comicfx_event_head(int sound, int player, int frame, float value)
{
    (void)sound;
    (void)player;
    (void)frame;
    (void)value;
}

void add_comicfx_event_decap(int sound, int frame)
{
    (void)sound;
    (void)frame;
}

void add_comicfx_event_dismember(int sound, int frame)
{
    (void)sound;
    (void)frame;
}

void push_comicfx_cache(int frame)
{
    (void)frame;
}
