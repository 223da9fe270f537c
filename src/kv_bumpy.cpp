/*
 * Draws bump-mapped spheres, boxes, capsules and loaded models with fixed-function OpenGL texture
 * units. Each shape fills its vertices with positions, normals, tangents and texture coordinates;
 * BeginBumpyMode then works out a light direction per vertex and sets up four texture stages, the
 * shape issues its draw calls, and EndBumpyMode undoes the setup. The stages take the bump map's
 * normal, dot it with the light direction, and multiply by the colour texture and the drawing
 * colour. The normalisation cube map is shared by all shapes and must be created before anything
 * is drawn.
 */
#include "kv_bumpy.h"

#include <GL/glew.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "MATRIX4X4.h"
#include "RenderBasic.h"
#include "TinyOBJ.h"
#include "VECTOR3D.h"
#include "camera.h"
#include "drawstuff.h"
#include "gl_report.h"
#include "render.h"

unsigned int normalisationCubeMap = 0;
// The drawing colour as a 2 x 2 texture for the last combiner unit.
static GLuint texid = 0;

BUMPY_GEOM::BUMPY_GEOM(int count) : vertex_count(count), vertices(new BUMPY_VERTEX[count])
{
    // Starting from zero matters because the shapes fill only some fields here; light, for one, is
    // written at draw time.
    memset(vertices, 0, sizeof(BUMPY_VERTEX) * count);
}

BUMPY_GEOM::~BUMPY_GEOM()
{
    delete[] vertices;
}

bool BUMPY_GEOM::BumpmappingSupported()
{
    const char *ext = gl_capabilities().extensions;
    if (!ext)
        return false;
    // All four are needed: several texture units, the cube map on unit 1, the combine mode, and
    // its dot product operation.
    for (const char *name : {"GL_ARB_multitexture", "GL_ARB_texture_cube_map",
                             "GL_ARB_texture_env_combine", "GL_ARB_texture_env_dot3"})
        if (!strstr(ext, name))
            return false;
    return true;
}

static VECTOR3D cross(const VECTOR3D &a, const VECTOR3D &b)
{
    // The order of the arguments matters: swapping a and b turns the result around.
    return VECTOR3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

static float dot(const float *a, const VECTOR3D &b)
{
    return a[0] * b.x + a[1] * b.y + a[2] * b.z;
}

// A texture unit that combines its texture with the stage before by op.
static void combine_by(GLint op)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Only source 0 is set. Source 1 is OpenGL's default, the result of the previous stage, unless
    // the caller changes it.
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, op);
}

static void combine_stage(GLenum unit, GLenum target, GLuint texture, GLint op)
{
    glActiveTexture(unit);
    glBindTexture(target, texture);
    glEnable(target);
    combine_by(op);
}

// The texture coordinates of unit: size floats at `at` in each vertex.
static void texcoord_array(GLenum unit, GLint size, const char *at)
{
    // The unit stays the active client unit afterwards, which is why BeginBumpyMode returns to
    // unit 0 after its last call.
    glClientActiveTexture(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(size, GL_FLOAT, sizeof(BUMPY_VERTEX), at);
}

bool BUMPY_GEOM::GenerateNormalisationCubeMap()
{
    // A row is 32 * 3 = 96 bytes, a multiple of 4, so it meets OpenGL's default row alignment
    // without padding.
    unsigned char data[32 * 32 * 3];
    for (int face = 0; face < 6; face++) {
        unsigned char *out = data;
        for (int i = 0; i < 32; i++) {
            for (int j = 0; j < 32; j++) {
                // The half moves the sample to the texel's centre, so ci and cj run from -15.5 to
                // 15.5. On face 0, the first texel gives the direction (16, 15.5, 15.5).
                float ci = i + 0.5f - 16.0f, cj = j + 0.5f - 16.0f;
                VECTOR3D v;
                // The faces follow OpenGL's cube map order and orientation, with i as the row and
                // j as the column. A wrong sign would bend the light on one face and show a seam
                // at its edges.
                switch (face) {
                case 0:
                    v = VECTOR3D(16.0f, -ci, -cj);
                    break;
                case 1:
                    v = VECTOR3D(-16.0f, -ci, cj);
                    break;
                case 2:
                    v = VECTOR3D(cj, 16.0f, ci);
                    break;
                case 3:
                    v = VECTOR3D(cj, -16.0f, -ci);
                    break;
                case 4:
                    v = VECTOR3D(cj, -ci, 16.0f);
                    break;
                default:
                    v = VECTOR3D(-cj, -ci, -16.0f);
                    break;
                }
                // The byte conversion below needs each component within 0..1. The dot product
                // stage maps that range back to -1..1.
                v.PackTo01();
                *out++ = (unsigned char)(v.x * 255.0f);
                *out++ = (unsigned char)(v.y * 255.0f);
                *out++ = (unsigned char)(v.z * 255.0f);
            }
        }
        // This loads into whatever cube map is bound, so the caller must bind its texture first.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 32, 32, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, data);
    }
    return true;
}

void BUMPY_GEOM::CreateNormalisationCubeMapTexture()
{
    // An existing texture is reused, so a second call just reloads it.
    if (!normalisationCubeMap)
        glGenTextures(1, &normalisationCubeMap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, normalisationCubeMap);
    GenerateNormalisationCubeMap();
    // Only level 0 is loaded, so the filter must not use mipmaps, or the texture would be
    // incomplete and not be applied.
    texture_sampling(GL_TEXTURE_CUBE_MAP, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void BUMPY_GEOM::DestroyCubeMapTexture()
{
    if (normalisationCubeMap)
        glDeleteTextures(1, &normalisationCubeMap);
    // Zero lets a later CreateNormalisationCubeMapTexture make a new texture.
    normalisationCubeMap = 0;
}

// Builds two directions at right angles to each normal, from the normal alone and not from the
// texture coordinates. It needs the normals and vertex_count in place, and must run before
// BeginBumpyMode uses the tangents.
void BUMPY_GEOM::ComputeTangentSpace()
{
    for (int v = 0; v < vertex_count; v++) {
        BUMPY_VERTEX &b = vertices[v];
        VECTOR3D n(b.normal[0], b.normal[1], b.normal[2]);
        // These are the normal crossed with the z and y axes. The longer one is taken, since one
        // of them can vanish: for (0, 0, 1) a is zero and c is (-1, 0, 0), which gives s = (-1, 0,
        // 0) and t = (0, -1, 0).
        VECTOR3D a(n.y, -n.x, 0.0f), c(-n.z, 0.0f, n.x);
        VECTOR3D s =
            (a.x * a.x + a.y * a.y + a.z * a.z) > (c.x * c.x + c.y * c.y + c.z * c.z) ? a : c;
        s.Normalize();
        VECTOR3D t = cross(n, s);
        t.Normalize();
        b.stangent[0] = s.x, b.stangent[1] = s.y, b.stangent[2] = s.z;
        b.ttangent[0] = t.x, b.ttangent[1] = t.y, b.ttangent[2] = t.z;
    }
}

// Sets up the textures and arrays but loads no matrix, so the shape is drawn through the one
// already current. Each call must be paired with EndBumpyMode.
void BUMPY_GEOM::BeginBumpyMode(const float *pos, const float *R, const float *scale,
                                unsigned int bumpmap, unsigned int colour)
{
    // The values go in column by column with the position last. R has rows of four, so its entries
    // 3, 7 and 11 are skipped.
    MATRIX4X4 model(R[0], R[4], R[8], 0.0f, R[1], R[5], R[9], 0.0f, R[2], R[6], R[10], 0.0f, pos[0],
                    pos[1], pos[2], 1.0f);
    MATRIX4X4 s;
    s.LoadIdentity();
    s.SetScale(VECTOR3D(scale[0], scale[1], scale[2]));
    // The inverse undoes position, rotation and scale together, which brings the camera into the
    // space of the vertices.
    MATRIX4X4 inverse = model * s;
    inverse.Invert();
    const float *from = dsGetLookFrom();
    VECTOR3D eye = inverse * VECTOR3D(from[0], from[1], from[2]);

    for (int v = 0; v < vertex_count; v++) {
        BUMPY_VERTEX &b = vertices[v];
        // The light is taken to come from the camera. Half the normal is added to tilt it towards
        // the surface: a vertex facing the camera squarely, with unit normal and tangents, ends
        // with light (0, 0, 1.5). The length doesn't matter, since a cube map lookup uses only the
        // direction.
        VECTOR3D l(eye.x - b.x, eye.y - b.y, eye.z - b.z);
        l.Normalize();
        l.x += 0.5f * b.normal[0];
        l.y += 0.5f * b.normal[1];
        l.z += 0.5f * b.normal[2];
        // The dot products turn the light into the tangent frame, the one the bump map's normals
        // are read in. They are written into the shared vertices, so the shape must be drawn
        // before the next call for another object.
        b.light[0] = dot(b.stangent, l);
        b.light[1] = dot(b.ttangent, l);
        b.light[2] = dot(b.normal, l);
    }

    glDisable(GL_LIGHTING);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, bumpmap);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    combine_stage(GL_TEXTURE1, GL_TEXTURE_CUBE_MAP, normalisationCubeMap, GL_DOT3_RGB);
    // The dot product is taken between the cube map's light direction and the bump normal from
    // unit 0.
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);

    combine_stage(GL_TEXTURE2, GL_TEXTURE_2D, colour, GL_MODULATE);

    glActiveTexture(GL_TEXTURE3);
    if (!texid) {
        glGenTextures(1, &texid);
        printf("gen textures ");
    }
    glBindTexture(GL_TEXTURE_2D, texid);
    glEnable(GL_TEXTURE_2D);
    // Nearest filtering needs no mipmaps, and the texture has only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    unsigned char texel[4];
    for (int k = 0; k < 4; k++) {
        float c = drawing_color[k] * 255.0f;
        // The clamp comes before the cast because a float outside the range of a byte has no
        // defined conversion: 1.2 becomes 306 and then 255, and 0.5 becomes 127.
        texel[k] = (unsigned char)(c < 0.0f ? 0.0f : c > 255.0f ? 255.0f : c);
    }
    unsigned char image[16];
    for (int k = 0; k < 4; k++)
        memcpy(image + 4 * k, texel, 4);
    // The colour is loaded on each call, as it may differ between objects. All four texels are
    // equal, so unit 3 needs no texture coordinates of its own.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
    combine_by(GL_MODULATE);

    glActiveTexture(GL_TEXTURE0);
    const GLsizei stride = sizeof(BUMPY_VERTEX);
    // The arrays point straight into vertices, which OpenGL reads only at glDrawArrays, so the
    // buffer must stay in place until then.
    const char *base = (const char *)vertices;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base + offsetof(BUMPY_VERTEX, x));
    texcoord_array(GL_TEXTURE0, 2, base + offsetof(BUMPY_VERTEX, s));
    texcoord_array(GL_TEXTURE1, 3, base + offsetof(BUMPY_VERTEX, light));
    texcoord_array(GL_TEXTURE2, 2, base + offsetof(BUMPY_VERTEX, s));
    glClientActiveTexture(GL_TEXTURE0);
}

// Turns off units 1 to 3 and leaves unit 0 active with its 2D texture still enabled. Lighting is
// switched on whatever its state was before BeginBumpyMode.
void BUMPY_GEOM::EndBumpyMode()
{
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glActiveTexture(GL_TEXTURE2);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE3);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE2);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_LIGHTING);
}

// ---- sphere

static void set_vertex(BUMPY_VERTEX &v, float x, float y, float z, float s, float t)
{
    v.x = x, v.y = y, v.z = z;
    float len = sqrtf(x * x + y * y + z * z);
    // On a shape centred at the origin the position itself gives the normal. A point at the origin
    // has no direction and keeps the normal it had.
    if (len > 0.0f)
        v.normal[0] = x / len, v.normal[1] = y / len, v.normal[2] = z / len;
    v.s = s, v.t = t;
}

// Writes n strips from pole to pole along z, each with n + 1 pairs, lower ring first. The last
// pair repeats the first position with s = 0 instead of 1, so the texture closes without running
// backwards.
static void CreateSphere(BUMPY_VERTEX *v, int n)
{
    for (int i = 0; i < n; i++) {
        double p1 = i * M_PI / n, p2 = (i + 1) * M_PI / n;
        for (int k = 0; k <= n; k++) {
            double a = 2.0 * M_PI * k / n;
            set_vertex(*v++, (float)(sin(p2) * sin(a)), (float)(sin(p2) * cos(a)), (float)cos(p2),
                       1.0f - (float)k / n, 1.0f - (float)(i + 1) / n);
            set_vertex(*v++, (float)(sin(p1) * sin(a)), (float)(sin(p1) * cos(a)), (float)cos(p1),
                       1.0f - (float)k / n, 1.0f - (float)i / n);
        }
    }
}

// 20 strips of 21 pairs make 20 * 42 = 840 vertices. The count here, the 20 and the strip length
// in Render must change together.
BUMPY_SPHERE::BUMPY_SPHERE() : BUMPY_GEOM(840)
{
    CreateSphere(vertices, 20);
    ComputeTangentSpace();
}

void BUMPY_SPHERE::Render(const float *pos, const float *R, const float *scale,
                          unsigned int bumpmap, unsigned int colour)
{
    if (!vertices)
        return;
    BeginBumpyMode(pos, R, scale, bumpmap, colour);
    for (int i = 0; i < 20; i++)
        glDrawArrays(GL_QUAD_STRIP, 42 * i, 42);
    EndBumpyMode();
}

// ---- box

BUMPY_BOX::BUMPY_BOX() : BUMPY_GEOM(24)
{
    for (int f = 0; f < 6; f++) {
        const RenderBasic::BoxFace &face = RenderBasic::box_faces[f];
        // The tangent must not be parallel to the face's normal, or the cross product below would
        // be zero. Faces 4 and 5 therefore run along z and the others along x.
        VECTOR3D s(1.0f, 0.0f, 0.0f);
        if (f == 4)
            s = VECTOR3D(0.0f, 0.0f, -1.0f);
        else if (f == 5)
            s = VECTOR3D(0.0f, 0.0f, 1.0f);
        VECTOR3D n(face.normal[0], face.normal[1], face.normal[2]);
        VECTOR3D t = cross(s, n);
        for (int k = 0; k < 4; k++) {
            // Corners aren't shared between faces, as each face needs its own normal and tangents:
            // 6 * 4 = 24 vertices.
            BUMPY_VERTEX &v = vertices[4 * f + k];
            memcpy(v.normal, face.normal, sizeof v.normal);
            v.s = face.tex[k][0];
            v.t = face.tex[k][1];
            v.stangent[0] = s.x, v.stangent[1] = s.y, v.stangent[2] = s.z;
            v.ttangent[0] = t.x, v.ttangent[1] = t.y, v.ttangent[2] = t.z;
        }
    }
}

void BUMPY_BOX::SetSides(const float *scale)
{
    for (int f = 0; f < 6; f++) {
        for (int k = 0; k < 4; k++) {
            BUMPY_VERTEX &v = vertices[4 * f + k];
            const float *c = RenderBasic::box_faces[f].corner[k];
            // scale holds full side lengths, so a corner value of 1 with a side of 3 lands at 1.5.
            v.x = c[0] * scale[0] / 2;
            v.y = c[1] * scale[1] / 2;
            v.z = c[2] * scale[2] / 2;
        }
    }
}

void BUMPY_BOX::Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                       unsigned int colour)
{
    if (!vertices)
        return;
    // The positions must be set first, because BeginBumpyMode computes the light from them. They
    // already carry the size, so it gets a scale of 1.
    SetSides(scale);
    const float one[3] = {1.0f, 1.0f, 1.0f};
    BeginBumpyMode(pos, R, one, bumpmap, colour);
    glDrawArrays(GL_QUADS, 0, 24);
    EndBumpyMode();
}

// ---- capsule

// The direction of ring j, step k of the capsule tables: the first set,
// or the one a ring further up (second).
static VECTOR3D capsule_dir(int j, int k, bool second)
{
    // The tables hold 13 steps per ring, so ring 2, step 12 is entry 38. The components are turned
    // round so that the tables' x becomes z, the capsule's long axis.
    int e = 13 * j + k;
    if (second)
        return VECTOR3D(ny2Capsule[e], nz2Capsule[e], nx2Capsule[e]);
    return VECTOR3D(nyCapsule[e], nzCapsule[e], nxCapsule[e]);
}

static void set_dir(float *dst, const VECTOR3D &d)
{
    dst[0] = d.x, dst[1] = d.y, dst[2] = d.z;
}

// The unit directions the positions are made of, one per vertex.
static void capsule_directions(VECTOR3D *out)
{
    for (int k = 0; k < 13; k++) {
        VECTOR3D d = capsule_dir(0, k, false);
        out[2 * k] = out[2 * k + 1] = d;
    }
    for (int j = 0; j < 3; j++)
        for (int k = 0; k < 13; k++) {
            out[26 * (1 + j) + 2 * k] = capsule_dir(j, k, true);
            out[26 * (1 + j) + 2 * k + 1] = capsule_dir(j, k, false);
        }
    for (int j = 0; j < 3; j++)
        for (int k = 0; k < 13; k++) {
            VECTOR3D a = capsule_dir(j, k, false), b = capsule_dir(j, k, true);
            // The lower cap is the upper one mirrored in z. Mirroring turns the faces inside out,
            // so the two vertices of each pair are swapped as well.
            a.z = -a.z;
            b.z = -b.z;
            out[26 * (4 + j) + 2 * k] = a;
            out[26 * (4 + j) + 2 * k + 1] = b;
        }
}

BUMPY_CAPPED_CYLINDER::BUMPY_CAPPED_CYLINDER() : BUMPY_GEOM(182)
{
    VECTOR3D dirs[182];
    capsule_directions(dirs);
    for (int v = 0; v < 182; v++) {
        // Reverses the layout of capsule_directions: vertex 57 is strip 2, step 2, second of its
        // pair.
        int strip = v / 26, k = (v % 26) / 2, second = v % 2;
        BUMPY_VERTEX &b = vertices[v];
        VECTOR3D n = dirs[v];
        float s;
        if (strip == 0) {
            // The body's sides run straight along z, so their normals must have no z part.
            n.z = 0.0f;
            s = second ? 0.8f : 0.2f;
        } else if (strip <= 3) {
            int j = strip - 1;
            s = second ? j / 15.0f : (j + 1) / 15.0f;
        } else {
            int j = strip - 4;
            s = second ? 1.0f - j / 15.0f : 1.0f - (j + 1) / 15.0f;
        }
        set_dir(b.normal, n);
        b.s = s;
        b.t = k / 12.0f;
    }
    // Normals and tangents don't depend on the size, so once is enough; SetSize changes only
    // positions.
    ComputeTangentSpace();
}

void BUMPY_CAPPED_CYLINDER::SetSize(const float *scale)
{
    VECTOR3D dirs[182];
    capsule_directions(dirs);
    // scale[0] is the radius and scale[2] the length between the cap centres. With 1 and 4, h is 2
    // and a direction of (0, 0, 1) on the upper cap ends at z = 3.
    const float r = scale[0], h = scale[2] / 2;
    for (int v = 0; v < 182; v++) {
        int strip = v / 26, second = v % 2;
        // The body's first vertex and every upper-cap vertex sit on the
        // top end; the body's second and the lower cap on the bottom end.
        float z = strip == 0 ? (second ? -h : h) : strip <= 3 ? h : -h;
        BUMPY_VERTEX &b = vertices[v];
        b.x = r * dirs[v].x;
        b.y = r * dirs[v].y;
        b.z = r * dirs[v].z + z;
    }
}

void BUMPY_CAPPED_CYLINDER::Render(const float *pos, const float *R, const float *scale,
                                   unsigned int bumpmap, unsigned int colour)
{
    if (!vertices)
        return;
    // The positions come first, because BeginBumpyMode works out the light from them.
    SetSize(scale);
    BeginBumpyMode(pos, R, scale, bumpmap, colour);
    for (int i = 0; i < 7; i++)
        glDrawArrays(GL_QUAD_STRIP, 26 * i, 26);
    EndBumpyMode();
}

// ---- model copies

BUMPY_OBJ::BUMPY_OBJ() : BUMPY_GEOM(MAX_VERTICES)
{
    // The buffer has its full size from the start, but nothing is drawn until InitBumpyObj has
    // loaded a model.
    vertex_count = 0;
}

bool BUMPY_OBJ::InitBumpyObj(TinyOBJ *model)
{
    // Set to 0 on every failure, so that Render never draws from a
    // buffer it does not have.
    vertex_count = 0;
    if (!vertices) {
        fprintf(stderr, "Memory for bumpmap obj vertices is null\n");
        return false;
    }
    // Clears what an earlier model left, so corners without a normal or texture coordinates read
    // as 0.
    memset(vertices, 0, sizeof(BUMPY_VERTEX) * MAX_VERTICES);
    size_t total = 0;
    if (model)
        for (const shape_t &shape : model->shapes)
            total += shape.mesh.indices.size();
    // The fill below has no bound of its own, so the size is checked before anything is written. A
    // total of exactly MAX_VERTICES is refused too.
    if (total >= (size_t)MAX_VERTICES) {
        fprintf(stderr, "Unable to allocate memory for bumpmap obj. Vertex count is higher "
                        "than 4096\n");
        return false;
    }
    int n = 0;
    for_each_corner(model, [&](const mesh_t &m, size_t i) {
        BUMPY_VERTEX &v = vertices[n++];
        // Corner i needs floats 3i to 3i + 2, so corner 2 needs at least 9. A shorter array leaves
        // the fields at 0 instead of being read past its end.
        if (m.positions.size() >= 3 * i + 3) {
            v.x = m.positions[3 * i];
            v.y = m.positions[3 * i + 1];
            v.z = m.positions[3 * i + 2];
        }
        if (m.normals.size() >= 3 * i + 3)
            memcpy(v.normal, &m.normals[3 * i], sizeof v.normal);
        if (m.texcoords.size() >= 2 * i + 2) {
            v.s = m.texcoords[2 * i];
            v.t = m.texcoords[2 * i + 1];
        }
    });
    // Must be set before ComputeTangentSpace, which loops up to it.
    vertex_count = n;
    ComputeTangentSpace();
    return true;
}

void BUMPY_OBJ::Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                       unsigned int colour)
{
    // Returning before BeginBumpyMode leaves the OpenGL state untouched when there is no model.
    if (vertex_count == 0)
        return;
    BeginBumpyMode(pos, R, scale, bumpmap, colour);
    glDrawArrays(GL_TRIANGLES, 0, vertex_count);
    EndBumpyMode();
}
