#include "povray.h"

// The export comes with the scene drawing; until then no file opens.
int pov_open(const char *)
{
    return 1;
}
void pov_print_frame(int) {}
void pov_close() {}

// No scene is exported yet.
int povshot(const char *)
{
    return 1;
}
