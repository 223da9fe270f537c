#include "kv_bumpy.h"

unsigned int normalisationCubeMap = 0;

// Bump mapping comes with the fixed-function drawing; until then it is
// reported as unavailable, so every object is drawn without bump maps.
bool BUMPY_GEOM::BumpmappingSupported()
{
    return false;
}

void BUMPY_GEOM::CreateNormalisationCubeMapTexture() {}

void BUMPY_GEOM::DestroyCubeMapTexture()
{
    normalisationCubeMap = 0;
}
