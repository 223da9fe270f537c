// Comic effects: words and pictures at the points of hits.
#pragma once

// Empties the ring of comic-text effects.
void clear_comicfx();

// A sound of the match was just played: places its comic-text effect at
// the player's most affected limb (when comic effects are on and the word
// exists) and stores it with the replay frame.
void add_comicfx_event_pain(int sound, int player, int frame, float value);
void add_comicfx_event_hit(int sound, int player, int frame, float value);
void add_comicfx_event_impact(int sound, int player, int frame, float value);
void add_comicfx_event_head(int sound, int player, int frame, float value);
void add_comicfx_event_decap(int sound, int frame);
void add_comicfx_event_dismember(int sound, int frame);
// Shows the comic effects stored with a replay frame again.
void push_comicfx_cache(int frame);
