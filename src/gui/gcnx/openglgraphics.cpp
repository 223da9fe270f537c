/*
 * Brackets the drawing of the widgets within the game's own OpenGL state. _beginDraw() saves the
 * attributes and three matrices and sets up flat 2D drawing; _endDraw() undoes this and must
 * follow each call, or the stacks fill up. requireGLGraphics() is the checked cast for code that
 * needs this class.
 */
#include "gui/gcnx/openglgraphics.hpp"

#include <string>

#include <GL/gl.h>

#include "gui/gcnx/textinput.hpp"

namespace gcn
{
GLGraphics::GLGraphics() {}

GLGraphics::GLGraphics(int width, int height) : OpenGLGraphics(width, height) {}

GLGraphics::~GLGraphics() {}

void GLGraphics::_beginDraw()
{
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT |
                 GL_FOG_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_POLYGON_BIT |
                 GL_SCISSOR_BIT | GL_STENCIL_BUFFER_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Top is 0 and bottom is mHeight, so y grows downward as in widget coordinates.
    glOrtho(0.0, (double)mWidth, (double)mHeight, 0.0, -1.0, 1.0);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_SCISSOR_TEST);
    glPointSize(1.0f);
    glLineWidth(1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    pushClipArea(Rectangle(0, 0, mWidth, mHeight));
}

void GLGraphics::_endDraw()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Pops after the matrices, because it also restores the matrix mode that the pops above
    // change.
    glPopAttrib();
    popClipArea();
    // Both are switched on whatever glPopAttrib() restored, so they end up enabled even if they
    // were off before.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}

GLGraphics *requireGLGraphics(Graphics *graphics, const char *who, const char *function,
                              const char *file, unsigned line)
{
    GLGraphics *gl = dynamic_cast<GLGraphics *>(graphics);
    if (!gl) {
        std::string message = std::string(who) + ". Graphics object not an OpenGL graphics object!";
        throwLogged(message.c_str(), function, file, line);
    }
    return gl;
}
} // namespace gcn
