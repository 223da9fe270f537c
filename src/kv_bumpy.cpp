#include "kv_bumpy.h"

unsigned int normalisationCubeMap = 0;

// The bump-mapped primitives are not built yet: bump mapping is reported as
// unavailable, so every object is drawn without bump maps.
bool BUMPY_GEOM::BumpmappingSupported()
{
    return false;
}

void BUMPY_GEOM::CreateNormalisationCubeMapTexture() {}

void BUMPY_GEOM::DestroyCubeMapTexture()
{
    normalisationCubeMap = 0;
}

void BUMPY_SPHERE::Render(const float *, const float *, const float *, unsigned int, unsigned int)
{
}
void BUMPY_BOX::Render(const float *, const float *, const float *, unsigned int, unsigned int) {}
void BUMPY_CAPPED_CYLINDER::Render(const float *, const float *, const float *, unsigned int,
                                   unsigned int)
{
}
