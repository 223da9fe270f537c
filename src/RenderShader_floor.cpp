// The dojo floor (occlusion mask, lit floor colour with fog, shadows), the
// sky dome with its sun quad, and the two sky textures they show.
#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "RenderShader.h"

#include "kv_shaderloader.h"
#include "options.h"
#include "ZudiColor.h"

namespace
{

// The z part of the normalised sun direction: (3, 0, 4) gives 0.8. A zero vector gives 0, which
// drops the sun's share of the floor light instead of dividing by zero.
float sun_height()
{
    const float *s = zudiColor.sun_light_dir;
    float l = sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    return l > 0 ? s[2] / l : 0.0f;
}

// The result is negative and travels in the fourth component of fogcolor. A fog_distance of 100
// gives -1 / 69.3, about -0.0144; a larger distance brings it closer to zero.
float fog_exponent()
{
    return -1.0f / (zudiColor.fog_distance * logf(2.0f));
}

// The texture matrix of unit 0 serves as the object transform. The array is column-major, so the
// translation stands in its last four elements. Callers follow this with setMatrices for their
// program, and find unit 0 and GL_MODELVIEW selected on return.
void set_object_matrix(float sx, float sy, float sz, float tx, float ty, float tz)
{
    const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, tx, ty, tz, 1};
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
}

// glUniform writes to the program in use, so p must already be current. If p has no globalcolor,
// the location is -1 and GL ignores the call.
void colour_uniform(unsigned p, float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
    glUniform4f(glGetUniformLocation(p, "globalcolor"), r, g, b, a);
}

} // namespace

// Builds a horizontal patch around c from a 200 x 200 square and four trapezoids that reach out to
// 20000 on each side: 2 + 4 x 2 = 10 triangles, 30 vertices, all counter-clockwise seen from
// above. It sets no program, colour or blending, so the caller's state decides what the patch
// shows.
void RenderShader::dojo_bigpatch(const VECTOR &c)
{
    const float in = 100.0f, out = 20000.0f;
    const float xy[30][2] = {
        {-in, -in},   {in, -in},    {in, in},     {in, in},     {-in, in},    {-in, -in},
        {-in, -in},   {-out, -out}, {out, -out},  {out, -out},  {in, -in},    {-in, -in},
        {in, -in},    {out, -out},  {out, out},   {out, out},   {in, in},     {in, -in},
        {in, in},     {out, out},   {-out, out},  {-out, out},  {-in, in},    {in, in},
        {-in, in},    {-out, out},  {-out, -out}, {-out, -out}, {-in, -in},   {-in, in},
    };
    float v[30][8];
    for (int i = 0; i < 30; i++) {
        const float row[8] = {c.x + xy[i][0], c.y + xy[i][1], c.z, 0, 0, 1, 0, 0};
        memcpy(v[i], row, sizeof row);
    }
    // The pointers below address the local array. With a vertex buffer still bound, GL would read
    // them as offsets into that buffer.
    unsetvbos();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof v[0], &v[0][0]);
    glNormalPointer(GL_FLOAT, sizeof v[0], &v[0][3]);
    glDrawArrays(GL_TRIANGLES, 0, 30);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

// Draws the floor in layers: occluders are gathered into render target 0, the lit floor reads that
// mask, and the shadow pass then subtracts sunlight from the result. The lit colour and the shadow
// colour share the same sun term, so a change to one must be made in the other.
void RenderShader::a_drawdojo()
{
    const ZudiColor &z = zudiColor;

    // 1.
    drawblood();
    unsetvbos();

    // 2, 3. The occlusion mask, one drawing per batch of occluders.
    p_SetRenderTarget(0);
    // The batches draw the same plane again and again, so a depth test could reject the later
    // ones.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(vir_ground);
    set_object_matrix(1, 1, 1, 0, 0, 0);
    setMatrices(vir_ground);
    if (z.sky_on)
        glBlendFunc(GL_ONE, GL_ONE);
    // The groundao_count check also keeps the loop finite: with no slots, next would never
    // advance.
    if (groundao_count > 0 && occluders_end > occluders) {
        const OCCLUDER *next = occluders;
        char name[5] = "occa";
        while (next < occluders_end) {
            for (int s = 0; s < groundao_count; s++) {
                // The last letter selects the slot: occa, occb and so on. With 4 slots, 10
                // occluders take three drawings, the last one with two slots filled.
                name[3] = (char)('a' + s);
                GLint loc = glGetUniformLocation(vir_ground, name);
                if (next < occluders_end) {
                    glUniform4f(loc, next->x, next->y, next->z, next->radius);
                    next++;
                } else {
                    // Uniforms keep their values between drawings, so unused slots are zeroed or
                    // the previous batch's occluders would count twice.
                    glUniform4f(loc, 0, 0, 0, 0);
                }
            }
            glColor4f(1, 1, 1, 1);
            dojo_bigpatch({0, 0, 0});
        }
    }

    // 4.
    glUseProgram(0);
    p_SetRenderTarget(-1);
    glEnable(GL_DEPTH_TEST);
    // The floor and its shadows are tested against depth but write none; depth writing comes back
    // at the end of the method.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    if (options[OPT_REFLECTION].value) {
        glEnable(GL_BLEND);
        // The result is the floor colour plus the existing picture times the floor's alpha, which
        // lets the mirrored scene drawn earlier show through. Without reflection, blending stays
        // off and the floor replaces what lies there.
        glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    }

    // 5. The lit floor with fog, darkened by the mask.
    const float k = sun_height();
    glUseProgram(vir_copy);
    setMatrices(vir_copy);
    glUniform4f(glGetUniformLocation(vir_copy, "backgroundcolor"), 0, 0, 0, 1);
    glUniform4f(glGetUniformLocation(vir_copy, "fogcolor"), z.background_color[0],
                z.background_color[1], z.background_color[2], fog_exponent());
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glEnable(texture_target);
    glBindTexture(texture_target, render_target_count > 0 ? render_targets[0].texture : 0);
    GLint ground = glGetUniformLocation(vir_copy, "groundColor");
    if (ground >= 0) {
        float c[3];
        // With ambient 0.3, sunshine 0.5, k 0.8 and floor 0.5, a channel becomes (0.3 + 0.4) x 0.5
        // = 0.35. The shadow pass takes off 0.4 x 0.5 = 0.2, leaving 0.15, which is the ambient
        // light alone.
        for (int i = 0; i < 3; i++)
            c[i] = z.sharp_shadow
                       ? (z.ambient_color[i] + k * z.sunshine_color[i]) * z.floor_color[i]
                       : z.ambient_color[i] * z.floor_color[i];
        glUniform4f(ground, c[0], c[1], c[2], 1.0f);
    }
    dojo_bigpatch({0, 0, 0});

    // 6.
    drawBloodStains();

    // 7. Shadows: the sun's part taken off where the objects flatten onto
    // the floor, once a pixel.
    const float *fc = z.floor_color;
    // On a black floor the colour to subtract would be zero, so the pass is skipped.
    if (z.sharp_shadow && !(fc[0] == 0 && fc[1] == 0 && fc[2] == 0)) {
        glUseProgram(vir_shadow_floor);
        glEnable(GL_STENCIL_TEST);
        // A pixel passes while its stencil value is not 15, and drawing it writes 15. Overlapping
        // shadows therefore subtract the sun once instead of darkening the floor repeatedly.
        glStencilFunc(GL_NOTEQUAL, 15, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        colour_uniform(vir_shadow_floor, k * z.sunshine_color[0] * fc[0],
                       k * z.sunshine_color[1] * fc[1], k * z.sunshine_color[2] * fc[2], 1.0f);
        glBlendFunc(GL_ONE, GL_ONE);
        // Reverse subtraction yields the existing colour minus the drawn one.
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glEnable(GL_BLEND);
        auto shadow = [&](const STOREDOBJECT &o) {
            // The pointer is later cast to a MESHPAIR, so whoever records an object must point
            // mirror_mesh at the first member of a pair, as Hair does with &pair.mesh. An object
            // with a null pointer casts no shadow.
            if (!o.mirror_mesh)
                return;
            glUniform4f(glGetUniformLocation(vir_shadow_floor, "konstant"), o.konstant, 0, -0.0f,
                        0);
            MATRIX m;
            memcpy(m.m, o.model_matrix, sizeof m.m);
            o_SetCameraforObject(m, {o.position[0], o.position[1], o.position[2]});
            setMatrices(vir_shadow_floor);
            // The shadow-volume mesh is the second of the pair.
            RENDEROBJECT *volume = &reinterpret_cast<MESHPAIR *>(o.mirror_mesh)->shadow;
            volume->setshadow();
            volume->draw_mainfaces();
        };
        for (const STOREDOBJECT *o = stored_characters; o < stored_characters_end; o++)
            shadow(*o);
        for (const STOREDOBJECT *o = stored_objects; o < stored_objects_end; o++)
            if (!o->translucent)
                shadow(*o);
        glDisable(GL_STENCIL_TEST);
        // Left in place, the subtracting equation would affect all later blending.
        glBlendEquation(GL_FUNC_ADD);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // 8.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
}

// Bit 1 of halves draws the dome with its sun, bit 2 the copy mirrored in the floor; BeginAll
// passes 3 for both. eye_position must be current. The method returns with depth testing off if
// there is a sky.
void RenderShader::a_drawsky(bool with_sun, int halves)
{
    const ZudiColor &z = zudiColor;
    if (!z.sky_on)
        return;
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sky_texture);
    // Disabling the test also stops depth writes, so the sky stays behind everything drawn later.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    if (!vir_topsimptex)
        return;
    const unsigned p = vir_topsimptex;
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "lightfov"), 0, 2);
    // The factor 2 pairs with the 0.5 by which InitSky scales its texels.
    colour_uniform(p, 2, 2, 2, 0);
    const float ex = eye_position[0], ey = eye_position[1];
    // The dome follows the eye in x and y but stays at z = 0, so its rim keeps to floor level when
    // the viewer rises.
    set_object_matrix(950, 950, 950, ex, ey, 0);
    setMatrices(p);
    glFrontFace(GL_CW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (halves & 1) {
        sky_mesh.mesh.set();
        sky_mesh.mesh.draw();
        unsetvbos();
        glBindTexture(GL_TEXTURE_2D, sky_texture_small);
        // The sun quad is already built at full size, so only the translation remains.
        set_object_matrix(1, 1, 1, ex, ey, 0);
        setMatrices(p);
        glEnable(GL_BLEND);
        if (with_sun) {
            colour_uniform(p, z.sun_color[2], z.sun_color[1], z.sun_color[0], 1);
            a_drawsun();
        }
    }
    glDisable(GL_BLEND);
    // The mirrored copy has a negative z scale, which reverses the winding, so the front face
    // changes with it.
    glFrontFace(GL_CCW);

    const float *mc = z.mirror_color;
    // A mirror colour that sums to zero would show nothing of the sky.
    if ((halves & 2) && options[OPT_REFLECTION].value && mc[0] + mc[1] + mc[2] != 0.0f) {
        colour_uniform(p, 2 * mc[0], 2 * mc[1], 2 * mc[2], 0);
        set_object_matrix(950, 950, -950, ex, ey, -0.0f);
        setMatrices(p);
        glBindTexture(GL_TEXTURE_2D, sky_texture);
        sky_mesh.mesh.set();
        sky_mesh.mesh.draw();
        unsetvbos();
        set_object_matrix(1, 1, -1, ex, ey, -0.0f);
        setMatrices(p);
        glBindTexture(GL_TEXTURE_2D, sky_texture_small);
        glEnable(GL_BLEND);
        if (with_sun) {
            colour_uniform(p, mc[0] * z.sun_color[2], mc[1] * z.sun_color[1],
                           mc[2] * z.sun_color[0], 1);
            a_drawsun();
        }
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE);
        glCullFace(GL_BACK);
    }
}

// Builds a square facing the origin, centred 550 times the sun direction away, with a half side of
// 41.25. For s = (1, 0, 0) the centre is (550, 0, 0) and the corners lie at y and z of plus or
// minus 41.25. The caller supplies the program, texture, colour and matrix.
void RenderShader::a_drawsun()
{
    if (!zudiColor.sharp_shadow)
        return;
    const float *s = zudiColor.sun_light_dir;
    float u[3] = {s[1], -s[0], 0.0f}; // s x (0, 0, 1)
    float lu = sqrtf(u[0] * u[0] + u[1] * u[1]);
    if (lu > 0) {
        u[0] /= lu;
        u[1] /= lu;
    }
    const float U[3] = {41.25f * u[0], 41.25f * u[1], 0.0f};
    float w[3] = {U[1] * s[2] - U[2] * s[1], U[2] * s[0] - U[0] * s[2], U[0] * s[1] - U[1] * s[0]};
    float lw = sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (lw > 0)
        for (float &c : w)
            c /= lw;
    const float W[3] = {-41.25f * w[0], -41.25f * w[1], -41.25f * w[2]};
    const float P[3] = {550 * s[0], 550 * s[1], 550 * s[2]};
    const float corner[6][2] = {{1, 1}, {-1, 1}, {-1, -1}, {-1, -1}, {1, -1}, {1, 1}};
    const float tex[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
    float v[6][8];
    for (int i = 0; i < 6; i++) {
        for (int c = 0; c < 3; c++)
            v[i][c] = P[c] + corner[i][0] * U[c] + corner[i][1] * W[c];
        v[i][3] = v[i][4] = v[i][5] = 0;
        v[i][6] = tex[i][0];
        v[i][7] = tex[i][1];
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // With the colour array off, the current glColor applies to all six vertices.
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof v[0], &v[0][0]);
    glNormalPointer(GL_FLOAT, sizeof v[0], &v[0][3]);
    glTexCoordPointer(2, GL_FLOAT, sizeof v[0], &v[0][6]);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// ---- sky textures ----

static float clamp01(float v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Computes the dome texture texel by texel from the ZudiColor settings, then the sun disc, and
// replaces both textures. The dome image is a disc with the zenith at its centre and the horizon
// at radius 1.
void RenderShader::InitSky()
{
    const ZudiColor &z = zudiColor;
    const float *S = z.sun_light_dir, *P = z.polar_light_dir;
    const float lp = sqrtf(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
    std::vector<unsigned char> sky(256 * 256 * 4);
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 256; j++) {
            float x = (j / 256.0f) * 2 - 1, y = (i / 256.0f) * 2 - 1;
            float r2 = x * x + y * y, r = r2 > 0 ? sqrtf(r2) : 0.0f;
            float a[2] = {1, 0}, b[2] = {0, 1}, m[2] = {1, 0};
            // Bisects the quarter circle for the elevation at which cos x (1 - sin) equals r; that
            // product falls from 1 at the horizon to 0 at the zenith. A radius of 0.5 lands at
            // about 26 degrees. Texels with r of 1 or more converge on the horizon.
            for (int n = 0; n < 16; n++) {
                m[0] = (a[0] + b[0]) / 2;
                m[1] = (a[1] + b[1]) / 2;
                float l = sqrtf(m[0] * m[0] + m[1] * m[1]);
                m[0] /= l;
                m[1] /= l;
                if (r < m[0] * (1 - m[1])) {
                    a[0] = m[0];
                    a[1] = m[1];
                } else {
                    b[0] = m[0];
                    b[1] = m[1];
                }
            }
            const float D[3] = {r > 0 ? m[0] * x / r : 0, r > 0 ? m[0] * y / r : 0, m[1]};
            // The background's weight is (1 - height) to the power sky_blend_power, and 1 at the
            // horizon. At 30 degrees with power 2 it is 0.25.
            const float t = expf(z.sky_blend_power * logf(1 - m[1]));
            const float cx[3] = {D[1] * S[2] - D[2] * S[1], D[2] * S[0] - D[0] * S[2],
                                 D[0] * S[1] - D[1] * S[0]};
            // The squared cross product is the squared sine of the angle for a unit sun direction;
            // 0.002916 is 0.054 squared, about 3.1 degrees.
            const bool in_sun = cx[0] * cx[0] + cx[1] * cx[1] + cx[2] * cx[2] < 0.002916f;
            float k = fmaxf(0.0f, D[0] * S[0] + D[1] * S[1] + D[2] * S[2]);
            float k5 = k * k * k * k * k;
            float q = 0;
            // Dividing by lp allows a polar direction of any length; a zero one adds no light.
            if (lp > 0) {
                q = fmaxf(0.0f, (D[0] * P[0] + D[1] * P[1] + D[2] * P[2]) / lp);
                q *= q;
            }
            float sum[3];
            for (int c = 0; c < 3; c++)
                sum[c] = z.sky_color[c] + (in_sun ? z.sun_color[c] : 0) +
                         z.sunbeam_color[c] * k5 + z.polar_light_color[c] * q;
            // The sum enters with red and blue exchanged, the background
            // keeps its channels (the stored world shaders are tuned to it).
            const float ch[3] = {sum[2], sum[1], sum[0]};
            unsigned char *px = &sky[(i * 256 + j) * 4];
            for (int c = 0; c < 3; c++)
                px[c] = (unsigned char)(clamp01(0.5f * (z.background_color[c] * t +
                                                        (1 - t) * ch[c])) *
                                        255);
            px[3] = 0;
        }
    // The centre texel has r = 0, the limit case of the formulas above, so it takes its left
    // neighbour's colour.
    memcpy(&sky[(128 * 256 + 128) * 4], &sky[(128 * 256 + 127) * 4], 4);

    std::vector<unsigned char> sun(128 * 128 * 4);
    const float c[3] = {fminf(z.sun_color[0], 1), fminf(z.sun_color[1], 1),
                        fminf(z.sun_color[2], 1)};
    for (int i = 0; i < 128; i++)
        for (int j = 0; j < 128; j++) {
            unsigned char *px = &sun[(i * 128 + j) * 4];
            px[0] = (unsigned char)(c[2] * 255);
            px[1] = (unsigned char)(c[1] * 255);
            px[2] = (unsigned char)(c[0] * 255);
            // 2621.44 is 51.2 squared. Alpha is full up to 51.2 texels from the centre, then falls
            // to zero at u = 1.5625, which is 64 texels, the edge of the image.
            float u = ((j - 64) * (j - 64) + (i - 64) * (i - 64)) / 2621.44f;
            if (u < 1) {
                px[3] = 255;
            } else {
                float al = ((u - 1) / -0.5625f + 1) * 255;
                px[3] = al <= 0 ? 0 : (unsigned char)al;
            }
        }
    // A world-shader change rebuilds the sky: the textures of the previous
    // one go, so that each change does not leave two behind.
    if (sky_texture)
        glDeleteTextures(1, &sky_texture);
    if (sky_texture_small)
        glDeleteTextures(1, &sky_texture_small);
    sky_texture = createtexture(sky.data(), 256, 256);
    sky_texture_small = createtexture(sun.data(), 128, 128);
}
