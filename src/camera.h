// The camera of the 3D view.
#pragma once

// Target and eye points, world coordinates.
extern float lookat[3];
extern float lookfrom[3];

// The distance from the eye to the nearest body of the match's figures;
// 1000 when there is none nearer.
float dsGetNearestBodyDistToCamera();

float *dsGetLookAt();
float *dsGetLookFrom();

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
