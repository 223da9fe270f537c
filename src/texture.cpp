/*
 * Loads, generates and draws OpenGL textures, one Texture2 for each image. A record creates its
 * own texture name on construction; files go through the TGA loader, while the two generators
 * build a 128 x 128 pixel buffer, upload it and free it. id is the name that gets bound and own_id
 * the one the record must delete; they differ while another texture is borrowed. The draw methods
 * set OpenGL state directly and leave fixed values behind, not the previous ones. A current OpenGL
 * context is needed from construction on, and glew.h has to precede other OpenGL headers.
 */
#include <GL/glew.h>

#include "texture.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "drawstuff.h"
#include "kv_malloc.h"
#include "string_util.h"
#include "tga.h"

enum { MEM_TEXTURE = 22 };

Texture2::Texture2()
    : name{0}, id(0), pixels(nullptr), float_pixels(nullptr), bpp(0), width(128), height(128),
      r(1.0f), g(1.0f), b(1.0f), loaded(false), shared(false), own_id(0)
{
    glGenTextures(1, &id);
    own_id = id;
}

Texture2::Texture2(const char *dir, const char *file) : Texture2()
{
    if (!loadTexture(dir, file, 0, -1, -1)) {
        fprintf(stderr, "failed to load texture %s/%s\n", dir, file);
        // With red and blue still at 1, zero green gives a magenta tint in the draws that use r, g
        // and b, which makes a failed load visible.
        g = 0.0f;
    }
}

Texture2::Texture2(const char *path) : Texture2()
{
    char file[256];
    // Works on a copy because the next two calls edit in place: "custom/[abc]Bob/head.tga" is
    // looked up as "custom/bob/head.tga". name keeps the path as the caller gave it.
    n_strncpyz(file, path, sizeof file);
    charsToLower(file);
    remove_clan(file);
    if (loadTGATexture(&id, file, width, height, bpp, false) == 0) {
        loaded = true;
        n_strncpyz(name, path, sizeof name);
    }
}

Texture2::~Texture2()
{
    // loadTexture hands this pointer to the loader queue, so the record is withdrawn before its
    // texture name and memory go away.
    forget_texture_record(this);
    // A borrowed name belongs to its lender: delete our own.
    if (own_id)
        glDeleteTextures(1, &own_id);
    own_id = 0;
    id = 0;
}

// Returns true when this image is already loaded, and then path is left unset. Otherwise the
// record takes the new name with loaded false, and the caller must finish the job: set loaded on
// success or empty the name on failure. A key has at most 255 bytes, so with ".tga" and the
// terminator it needs 260 of the 264 in path.
bool Texture2::loaded_as(const char *dir, const char *file, char (&path)[264])
{
    char key[256];
    snprintf(key, sizeof key, "%s/%s", dir, file);
    if (loaded && strcmp(key, name) == 0)
        return true;
    n_strncpyz(name, key, sizeof name);
    loaded = false;
    snprintf(path, sizeof path, "%s.tga", name);
    return false;
}

bool Texture2::loadTexture(const char *dir, const char *file, int alpha_to_white, int player_key,
                           int part_key)
{
    // Worker threads load into records the main thread draws with: every
    // field is written under the queue's lock.
    std::lock_guard<std::mutex> lock(tga_loader_mutex());
    char path[264];
    if (loaded_as(dir, file, path))
        return true;
    // Only the file path is changed; name still holds the spelling that was asked for, which is
    // what loaded_as compares on the next call.
    charsToLower(path);
    remove_clan(path);
    // The loader works on copies, so a failed load leaves the record's size and depth as they
    // were.
    unsigned w = width, h = height, depth = bpp;
    if (tga_queue_locked(&id, path, w, h, depth, alpha_to_white != 0, player_key, part_key, this) !=
        0) {
        name[0] = 0;
        return false;
    }
    width = w;
    height = h;
    bpp = depth;
    loaded = true;
    return true;
}

// Unlike loadTexture, uses the path exactly as built, with its case and any bracketed part kept,
// and calls the TGA loader directly instead of the queue.
bool Texture2::loadTextureCleanName(const char *dir, const char *file, int alpha_to_white)
{
    char path[264];
    if (loaded_as(dir, file, path))
        return true;
    if (loadTGATexture(&id, path, width, height, bpp, alpha_to_white != 0) != 0) {
        name[0] = 0;
        return false;
    }
    loaded = true;
    return true;
}

// Borrows another texture's name for drawing; own_id stays put so that it can be restored and
// deleted later. width and height do not change, so draw2d still sizes the quad by this record's
// values. The generators upload to id: call unloadSharedTexture before them, or the lender's image
// is replaced.
void Texture2::loadSharedTexture(int gl_name)
{
    id = (unsigned int)gl_name;
    shared = true;
}

void Texture2::unloadSharedTexture()
{
    if (!shared)
        return;
    id = own_id;
    shared = false;
}

void Texture2::bind(int modulate)
{
    glBindTexture(GL_TEXTURE_2D, id);
    // Modulate multiplies the texture by the current colour; decal lays it over that colour by its
    // alpha. The mode stays set after the call.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modulate ? GL_MODULATE : GL_DECAL);
}

// ---- generated textures

namespace
{

// Writes colour c1 - d * t into texel (x, y) of a 128-wide buffer.
struct GradientFill {
    const float *c1, *c2;
    float d[3];
    unsigned char *bytes;
    float *floats;

    // base and sign choose the ramp: c1 with -1 runs from c1 at t = 0 to c2 at t = 1, c2 with +1
    // runs back to c1, and sign 0 gives plain base. For c1 = 1.0, c2 = 0.5 and t = 0.5 the value
    // is 1 - 0.5 * 0.5 = 0.75, stored as byte 191. When floats is set, bytes is not touched.
    void set(int x, int y, const float *base, float sign, float t)
    {
        int i = (y * 128 + x) * 4;
        for (int k = 0; k < 3; k++) {
            float v = base[k] + sign * d[k] * t;
            if (floats)
                floats[i + k] = v;
            else
                bytes[i + k] = (unsigned char)(int)(v * 255.0f);
        }
        if (floats)
            floats[i + 3] = 1.0f;
        else
            bytes[i + 3] = 255;
    }
};

// The byte path needs this cap: 1.5 * 255 gives 382, which does not fit in a byte and would wrap
// to 126.
void clamp_colour(const float *in, float *out)
{
    for (int k = 0; k < 3; k++)
        out[k] = in[k] > 1.0f ? 1.0f : in[k];
}

// Acts on the texture bound at the time, so bind first. OpenGL's default minifying filter expects
// mipmaps, and the generators upload level 0 only; without this call the texture would be
// incomplete.
void linear_filters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

} // namespace

void Texture2::generateGradient(const float *in1, const float *in2, int shape, int kind)
{
    bpp = 32;
    width = 128;
    height = 128;
    // The flag is filled in by glewInit. Float textures keep colours above 1, so that path takes
    // the inputs without clamping.
    const bool use_float = GLEW_ARB_texture_float;
    float c1[3], c2[3];
    if (use_float) {
        memcpy(c1, in1, sizeof c1);
        memcpy(c2, in2, sizeof c2);
        float_pixels = (float *)kv_malloc(128 * 128 * 4 * sizeof(float), MEM_TEXTURE);
        if (!float_pixels)
            return;
        memset(float_pixels, 0, 128 * 128 * 4 * sizeof(float));
    } else {
        clamp_colour(in1, c1);
        clamp_colour(in2, c2);
        pixels = (unsigned char *)kv_malloc(128 * 128 * 4, MEM_TEXTURE);
        if (!pixels)
            return;
        memset(pixels, 0, 128 * 128 * 4);
    }
    // d is c1 - c2, the full step between the two colours. Just one of the two buffers is non-null
    // here, and that is how set picks its format.
    GradientFill f{c1, c2, {c1[0] - c2[0], c1[1] - c2[1], c1[2] - c2[2]}, pixels, float_pixels};
    switch (shape) {
    case 0:
        // t stops at 127/128, so the last row comes close to c2 without reaching it.
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                f.set(x, y, c1, -1.0f, y / 128.0f);
        break;
    case 2:
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                f.set(x, y, c1, -1.0f, x / 128.0f);
        break;
    case 1:
        // Shape 1 divides the image: columns 0..102 hold the main area, columns 103..127 two
        // patches in rows 0..25 and 26..51. The patches are written after the main area, so they
        // overwrite what it put there.
        if (kind == 1) {
            for (int y = 0; y < 128; y++)
                for (int x = 0; x < 103; x++) {
                    // Four bands of 32 rows: c2 rising to c1, plain c1, c1 falling to c2, plain
                    // c2. Row 16 is halfway up the first ramp, row 80 halfway down the second.
                    if (y < 32)
                        f.set(x, y, c2, 1.0f, y / 32.0f);
                    else if (y < 64)
                        f.set(x, y, c1, 0.0f, 0.0f);
                    else if (y < 96)
                        f.set(x, y, c1, -1.0f, (y - 64) / 32.0f);
                    else
                        f.set(x, y, c2, 0.0f, 0.0f);
                }
            // Both patches restart the ramp from c1: rows 13 and 39 each give t = 0.5. Below them,
            // rows 52..127 of these columns keep the zeros from the memset.
            for (int y = 0; y < 52; y++)
                for (int x = 103; x < 128; x++)
                    f.set(x, y, c1, -1.0f, (y < 26 ? y : y - 26) / 26.0f);
        } else if (kind == 2) {
            for (int y = 0; y < 128; y++)
                for (int x = 0; x < 128; x++) {
                    // Dividing by 102, the last column of the ramp, makes t reach exactly 1 there,
                    // so it meets the plain c1 columns without a step.
                    if (x < 103)
                        f.set(x, y, c2, 1.0f, x / 102.0f);
                    else
                        f.set(x, y, c1, 0.0f, 0.0f);
                }
            for (int y = 0; y < 52; y++)
                for (int x = 103; x < 128; x++)
                    f.set(x, y, y < 26 ? c1 : c2, 0.0f, 0.0f);
        } else {
            // The mirror image of kind 2, with c1 and c2 exchanged in the ramp and in both
            // patches. It also serves every kind other than 1 and 2.
            for (int y = 0; y < 128; y++)
                for (int x = 0; x < 128; x++) {
                    if (x < 103)
                        f.set(x, y, c1, -1.0f, x / 102.0f);
                    else
                        f.set(x, y, c2, 0.0f, 0.0f);
                }
            for (int y = 0; y < 52; y++)
                for (int x = 103; x < 128; x++)
                    f.set(x, y, y < 26 ? c2 : c1, 0.0f, 0.0f);
        }
        break;
    }
    glBindTexture(GL_TEXTURE_2D, id);
    linear_filters();
    if (use_float) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F_ARB, 128, 128, 0, GL_RGBA, GL_FLOAT,
                     float_pixels);
        // glTexImage2D has copied the texels by the time it returns, so the buffer can go at once.
        kv_free(float_pixels, MEM_TEXTURE);
        float_pixels = nullptr;
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        kv_free(pixels, MEM_TEXTURE);
        pixels = nullptr;
    }
    loaded = true;
}

void Texture2::generateBooster(const float *in1, const float *in2)
{
    bpp = 32;
    width = 128;
    height = 128;
    pixels = (unsigned char *)kv_malloc(128 * 128 * 4, MEM_TEXTURE);
    if (!pixels)
        return;
    float c1[3], c2[3];
    clamp_colour(in1, c1);
    clamp_colour(in2, c2);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            unsigned char *p = pixels + (y * 128 + x) * 4;
            // A hard edge with no blend: columns 0..63 take the first colour, 64..127 the second.
            const float *c = x < 64 ? c1 : c2;
            for (int k = 0; k < 3; k++)
                p[k] = (unsigned char)(int)(c[k] * 255.0f);
            p[3] = 255;
        }
    glBindTexture(GL_TEXTURE_2D, id);
    linear_filters();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    kv_free(pixels, MEM_TEXTURE);
    pixels = nullptr;
    loaded = true;
}

// ---- drawing

namespace
{

// Depth test and depth writes are off so that 2D images cover each other in drawing order and
// leave the depth buffer alone. Texture coordinate generation has to be off, or it would override
// the coordinates given with each corner.
void flat_2d_state()
{
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_LIGHTING);
}

// The flat 2D state with texture id bound, alpha blended, and a model-view
// matrix pushed that puts the origin at (x, y); end_2d_state pops it.
inline void begin_2d_at(unsigned int id, float x, float y)
{
    // Sets only the blend function; GL_BLEND itself must already be enabled for alpha to count.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    flat_2d_state();
    glBindTexture(GL_TEXTURE_2D, id);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, y, 0.0f);
}

void end_2d_state()
{
    // glPopMatrix acts on the current matrix mode, so the model-view stack is selected first.
    // Lighting, culling and depth testing are then switched on whatever they were before
    // begin_2d_at.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

// The image upright in a quad of w x h from the origin: texture rows run
// bottom up. u, v and s pick the square of the image it shows.
void upright_quad(float w, float h, float u, float v, float s)
{
    glBegin(GL_QUADS);
    glTexCoord2f(u, v);
    glVertex2f(0, h);
    glTexCoord2f(u, v + s);
    glVertex2f(0, 0);
    glTexCoord2f(u + s, v + s);
    glVertex2f(w, 0);
    glTexCoord2f(u + s, v);
    glVertex2f(w, h);
    glEnd();
}

// uv holds one pair per corner, in the order (x0, y0), (x1, y0), (x1, y1), (x0, y1).
void quad(float x0, float y0, float x1, float y1, const float (*uv)[2])
{
    glBegin(GL_QUADS);
    glTexCoord2fv(uv[0]);
    glVertex2f(x0, y0);
    glTexCoord2fv(uv[1]);
    glVertex2f(x1, y0);
    glTexCoord2fv(uv[2]);
    glVertex2f(x1, y1);
    glTexCoord2fv(uv[3]);
    glVertex2f(x0, y1);
    glEnd();
}

} // namespace

void Texture2::draw2d(float x, float y, float sx, float sy)
{
    begin_2d_at(id, x, y);
    // Scaling after the translation stretches the image but not its position: a width of 128 with
    // sx = 2 covers 256 units starting at x.
    glScalef(sx, sy, 1.0f);
    glColor3f(r, g, b);
    upright_quad((float)width, (float)height, 0, 0, 1);
    end_2d_state();
}

// A quad of w x h at (x, y) in the flat 2D state, tinted, with the corners'
// texture coordinates uv.
static void draw2d_tinted(unsigned int id, float x, float y, float w, float h, const float (*uv)[2],
                          const float rgba[4])
{
    // Blending stays enabled afterwards, since end_2d_state does not switch it off.
    glEnable(GL_BLEND);
    begin_2d_at(id, x, y);
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
    quad(0, 0, w, h, uv);
    end_2d_state();
}

// Colour comes from the arguments alone; the record's r, g and b are not used.
void Texture2::draw2d_resized(float x, float y, float w, float h, float red, float green,
                              float blue, float alpha)
{
    static const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const float rgba[4] = {red, green, blue, alpha};
    draw2d_tinted(id, x, y, w, h, uv, rgba);
}

// The image repeated: one copy for each width x height of the quad.
void Texture2::draw2d_patterned(float x, float y, float w, float h, float red, float green,
                                float blue, float alpha)
{
    // Coordinates above 1 repeat the image under GL_REPEAT, the default wrap mode: a 320-wide quad
    // with a 128-wide image gives su = 2.5, two and a half copies.
    const float su = w / (float)width, sv = h / (float)height;
    const float uv[4][2] = {{0, sv}, {su, sv}, {su, 0}, {0, 0}};
    const float rgba[4] = {red, green, blue, alpha};
    draw2d_tinted(id, x, y, w, h, uv, rgba);
}

void Texture2::draw3d_scale(float x, float y, float z, float size)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    // Drops fragments with alpha of 0.14 or less, so the nearly clear border of an image writes
    // neither colour nor depth.
    glAlphaFunc(GL_GREATER, 0.14f);
    float mv[16];
    // Must be read before dsSetTransform changes the matrix. The square faces the eye only if the
    // matrix holds the camera alone, without scaling.
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    // The camera's rotation, transposed back out: the square faces the eye.
    const float R[12] = {mv[0], mv[1], mv[2], 0, mv[4], mv[5], mv[6], 0, mv[8], mv[9], mv[10], 0};
    const float pos[3] = {x, y, z};
    dsSetTransform(pos, R);
    glPushMatrix();
    glScalef(size, size, 1.0f);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    for (int c = 0; c < 4; c++)
        square_corner(c, 0.5f);
    glEnd();
    glPopMatrix();
    // Two pops for the one push above: the second removes the matrix that dsSetTransform pushed.
    glPopMatrix();
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.14f);
    glEnable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
}

// Adds its offset to the current matrix, where draw2d starts from the identity, so offsets set by
// the caller still apply. Blending and texture mode are the caller's too.
void Texture2::draw2d_guichan(float x, float y)
{
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
    glColor3f(r, g, b);
    upright_quad((float)(int)width, (float)(int)height, 0, 0, 1);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

static void guichan_quad(const Texture2 &t, float x, float y, float w, float h, float alpha,
                         float u, float v, float s)
{
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glEnable(GL_BLEND);
    // Modulate lets the tint and alpha reach the image; under the replace mode set on the way out,
    // the current colour has no effect, so later tinted draws must set their own mode. GL_BLEND
    // stays on, and the blend function is the caller's.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(t.r, t.g, t.b, alpha);
    upright_quad(w, h, u, v, s);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPopMatrix();
}

void Texture2::draw2d_guichan(float x, float y, float w, float h)
{
    guichan_quad(*this, x, y, w, h, 1.0f, 0, 0, 1);
}

// alpha multiplies the image's own alpha: 0.5 makes an opaque image half transparent.
void Texture2::draw2d_guichan(float x, float y, float w, float h, float alpha)
{
    guichan_quad(*this, x, y, w, h, alpha, 0, 0, 1);
}

// u, v and s are fractions of the image: s = 0.25 shows a square a quarter of the image wide and
// high, starting at (u, v).
void Texture2::draw2d_guichan(float x, float y, float w, float h, float u, float v, float s)
{
    guichan_quad(*this, x, y, w, h, 1.0f, u, v, s);
}
