// What every pass of the shader renderer shares (render-target selection,
// matrices, standard state) and the screen passes that end a frame: depth
// of field and blur over copies of the window.
#include <GL/glew.h>

#include "RenderShader.h"

#include "kv_shaderloader.h"
#include "options.h"
#include "sdl.h"

// An index of -2 means the target in use, and other negative values mean the window. The
// framebuffer is bound only when the index differs from current_render_target, so a binding made
// elsewhere would leave that record stale. The viewport is set even when the binding stays.
void RenderShader::p_SetRenderTarget(long index)
{
    if (index == -2)
        index = current_render_target;
    if (index < 0) {
        if (index != current_render_target) {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            current_render_target = index;
        }
        glViewport(0, 0, options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
        return;
    }
    if (index >= render_target_count)
        return; // a target the start could not make draws nowhere
    if (index != current_render_target) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, render_targets[index].framebuffer);
        current_render_target = index;
    }
    glViewport(0, 0, render_targets[index].width, render_targets[index].height);
}

// The glUniform calls write to the program in use, not to the argument, so the caller must have
// made this program current with glUseProgram. Program 0 is ignored, and a matrix the shader does
// not declare has location -1 and is skipped.
void RenderShader::setMatrices(GLuint program)
{
    if (!program)
        return;
    struct {
        const char *name;
        const float *m;
    } rows[] = {
        {"ModelViewMatrix", modelview_matrix.m},
        {"ProjectionMatrix", projection_matrix.m},
        {"ModelViewProjectionMatrix", modelview_projection_matrix.m},
        {"TextureMatrix[0]", texture_matrix.m},
    };
    for (const auto &r : rows) {
        GLint loc = glGetUniformLocation(program, r.name);
        if (loc >= 0)
            glUniformMatrix4fv(loc, 1, GL_FALSE, r.m);
    }
    GLint loc = glGetUniformLocation(program, "NormalMatrix");
    if (loc >= 0) {
        const float *m = modelview_matrix.m;
        // The upper 3x3 of the column-major modelview, so its columns start at m[0], m[4] and
        // m[8]. It is not the inverse transpose: directions stay right under rotation and uniform
        // scale, and lengths carry the scale.
        float n[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        glUniformMatrix3fv(loc, 1, GL_FALSE, n);
    }
}

void RenderShader::setstates()
{
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void RenderShader::unsetvbos()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

// MATRIX keeps its rows together while OpenGL reads columns, so column 0 is gathered from m[0],
// m[3], m[6] and the position fills elements 12 to 14. The result goes to the texture matrix of
// unit 0, which leaves the modelview alone. GL_MODELVIEW is current again on return.
void RenderShader::o_SetCameraforObject(const MATRIX &mat, const VECTOR &p)
{
    const float *m = mat.m;
    const float gl[16] = {m[0], m[3], m[6], 0, m[1], m[4], m[7], 0,
                          m[2], m[5], m[8], 0, p.x,  p.y,  p.z,  1};
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(gl);
    glMatrixMode(GL_MODELVIEW);
}

void RenderShader::mirrorViewMatrix()
{
    // Negating z swaps handedness: triangles wound counter-clockwise appear clockwise, which
    // matters to face culling while this matrix is in force.
    glScalef(1.0f, 1.0f, -1.0f);
}

// ---- screen passes ----

void RenderShader::fullscreenquad(bool reset_matrices, int width_div, int height_div)
{
    // The texture coordinates end at window size over divisor. A window 800 wide in a copy 1024
    // wide gives 0.78, the part the picture fills. A divisor of 1, or one of 0 or less, gives
    // coordinates in pixels.
    const float sx = (float)options[OPT_WIDTH].value / (float)(width_div > 0 ? width_div : 1);
    const float sy = (float)options[OPT_HEIGHT].value / (float)(height_div > 0 ? height_div : 1);
    // Ten floats a vertex: the position, three unread, the texture
    // coordinates.
    const float quad[6][10] = {
        {-1, -1, 0.1f, 0, 0, 0, 0, 0, 0, 0},     {1, -1, 0.1f, 0, 0, 0, sx, 0, 0, 0},
        {1, 1, 0.1f, 0, 0, 0, sx, sy, 0, 0},     {1, 1, 0.1f, 0, 0, 0, sx, sy, 0, 0},
        {-1, 1, 0.1f, 0, 0, 0, 0, sy, 0, 0},     {-1, -1, 0.1f, 0, 0, 0, 0, 0, 0, 0},
    };
    // The projection and modelview pushed here are popped after the draw, so both tests of
    // reset_matrices must agree. The texture matrix of unit 0 is not saved and stays identity.
    if (reset_matrices) {
        push_identity_matrices();
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    // The quad lies in client memory. With a buffer still bound, the pointers below would be read
    // as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof quad[0], &quad[0][0]);
    glTexCoordPointer(2, GL_FLOAT, sizeof quad[0], &quad[0][6]);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    if (reset_matrices) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}

// A copy texture of the window, made on first use.
static void make_copy_texture(GLuint &name)
{
    // Only the name and sampling are made here; glCopyTexImage2D gives the texture its size at
    // each copy. An existing texture is not bound, so callers bind it themselves.
    if (name)
        return;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    texture_sampling(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR, GL_REPEAT);
}

// Must run before depthoffield, which binds depth_texture on unit 1 but does not fill it. The copy
// reads the framebuffer bound at the time of the call.
void RenderShader::preparedepthtexture()
{
    if (!options[OPT_DEPTHOFFIELD].value)
        return;
    make_copy_texture(depth_texture);
    glBindTexture(GL_TEXTURE_2D, depth_texture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 0, 0, xp2, yp2, 0);
}

// Like the two helpers below, this writes to the program in use, so p must be current. A name the
// program lacks gives location -1, which OpenGL ignores.
static void uniform1i(GLuint p, const char *name, int v)
{
    glUniform1i(glGetUniformLocation(p, name), v);
}
static void uniform1f(GLuint p, const char *name, float v)
{
    glUniform1f(glGetUniformLocation(p, name), v);
}
static void uniform2f(GLuint p, const char *name, float a, float b)
{
    glUniform2f(glGetUniformLocation(p, name), a, b);
}

// Unit 0 shows a render target's texture instead of a 2D one.
static void bind_target_texture(GLenum target, GLuint texture)
{
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glEnable(target);
    glBindTexture(target, texture);
}

void RenderShader::depthoffield()
{
    const bool dof = options[OPT_DEPTHOFFIELD].value != 0;
    const bool blur = options[OPT_BLUR].value != 0;
    if (!dof && !blur)
        return;
    const float w = (float)options[OPT_WIDTH].value, h = (float)options[OPT_HEIGHT].value;

    // 1. The window's colour on unit 0, its depth on unit 1.
    glEnable(GL_TEXTURE_2D);
    make_copy_texture(dof_texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, dof_texture);
    // The colour has to be copied before the passes below draw over the window.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, xp2, yp2, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depth_texture);
    glActiveTexture(GL_TEXTURE0);

    // 2. Target 2 cleared. Without targets 2 and 3 (video memory ran out at
    // the start) depth of field is off and blur alone works in the window.
    // The targets start transparent whatever the clear colour: their alpha
    // is the blur amount that the last pass blends by.
    const bool targets = render_target_count > 3;
    // The clear colour is global OpenGL state, so it is saved here and put back once the targets
    // are done.
    GLfloat clear_colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    glClearColor(0, 0, 0, 0);
    if (targets) {
        p_SetRenderTarget(2);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glBindTexture(GL_TEXTURE_2D, dof_texture);

    // 3. Blur amount by depth into target 2, then the two Gaussian passes,
    // the second blended into the window.
    if (dof && targets) {
        glUseProgram(vir_depthfilter);
        uniform1i(vir_depthfilter, "texture0", 0);
        uniform1i(vir_depthfilter, "depth_tex", 1);
        uniform1f(vir_depthfilter, "focus_depth", get_dof_focalLength());
        uniform1f(vir_depthfilter, "fstop", get_dof_fStop());
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        fullscreenquad(false, xp2, yp2);

        // A texture must not be sampled while it is being drawn into, so the first Gaussian pass
        // reads target 2 and writes target 3.
        p_SetRenderTarget(3);
        bind_target_texture(texture_target, render_targets[2].texture);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(vir_gaussian);
        uniform2f(vir_gaussian, "WinCoord", w, h);
        uniform1i(vir_gaussian, "texture0", 0);
        uniform1f(vir_gaussian, "FilterSwitch", 0.0f);
        fullscreenquad(false, xp2, yp2);

        // The same program runs again with the switch at 1, now reading target 3 and drawing into
        // the window.
        uniform1f(vir_gaussian, "FilterSwitch", 1.0f);
        p_SetRenderTarget(-1);
        bind_target_texture(texture_target, render_targets[3].texture);
        fullscreenquad(false, xp2, yp2);
    }

    // 4.
    p_SetRenderTarget(-1);
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);

    // 5. The whole picture blurred, from what unit 0 holds now.
    if (blur) {
        glUseProgram(vir_blur);
        uniform1i(vir_blur, "texture0", 0);
        uniform2f(vir_blur, "rectSize", w, h);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        fullscreenquad(true, xp2, yp2);
    }

    // 6.
    glActiveTexture(GL_TEXTURE1);
    // Texturing is switched per unit: unit 1 loses its 2D texture and unit 0 the target kind that
    // bind_target_texture enabled. Program 0 returns to the fixed pipeline.
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDisable(texture_target);
    glUseProgram(0);
}
