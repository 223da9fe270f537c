// The GLSL renderer: records the frame's objects and draws them in deferred
// passes. It cannot start yet, so the facade falls back to RenderBasic.
#pragma once

#include "gui_transform.h"
#include "render.h"

class RenderShader : public Render
{
  public:
    RenderShader();
    ~RenderShader() override;

    bool Start() override;
    void PrimitiveObjDump() override;

    // The overlay pass draws over the scene's depth (RenderShader_overlay.cpp).
    void EnterOrtho() override;
    void ExitOrtho() override;
    // The 2D transform of rotated text; no drawing operation applies it.
    void gui_transTranslate(float dx, float dy) override;
    void gui_rotate(float degrees) override;
    void gui_pushMatrix() override;
    void gui_popMatrix() override;

    GuiTransform gui;
};
