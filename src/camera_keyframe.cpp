#include "camera_keyframe.h"

int camera_cache_mode = 0;

// Keyframes come with the camera path; until then none is kept.
void save_camera_keyframe(int, float *, float *) {}
