// POV-Ray scene export: the scene as calls of the macros of glossy.inc
// (camera, blood, joints, body parts, environment objects, ground
// impacts) with each object's physical state, once or one case block per
// displayed frame.
#pragma once

#include <cstdio>

// Paths are "raytrace/" and one plain file name; the folder must exist and
// no symbolic link is followed. Files are written through the one atomic
// save.

// Opens the animation file and writes its head; 0 on success, 1 on failure.
int pov_open(const char *path);
// Appends frame n to the open animation (nothing when none is open).
void pov_print_frame(int n);
// Writes the tail and closes the animation (nothing when none is open);
// 0 when the file was written, 1 when writing it failed.
int pov_close();
// Writes the scene as one file; 0 written, 1 on failure.
int povshot(const char *path);
// One scene block onto an open stream.
void export_scene(FILE *file);
