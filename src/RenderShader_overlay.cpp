// The shader renderer's overlay pass and 2D transform slots.
#include <GL/glew.h>

#include "RenderShader.h"

void RenderShader::EnterOrtho()
{
    Render::EnterOrtho();
    // GL_LEQUAL lets a fragment pass at the same depth as one already drawn, so overlay layers in
    // one plane stack in drawing order.
    glDepthFunc(GL_LEQUAL);
}

void RenderShader::ExitOrtho()
{
    Render::ExitOrtho();
}

void RenderShader::gui_transTranslate(float dx, float dy)
{
    gui.translate(dx, dy);
}

void RenderShader::gui_rotate(float degrees)
{
    gui.rotate(degrees);
}

void RenderShader::gui_pushMatrix()
{
    gui.push();
}

void RenderShader::gui_popMatrix()
{
    gui.pop();
}
