#include "sdl.h"

// The window arrives with the program's shell; until then there is none to
// minimise.
bool IsGameMinimized()
{
    return false;
}
