// One parsed OBJ model and the MD5 checksum of the file it came from.
#pragma once

#include <string>
#include <vector>

// One shape of a model, one index per vertex: vertex i has positions
// 3i..3i+2, normals 3i..3i+2 and texture coordinates 2i, 2i+1 when those
// arrays are long enough. Indices come three per triangle.
struct mesh_t {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texcoords;
    std::vector<unsigned int> indices;
};

struct shape_t {
    std::string name;
    int material_id = -1;
    mesh_t mesh;
};

class TinyOBJ
{
  public:
    TinyOBJ();

    void Clear();
    void ClearChecksum();
    void Copy(TinyOBJ *other);

    std::vector<shape_t> shapes;
    char checksum[33];
};

// Calls corner(mesh, i) with the vertex index i of every corner of each
// whole triangle, shape by shape, in order; nothing for no model.
template <class Corner> void for_each_corner(const TinyOBJ *model, Corner corner)
{
    if (!model)
        return;
    for (const shape_t &shape : model->shapes) {
        const mesh_t &m = shape.mesh;
        const size_t count = m.indices.size() / 3 * 3;
        for (size_t k = 0; k < count; k++)
            corner(m, (size_t)m.indices[k]);
    }
}

// What a model may hold; real models stay far below. A file past one of
// them is refused, with the reason on standard error, before it is parsed.
constexpr long OBJ_FILE_LIMIT = 32L * 1024 * 1024; // bytes
constexpr int OBJ_FACE_CORNER_LIMIT = 255;         // corners of one face
constexpr long OBJ_TRIANGLE_LIMIT = 500000;        // triangles of the model
constexpr long OBJ_VERTEX_LIMIT = 1000000;         // "v" lines

// Parses the OBJ file at path into shapes (which it replaces) as triangles:
// a polygon of n corners (convex, concave, or with a hole joined to its
// outline by a seam) becomes n - 2 triangles over the same corners. Face
// lines may continue over a backslash at the line end. Material libraries
// are read from mtl_dir and only from there: a "mtllib" name with a path
// separator (other than a leading "./") or ".." is refused. False, with the
// reason on standard error, when the file cannot be parsed or is past a
// limit above.
bool obj_load(std::vector<shape_t> &shapes, const char *path, const char *mtl_dir);

// Splits the polygon of n corners (x, y, z at xyz[3i..3i+2]) into n - 2
// triangles by ear clipping in the polygon's plane; appends three corner
// numbers per triangle to out. Degenerate polygons still give n - 2.
void obj_triangulate(const float *xyz, int n, std::vector<int> &out);
// How many files obj_load has parsed since the program started.
int obj_parse_count();
