// Fluid blood and the floor's blood stains of the shader renderer.
#include "RenderShader.h"

// The blob-based blood is not drawn yet: the frame has no blood vertices
// to build or draw.
void RenderShader::drawblood() {}
void RenderShader::drawblood_up(int) {}
