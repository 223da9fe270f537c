#include "texture.h"

// Textures are read and uploaded with the scene drawing; until then a
// record holds no GL name and nothing ever loads.
Texture2::Texture2()
    : name{0}, id(0), width(128), height(128), r(1.0f), g(1.0f), b(1.0f), loaded(false),
      shared(false), own_id(0)
{
}

Texture2::Texture2(const char *dir, const char *file) : Texture2()
{
    loadTexture(dir, file, 0, -1, -1);
}

Texture2::~Texture2()
{
    id = 0;
}

bool Texture2::loadTexture(const char *, const char *, int, int, int)
{
    return false;
}

void Texture2::bind(int) {}

void Texture2::draw2d(float, float, float, float) {}

void Texture2::draw2d_guichan(float, float) {}
void Texture2::draw2d_resized(float, float, float, float, float, float, float, float) {}
void Texture2::draw2d_patterned(float, float, float, float, float, float, float, float) {}
