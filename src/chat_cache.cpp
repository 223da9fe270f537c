#include "chat_cache.h"

#include <GL/glew.h>

#include <SDL.h>

#include <cstdio>

#include "font_ttf.h"
#include "kv_chat.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "screenshot.h"

SDL_Surface *chat_surface = nullptr;
unsigned int chat_texture = 0;

static const int CACHE_SIZE = 1024;

// Screen row of surface row 0: the chat sits in the lower part of the
// screen, so its lines land in the upper half of the surface.
static int surface_top()
{
    return options[OPT_HEIGHT].value - CACHE_SIZE / 2;
}

void chat_cache_init()
{
    // A renderer rebuilt without its predecessor's delete keeps no stale
    // surface or texture.
    chat_cache_delete();
    glGenTextures(1, &chat_texture);
    chat_surface = SDL_CreateRGBSurface(0, CACHE_SIZE, CACHE_SIZE, 32, 0x000000FF, 0x0000FF00,
                                        0x00FF0000, 0xFF000000);
    if (!chat_surface)
        fprintf(stderr, "chat cache: %s\n", SDL_GetError());
    // The new texture holds no image yet: drawn before its first upload it
    // would be a plain white square over the lower screen. The next frame
    // draws the chat into it.
    chat_is_dirty = 1;
}

void chat_cache_delete()
{
    if (chat_texture)
        glDeleteTextures(1, &chat_texture);
    chat_texture = 0;
    if (chat_surface)
        SDL_FreeSurface(chat_surface);
    chat_surface = nullptr;
}

void font_clear_chat_surface()
{
    if (!chat_surface)
        return;
    SDL_FillRect(chat_surface, nullptr, SDL_MapRGBA(chat_surface->format, 255, 255, 255, 0));
}

void font_create_chat_texture()
{
    if (!chat_surface || !chat_texture)
        return;
    surface_to_texture(chat_surface, chat_texture);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void font_draw_chat_surface()
{
    font_draw_chat_surface_from(0);
}

void font_draw_chat_surface_from(int y)
{
    if (!chat_texture)
        return;
    const float s = (float)CACHE_SIZE;
    // The surface rows above screen row y are left out.
    float cut = (float)(y - surface_top());
    if (cut < 0.0f)
        cut = 0.0f;
    if (cut >= s)
        return;
    set_color(1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, chat_texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(0.0f, (float)surface_top(), 0.0f);
    const float v = cut / s;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, v);
    glVertex2f(0.0f, cut);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, s);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(s, s);
    glTexCoord2f(1.0f, v);
    glVertex2f(s, cut);
    glEnd();
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
}

// A drawing-colour component as a byte; over-bright palette colours stop
// at 255 instead of wrapping.
static Uint8 colour_byte(float c)
{
    if (c <= 0.0f)
        return 0;
    if (c >= 1.0f)
        return 255;
    return (Uint8)(c * 255.0f);
}

void print_ttf_cache(int, float x, float y, const unsigned short *text)
{
    if (!chat_surface || !text || !text[0])
        return;
    const int row = (int)y - surface_top();
    float pen = x;
    ttf_walk_unicode(text, [&](int c, int font) {
        glyph_t *g = get_glyph(font, c);
        if (g->surface) {
            replace_surface_color(g->surface, colour_byte(drawing_color[0]),
                                  colour_byte(drawing_color[1]), colour_byte(drawing_color[2]));
            SDL_Rect to = {(int)pen, row, (int)g->width, (int)g->height};
            if (to.w > 0 && to.h > 0)
                SDL_BlitScaled(g->surface, nullptr, chat_surface, &to);
        }
        unsigned short one[2] = {(unsigned short)c, 0};
        pen += get_message_length(font, one);
    });
}
