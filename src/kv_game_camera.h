// The game's camera director.
#pragma once

struct worldstate_t;

// 0 and 7 director (orbit), 1 and 2 head views, 3 free flight, 4 and 5
// free orbit, 6 turntable.
extern int camera_mode;
// Set while a head view looks down: the view's up vector turns over.
extern bool camera_look_down;

// Moves the camera one step by the camera mode.
void set_camera(worldstate_t *ws, float factor);
// Resets the director camera for a new game or replay.
void init_camera(worldstate_t *ws, float angle);
void prev_lookfrom_to_default_camera();
// Leaves keyframe playback and re-derives the camera from its cached eye.
void reset_camera_from_cache();
