// TrueType fonts of the text printing.
#pragma once

// Opens every font of the font table with its glyph cache; 0 on success.
int dsInitFont();
// Closes the fonts and frees the glyph caches.
void dsKillFont();
