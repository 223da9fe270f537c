/*
 * Holds the base renderer: shared textures, display lists of unit shapes, camera and lighting
 * setup, and fixed-function drawing of overlays, markers and hair. The full constructor fills the
 * resource slots and compiles the lists; drawing methods then place a list with SetTransform and a
 * scale. Operations with empty bodies are left to a concrete renderer. Many methods leave OpenGL
 * state changed for the next one, so call order matters, and BeginFrame sets the common starting
 * state. Resources are released by DeleteRender, not by the destructor, and both creating and
 * releasing need a current OpenGL context.
 */
#include <GL/glew.h>
#include <GL/glu.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "render.h"

#include "camera.h"
#include "chat_cache.h"
#include "chat_cache_fbo.h"
#include "drawstuff.h"
#include "font.h"
#include "hair.h"
#include "hair_setting.h"
#include "hair_tube.h"
#include "kv_game_camera.h"
#include "kv_particle.h"
#include "options.h"
#include "palette.h"
#include "sdl.h"
#include "texman.h"
#include "texture.h"
#include "TinyOBJ.h"
#include "trail_emitter.h"
#include "ZudiColor.h"

Render *render = nullptr;
// The current colour, shared by the drawing methods. The SetColor family writes it;
// setupDrawingMode turns it into a material, since lit surfaces do not follow glColor here.
float drawing_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
unsigned char wireframe_player = 0;

// Rows are used by position as well: JointAxisIndicator takes row 4, so the order must be kept. A
// row without a name gets an empty Texture2 when loaded.
render_texture_t textures[RENDER_TEXTURE_ROWS] = {
    {0, "", "splatt1", nullptr},    {1, "", "logo", nullptr},        {2, "", "background", nullptr},
    {3, "", "header", nullptr},     {4, "", "indicator", nullptr},   {5, "", "av_shadow", nullptr},
    {6, "", "postgamebg", nullptr}, {7, "", "loginsplash", nullptr}, {8, "", nullptr, nullptr},
    {9, nullptr, nullptr, nullptr},
};
Texture2 *flag_atlas[2] = {nullptr, nullptr};

joint_param_t joint_param[4] = {
    {{0, 0, 1, 0}, {90, 1, 0, 0}, 0.0f, 0.0f, nullptr, nullptr},
    {{0, 0, -1, 0}, {-90, 1, 0, 0}, 0.0f, 3.1415927f, nullptr, nullptr},
    {{0, -1, 0, 0}, {180, 1, 0, 0}, 1.5707964f, 0.0f, nullptr, nullptr},
    {{0, 1, 0, 0}, {0, 0, 0, 0}, -1.5707964f, 0.0f, nullptr, nullptr},
};

// Slots of any rank are walked as flat arrays of pointers; a single slot
// is an array of one.
template <typename T> static T **slot_begin(T *&p)
{
    return &p;
}
template <typename T> static size_t slot_count(T *&)
{
    return 1;
}
template <typename T, size_t N> static T **slot_begin(T *(&a)[N])
{
    return a;
}
template <typename T, size_t N, size_t M> static T **slot_begin(T *(&a)[N][M])
{
    // The rows of a two-dimensional array lie one after another, so one index covers them: with N
    // = 2 and M = 3, p[4] is a[1][1].
    return a[0];
}
template <typename T, size_t N> static size_t slot_count(T *(&)[N])
{
    return N;
}
template <typename T, size_t N, size_t M> static size_t slot_count(T *(&)[N][M])
{
    return N * M;
}

template <typename T, typename A> static void fill_slots(A &a)
{
    // Old pointers are overwritten without being freed, so the slots must be empty at this point.
    T **p = slot_begin(a);
    for (size_t i = 0; i < slot_count(a); i++)
        p[i] = new T();
}

template <typename A> static void free_slots(A &a)
{
    auto **p = slot_begin(a);
    for (size_t i = 0; i < slot_count(a); i++) {
        delete p[i];
        // Cleared after the delete, so a second pass deletes null, which does nothing.
        p[i] = nullptr;
    }
}

template <typename A> static void null_slots(A &a)
{
    auto **p = slot_begin(a);
    for (size_t i = 0; i < slot_count(a); i++)
        p[i] = nullptr;
}

void Render::set_defaults()
{
// RENDER_SLOTS names every slot once, and the same list drives the nulling here, the filling in
// InitTextures and the freeing in DeleteRender. A slot added to the list gets all three.
#define NULL_SLOT(type, name, dims) null_slots(name);
    RENDER_SLOTS(NULL_SLOT)
#undef NULL_SLOT
    aCap = caCap = saCap = 0.0f;
    // 39 entries are 3 bands of 13 points each, as generateDisplayLists fills them.
    for (int i = 0; i < 39; i++)
        nyCapsule[i] = nzCapsule[i] = nxCapsule[i] = nx2Capsule[i] = ny2Capsule[i] = nz2Capsule[i] =
            0.0f;
    fov = 50.0f;
    projection_matrix = ARCMAT<4, 4>();
    modelview_matrix = ARCMAT<4, 4>();
    modelview_projection_matrix = ARCMAT<4, 4>();
    texture_matrix = ARCMAT<4, 4>();
    // Two subdivisions turn the icosahedron's 20 faces into 20 * 4 * 4 = 320 triangles.
    sphere_subdivisions = 2;
    // Tied to the fixed 13 points and 3 bands of the capsule tables: 12 steps of 30 degrees plus
    // the closing point go round, and 3 steps reach the pole. Another value here would leave the
    // rings open or overlapping.
    capsule_segments = 12;
    memset(blob_matrix, 0, sizeof blob_matrix);
    env_texture = 0;
    blood_texture = 0;
    memset(display_lists, 0, sizeof display_lists);
    prev_timex = 0;
}

Render::Render()
{
    // Has to come first: it zeroes the texture and list ids that the next calls fill, and sets the
    // subdivision and segment counts that generateDisplayLists reads.
    set_defaults();
    InitTextures();
    generateDisplayLists();
    // The game does not run without its fonts, so a failure ends the process here.
    if (dsInitFont() != 0) {
        fprintf(stderr, "Failed to load fonts\n");
        exit(1);
    }
    chat_cache_init();
    cc_fbo_init();
    init_trails();
    particle_init();
}

Render::Render(NoResources)
{
    // Creates no OpenGL objects: slots are null and ids 0, so this works without a context.
    set_defaults();
}

// Frees nothing; DeleteRender must have run before, while the context still existed.
Render::~Render() {}

// ---- shared resources ----

void Render::InitTextures()
{
    create_env_texture();

    // Static because 64 KiB is a lot for the stack.
    static unsigned char blood[128 * 128 * 4];
    for (int row = 0; row < 128; row++) {
        for (int col = 0; col < 128; col++) {
            int i = row - 64, j = col - 64;
            unsigned char *p = blood + (row * 128 + col) * 4;
            p[0] = p[1] = p[2] = 255;
            // A disc of radius about 63.5 around the middle of the image. At the outermost rows
            // and columns i * (i + 1) is already 63 * 64 = 4032, so the border is fully
            // transparent and nothing bleeds across when the texture repeats.
            p[3] = (i * (i + 1) + j * (j + 1) < 4032) ? 255 : 0;
        }
    }
    blood_texture = createtexture(blood, 128, 128);

#define FILL_SLOT(type, name, dims) fill_slots<type>(name);
    RENDER_SLOTS(FILL_SLOT)
#undef FILL_SLOT

    for (int i = 0; i < RENDER_TEXTURE_LOADED_ROWS; i++) {
        char path[256];
        // The folder is appended without a separator, so a non-empty one has to bring its own
        // slash.
        snprintf(path, sizeof path, "data/textures%s", textures[i].folder);
        textures[i].texture =
            textures[i].name ? new Texture2(path, textures[i].name) : new Texture2();
    }
    flag_atlas[0] = new Texture2("data/textures", "flag0");
    flag_atlas[1] = new Texture2("data/textures", "flag1");

    glClearColor(background_color[0], background_color[1], background_color[2], 0.0f);
    if (TexMan *tm = get_tex_man())
        tm->reload_all();
}

void Render::DeleteRender()
{
    // Each id is tested and later set to 0, so the same texture is not deleted twice if this runs
    // again.
    if (env_texture)
        glDeleteTextures(1, &env_texture);
    if (blood_texture)
        glDeleteTextures(1, &blood_texture);
    env_texture = 0;
    blood_texture = 0;
    dsKillFont();
    // Taken by reference, so the zero is written back into the member array.
    for (unsigned int &list : display_lists) {
        if (list)
            glDeleteLists(list, 1);
        list = 0;
    }
#define FREE_SLOT(type, name, dims) free_slots(name);
    RENDER_SLOTS(FREE_SLOT)
#undef FREE_SLOT
    for (int i = 0; i < RENDER_TEXTURE_LOADED_ROWS; i++) {
        delete textures[i].texture;
        textures[i].texture = nullptr;
    }
    for (Texture2 *&flag : flag_atlas) {
        delete flag;
        flag = nullptr;
    }
    if (TexMan *tm = get_tex_man())
        tm->unload_all();
    chat_cache_delete();
    cc_fbo_delete();
    destroy_trails();
    particle_destroy();
}

unsigned int Render::createtexture(unsigned char *rgba, int width, int height)
{
    // Swaps the first and third byte of every pixel in the caller's buffer: 10 20 30 255 becomes
    // 30 20 10 255. The caller must not expect its pixels unchanged.
    for (int i = 0; i < width * height; i++) {
        unsigned char t = rgba[i * 4];
        rgba[i * 4] = rgba[i * 4 + 2];
        rgba[i * 4 + 2] = t;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The minifying filter reads mipmap levels, so the full chain built on the next line is
    // required; without it the texture would be incomplete and not be applied. The new texture
    // stays bound on return.
    texture_sampling(GL_TEXTURE_2D, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return id;
}

void Render::create_env_texture()
{
    static unsigned char buffer[16 * 64 * 4];
    for (int r = 0; r < 64; r++) {
        // A steep ramp across the middle rows. Rows up to 30 clamp to -1 and get alpha 127, row 31
        // gets 131, row 32 gives 0 and 191, row 33 gets 251, and rows from 34 clamp to 1 and get
        // 255.
        double v = (r / 64.0 - 0.5) * 60.0;
        if (v < -1.0)
            v = -1.0;
        if (v > 1.0)
            v = 1.0;
        unsigned char alpha = (unsigned char)(255.0 * (0.75 + 0.25 * v));
        for (int c = 0; c < 16; c++) {
            unsigned char *p = buffer + (r * 16 + c) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = alpha;
        }
    }
    env_texture = 0;
    env_texture = createtexture(buffer, 16, 64);
}

void Render::drawPatch(float *a, float *b, float *c, int depth)
{
    // At depth 0 one triangle is emitted, with each corner serving as its own normal. That holds
    // because the corners lie on the unit sphere. Must run between glBegin(GL_TRIANGLES) and
    // glEnd.
    if (depth < 1) {
        glNormal3fv(a);
        glVertex3fv(a);
        glNormal3fv(b);
        glVertex3fv(b);
        glNormal3fv(c);
        glVertex3fv(c);
        return;
    }
    float ab[3], bc[3], ca[3];
    for (int i = 0; i < 3; i++) {
        ab[i] = (a[i] + b[i]) / 2;
        bc[i] = (b[i] + c[i]) / 2;
        ca[i] = (a[i] + c[i]) / 2;
    }
    // Edge midpoints lie inside the sphere; scaling them to length 1 moves them onto it, which
    // also makes them valid normals.
    for (float *v : {ab, bc, ca}) {
        float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
    // Three corner triangles and the middle one, all with the parent's winding, so back-face
    // culling treats them alike. Each level multiplies the count by 4.
    drawPatch(a, ab, ca, depth - 1);
    drawPatch(ab, b, bc, depth - 1);
    drawPatch(ab, bc, ca, depth - 1);
    drawPatch(ca, bc, c, depth - 1);
}

static const double DEG = M_PI / 180.0;

static void sphere_point(double phi, double theta, float s, float t)
{
    // phi is measured from +z and theta from +y towards +x: phi = 90 degrees with theta = 0 gives
    // (0, 1, 0). On the unit sphere the point is also its normal.
    float x = (float)(sin(phi) * sin(theta));
    float y = (float)(sin(phi) * cos(theta));
    float z = (float)cos(phi);
    glNormal3f(x, y, z);
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

// Opens a triangle fan at its centre (x, y, z), with normal (nx, ny, nz)
// and texture coordinate (s, t).
static void begin_fan(float nx, float ny, float nz, float s, float t, float x, float y, float z)
{
    // Leaves glBegin open: the caller adds the rim points and calls glEnd.
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(nx, ny, nz);
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

// Band `band` of a UV sphere of n bands, each step degrees of the polar
// angle, 2 n segments round: a quad strip between the polar angles
// (band + 1) step and band step.
static void sphere_band(int band, int n, double step)
{
    glBegin(GL_QUAD_STRIP);
    // The last pair repeats the first position with s = 0 instead of 1, which closes the ring and
    // the texture. This needs step = 180 / n: for n = 12 and step 15 the last pair is at 360
    // degrees.
    for (int j = 0; j <= n; j++) {
        sphere_point(step * (band + 1) * DEG, 2 * step * j * DEG, 1.0f - j / (float)n,
                     1.0f - (band + 1) / (float)n);
        sphere_point(step * band * DEG, 2 * step * j * DEG, 1.0f - j / (float)n,
                     1.0f - band / (float)n);
    }
    glEnd();
}

static void capsule_vertex(float x, float y, float z, float s, float t)
{
    // The position equals the normal, so both ends are half spheres of radius 1 around the origin,
    // and whoever draws them moves them to the ends of the side.
    glNormal3f(x, y, z);
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

// One end of the capsule: three quad strips of 13 vertex pairs, each pair
// from the normal tables a then b (y, z, x tables; x turned by sign), at
// the strip's two s coordinates.
static void capsule_end(const float *const a[3], const float *const b[3], float sign,
                        const float (*s)[2], float segs)
{
    for (int k = 0; k < 3; k++) {
        glBegin(GL_QUAD_STRIP);
        for (int p = 0; p < 13; p++) {
            // Each band owns 13 consecutive table entries, so band k begins at 13 * k.
            int i = 13 * k + p;
            capsule_vertex(a[0][i], a[1][i], sign * a[2][i], s[k][0], p / segs);
            capsule_vertex(b[0][i], b[1][i], sign * b[2][i], s[k][1], p / segs);
        }
        glEnd();
    }
}

void Render::generateDisplayLists()
{
    for (unsigned int &list : display_lists)
        list = glGenLists(1);

    // Icosahedron, each face subdivided.
    {
        // The squares of X and Z add up to 1, so the twelve corners are already on the unit
        // sphere.
        const float X = 0.525731087f, Z = 0.850650787f;
        static float idata[12][3] = {{-X, 0, Z}, {X, 0, Z},  {-X, 0, -Z}, {X, 0, -Z},
                                     {0, Z, X},  {0, Z, -X}, {0, -Z, X},  {0, -Z, -X},
                                     {Z, X, 0},  {-Z, X, 0}, {Z, -X, 0},  {-Z, -X, 0}};
        static const int index[20][3] = {
            {0, 4, 1}, {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
            {5, 3, 8}, {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
            {0, 1, 6}, {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
        glNewList(display_lists[DL_ICOSPHERE], GL_COMPILE);
        glBegin(GL_TRIANGLES);
        // The table lists its faces clockwise as seen from outside. Passing the corners in reverse
        // makes them counter-clockwise, which is the front side, and keeps culling from removing
        // them.
        for (const auto &f : index)
            drawPatch(idata[f[2]], idata[f[1]], idata[f[0]], sphere_subdivisions);
        glEnd();
        glEndList();
    }

    // UV sphere 12 x 12.
    glNewList(display_lists[DL_SPHERE12], GL_COMPILE);
    begin_fan(0, 0, 1, 0.5f, 1.0f, 0, 0, 1);
    // Increasing angles run clockwise seen from +z, so the rim is counted down here and up for the
    // bottom fan; both then face outwards. The t value 0.9166667 is 11/12, one band below the
    // pole.
    for (int j = 12; j >= 0; j--)
        sphere_point(15 * DEG, 30 * j * DEG, 1.0f - j / 12.0f, 0.9166667f);
    glEnd();
    // Bands 0 and 11 touch the poles and are drawn as the two fans, which leaves bands 1 to 10 for
    // strips.
    for (int i = 1; i <= 10; i++)
        sphere_band(i, 12, 15);
    begin_fan(0, 0, -1, 0.5f, 0.0f, 0, 0, -1);
    for (int j = 0; j <= 12; j++)
        sphere_point(165 * DEG, 30 * j * DEG, 1.0f - j / 12.0f, 0.08333331f);
    glEnd();
    glEndList();

    // UV sphere 24 x 24.
    glNewList(display_lists[DL_SPHERE24], GL_COMPILE);
    // No fans here: the first and last bands are strips too, with one edge collapsed into the
    // pole.
    for (int k = 0; k < 24; k++)
        sphere_band(k, 24, 7.5);
    glEndList();

    // Disk of 8 segments, counter-clockwise from (0, 1).
    glNewList(display_lists[DL_DISK8], GL_COMPILE);
    begin_fan(0, 0, 1, 0.5f, 0.5f, 0, 0, 0);
    // Nine points for eight segments, because a fan does not close itself.
    for (int n = 0; n <= 8; n++) {
        double a = (90 + 45 * n) * DEG;
        float x = (float)cos(a), y = (float)sin(a);
        glTexCoord2f(x / 2 + 0.5f, y / 2 + 0.5f);
        glVertex3f(x, y, 0);
    }
    glEnd();
    glEndList();

    // Disk in the xz plane, 24 segments.
    glNewList(display_lists[DL_DISK_XZ24], GL_COMPILE);
    begin_fan(0, -1, 0, 0.5f, 0.5f, 0, 0, 0);
    // Counted down so that the winding agrees with the normal towards -y.
    for (int n = 24; n >= 0; n--) {
        double t = 15 * n * DEG;
        float s = (float)sin(t), c = (float)cos(t);
        glTexCoord2f(s / 2 + 0.5f, c / 2 + 0.5f);
        glVertex3f(s, 0, c);
    }
    glEnd();
    glEndList();

    // Square.
    glNewList(display_lists[DL_SQUARE], GL_COMPILE);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    // Two triangles, 0 1 2 and 2 3 0, of a square from -1 to 1. Scaling the list by size thus
    // gives edges of 2 * size, as in Quad.
    for (int c : {0, 1, 2, 2, 3, 0})
        square_corner(c, 1.0f);
    glEnd();
    glEndList();

    // Wire cube.
    glNewList(display_lists[DL_WIRE_CUBE], GL_COMPILE);
    // Twelve edges: four on each of the faces z = 1 and z = -1, then four joining them. The
    // corners are at 1 and -1, so scaling by half extents gives the exact box.
    glBegin(GL_LINES);
    static const float sq[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (float z : {1.0f, -1.0f}) {
        for (int i = 0; i < 4; i++) {
            glVertex3f(sq[i][0], sq[i][1], z);
            glVertex3f(sq[(i + 1) % 4][0], sq[(i + 1) % 4][1], z);
        }
    }
    for (const auto &c : sq) {
        glVertex3f(c[0], c[1], 1);
        glVertex3f(c[0], c[1], -1);
    }
    glEnd();
    glEndList();

    // Capsule normal tables: each point is the previous one turned by the
    // angle step, each band's latitude the previous one advanced by it.
    aCap = 2.0f * (float)M_PI / capsule_segments;
    caCap = cosf(aCap);
    saCap = sinf(aCap);
    {
        float cphi = 1.0f, sphi = 0.0f;
        // k counts latitude bands from the equator to the pole. The first tables hold the band's
        // lower edge, the ny2 group its upper one: 0 and 30 degrees, 30 and 60, 60 and 90.
        for (int k = 0; k < 3; k++) {
            float cphi2 = cphi * caCap - sphi * saCap;
            float sphi2 = sphi * caCap + cphi * saCap;
            float ct = 1.0f, st = 0.0f;
            for (int p = 0; p < 13; p++) {
                int i = 13 * k + p;
                nyCapsule[i] = cphi * ct;
                nzCapsule[i] = cphi * st;
                nxCapsule[i] = sphi;
                nx2Capsule[i] = sphi2;
                ny2Capsule[i] = cphi2 * ct;
                nz2Capsule[i] = cphi2 * st;
                // The new cosine waits in nct because the sine's update still needs the old one.
                float nct = ct * caCap - st * saCap;
                st = st * caCap + ct * saCap;
                ct = nct;
            }
            cphi = cphi2;
            sphi = sphi2;
        }
    }

    const float segs = (float)capsule_segments;
    glNewList(display_lists[DL_CAPSULE_SIDE], GL_COMPILE);
    glBegin(GL_QUAD_STRIP);
    // Uses the first 13 table entries, which lie on the equator, so the side meets both ends point
    // for point. The side takes s from 0.2 to 0.8; the ends share what is left.
    for (int l = 0; l <= 12; l++) {
        float x = nyCapsule[l], y = nzCapsule[l];
        glNormal3f(x, y, 0);
        glTexCoord2f(0.2f, l / segs);
        glVertex3f(x, y, 1);
        glNormal3f(x, y, 0);
        glTexCoord2f(0.8f, l / segs);
        glVertex3f(x, y, -1);
    }
    glEnd();
    glEndList();

    // Strip s ranges, starting at the band next to the side: 0.2 at the equator down to 0 at the
    // pole, in steps of one fifteenth.
    static const float top_s[3][2] = {
        {0.13333333f, 0.2f}, {0.066666655f, 0.13333333f}, {0.0f, 0.066666655f}};
    const float *const first[3] = {nyCapsule, nzCapsule, nxCapsule};
    const float *const second[3] = {ny2Capsule, nz2Capsule, nx2Capsule};
    glNewList(display_lists[DL_CAPSULE_TOP], GL_COMPILE);
    capsule_end(second, first, 1.0f, top_s, segs);
    glEndList();

    static const float bottom_s[3][2] = {
        {0.8f, 0.8666667f}, {0.8666667f, 0.93333334f}, {0.93333334f, 1.0f}};
    glNewList(display_lists[DL_CAPSULE_BOTTOM], GL_COMPILE);
    // The negative sign mirrors the end to -z, which would turn its faces inside out; swapping the
    // two table sets reverses the winding back.
    capsule_end(first, second, -1.0f, bottom_s, segs);
    glEndList();
}

unsigned int surface_to_texture(SDL_Surface *surface, unsigned int texture)
{
    // The texture name must already exist, and it stays bound. The surface is read as 4-byte RGBA
    // rows without padding, and its pitch is not looked at.
    glBindTexture(GL_TEXTURE_2D, texture);
    // Just level 0 is uploaded, and the default minifying filter expects mipmaps, so a plain
    // linear one is set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->w, surface->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 surface->pixels);
    return texture;
}

// ---- camera, projection and viewports ----

static float window_width()
{
    return (float)options[OPT_WIDTH].value;
}
static float window_height()
{
    return (float)options[OPT_HEIGHT].value;
}

void Render::SetFov(float new_fov)
{
    fov = new_fov;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect ratio comes from the window options, so a change of window size needs another
    // call. The modelview matrix is made current again afterwards, as callers expect.
    gluPerspective(fov, window_width() / window_height(), 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
}

void Render::Init()
{
    static const GLfloat light_ambient[] = {0.0f, 0.0f, 0.0f, 1.0f};
    static const GLfloat light_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat light_specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    // OpenGL accepts negative light colours: this light takes brightness away wherever it is
    // enabled. BeginFrame turns on GL_LIGHT0 alone.
    static const GLfloat light_diffuse2[] = {-1.0f, -1.0f, -1.0f, 1.0f};

    glViewport(0, 0, options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
    glClearAccum(1.0f, 1.0f, 1.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    SetFov(50.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light_specular);
    glLightfv(GL_LIGHT1, GL_AMBIENT, light_ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light_diffuse2);
    glLightfv(GL_LIGHT1, GL_SPECULAR, light_specular);
}

void Render::BeginFrame()
{
    glShadeModel(GL_FLAT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // When the camera looks down the up vector is turned over, since the view needs its top on the
    // other side.
    gluLookAt(lookfrom[0], lookfrom[1], lookfrom[2], lookat[0], lookat[1], lookat[2], 0, 0,
              camera_look_down ? -1 : 1);
    glColor3f(1, 1, 1);
    glClearDepth(1.0);
    glClearStencil(0);
    glClearColor(zudiColor.background_color[0], zudiColor.background_color[1],
                 zudiColor.background_color[2], 1.0f);
    // glClear obeys the depth mask: code that switches depth writes off has to switch them on
    // again, as JointAxisIndicator does, or the depth buffer would keep the last frame.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    // Must follow gluLookAt: OpenGL transforms a light position by the modelview matrix current at
    // the time of the call.
    setUpNormalLighting();
}

void Render::EndFrame()
{
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

void Render::SetTransform(const float *pos, const float *R)
{
    // R is a 3 x 4 matrix stored by rows, whose fourth column (R[3], R[7], R[11]) is not used.
    // OpenGL wants columns, so the entries are transposed and pos fills the last column.
    GLfloat m[16] = {R[0], R[4], R[8],  0.0f, R[1],   R[5],   R[9],   0.0f,
                     R[2], R[6], R[10], 0.0f, pos[0], pos[1], pos[2], 1.0f};
    // The caller owns the matching glPopMatrix.
    glPushMatrix();
    glMultMatrixf(m);
}

void Render::EnterViewport(float *xy, float *size, float *target)
{
    // Replaces the modelview matrix: the camera stands 3 units from the target on the -y side,
    // with z up. Call EnterOrtho first, as it saves the matrix that is lost here.
    glLoadIdentity();
    gluLookAt(target[0], target[1] - 3.0f, target[2], target[0], target[1], target[2], 0, 0, 1);
    // OpenGL counts rows from the bottom, so xy[1] is the viewport's lower edge measured from the
    // top of the window: with height 720, 700 gives 20.
    glViewport((int)xy[0], (int)(window_height() - xy[1]), (int)size[0], (int)size[1]);
    // glClear ignores the viewport, so without a scissor this clears depth and stencil for the
    // whole window, and the scene behind no longer hides anything.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Render::EnterOrtho()
{
    // Saves the modelview matrix for ExitOrtho, so the two calls must pair up. The projection is
    // in fact a perspective of 50 degrees with aspect 1, which suits square viewports.
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, 1.0, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
}

void Render::ExitOrtho()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // EnterOrtho did not save the projection, so it is rebuilt from the stored field of view.
    SetFov(fov);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(0, 0, options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
}

void Render::ScreenCoords(float x, float y, float z, double *out)
{
    GLint viewport[4];
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    gluProject(x, y, z, modelview, projection, viewport, &out[0], &out[1], &out[2]);
    // gluProject counts y from the bottom; the result counts from the top, so with height 720 a
    // value of 20 becomes 700. out[2] is the depth.
    out[1] = (double)options[OPT_HEIGHT].value - out[1];
}

void Render::WorldCoords(float x, float y, double *near_point, double *far_point)
{
    GLint viewport[4];
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Turns a row counted from the top into one counted from the bottom: in a viewport 720 high,
    // row 0 becomes 719 and row 719 becomes 0.
    double yw = viewport[3] - (int)y - 1;
    // The same pixel is taken back at depth 0 and depth 1, which gives the two ends of the line of
    // sight through it.
    gluUnProject(x, yw, 0.0, modelview, projection, viewport, &near_point[0], &near_point[1],
                 &near_point[2]);
    gluUnProject(x, yw, 1.0, modelview, projection, viewport, &far_point[0], &far_point[1],
                 &far_point[2]);
}

// ---- colour, material, lighting and drawing modes ----

void Render::SetColor(float r, float g, float b)
{
    drawing_color[0] = r;
    drawing_color[1] = g;
    drawing_color[2] = b;
    // Always opaque again; SetColorKeepAlpha is the one that leaves the alpha of an earlier
    // SetColorAlpha in force.
    drawing_color[3] = 1.0f;
    glColor4fv(drawing_color);
}

void Render::SetColorAlpha(float r, float g, float b, float a)
{
    drawing_color[0] = r;
    drawing_color[1] = g;
    drawing_color[2] = b;
    drawing_color[3] = a;
    glColor4fv(drawing_color);
}

void Render::SetColorKeepAlpha(float r, float g, float b)
{
    drawing_color[0] = r;
    drawing_color[1] = g;
    drawing_color[2] = b;
    glColor4fv(drawing_color);
}

void Render::SetBackgroundColor(float r, float g, float b)
{
    // Kept as well as handed to OpenGL, because setShadowDrawingMode derives its colour from it.
    background_color[0] = r;
    background_color[1] = g;
    background_color[2] = b;
    glClearColor(r, g, b, 0.0f);
}

void Render::SetMaterialColor(float r, float g, float b, float a)
{
    // GL_LIGHT0 has no ambient part, so ambient light comes from OpenGL's global ambient, 0.2 by
    // default. A component of 1 then gives 2.5 * 0.2 = 0.5 in shade and 0.5 + 0.425 = 0.925 facing
    // the light, before the highlight.
    GLfloat ambient[4] = {(float)(2.5 * r), (float)(2.5 * g), (float)(2.5 * b), 1.0f};
    // A lit vertex takes its alpha from the diffuse material, so this is where a must go.
    GLfloat diffuse[4] = {(float)(0.425 * r), (float)(0.425 * g), (float)(0.425 * b), a};
    static const GLfloat specular[4] = {0.34f, 0.34f, 0.34f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 12.8f);
}

void Render::setUpNormalLighting()
{
    float len =
        sqrtf(lookfrom[0] * lookfrom[0] + lookfrom[1] * lookfrom[1] + lookfrom[2] * lookfrom[2]);
    float e[3] = {0.0f, 0.0f, 0.0f};
    // A camera exactly at the origin has no direction; e stays zero and the light comes from (1,
    // 0.4, 1).
    if (len > 0.0f) {
        e[0] = lookfrom[0] / len;
        e[1] = lookfrom[1] / len;
        e[2] = lookfrom[2] / len;
    }
    // The light follows the camera with a fixed offset: from (0, -5, 0) e is (0, -1, 0) and the
    // position (1, -3.6, 1). The last component 0 makes it a direction, so distance plays no part.
    GLfloat position[4] = {4 * e[0] + 1.0f, 4 * e[1] + 0.4f, 4 * e[2] + 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
}

void Render::setupDrawingMode()
{
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    SetMaterialColor(drawing_color[0], drawing_color[1], drawing_color[2], drawing_color[3]);
    // An opaque colour leaves the blend function of the previous drawing in place.
    if (drawing_color[3] < 1.0f)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
}

void Render::setShadowDrawingMode()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // Shadows are flat and a fifth darker than the background: a component of 0.5 becomes 0.4.
    glColor4f(0.8f * background_color[0], 0.8f * background_color[1], 0.8f * background_color[2],
              0.9f);
    glDepthRange(0.0, 1.5);
}

void Render::setShadowTransform()
{
    // Flattens onto z = 0 along the direction (1, 0.4, 1): (2, 3, 5) lands at (2 - 5, 3 - 2, 0) =
    // (-3, 1, 0). The matrix is pushed, and the caller pops it.
    static const GLfloat shadow[16] = {1, 0, 0, 0, 0, 1, 0, 0, -1, -0.4f, 0, 0, 0, 0, 0, 1};
    glPushMatrix();
    glMultMatrixf(shadow);
}

void Render::PrepareBloodDrawing()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Texels outside the disc have alpha 0 and are discarded, so they write no depth either and do
    // not hide what lies behind the corners of the quad.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glShadeModel(GL_FLAT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, blood_texture);
    glMatrixMode(GL_TEXTURE);
    // Saves the texture matrix; UnprepareBloodDrawing pops it, so the two calls must come in
    // pairs.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void Render::UnprepareBloodDrawing()
{
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The alpha test must not stay on, or later translucent drawing below alpha 0.5 would vanish.
    // Blending is left enabled.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

void Render::EnterBlob()
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    setupDrawingMode();
    glDisable(GL_LIGHTING);
    // Quad and draw_blob use this matrix to face the camera, so EnterBlob has to run before them,
    // with the plain camera matrix current. SetTransform reads it as rows and so transposes it,
    // which inverts the view's rotation and cancels it.
    glGetFloatv(GL_MODELVIEW_MATRIX, blob_matrix);
}

void Render::SetEffectUniforms(unsigned int program, RENDEREFFECTS *effects)
{
    if (options[OPT_ITEMEFFECTS].value == 0)
        return;
    // glUniform writes to the program in use, so program must be current. Without effects the
    // switches are set to off, because uniforms keep their values from the previous object.
    if (!effects) {
        glUniform1i(glGetUniformLocation(program, "celShaded"), 0);
        glUniform1i(glGetUniformLocation(program, "dithering"), 0);
        glUniform1f(glGetUniformLocation(program, "fresnelGlow"), 0.0f);
        return;
    }
    // A uniform the shader does not have gives location -1, which OpenGL ignores without an error.
    glUniform1i(glGetUniformLocation(program, "celShaded"), effects->celShaded);
    glUniform1i(glGetUniformLocation(program, "dithering"), effects->dithering);
    glUniform1f(glGetUniformLocation(program, "pixelSize"), effects->pixelSize);
    glUniform1f(glGetUniformLocation(program, "fresnelGlow"), effects->fresnelGlow);
    if (effects->fresnelGlow > 0.0f)
        glUniform3f(glGetUniformLocation(program, "fresnelGlowColor"), effects->fresnelGlowColor[0],
                    effects->fresnelGlowColor[1], effects->fresnelGlowColor[2]);
}

// ---- operations a renderer does not implement are silent no-ops ----

bool Render::Start()
{
    // False, since nothing was done; the loaders below that return a bool answer the same way.
    return false;
}
void Render::Stop() {}
void Render::BeginAll() {}
void Render::EndAll() {}
void Render::CappedCylinder(const float *, const float *, const float *, const float *, float,
                            float, int, Texture2 *, Texture2 *, RENDEREFFECTS *)
{
}
void Render::Box(const float *, const float *, const float *, const float *, const float *, int,
                 Texture2 *, Texture2 *, RENDEREFFECTS *, bool)
{
}
void Render::Sphere(const float *, const float *, const float *, const float *, float, int,
                    Texture2 *, Texture2 *, RENDEREFFECTS *)
{
}
void Render::CappedCylinderOrtho(const float *, const float *, const float *, const float *, float,
                                 float, int, Texture2 *, Texture2 *, RENDEREFFECTS *)
{
}
void Render::BoxOrtho(const float *, const float *, const float *, const float *, const float *,
                      int, Texture2 *, Texture2 *, RENDEREFFECTS *)
{
}
void Render::SphereOrtho(const float *, const float *, const float *, const float *, float, int,
                         Texture2 *, Texture2 *, int, RENDEREFFECTS *)
{
}
void Render::Line(const float *, const float *, float) {}
void Render::SphereHalf(const float *, const float *, float, int, int, Texture2 *, Texture2 *,
                        RENDEREFFECTS *)
{
}
void Render::Square(float, float, float, float, float, float) {}
void Render::Disk3d(const float *, float, float, int, int, float, float, int, Texture2 *) {}
void Render::BloodImpact(const float *, const float *, float, float *, float *) {}
void Render::GetBloodRand(float *) {}
void Render::Blob(const double *, const double *, float, int) {}
void Render::BlobD(const double *, const double *, float, int) {}
void Render::Cylinder(const float *, const float *, float, float) {}
void Render::InitSky() {}
void Render::ClearBloodStains() {}
void Render::drawBloodStains() {}
void Render::setColor_fur(float, float, float, float) {}
void Render::setColorShiny(float, float, float, float) {}
void Render::Triangle(const float *, const float *, const float *, const float *, const float *,
                      int)
{
}
void Render::setUpLighting_fur() {}
void Render::EnterViewportX(float *, float *, float *, float *) {}
void Render::EnterViewportD(double *, double *, double *) {}
void Render::Square2D_1(float, float, float, float) {}
void Render::SetHighlightColor(float, float, float) {}
void Render::ClearStainVertex() {}
void Render::LoadBodyObj(int, int, TinyOBJ *, bool) {}
void Render::DrawBodyObj(int, int, const float *, const float *, const float *, Texture2 *,
                         Texture2 *, bool, bool)
{
}
void Render::LoadFloorObj(int, int, TinyOBJ *, bool) {}
void Render::DrawFloorObj(int, int, const float *, const float *, const float *, Texture2 *,
                          Texture2 *, bool)
{
}
void Render::LoadJointObj(int, int, TinyOBJ *, bool) {}
void Render::DrawJointObj(int, int, const float *, const float *, const float *, Texture2 *,
                          Texture2 *, bool, bool)
{
}
void Render::LoadBeltObj(int, TinyOBJ *, int, float, bool) {}
void Render::DrawBeltObj(int, const float *, const float *, const float *, Texture2 *, Texture2 *,
                         bool)
{
}
void Render::LoadFlagObj(int, TinyOBJ *, int, bool) {}
void Render::DrawFlagObj(int, const float *, const float *, const float *, Texture2 *, Texture2 *,
                         bool)
{
}
void Render::LoadUsergroupObj(int, TinyOBJ *, int, float, bool) {}
void Render::DrawUsergroupObj(int, const float *, const float *, const float *, Texture2 *,
                              Texture2 *, bool)
{
}
bool Render::LoadEnvobjModel(int, TinyOBJ *, bool)
{
    return false;
}
void Render::CappedCylinderEnvModel(int, const float *, const float *, const float *, const float *,
                                    float, float, int, Texture2 *, Texture2 *, bool)
{
}
void Render::BoxEnvModel(int, const float *, const float *, const float *, const float *,
                         const float *, int, Texture2 *, Texture2 *, bool)
{
}
void Render::SphereEnvModel(int, const float *, const float *, const float *, const float *, float,
                            int, Texture2 *, Texture2 *, bool)
{
}
bool Render::LoadWorldModel(TinyOBJ *, bool)
{
    return false;
}
void Render::DrawWorldModel(Texture2 *, bool) {}
bool Render::LoadLuaobjModel(int, TinyOBJ *, bool)
{
    return false;
}
bool Render::LoadOrbModel(int, TinyOBJ *)
{
    return false;
}
void Render::BoxLuaModel(int, const float *, const float *, const float *, const float *,
                         const float *, int, Texture2 *, Texture2 *, bool, RENDEREFFECTS *)
{
}
void Render::BoxLuaModelOrtho(int, const float *, const float *, const float *, const float *,
                              const float *, int, Texture2 *, Texture2 *, bool, RENDEREFFECTS *)
{
}
void Render::OrbModel(int, const float *, const float *, const float *, const float *,
                      const float *, int, Texture2 *, bool)
{
}
// JointAxisIndicator draws its sprites through this call, so it shows none with a renderer that
// leaves the body empty.
void Render::draw3d(const Texture2 &, float, float, float, float, bool) {}
void Render::drawTexture(float, float, float, float, float, float, float, float) {}
void Render::drawRectangle(float, float, float, float) {}
void Render::CappedCylinderEnv(const float *, const float *, const float *, const float *, float,
                               float, int, Texture2 *, Texture2 *, bool, RENDEREFFECTS *)
{
}
void Render::BoxEnv(const float *, const float *, const float *, const float *, const float *, int,
                    Texture2 *, Texture2 *, bool, RENDEREFFECTS *)
{
}
void Render::SphereEnv(const float *, const float *, const float *, const float *, float, int,
                       Texture2 *, Texture2 *, bool, RENDEREFFECTS *)
{
}
void Render::SphereHalfEnv(const float *, const float *, float, int, int, Texture2 *, Texture2 *,
                           bool, RENDEREFFECTS *)
{
}
void Render::gui_transTranslate(float, float) {}
void Render::gui_transScale(float) {}
void Render::gui_pushMatrix() {}
void Render::gui_popMatrix() {}
void Render::gui_rotate(float) {}

// ---- base drawing operations ----

void Render::AABB(const float *pos, const float *half_extents, const float *R)
{
    // The lines carry no normals, so lighting is off and the colour comes from glColor instead of
    // the material.
    glDisable(GL_LIGHTING);
    glColor4fv(drawing_color);
    glDisable(GL_TEXTURE_2D);
    // Despite the name the box can be turned: R rotates it about pos before the half extents
    // stretch the unit cube.
    SetTransform(pos, R);
    glScalef(half_extents[0], half_extents[1], half_extents[2]);
    glCallList(display_lists[DL_WIRE_CUBE]);
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

void Render::Quad(float x, float y, float z, float size)
{
    const float pos[3] = {x, y, z};
    // The matrix saved by EnterBlob undoes the view's rotation, so the square faces the camera.
    SetTransform(pos, blob_matrix);
    glScalef(size, size, size);
    glCallList(display_lists[DL_SQUARE]);
    glPopMatrix();
}

void Render::Tri(float *a, float *b, float *c)
{
    setupDrawingMode();
    // The triangle is visible from both sides, whichever way its corners run.
    glDisable(GL_CULL_FACE);
    float u[3], v[3];
    for (int i = 0; i < 3; i++) {
        u[i] = b[i] - a[i];
        v[i] = c[i] - a[i];
    }
    // The cross product of the two edges from a: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1).
    // Swapping b and c turns the normal round.
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Corners on one line give a zero normal, which is left as it is to avoid dividing by zero.
    if (len > 0.0f) {
        n[0] /= len;
        n[1] /= len;
        n[2] /= len;
    }
    glBegin(GL_TRIANGLES);
    glNormal3fv(n);
    glVertex3fv(a);
    glVertex3fv(b);
    glVertex3fv(c);
    glEnd();
    glEnable(GL_CULL_FACE);
}

void Render::Square2D(float x1, float y1, float x2, float y2)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // Draws the quad as an outline. This applies to front faces alone, so the corner order counts.
    glPolygonMode(GL_FRONT, GL_LINE);
    glPushMatrix();
    // With the modelview matrix out of the way the coordinates depend on the projection alone, so
    // the caller sets up a 2D one first. The other 2D calls here work the same way.
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT, GL_FILL);
}

void Render::FilledSquare2D(float x1, float y1, float x2, float y2)
{
    glPushMatrix();
    glLoadIdentity();
    glShadeModel(GL_FLAT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Corners may come in either order, for instance with y1 and y2 exchanged, and the rectangle
    // is still drawn.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glVertex2f(x1, y2);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glEnd();
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    // Lighting and culling are on again here, but the depth test stays off until somebody enables
    // it, as BeginFrame does.
    glPopMatrix();
}

void Render::Line2D(float x1, float y1, float x2, float y2, float width)
{
    glPushMatrix();
    glLoadIdentity();
    glShadeModel(GL_FLAT);
    glEnable(GL_BLEND);
    // Smoothed lines fade at their edges through alpha, so blending has to be on for this to show.
    glEnable(GL_LINE_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(width);
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
    glPopMatrix();
    glEnable(GL_CULL_FACE);
    glDisable(GL_LINE_SMOOTH);
}

static void disk_restore()
{
    // Shared by both ways out of Disk, so that refused arguments also pop the matrix and restore
    // the state.
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
}

void Render::Disk(float x, float y, float inner, float outer, int slices, int loops, float start,
                  float sweep, int blend)
{
    glDisable(GL_CULL_FACE);
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glTranslatef(x, y, 0.0f);
    SetMaterialColor(drawing_color[0], drawing_color[1], drawing_color[2], drawing_color[3]);
    // With blend set the disk adds its light to what is there; disk_restore puts the usual
    // function back.
    glBlendFunc(GL_SRC_ALPHA, blend ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);

    // The tables have 256 entries and index slices itself is used, so 255 is the largest count
    // that fits.
    if (slices > 255)
        slices = 255;
    // The matrix is already pushed and state changed at this point, hence the restore before
    // returning.
    if (slices < 2 || loops < 1 || outer <= 0.0f || inner < 0.0f || inner > outer) {
        disk_restore();
        return;
    }
    if (sweep < -360.0f || sweep > 360.0f)
        sweep = 360.0f;
    // A negative sweep is turned into the same arc going forwards: start 90 with sweep -30 becomes
    // start 60 with sweep 30.
    if (sweep < 0.0f) {
        start += sweep;
        sweep = -sweep;
    }

    float s[256], c[256];
    float start_rad = (float)(start / 180.0 * M_PI);
    double sweep_rad = M_PI * sweep / 180.0;
    for (int i = 0; i <= slices; i++) {
        // x is taken from the sine and y from the cosine, so angle 0 points along +y and angles
        // grow towards +x.
        double a = start_rad + sweep_rad * i / slices;
        s[i] = (float)sin(a);
        c[i] = (float)cos(a);
    }
    // Rounding would leave the last point slightly off the first; copying it closes the full
    // circle without a gap.
    if (sweep == 360.0f) {
        s[slices] = s[0];
        c[slices] = c[0];
    }

    glNormal3f(0.0f, 0.0f, 1.0f);
    const float delta = outer - inner;
    int rings = loops;
    // With no hole the innermost ring shrinks to a point, so it is drawn as a fan. For outer 10
    // and 5 loops the fan has radius 10 - 10 * 4/5 = 2, and the 4 outer rings are strips.
    if (inner == 0.0f) {
        rings = loops - 1;
        float r = outer - delta * ((float)(loops - 1) / loops);
        float t = r / outer / 2;
        glBegin(GL_TRIANGLE_FAN);
        glTexCoord2f(0.5f, 0.5f);
        glVertex3f(0.0f, 0.0f, 0.0f);
        for (int i = slices; i >= 0; i--) {
            glTexCoord2f(t * s[i] + 0.5f, t * c[i] + 0.5f);
            glVertex3f(r * s[i], r * c[i], 0.0f);
        }
        glEnd();
    }
    for (int j = 0; j < rings; j++) {
        // Rings go from the outside in: with outer 10, inner 5 and 5 loops, ring 0 lies between 10
        // and 9.
        float rl = outer - delta * ((float)j / loops);
        float rh = outer - delta * ((float)(j + 1) / loops);
        // Texture coordinates are relative to the outer radius, so the rim is 0.5 from the image
        // centre and a hole cuts out the image's middle instead of squeezing it.
        float tl = rl / outer / 2, th = rh / outer / 2;
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; i++) {
            glTexCoord2f(tl * s[i] + 0.5f, tl * c[i] + 0.5f);
            glVertex3f(rl * s[i], rl * c[i], 0.0f);
            glTexCoord2f(th * s[i] + 0.5f, th * c[i] + 0.5f);
            glVertex3f(rh * s[i], rh * c[i], 0.0f);
        }
        glEnd();
    }
    disk_restore();
}

void Render::JointAxisIndicator(const double *pos, const double *R, const float *axis, float angle,
                                float radius)
{
    float p[3], r[12];
    for (int i = 0; i < 3; i++)
        p[i] = (float)pos[i];
    for (int i = 0; i < 12; i++)
        r[i] = (float)R[i];
    // Expects the joint axis along x, y or z: below, the first non-zero component decides, and a z
    // axis needs no turn.
    SetTransform(p, r);
    // Turn the local z axis onto the joint axis.
    if (axis[0] != 0.0f)
        glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    else if (axis[1] != 0.0f)
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    // The sprites overlap; without depth writes they blend instead of cutting each other off.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    Texture2 *indicator = textures[4].texture;
    // A fading trail of ten sprites 15 degrees apart. n = 10 is opaque with scale 0.05 at 150
    // degrees plus angle, and n = 1 has alpha 0.1 and scale 0.005 at 15 degrees plus angle.
    for (int n = 10; n >= 1; n--) {
        glPushMatrix();
        glRotatef(15.0f * n + angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(radius, 0.0f, 0.0f);
        // The sprite faces the camera, unscaled.
        float m[16];
        // The position m[12] to m[14] is kept while rotation and scale are replaced by the
        // identity, so each sprite stays on the circle but lies flat to the view.
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        m[0] = m[5] = m[10] = 1.0f;
        m[1] = m[2] = m[4] = m[6] = m[8] = m[9] = 0.0f;
        // Shifts by one sprite scale to the right. The quad of draw_image3d reaches from x = -2 to
        // 0, so this centres it on the point.
        m[12] += n * 0.005f;
        glLoadMatrixf(m);
        glColor4f(1.0f, 1.0f, 1.0f, n * 0.1f);
        if (indicator)
            draw3d(*indicator, 0.0f, 0.0f, 0.0f, n * 0.005f, false);
        glPopMatrix();
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glPopMatrix();
}

const float *Render::strand_colour(int colour, const custom_hair_t &hair)
{
    // 0 means unset. The caller's colour wins, then the strand's own, then colour 1: colour 0 with
    // colorid 7 gives 7.
    const int id = colour ? colour : hair.colorid ? hair.colorid : 1;
    // Null for an id outside the palette; DrawSingleHair then leaves the strand out.
    return id >= 0 && id < NUM_COLORS ? get_color3f(id) : nullptr;
}

void Render::draw_blob(const double *pos, float radius, unsigned int list)
{
    const float p[3] = {(float)pos[0], (float)pos[1], (float)pos[2]};
    // Needs EnterBlob before it, for the matrix that turns the flat list towards the camera. The
    // list is a unit shape, so the scale is the radius.
    SetTransform(p, blob_matrix);
    glColor4fv(drawing_color);
    glScalef(radius, radius, radius);
    glCallList(list);
    glPopMatrix();
}

void Render::DrawSingleHair(HairPoint *points, custom_hair_t *hair, int colour, float alpha,
                            int player, VECTOR root, MATRIX, int, bool shadow)
{
    const int n = hair->segments;
    if (n < 2)
        return;
    // Hair settings and colours arrive in item lines from outside: a strand
    // beyond the settings' ranges or a colour outside the palette is not
    // drawn, so no table or strand is read past its end.
    const int sides = hair->slices;
    if (n > 10 || sides < 3 || sides > 10 || hair->texture_mode < 0 || hair->texture_mode > 12)
        return;
    const float *rgb = strand_colour(colour, *hair);
    if (!rgb)
        return;
    SetMaterialColor(rgb[0], rgb[1], rgb[2], alpha);

    // The root is entered twice before the strand's n points. With n at most 10 this fills the 12
    // entries of path and colours.
    const int npoints = n + 2;
    double path[12][3];
    float colours[12][4];
    // Allocated after the last early return. A return added further down has to free it.
    double(*scales)[2][3] = new double[npoints][2][3];
    // The radius goes from r0 at the first strand point to r1 at the last but one: for n = 4, i =
    // 1 is halfway and i = 2 has r1.
    const float r0 = hair->radius_start, r1 = hair->radius_end;
    for (int k = 0; k < npoints; k++) {
        const int i = k - 2;
        if (i < 0) {
            path[k][0] = root.x;
            path[k][1] = root.y;
            path[k][2] = root.z;
        } else {
            for (int a = 0; a < 3; a++)
                path[k][a] = points[i].pos[a];
        }
        colours[k][0] = rgb[0];
        colours[k][1] = rgb[1];
        colours[k][2] = rgb[2];
        colours[k][3] = alpha;
        // With two strand points the taper would divide by zero: both keep
        // the root radius.
        float r = (i <= 0 || n == 2) ? r0 : r0 + (r1 - r0) * (float)i / (float)(n - 2);
        // A 2 x 3 matrix with r on the diagonal: the cross-section is scaled evenly and not
        // shifted.
        scales[k][0][0] = r;
        scales[k][0][1] = 0.0;
        scales[k][0][2] = 0.0;
        scales[k][1][0] = 0.0;
        scales[k][1][1] = r;
        scales[k][1][2] = 0.0;
    }
    // One entry more than the 10 sides allowed, for the copy of the first point that closes the
    // outline.
    double contour[11][2];
    for (int k = 0; k < sides; k++) {
        contour[k][0] = cos(2.0 * M_PI * k / sides);
        contour[k][1] = sin(2.0 * M_PI * k / sides);
    }
    contour[sides][0] = contour[0][0];
    contour[sides][1] = contour[0][1];
    double up[3] = {0.0, 0.0, 1.0};

    // With shaders off the shadow is the same strand drawn once more, flattened onto the ground;
    // the pop below belongs to setShadowTransform.
    if (options[OPT_SHADERS].value == 0 && shadow) {
        setShadowDrawingMode();
        setShadowTransform();
        extrusion_angle_join(sides + 1, contour, contour, up, npoints, path, colours, scales);
        glEnable(GL_BLEND);
        glPopMatrix();
    }

    if (hair->texture_mode != 0) {
        glEnable(GL_TEXTURE_2D);
        // There are textures for players 0 to 3. For another player, or one not loaded yet, the
        // bind is skipped and the texture bound before is used.
        if (player >= 0 && player < 4 && hair_texture[player] && hair_texture[player]->isLoaded())
            glBindTexture(GL_TEXTURE_2D, hair_texture[player]->id);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    set_texture_mode((unsigned int)hair->texture_mode);

    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    // Opaque strands are drawn without blending; it is switched on again at the end for whatever
    // follows.
    if (alpha < 1.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glShadeModel(GL_SMOOTH);
    // Set again because the shadow pass received up as writable memory, so both passes start from
    // the same vector.
    up[0] = up[1] = 0.0;
    up[2] = 1.0;
    extrusion_angle_join(sides + 1, contour, contour, up, npoints, path, colours, scales);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    delete[] scales;
}

void Render::Hair(HairPoint *points, custom_hair_t *hair, int colour, float alpha, int player,
                  VECTOR root, MATRIX m, int stride, int count, bool shadow)
{
    // The first strand is the master switch: if it is disabled none are drawn, even when later
    // ones are enabled. It is read before count is tested, so hair must point to at least one
    // entry.
    if (!hair[0].enabled || count < 1)
        return;
    // Strand i has its points at i * stride: with stride 10, strand 2 begins at point 20.
    for (int i = 0; i < count; i++)
        if (hair[i].enabled)
            DrawSingleHair(points + i * stride, hair + i, colour, alpha, player, root, m, i,
                           shadow);
}

// One textured quad in the scene, drawn at once by either renderer.
void texture_sampling(unsigned int target, int min_filter, int mag_filter, int wrap)
{
    // Applies to the texture bound to target at the moment, so bind first, as createtexture does.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag_filter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

void square_corner(int c, float half)
{
    // Corners run counter-clockwise from the lower left, and c must be 0 to 3. Call between
    // glBegin and glEnd.
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glTexCoord2f(uv[c][0], uv[c][1]);
    glVertex3f(half * corners[c][0], half * corners[c][1], 0);
}

void push_identity_matrices()
{
    // Both stacks are pushed, so the caller has to pop both. Until then coordinates from -1 to 1
    // span the viewport. The modelview matrix is left current.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void draw_line_segment(const float *from, const float *to, float width)
{
    // Unbinds the texture so that the line shows its plain colour. The colour and lighting in
    // force are the caller's; culling and lighting are on afterwards.
    glBindTexture(GL_TEXTURE_2D, 0);
    glLineWidth(width);
    glBegin(GL_LINES);
    glVertex3fv(from);
    glVertex3fv(to);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
}

void draw_image3d(const Texture2 &texture, float x, float y, float z, float scale, bool multiply)
{
    // Leaves shaders for the fixed pipeline; the previous program is not put back, so a shader
    // pass must select its own again.
    glUseProgram(0);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glEnable(GL_BLEND);
    // Multiplying darkens what is already there: image 0.5 over 0.8 gives 0.4, and white leaves it
    // unchanged. Alpha plays no part.
    if (multiply)
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // A texture matrix left by other drawing would shift the image, so it is set aside and popped
    // after the quad.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Scaling comes first, so x and y are scaled as well: scale 0.5 and x = 4 move the image by 2.
    // z is not scaled.
    glScalef(scale, scale, 1.0f);
    glTranslatef(x, y, z);
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    // The quad is 2 by 2 and hangs to the left of x, from x - 2 to x, while y is its middle.
    glVertex3f(-2.0f, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-2.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(0.0f, -1.0f, 0.0f);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    // Other drawing relies on the usual blend function, so the multiplying one must not outlive
    // this call.
    if (multiply)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
}

