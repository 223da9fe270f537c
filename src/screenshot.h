// Saving the frame as an image, and two pixel operations on SDL surfaces
// that the text drawing uses. Main thread, with the window's GL context.
#pragma once

struct SDL_Surface;

// The screenshot key: saves the frame under screenshots/ and reports the
// file in the chat.
void dsWriteScreenshots();
// Format 0 a BMP, 1 a PPM; the writer's result, -1 for any other format.
int dsScreenShot(const char *path, int format);
// 0 on success, -1 on failure.
int screenshot_bmp(const char *path);
// 0 on success, 1 when the file cannot be opened.
int screenshot_ppm(const char *path);

// Fades the surface's alpha from the top row to the bottom one by amount.
void blend_surface(SDL_Surface *surface, float amount);
// Recolours a 32-bit surface, keeping every pixel's alpha.
void replace_surface_color(SDL_Surface *surface, unsigned char r, unsigned char g, unsigned char b);
