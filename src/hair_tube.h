// Tubes swept along a path with angle joins: the hair strands. A closed 2-D
// contour is carried along the path points, scaled at each point by its
// transform, each segment cut by the planes that bisect the angles at its
// ends, with flat caps at both ends and texture coordinates from one of
// thirteen modes. Main (OpenGL) thread only: the texture state is global.
#pragma once

#include "RENDEROBJECT.h" // VERTEX, the shader renderer's vertex

// The texture-coordinate mode (0..12; others act as 0) of the following
// extrusions: the low byte of mode. Returns it.
int set_texture_mode(unsigned int mode);

// Draws the tube with immediate-mode OpenGL: the closed contour of ncp
// points (and its normals) swept along npoints path points, each scaled by
// its 2 x 3 transform; the first and last path points only orient the end
// caps. The colours are not read (the caller sets the current colour).
void extrusion_angle_join(int ncp, double contour[][2], double cont_normal[][2], double up[3],
                          int npoints, double point_array[][3], float colour_array[][4],
                          double xform_array[][2][3]);

// The same tube as triangles (three vertices each) written to out, never
// more than capacity vertices; what follows them is left untouched.
// Returns the number of vertices the tube has (those beyond capacity were
// not written).
int extrusion_angle_join2(int ncp, double contour[][2], double cont_normal[][2], double up[3],
                          int npoints, double point_array[][3], double xform_array[][2][3],
                          VERTEX *out, int capacity);
