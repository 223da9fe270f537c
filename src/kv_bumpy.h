// Bump-mapped primitives of the fixed-function renderer.
#pragma once

class BUMPY_GEOM
{
  public:
    static bool BumpmappingSupported();
    static void CreateNormalisationCubeMapTexture();
    static void DestroyCubeMapTexture();
};

class BUMPY_SPHERE : public BUMPY_GEOM
{
  public:
    // Draws the object at the body transform already on the model-view
    // matrix, with the bump map and colour texture (0 for none).
    void Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                unsigned int colour);
};
class BUMPY_BOX : public BUMPY_GEOM
{
  public:
    // Draws the object at the body transform already on the model-view
    // matrix, with the bump map and colour texture (0 for none).
    void Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                unsigned int colour);
};
class BUMPY_CAPPED_CYLINDER : public BUMPY_GEOM
{
  public:
    // Draws the object at the body transform already on the model-view
    // matrix, with the bump map and colour texture (0 for none).
    void Render(const float *pos, const float *R, const float *scale, unsigned int bumpmap,
                unsigned int colour);
};
class BUMPY_OBJ : public BUMPY_GEOM
{
};

// The shared normalisation cube map; 0 when absent.
extern unsigned int normalisationCubeMap;
