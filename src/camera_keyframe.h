// Camera keyframes and the per-frame camera cache.
#pragma once

// 0 off, 1 recording armed for the next rewind, 2 recording, 3 playing.
extern int camera_cache_mode;

// Stores the camera for a match frame.
void save_camera_keyframe(int frame, float *look_at, float *look_from);
