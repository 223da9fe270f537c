#include "camera.h"

float lookat[3] = {0.0f, 0.0f, 0.0f};
float lookfrom[3] = {0.0f, 0.0f, 0.0f};

// The camera's measures come with the visible match; until then no figure
// counts as near.
float dsGetNearestBodyDistToCamera() { return 1000.0f; }
