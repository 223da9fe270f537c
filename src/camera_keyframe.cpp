#include "camera_keyframe.h"

#include <cstdio>
#include <cstring>

int camera_cache_mode = 0;

camera_keyframe_t camera_keyframes[NUM_CAMERA_KEYFRAMES];

void save_camera_keyframe(int frame, float *look_at, float *look_from)
{
    if ((unsigned)frame > NUM_CAMERA_KEYFRAMES) {
        fprintf(stderr, "invalid keyframe %i\n", frame);
        return;
    }
    // The entries in use are a prefix: the first free one, or the one of
    // the same frame, takes the keyframe.
    for (int i = 0; i < NUM_CAMERA_KEYFRAMES; i++) {
        camera_keyframe_t *k = &camera_keyframes[i];
        if (k->in_use && k->frame != frame)
            continue;
        k->in_use = 1;
        k->frame = frame;
        memcpy(k->target, look_at, sizeof k->target);
        memcpy(k->eye, look_from, sizeof k->eye);
        return;
    }
}

// The per-frame camera path arrives with the camera; until then the
// keyframes are all there is to clear.
void camera_keyframe_clear()
{
    memset(camera_keyframes, 0, sizeof camera_keyframes);
}

int have_camera_keyframes()
{
    return camera_keyframes[0].in_use;
}

// The per-frame camera path arrives with the camera; until then no path
// is built.
void interpolate_camera_keyframes() {}
void no_interpolate_camera_keyframes() {}
