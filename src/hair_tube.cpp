#include "hair_tube.h"

static int texMode = 0;

int set_texture_mode(unsigned int mode)
{
    texMode = (int)(mode & 0xFF);
    return texMode;
}

// The tube geometry comes with the hair; until then a strand draws nothing.
void extrusion_angle_join(int, double[][2], double[][2], double[3], int, double[][3], float[][4],
                          double[][2][3])
{
}
