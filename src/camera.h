// The one camera of the 3D view: the target and eye points, the angles,
// the orbit distance and eye height, and the keyboard velocities, with
// the setters and the motion of the orbit, free-flight, free-orbit and
// turntable cameras. Angles are degrees; the world is z-up.
#pragma once

// Target and eye points, world coordinates.
extern float lookat[3];
extern float lookfrom[3];
// [0] yaw, [1] pitch (free flight, free orbit, turntable).
extern float camera_angle[3];
// Orbit distance and the distance the orbit camera eases towards.
extern float camera_hyp;
extern float camera_hyp_target;
// Base eye height of the orbit and turntable cameras, and what is added.
extern float camera_height;
extern float camera_height_offset;
// Upper bound of camera_height_offset in orbit mode.
extern float height_limit;
// Keyboard velocities: set from held keys, decayed every step.
extern float camera_smooth_yaw, camera_smooth_zoom, camera_smooth_pitch;
extern float camera_smooth_raise, camera_smooth_strafe;
// Free flight: target - eye, and the unit side and up vectors.
extern float camera_front[3], camera_side[3], camera_up[3];
// The target was just set: the next free-flight update keeps it.
extern bool lookAt;
// The director's opening swing is running; manual motion ends it.
extern bool init_camera_angle;
// Turntable: tangent of the sideways offset angle.
extern float ts_ratio;

float *dsGetLookAt();
float *dsGetLookFrom();
// Sets the target and places the orbit eye.
void dsSetLookAt(const float *p);
void dsSetLookAt(const double *p);
// Sets the eye; its height becomes camera_height.
void dsSetLookFrom(const float *p);
void dsSetCameraAngle(float yaw);
// Distance now: the eye's x and y follow, its height stays.
void dsSetCameraHyp(float d);
// Distance the orbit camera eases towards.
void dsSetCameraHypSmooth(float d);
// Yaw, height offset and distance; the eye is not moved.
void dsSetCamera(int yaw, float height_offset, float hyp);
void dsResetCamera();
// Re-derives the orbit yaw from the eye, at the default eye height.
void recalc_default_cam();
// Free cameras: set the target or the eye and re-derive yaw and pitch.
void dsSetLookAtF(const float *p);
void dsSetLookFromF(const float *p);
// Starts the turntable around player 0, the view turned aside by angle.
void dsSetupCameraTS(float angle);
// The point length units along the view from the eye.
void dsGetCameraLookAtFocus(float *out, float length);
// The unit vector to the right of the view, level with the floor.
void dsGetCameraVectorPerp(float *out);
// The distance from the eye to the nearest body of the match's figures;
// 1000 when there is none nearer.
float dsGetNearestBodyDistToCamera();

// A mouse drag of the orbit, free-flight, free-orbit and turntable cameras
// (shift 2 while Shift is held, else 1).
void dsMotion(int shift, int dx, int dy);
void dsMouseMotionF(int dx, int dy);
void dsMouseMotionFO(int shift, int dx, int dy);
void dsMouseMotionTS(int shift, int dx, int dy);
// One frame of keyboard motion of the same cameras for the held-key mask.
void dsWASDMotion(int keys);
void dsWASDMotionF(int keys);
void dsWASDMotionFO(int keys);
void dsWASDMotionTS(int keys);
// Per-frame placement of the same cameras.
void dsUpdateCamera();
void dsUpdateCameraF();
void dsUpdateCameraFO();
void dsUpdateCameraTS();
