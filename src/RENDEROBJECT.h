// One indexed triangle mesh of the shader renderer in GPU memory: a vertex
// buffer, a 32-bit index buffer, their counts and the CPU-side arrays that
// the mesh builders fill before uploading.
#pragma once

#include <cstddef>

#include "noncopyable.h"

// The input of every mesh builder.
struct VERTEX {
    float position[3];
    float normal[3];
    float texcoord[2];
};

// Drawable vertex: a VERTEX and its tangent (44 bytes).
struct BUMPVERTEX {
    float position[3];
    float normal[3];
    float texcoord[2];
    float tangent[3];
};

// Shadow-volume vertex: a corner and its triangle's face vector (24 bytes).
struct SHADOWVERTEX {
    float position[3];
    float face[3];
};

// Environment-mesh vertex of the reflection pass (28 bytes).
struct ENVVERT {
    float position[3];
    float normal[3];
    unsigned char color[4];
};

static_assert(sizeof(VERTEX) == 32, "VERTEX layout");
static_assert(sizeof(BUMPVERTEX) == 44, "BUMPVERTEX layout");
static_assert(sizeof(SHADOWVERTEX) == 24, "SHADOWVERTEX layout");
static_assert(sizeof(ENVVERT) == 28, "ENVVERT layout");

class RENDEROBJECT : private NonCopyable
{
  public:
    RENDEROBJECT();
    ~RENDEROBJECT();

    // Uploads vertex_count records of stride bytes and index_count indices
    // into this object's buffers (made on the first upload, reused after).
    // True when the upload failed: both counts are then 0.
    bool initdata(const char *data, size_t stride, int vertex_count, const unsigned *indices,
                  int index_count, bool keep_env_copy);
    // Binds the buffers with the BUMPVERTEX layout; nothing without a
    // current program.
    void set();
    // Binds the buffers with the SHADOWVERTEX layout.
    void setshadow();
    // Binds the buffers with the ENVVERT layout.
    void setenvvert();
    // Draws every index as triangles.
    void draw();
    // Draws the first quarter of the indices: a closed shadow-volume mesh's
    // own faces.
    void draw_mainfaces();

    unsigned vertex_buffer;
    unsigned index_buffer;
    int vertex_count;
    int index_count;
    int unique_vertex_count;
    int vertex_capacity;
    int index_capacity;
    int tangent_capacity;
    ENVVERT *env_vertices;
    unsigned *env_indices;
    BUMPVERTEX *tangent_vertices;
    unsigned char *vertices;
    unsigned *indices;
    // Set when a buffer name could not be made (the driver gave 0), so that
    // the renderer's start can fail instead of drawing from no buffer.
    bool no_buffer_name;
};
