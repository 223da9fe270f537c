// Tubes swept along a path with angle joins: the hair strands.
#pragma once

// The texture-coordinate mode (0..12) of the following extrusions; the low
// byte of mode. Returns it.
int set_texture_mode(unsigned int mode);

// Draws the tube with immediate-mode OpenGL: the closed contour of ncp
// points (and its normals) swept along npoints path points, each scaled by
// its 2 x 3 transform; the first and last path points only orient the end
// caps. The colours are not read (the caller sets the current colour).
void extrusion_angle_join(int ncp, double contour[][2], double cont_normal[][2], double up[3],
                          int npoints, double point_array[][3], float colour_array[][4],
                          double xform_array[][2][3]);
