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

// Parses the OBJ file at path into shapes (which it replaces), triangles
// only. Material libraries are read from mtl_dir and only from there: a
// "mtllib" name with a path separator or ".." is refused. False, with the
// reader's message on standard error, when the file cannot be parsed.
bool obj_load(std::vector<shape_t> &shapes, const char *path, const char *mtl_dir);
// How many files obj_load has parsed since the program started.
int obj_parse_count();
