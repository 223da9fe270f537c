// Bump-mapped primitives of the fixed-function renderer: per-pixel
// dot-product lighting through texture combiners, one light at the camera.
// The light direction is worked out per vertex on the CPU and handed to
// the combiners as a texture coordinate of a normalisation cube map.
#pragma once

#include "noncopyable.h"

class TinyOBJ;

// One vertex, 17 floats (68 bytes), in this order.
struct BUMPY_VERTEX {
    float x, y, z;
    float s, t;
    float stangent[3];
    float ttangent[3];
    float normal[3];
    float light[3]; // light vector in the vertex's tangent frame, per draw
};

class BUMPY_GEOM : private NonCopyable
{
  public:
    explicit BUMPY_GEOM(int count);
    ~BUMPY_GEOM();

    // The multitexture, cube-map, combine and dot3 extensions are there.
    static bool BumpmappingSupported();
    static void CreateNormalisationCubeMapTexture();
    // Uploads the six faces into the bound cube map.
    static bool GenerateNormalisationCubeMap();
    static void DestroyCubeMapTexture();
    // Both tangents of every vertex from its normal alone.
    void ComputeTangentSpace();
    // Light vectors for an object at pos, R (3 x 4 row-major), scale, and
    // the four texture units set up; EndBumpyMode undoes it.
    void BeginBumpyMode(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                        unsigned int colour);
    static void EndBumpyMode();

    int vertex_count;
    BUMPY_VERTEX *vertices;
};

// The unit sphere, 20 bands of quad strips.
class BUMPY_SPHERE : public BUMPY_GEOM
{
  public:
    BUMPY_SPHERE();
    // Draws at the body transform (and the radius scale) already on the
    // model-view matrix, with the bump map and colour texture (0 for none).
    void Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                unsigned int colour);
};

// The box, four vertices per face; scale holds its side lengths.
class BUMPY_BOX : public BUMPY_GEOM
{
  public:
    BUMPY_BOX();
    // Writes the positions for a box of these side lengths.
    void SetSides(const float *sides);
    void Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                unsigned int colour);
};

// The capsule, 7 quad strips; scale is (radius, radius, length).
class BUMPY_CAPPED_CYLINDER : public BUMPY_GEOM
{
  public:
    BUMPY_CAPPED_CYLINDER();
    // Writes the positions for scale (radius, radius, length).
    void SetSize(const float *scale);
    void Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                unsigned int colour);
};

// The bump-mapped copy of a model slot: up to 4095 triangle corners.
class BUMPY_OBJ : public BUMPY_GEOM
{
  public:
    static const int MAX_VERTICES = 4096;
    BUMPY_OBJ();
    // Copies the model's triangles; false (and an empty copy) when the
    // model has 4096 corners or more.
    bool InitBumpyObj(TinyOBJ *model);
    void Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                unsigned int colour);
};

// The shared normalisation cube map; 0 when absent.
extern unsigned int normalisationCubeMap;
