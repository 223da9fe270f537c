/*
 * Checks two in-place pixel edits, a top-to-bottom alpha fade and a recolouring, on tiny SDL
 * surfaces built in memory, so no window or renderer is needed. The helpers find a pixel through
 * the row pitch and read its channels through the surface's own format.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "screenshot.h"

namespace
{

SDL_Surface *rgba_surface(int w, int h, Uint32 pixel)
{
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    // Rows start pitch bytes apart, which can be more than w * 4 when SDL pads them.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            ((Uint32 *)((Uint8 *)s->pixels + y * s->pitch))[x] = pixel;
    return s;
}

Uint8 alpha_at(SDL_Surface *s, int x, int y)
{
    Uint8 r, g, b, a;
    SDL_GetRGBA(((Uint32 *)((Uint8 *)s->pixels + y * s->pitch))[x], s->format, &r, &g, &b, &a);
    return a;
}

TEST(BlendSurface, FadesAlphaFromTopToBottom)
{
    SDL_Surface *s = rgba_surface(3, 4, 0x102030FF);
    blend_surface(s, 0.0f);
    for (int y = 0; y < 4; y++)
        EXPECT_EQ(alpha_at(s, 1, y), 255);
    blend_surface(s, 1.0f);
    // The fade divides by the height, not by the last row: at full strength row y of 4 has 255 *
    // (1 - y/4) cut to a whole number, so row 3 still has 63.
    const Uint8 want[] = {255, 191, 127, 63};
    for (int y = 0; y < 4; y++) {
        EXPECT_EQ(alpha_at(s, 2, y), want[y]) << y;
        Uint8 r, g, b, a;
        SDL_GetRGBA(((Uint32 *)((Uint8 *)s->pixels + y * s->pitch))[0], s->format, &r, &g, &b, &a);
        EXPECT_EQ(r, 0x10); // colour kept
        EXPECT_EQ(b, 0x30);
    }
    SDL_FreeSurface(s);
}

TEST(BlendSurface, ThreeBytePixelsKeepTheirColour)
{
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 24, SDL_PIXELFORMAT_RGB24);
    Uint8 *p = (Uint8 *)s->pixels;
    p[0] = 1, p[1] = 2, p[2] = 3;
    blend_surface(s, 1.0f);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 3);
    SDL_FreeSurface(s);
}

TEST(ReplaceSurfaceColor, RecoloursAndKeepsAlpha)
{
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, 3, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    Uint32 *px = (Uint32 *)s->pixels;
    px[0] = 0x80FFFFFF; // white, half transparent
    px[1] = 0x00FFFFFF; // the one value left alone
    px[2] = 0xFF000000;
    replace_surface_color(s, 0x11, 0x22, 0x33);
    // The top byte 0x80 stays and the lower three bytes become 0x112233.
    EXPECT_EQ(px[0], 0x80112233u);
    EXPECT_EQ(px[1], 0x00FFFFFFu);
    EXPECT_EQ(px[2], 0xFF112233u);
    SDL_FreeSurface(s);

    // Other pixel sizes are left as they are.
    SDL_Surface *rgb = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 24, SDL_PIXELFORMAT_RGB24);
    Uint8 *p = (Uint8 *)rgb->pixels;
    p[0] = 9;
    replace_surface_color(rgb, 1, 1, 1);
    EXPECT_EQ(p[0], 9);
    SDL_FreeSurface(rgb);
}

} // namespace
