// Camera keyframes and the per-frame camera cache.
#pragma once

// 0 off, 1 recording armed for the next rewind, 2 recording, 3 playing.
extern int camera_cache_mode;

// Stores the camera for a match frame.
void save_camera_keyframe(int frame, float *look_at, float *look_from);
// Removes every keyframe; the number of keyframes in use (0 none).
void camera_keyframe_clear();
int have_camera_keyframes();
// The localised name of what the keyframe camera does now.
const char *get_camera_mode_str();
