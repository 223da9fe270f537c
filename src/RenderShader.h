// The GLSL renderer: records the frame's objects and draws them in deferred
// passes. It cannot start yet, so the facade falls back to RenderBasic.
#pragma once

#include "render.h"

class RenderShader : public Render
{
  public:
    RenderShader();
    ~RenderShader() override;

    bool Start() override;
    void PrimitiveObjDump() override;
};
