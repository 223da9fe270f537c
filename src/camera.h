// The camera of the 3D view.
#pragma once

// Target and eye points, world coordinates.
extern float lookat[3];
extern float lookfrom[3];

// The distance from the eye to the nearest body of the match's figures;
// 1000 when there is none nearer.
float dsGetNearestBodyDistToCamera();
