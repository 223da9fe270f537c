#include "RenderShader.h"

RenderShader::RenderShader() {}

RenderShader::~RenderShader()
{
    DeleteRender();
}

// Its programs and passes come later; reporting failure makes the facade
// run the fixed-function renderer and clear "shaders".
bool RenderShader::Start()
{
    return false;
}

void RenderShader::PrimitiveObjDump() {}
