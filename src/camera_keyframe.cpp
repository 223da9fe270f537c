#include "camera_keyframe.h"

int camera_cache_mode = 0;

// Keyframes come with the camera path; until then none is kept.
void save_camera_keyframe(int, float *, float *) {}
void camera_keyframe_clear() {}
int have_camera_keyframes()
{
    return 0;
}
const char *get_camera_mode_str()
{
    return "";
}
