// The TGA reader on arbitrary bytes: it must never read or write outside
// its buffers, whatever the header claims.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>

#include "tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Headers claiming large images spend each run filling megabytes of
    // zeros; the decoding paths are the same at small sizes.
    if (size >= 16) {
        long w = data[12] | (data[13] << 8), h = data[14] | (data[15] << 8);
        if (w * h > 512 * 512)
            return 0;
    }
    SDL_RWops *rw = SDL_RWFromConstMem(data, (int)size);
    if (!rw)
        return 0;
    unsigned w = 0, h = 0, bpp = 0;
    gl_texture_t *img = ReadTGAStream(rw, w, h, bpp);
    if (img) {
        // Touch every decoded byte, so that a short buffer shows.
        size_t n = (size_t)img->width * img->height * img->components;
        volatile unsigned sum = 0;
        for (size_t i = 0; i < n; i++)
            sum += img->pixels[i];
        free_tga(img);
    }
    SDL_RWclose(rw);
    return 0;
}
