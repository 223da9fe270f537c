// Flying blood of the match.
#pragma once

// Draws every live blood drop through the renderer's blood operations.
void draw_blood();
