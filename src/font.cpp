#include "font.h"

// The font table and its printers come with the text printing; until then
// there is nothing to open, which is not a failure.
int dsInitFont() { return 0; }

void dsKillFont() {}
