/*
 * Uploads vertices and indices into OpenGL buffers and draws them as indexed triangles. initdata
 * fills the buffers and sets the counts; set, setshadow or setenvvert then binds them and
 * describes one vertex layout, and draw or draw_mainfaces issues the indices. The set methods do
 * not check the layout, so the caller must choose the one that matches the uploaded data. A failed
 * upload leaves both counts at 0, which makes the draw methods issue no triangles.
 */
#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "RENDEROBJECT.h"

// Makes no OpenGL call; the buffer names come with the first initdata.
RENDEROBJECT::RENDEROBJECT()
    : vertex_buffer(0), index_buffer(0), vertex_count(0), index_count(0), unique_vertex_count(0),
      vertex_capacity(0), index_capacity(0), tangent_capacity(0), env_vertices(nullptr),
      env_indices(nullptr), tangent_vertices(nullptr), vertices(nullptr), indices(nullptr),
      no_buffer_name(false)
{
}

// An object that was never uploaded makes no OpenGL call here, as both names are still 0.
// Otherwise the context that owns the buffers must be current.
RENDEROBJECT::~RENDEROBJECT()
{
    delete[] env_vertices;
    env_vertices = nullptr;
    delete[] env_indices;
    env_indices = nullptr;
    delete[] tangent_vertices;
    tangent_vertices = nullptr;
    delete[] vertices;
    vertices = nullptr;
    delete[] indices;
    indices = nullptr;
    if (vertex_buffer) {
        glDeleteBuffers(1, &vertex_buffer);
        vertex_buffer = 0;
    }
    if (index_buffer) {
        glDeleteBuffers(1, &index_buffer);
        index_buffer = 0;
    }
}

// Writes `size` bytes from `data` into the buffer bound at `target`; false
// when the driver would not map it.
static bool fill_buffer(GLenum target, const void *data, size_t size)
{
    // Allocates the storage without contents, replacing that of an earlier upload; the mapped copy
    // below fills it.
    glBufferData(target, (GLsizeiptr)size, nullptr, GL_STATIC_DRAW);
    // An empty range cannot be mapped, so no data counts as success.
    if (size == 0)
        return true;
    void *dst = glMapBuffer(target, GL_WRITE_ONLY);
    if (!dst)
        return false;
    memcpy(dst, data, size);
    // OpenGL refuses to draw from a buffer that is still mapped.
    glUnmapBuffer(target);
    return true;
}

// Makes a name for buffer when it has none. A name the driver cannot give
// is said on both streams and fails the upload (and with it the renderer's
// start) rather than ending the game.
static bool buffer_name(GLuint &buffer, const char *what)
{
    // A second upload reuses the name it already has.
    if (!buffer)
        glGenBuffers(1, &buffer);
    if (buffer)
        return true;
    printf("Failed to create %s\n\n", what);
    fprintf(stderr, "Failed to create %s\n", what);
    return false;
}

// Returns true on failure, the reverse of fill_buffer and buffer_name. data holds vcount records
// of stride bytes each. The vertex buffer is filled first, then the index buffer, and the optional
// copies are made once both have succeeded.
bool RENDEROBJECT::initdata(const char *data, size_t stride, int vcount, const unsigned *idx,
                            int icount, bool keep_env_copy)
{
    vertex_count = vcount;
    index_count = icount;

    if (!buffer_name(vertex_buffer, "vertex buffer")) {
        no_buffer_name = true;
        vertex_count = index_count = 0;
        return true;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    if (!fill_buffer(GL_ARRAY_BUFFER, data, stride * (size_t)vcount)) {
        printf("Failed to lock vertex buffer: \n");
        fprintf(stderr, "Failed to lock vertex buffer: ");
        // glGetError hands out one recorded error per call, so it is asked until none is left.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            fprintf(stderr, "%i ", (int)e);
        fprintf(stderr, "\n");
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        vertex_count = index_count = 0;
        return true;
    }
    // While a buffer stays bound here, the gl*Pointer calls take their addresses as offsets into
    // it, which would upset code that passes plain memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (!buffer_name(index_buffer, "element array buffer")) {
        no_buffer_name = true;
        vertex_count = index_count = 0;
        return true;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    // Four bytes per index, matching GL_UNSIGNED_INT in the draw calls: 300 indices take 1200
    // bytes.
    bool ok = fill_buffer(GL_ELEMENT_ARRAY_BUFFER, idx, 4 * (size_t)icount);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (!ok) {
        vertex_count = index_count = 0;
        return true;
    }

    // Reached only after both uploads; an early return above keeps the previous copies.
    delete[] env_vertices;
    env_vertices = nullptr;
    delete[] env_indices;
    env_indices = nullptr;
    if (keep_env_copy) {
        env_indices = new unsigned[icount > 0 ? icount : 1];
        if (icount > 0)
            memcpy(env_indices, idx, 4 * (size_t)icount);
        env_vertices = new ENVVERT[vcount > 0 ? vcount : 1]();
        // Takes the first 24 bytes of each source vertex, the position at 0 and the normal at 12,
        // which all three layouts share. The source advances by stride, not by the size of
        // ENVVERT: with a stride of 32, vertex 2 is read from byte 64.
        for (int i = 0; i < vcount; i++)
            memcpy(&env_vertices[i], data + stride * (size_t)i, 24);
    }
    return false;
}

// Gives -1 both without a current program and when the program has no active "tangent" attribute,
// so callers test for >= 0.
static GLint tangent_location()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (!program)
        return -1;
    return glGetAttribLocation((GLuint)program, "tangent");
}

void RENDEROBJECT::set()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (!program)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    const GLsizei stride = sizeof(BUMPVERTEX);
    // With a buffer bound, the last argument is a byte offset: position 0, normal 12, texture
    // coordinates 24, tangent 32. These must change together with BUMPVERTEX.
    glVertexPointer(3, GL_FLOAT, stride, (const void *)0);
    glNormalPointer(GL_FLOAT, stride, (const void *)12);
    glTexCoordPointer(2, GL_FLOAT, stride, (const void *)24);
    GLint tangent = glGetAttribLocation((GLuint)program, "tangent");
    if (tangent >= 0) {
        glVertexAttribPointer((GLuint)tangent, 3, GL_FLOAT, GL_FALSE, stride, (const void *)32);
        // draw switches this array off again by asking the program then current, so keep the same
        // program from here through draw.
        glEnableVertexAttribArray((GLuint)tangent);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Array switches are context state that outlasts the object. Each set method turns off those
    // its layout lacks, or a colour array left on by setenvvert would still be read here.
    glDisableClientState(GL_COLOR_ARRAY);
}

void RENDEROBJECT::setshadow()
{
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    const GLsizei stride = sizeof(SHADOWVERTEX);
    glVertexPointer(3, GL_FLOAT, stride, (const void *)0);
    glNormalPointer(GL_FLOAT, stride, (const void *)12);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

void RENDEROBJECT::setenvvert()
{
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    const GLsizei stride = sizeof(ENVVERT);
    glVertexPointer(3, GL_FLOAT, stride, (const void *)0);
    glNormalPointer(GL_FLOAT, stride, (const void *)12);
    // Four unsigned bytes per colour, which OpenGL scales so that 255 becomes 1.0.
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, (const void *)24);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void RENDEROBJECT::draw()
{
    // The 0 is an offset into the bound index buffer, so a set method must have run before.
    if (index_count > 0)
        glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_INT, (const void *)0);
    // Left enabled, the tangent array would also be fetched by later draws that use another
    // layout.
    GLint tangent = tangent_location();
    if (tangent >= 0)
        glDisableVertexAttribArray((GLuint)tangent);
}

// Draws just the first quarter of the indices, so the mesh must store its main faces first: of
// 1200 indices, 300 are used, which is 100 triangles. Unlike draw, it leaves the tangent array as
// it was.
void RENDEROBJECT::draw_mainfaces()
{
    if (index_count / 4 > 0)
        glDrawElements(GL_TRIANGLES, index_count / 4, GL_UNSIGNED_INT, (const void *)0);
}
