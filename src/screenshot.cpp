/*
 * Turns the current GL frame into image files and edits SDL surface pixels in place. Both image
 * writers take their size from the width and height options, fetch the pixels through one shared
 * reader and write through SaveFile, so the target changes only when the commit succeeds. GL
 * delivers the bottom row first, and each writer reverses the rows on its way out. The surface
 * functions are independent of that path and work on the surface the caller passes.
 */
#include <GL/glew.h>

#include "screenshot.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <SDL.h>
#include <unistd.h>

#include "dirfiles.h"
#include "kv_chat.h"
#include "kv_malloc.h"
#include "options.h"
#include "save_file.h"
#include "string_util.h"
#include "util.h"

// The frame buffer as RGB rows, bottom row first, without row padding;
// null when the memory or the read fails.
static unsigned char *read_frame(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    // Casting the width first makes the whole product unsigned long instead of int. On success the
    // buffer belongs to the caller, which releases it with kv_free.
    unsigned char *pixels = (unsigned char *)kv_malloc((unsigned long)width * height * 3, 7);
    if (!pixels)
        return nullptr;
    // Errors left by earlier calls are not this read's.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; i++) {
    }
    // With GL's default alignment of 4, a row of 5 pixels would take 16 bytes instead of 15 and
    // the read would run past the buffer. Both alignments stay at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) {
        kv_free(pixels, 7);
        return nullptr;
    }
    return pixels;
}

int screenshot_bmp(const char *path)
{
    int width = options[OPT_WIDTH].value;
    int height = options[OPT_HEIGHT].value;
    if (width < 1 || height < 1)
        return -1;
    // These masks put red in the lowest byte, which on a little-endian machine is the byte order
    // GL_RGB delivers, so rows can be copied without converting pixels.
    SDL_Surface *surface =
        SDL_CreateRGBSurface(0, width, height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    if (!surface)
        return -1;
    unsigned char *pixels = read_frame(width, height);
    if (!pixels) {
        SDL_FreeSurface(surface);
        return -1;
    }
    // Rows are copied one at a time because the surface pitch may include padding that the GL
    // buffer lacks. For a height of 3, surface row 0 takes buffer row 2.
    for (int i = 0; i < height; i++)
        memcpy((unsigned char *)surface->pixels + (size_t)i * surface->pitch,
               pixels + (size_t)(height - 1 - i) * width * 3, (size_t)width * 3);
    kv_free(pixels, 7);
    SaveFile save;
    // SDL_FALSE leaves the stream open when SDL frees its wrapper, since SaveFile must still
    // flush, sync and close it in commit().
    SDL_RWops *file = save.open(path, "wb") ? SDL_RWFromFP(save.fp(), SDL_FALSE) : nullptr;
    int rc = file ? SDL_SaveBMP_RW(surface, file, 1) : -1;
    SDL_FreeSurface(surface);
    // Returning without a commit lets the SaveFile destructor discard the temporary file, so an
    // existing target survives.
    if (rc != 0)
        return -1;
    return save.commit() ? 0 : -1;
}

int screenshot_ppm(const char *path)
{
    int width = options[OPT_WIDTH].value;
    int height = options[OPT_HEIGHT].value;
    // A frame that cannot be read leaves no file behind, not a bare header.
    unsigned char *pixels = read_frame(width, height);
    if (!pixels) {
        fprintf(stderr, "screenshot_ppm: unable to read the frame (%i x %i)\n", width, height);
        return 1;
    }
    SaveFile save;
    if (!save.open(kvdata(path, 1), "wb")) {
        kv_free(pixels, 7);
        return 1;
    }
    fprintf(save.fp(), "P6\n%d %d\n255\n", width, height);
    // PPM stores the top row first, so the loop starts at the last buffer row. Write results need
    // no check here because commit() tests the stream's error flag.
    for (int row = height - 1; row >= 0; row--)
        fwrite(pixels + (size_t)row * width * 3, 3, (size_t)width, save.fp());
    kv_free(pixels, 7);
    return save.commit() ? 0 : 1;
}

int dsScreenShot(const char *path, int format)
{
    // Scripts and the console name the file: it stays inside the working
    // folder.
    if (!path_is_safe(path, false))
        return -1;
    if (format == 0)
        return screenshot_bmp(path);
    // This writer fails with 1 while the BMP writer fails with -1, so callers should test for a
    // nonzero result.
    if (format == 1)
        return screenshot_ppm(path);
    return -1;
}

void dsWriteScreenshots()
{
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char stamp[32];
    // The 5th at 14:03:09 gives "05-14-03-09"; the month and year are not part of the name.
    snprintf(stamp, sizeof stamp, "%02i-%02i-%02i-%02i", t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    mkdir_ifneeded("screenshots/");
    // A second shot in the same second (or one a month later at the same
    // day and time) gets a number instead of replacing the earlier file.
    char path[256];
    snprintf(path, sizeof path, "screenshots/screenshot-%s.bmp", stamp);
    for (int n = 2; access(path, F_OK) == 0 && n < 1000; n++)
        snprintf(path, sizeof path, "screenshots/screenshot-%s-%i.bmp", stamp, n);
    if (screenshot_bmp(path) == -1)
        push_chat_message(va("Failed saving to %s", path), 4);
    else
        push_chat_message(va("Saved screenshot to %s", path), 4);
}

// Returns the raw value in the surface's own format. The coordinates are not checked, so callers
// keep them within the surface.
static Uint32 get_pixel(const SDL_Surface *s, int x, int y)
{
    int bpp = s->format->BytesPerPixel;
    const Uint8 *p = (const Uint8 *)s->pixels + (size_t)y * s->pitch + (size_t)x * bpp;
    switch (bpp) {
    case 1:
        return *p;
    case 2:
        return *(const Uint16 *)p;
    case 3:
        // Each channel's shift divided by 8 is its byte offset. With shifts 0, 8 and 16, bytes 10,
        // 20, 30 give 0x1E140A.
        return ((Uint32)p[s->format->Rshift / 8] << s->format->Rshift) |
               ((Uint32)p[s->format->Gshift / 8] << s->format->Gshift) |
               ((Uint32)p[s->format->Bshift / 8] << s->format->Bshift);
    default:
        return *(const Uint32 *)p;
    }
}

static void put_pixel(SDL_Surface *s, int x, int y, Uint32 value)
{
    int bpp = s->format->BytesPerPixel;
    Uint8 *p = (Uint8 *)s->pixels + (size_t)y * s->pitch + (size_t)x * bpp;
    switch (bpp) {
    case 1:
        *p = (Uint8)value;
        break;
    case 2:
        *(Uint16 *)p = (Uint16)value;
        break;
    case 3:
        // Uses the same byte offsets as get_pixel, so a value read there is written back
        // unchanged.
        p[s->format->Rshift / 8] = (Uint8)(value >> s->format->Rshift);
        p[s->format->Gshift / 8] = (Uint8)(value >> s->format->Gshift);
        p[s->format->Bshift / 8] = (Uint8)(value >> s->format->Bshift);
        break;
    default:
        *(Uint32 *)p = value;
        break;
    }
}

void blend_surface(SDL_Surface *surface, float amount)
{
    if (!surface || surface->h < 1)
        return;
    int bpp = surface->format->BytesPerPixel;
    if (bpp < 1 || bpp > 4)
        return;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; y++) {
        // With a height of 4 and an amount of 1, the rows get 1.0, 0.75, 0.5 and 0.25, so the last
        // row stops short of the full fade. An amount from 0 to 1 keeps the factor in that range.
        float factor = 1.0f - ((float)y / (float)surface->h) * amount;
        for (int x = 0; x < surface->w; x++) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(get_pixel(surface, x, y), surface->format, &r, &g, &b, &a);
            Uint8 faded = (Uint8)(int)((float)a * factor);
            put_pixel(surface, x, y, SDL_MapRGBA(surface->format, r, g, b, faded));
        }
    }
    SDL_UnlockSurface(surface);
}

void replace_surface_color(SDL_Surface *surface, unsigned char r, unsigned char g, unsigned char b)
{
    if (!surface || surface->format->BytesPerPixel != 4)
        return;
    const SDL_PixelFormat *f = surface->format;
    // The loss shifts reduce each 8-bit value to the channel's width before it is moved into
    // place.
    Uint32 colour = ((Uint32)(r >> f->Rloss) << f->Rshift) |
                    ((Uint32)(g >> f->Gloss) << f->Gshift) | ((Uint32)(b >> f->Bloss) << f->Bshift);
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; y++) {
        Uint32 *row = (Uint32 *)((Uint8 *)surface->pixels + (size_t)y * surface->pitch);
        for (int x = 0; x < surface->w; x++) {
            // A pixel equal to 0x00FFFFFF is left as it is. With alpha in the top byte and red,
            // green and blue below it, colour 0x12, 0x34, 0x56 turns 0x80FFFFFF into 0x80123456.
            if (row[x] != 0x00FFFFFF)
                row[x] = colour | (row[x] & f->Amask);
        }
    }
    SDL_UnlockSurface(surface);
}
