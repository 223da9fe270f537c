#include "camera.h"

float lookat[3] = {0.0f, 0.0f, 0.0f};
float lookfrom[3] = {0.0f, 0.0f, 0.0f};

// The camera's measures and motion come with the visible match; until then
// no figure counts as near and the camera stays where it is.
float dsGetNearestBodyDistToCamera()
{
    return 1000.0f;
}

float *dsGetLookAt()
{
    return lookat;
}
float *dsGetLookFrom()
{
    return lookfrom;
}

void dsMotion(int, int, int) {}
void dsMouseMotionF(int, int) {}
void dsMouseMotionFO(int, int, int) {}
void dsMouseMotionTS(int, int, int) {}
void dsWASDMotion(int) {}
void dsWASDMotionF(int) {}
void dsWASDMotionFO(int) {}
void dsWASDMotionTS(int) {}
