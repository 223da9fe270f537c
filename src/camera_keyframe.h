// Camera keyframes and the per-frame camera cache.
#pragma once

// 0 off, 1 recording armed for the next rewind, 2 recording, 3 playing.
extern int camera_cache_mode;

// Stores the camera for a match frame.
void save_camera_keyframe(int frame, float *look_at, float *look_from);
// Removes every keyframe.
void camera_keyframe_clear();

#define NUM_CAMERA_KEYFRAMES 4198

// One keyframe: the camera's target and eye point at a match frame. The
// entries in use form a prefix of the table.
struct camera_keyframe_t {
    int in_use;
    int frame;
    float target[3];
    float eye[3];
};

extern camera_keyframe_t camera_keyframes[NUM_CAMERA_KEYFRAMES];

// 1 when the table holds at least one keyframe.
int have_camera_keyframes();
// Rebuild the per-frame camera path through the keyframes: smoothly, or
// holding each keyframe until the next.
void interpolate_camera_keyframes();
void no_interpolate_camera_keyframes();
