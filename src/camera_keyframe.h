// Camera keyframes and the per-frame camera cache: a recorded camera path
// that replays play back instead of the director's camera.
#pragma once

#define NUM_CAMERA_KEYFRAMES 4198
#define NUM_CAMERA_CACHE 4198 // match frames 0..4197

// 0 off, 1 recording armed for the next rewind, 2 recording, 3 playing.
extern int camera_cache_mode;

// One keyframe: the camera's target and eye point at a match frame. The
// entries in use form a prefix of the table.
struct camera_keyframe_t {
    int in_use;
    int frame;
    float target[3];
    float eye[3];
};

// The camera of one match frame.
struct camera_cache_t {
    int valid;
    float target[3];
    float eye[3];
};

extern camera_keyframe_t camera_keyframes[NUM_CAMERA_KEYFRAMES];
extern camera_cache_t camera_cache[NUM_CAMERA_CACHE];

// Stores the camera for a match frame 0..4198, replacing a keyframe of the
// same frame; a frame outside is refused with a message, a full table
// drops the keyframe.
void save_camera_keyframe(int frame, const float *target, const float *eye);
// Empties the keyframes and the cache.
void camera_keyframe_clear();
// 1 when at least one keyframe is stored, else 0.
int have_camera_keyframes();
// Sorts the keyframes by frame and rebuilds the cache along a smooth path
// through them.
void interpolate_camera_keyframes();
// The same, holding each keyframe's camera until the next keyframe.
void no_interpolate_camera_keyframes();
// The camera cache entry of a match frame: 0 and the target and eye
// points, or 1 (outputs untouched) when there is none.
int get_camera_cache(int frame, float *target, float *eye);
// Localised name of the current camera_cache_mode.
const char *get_camera_mode_str();
