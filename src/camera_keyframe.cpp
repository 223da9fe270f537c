#include "camera_keyframe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kv_localize.h"
#include "kv_math.h"

int camera_cache_mode = 0;

camera_keyframe_t camera_keyframes[NUM_CAMERA_KEYFRAMES];
camera_cache_t camera_cache[NUM_CAMERA_CACHE];

// A refused cache frame is reported once per built path: playback asks for
// it on every displayed frame.
static bool cache_refusal_reported = false;

void save_camera_keyframe(int frame, const float *target, const float *eye)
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
        memcpy(k->target, target, sizeof k->target);
        memcpy(k->eye, eye, sizeof k->eye);
        return;
    }
}

void camera_keyframe_clear()
{
    memset(camera_keyframes, 0, sizeof camera_keyframes);
    memset(camera_cache, 0, sizeof camera_cache);
    cache_refusal_reported = false;
}

int have_camera_keyframes()
{
    return camera_keyframes[0].in_use;
}

// Sorts the keyframes in use by frame and empties the cache; returns how
// many keyframes there are.
static int prepare_cache()
{
    int n = 0;
    while (n < NUM_CAMERA_KEYFRAMES && camera_keyframes[n].in_use)
        n++;
    std::sort(
        camera_keyframes, camera_keyframes + n,
        [](const camera_keyframe_t &a, const camera_keyframe_t &b) { return a.frame < b.frame; });
    memset(camera_cache, 0, sizeof camera_cache);
    cache_refusal_reported = false;
    return n;
}

// Frames covered by keyframe c: up to the next keyframe, one for the last.
static int segment_length(int c, int n)
{
    if (c < n - 1)
        return camera_keyframes[c + 1].frame - camera_keyframes[c].frame;
    return 1;
}

// Value v (0..2 target, 3..5 eye) of keyframe i.
static float key_value(int i, int v)
{
    const camera_keyframe_t &k = camera_keyframes[i];
    return v < 3 ? k.target[v] : k.eye[v - 3];
}

static void set_cache_value(int frame, int v, float value)
{
    camera_cache_t &e = camera_cache[frame];
    e.valid = 1;
    if (v < 3)
        e.target[v] = value;
    else
        e.eye[v - 3] = value;
}

void interpolate_camera_keyframes()
{
    int n = prepare_cache();
    for (int c = 0; c < n; c++) {
        int f0 = camera_keyframes[c].frame;
        int len = segment_length(c, n);
        for (int v = 0; v < 6; v++) {
            float p[4];
            for (int m = 0; m < 4; m++)
                p[m] = key_value(std::min(c + m, n - 1), v);
            for (int k = 0; k < len; k++) {
                int frame = f0 + k;
                if (frame >= NUM_CAMERA_CACHE)
                    break;
                float value = p[0];
                if (p[0] != p[1])
                    value = cubic_interpolate(p[0], p[1], p[2], p[3], (float)k / (float)len);
                set_cache_value(frame, v, value);
            }
        }
    }
}

void no_interpolate_camera_keyframes()
{
    int n = prepare_cache();
    for (int c = 0; c < n; c++) {
        const camera_keyframe_t &key = camera_keyframes[c];
        int len = segment_length(c, n);
        for (int k = 0; k < len; k++) {
            int frame = key.frame + k;
            if (frame >= NUM_CAMERA_CACHE)
                break;
            camera_cache_t &e = camera_cache[frame];
            e.valid = 1;
            memcpy(e.target, key.target, sizeof e.target);
            memcpy(e.eye, key.eye, sizeof e.eye);
        }
    }
}

int get_camera_cache(int frame, float *target, float *eye)
{
    // The match frame comes from replays and servers and may run past the
    // table: such a frame has no entry.
    if (frame < 0 || frame >= NUM_CAMERA_CACHE) {
        if (!cache_refusal_reported) {
            fprintf(stderr, "invalid keyframe %i\n", frame);
            cache_refusal_reported = true;
        }
        return 1;
    }
    const camera_cache_t &e = camera_cache[frame];
    if (!e.valid)
        return 1;
    memcpy(target, e.target, sizeof e.target);
    memcpy(eye, e.eye, sizeof e.eye);
    return 0;
}

const char *get_camera_mode_str()
{
    if (camera_cache_mode >= 1 && camera_cache_mode <= 3)
        return getText(89 + camera_cache_mode);
    return getText(93);
}
