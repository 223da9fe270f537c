// The game's camera director: once per drawn frame it places the camera
// by the camera mode.
#pragma once

struct worldstate_t;

// 0 and 7 director (7 always follows the focus figure), 1 and 2 head views
// of figures 0 and 1, 3 free flight, 4 and 5 free orbit (5 with the
// look-at marker), 6 turntable.
extern int camera_mode;
// Set while a head view looks down: the view's up vector turns over.
extern bool camera_look_down;
// The next smart-zoom frame starts from the distance the rules set.
extern bool resetsmartcam;
// Whether a new camera may swing round at the start of a match.
extern bool initrotatecam;
// The opening swing's current and target yaw (degrees).
extern double prev_angle, target_angle;

// One director step. smooth is the part of the previous look-at point and
// yaw kept per call (0.97 per frame, 0 jumps); 0 while "smoothcam" is off.
void set_camera(worldstate_t *ws, float smooth);
// A new camera for a new game or replay, at yaw angle.
void init_camera(worldstate_t *ws, int angle);
// Re-derives the orbit from the camera position of the last director step.
void prev_lookfrom_to_default_camera();
// Leaves keyframe playback (only while it plays) and re-derives the orbit.
void reset_camera_from_cache();
void enable_camera_angle();
void disable_camera_angle();
int get_camera_mode();
