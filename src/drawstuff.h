// The drawing facade: the only door into the renderer for the rest of the
// program.
#pragma once

// Blood: floor stains and flying drops.
void dsClearBloodStains();
// Drops the stain vertices still waiting to be placed.
void dsClearStainVertex();
void dsBloodImpactD(const float *position, const float *velocity, float size, float *colour,
                    float *rands);
// Fills the random numbers that shape a new stain (up to 16 floats).
void dsGetBloodRands(float *out);
void dsPrepareBloodDrawing();
void dsUnPrepareBloodDrawing();
void dsEnterBlob();
void dsDrawBlobD(const double *pos, const double *vel, float radius, int flag);
void dsSetColor(float r, float g, float b);
