// Comic effects: words and pictures at the points of hits.
#pragma once

// Empties the ring of comic-text effects.
void clear_comicfx();
