#include "drawstuff.h"

// The renderer arrives with the drawing subsystem; until then the match
// runs headless and nothing is drawn.
void dsClearBloodStains() {}

void dsClearStainVertex() {}

void dsBloodImpactD(const float *position, const float *velocity, float size, float *colour,
                    float *rands)
{
    (void)position;
    (void)velocity;
    (void)size;
    (void)colour;
    (void)rands;
}

void dsGetBloodRands(float *out)
{
    (void)out;
}

void dsPrepareBloodDrawing() {}

void dsUnPrepareBloodDrawing() {}

void dsEnterBlob() {}

void dsDrawBlobD(const double *pos, const double *vel, float radius, int flag)
{
    (void)pos;
    (void)vel;
    (void)radius;
    (void)flag;
}

void dsSetColor(float r, float g, float b)
{
    (void)r;
    (void)g;
    (void)b;
}
