#include "gui/kvbuttonimage.h"

// Textures and drawing come with the widget family; until then the button
// remembers no texture and is a plain library button with its captions.
KVButtonImage::KVButtonImage()
    : font(nullptr), normal_texture(0), pressed_texture(0), border_texture(0)
{
    setFocusable(true);
    setFrameSize(0);
}

KVButtonImage::KVButtonImage(const char *file) : KVButtonImage()
{
    loadTexture(file);
}

KVButtonImage::~KVButtonImage() {}

void KVButtonImage::loadTexture(const char *file)
{
    (void)file;
}
void KVButtonImage::loadPressedTexture(const char *file)
{
    (void)file;
}
void KVButtonImage::loadBorderTexture(const char *file)
{
    (void)file;
}
void KVButtonImage::unloadTexture()
{
    normal_texture = 0;
}
