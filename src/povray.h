// POV-Ray scene export.
#pragma once

// Opens an animation file; 0 on success, 1 when it cannot be opened.
int pov_open(const char *path);
void pov_print_frame(int n);
void pov_close();
// Writes the scene as one POV-Ray file; 0 written, 1 on failure.
int povshot(const char *path);
