// The OBJ reader on arbitrary text (with a material file beside it), and
// the polygon splitter on arbitrary corner positions: every face becomes
// its corners' count less two triangles, whatever the numbers, and nothing
// reads outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TinyOBJ.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input as a model, and its first line also as "m.mtl" for the
    // models that name one.
    if (!kvfuzz::as_file("m.obj", data, size))
        return 0;
    std::string text = kvfuzz::text(data, size);
    std::string mtl, rest;
    kvfuzz::split(text, mtl, rest);
    kvfuzz::as_file("m.mtl", (const uint8_t *)rest.data(), rest.size());
    std::vector<shape_t> shapes;
    if (obj_load(shapes, "m.obj", ".")) {
        for (const shape_t &s : shapes) {
            const mesh_t &m = s.mesh;
            if (m.indices.size() % 3 || m.positions.size() != 3 * m.indices.size())
                abort();
            if (!m.normals.empty() && m.normals.size() != m.positions.size())
                abort();
        }
    }

    // The bytes as corner positions of one polygon.
    const int n = (int)(size / (3 * sizeof(float)));
    if (n >= 3 && n <= OBJ_FACE_CORNER_LIMIT) {
        std::vector<float> xyz(3 * (size_t)n);
        memcpy(xyz.data(), data, xyz.size() * sizeof(float));
        std::vector<int> tri;
        obj_triangulate(xyz.data(), n, tri);
        if ((int)tri.size() != 3 * (n - 2))
            abort();
        for (int c : tri)
            if (c < 0 || c >= n)
                abort();
    }
    return 0;
}
