// The widget library's OpenGL back end with the program's drawing bracket:
// every GL state the GUI touches is saved and restored, and face culling
// and depth testing are on again for whatever is drawn after the GUI.
#pragma once

#include <guichan/opengl/openglgraphics.hpp>

namespace gcn
{
class GLGraphics : public OpenGLGraphics
{
  public:
    GLGraphics();
    GLGraphics(int width, int height);
    ~GLGraphics() override;

    void _beginDraw() override;
    void _endDraw() override;

    int getTargetWidth() const { return mWidth; }
    int getTargetHeight() const { return mHeight; }
};

// The OpenGL graphics the textured widgets draw through, or, when graphics
// is null or another kind, the message "<who>. Graphics object not an
// OpenGL graphics object!" on standard error and the library's exception.
GLGraphics *requireGLGraphics(Graphics *graphics, const char *who, const char *function,
                              const char *file, unsigned line);
} // namespace gcn
