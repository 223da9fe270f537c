// The OBJ writer of the built-in meshes.
#include <gtest/gtest.h>

#include <string>

#include "obj_export.h"
#include "test_util.h"

// The whole file is compared as text, so line order, the six decimals and the final line break all
// count.
TEST(ObjExport, WritesVerticesThenFacesCountedFromOne)
{
    kvtest::TempDir dir;
    // Eight floats a vertex: position, normal, then texture coordinates. The file lists texture
    // coordinates before normals, so the writer must not follow the array's order.
    const float quad[4 * 8] = {
        0, 0, 0, 0, 0, 1, 0, 0, //
        1, 0, 0, 0, 0, 1, 1, 0, //
        1, 1, 0, 0, 0, 1, 1, 1, //
        0, 1, 0, 0, 0, 1, 0, 1,
    };
    // Two triangles share the edge 0-2. Each index goes up by one and serves all three references:
    // 0, 2, 3 becomes "1/1/1 3/3/3 4/4/4".
    const unsigned idx[6] = {0, 1, 2, 0, 2, 3};
    export_mesh_obj(quad, 4, idx, 6, dir.file("q.obj").c_str());
    const std::string want = "v 0.000000 0.000000 0.000000\n"
                             "v 1.000000 0.000000 0.000000\n"
                             "v 1.000000 1.000000 0.000000\n"
                             "v 0.000000 1.000000 0.000000\n"
                             "vt 0.000000 0.000000\nvt 1.000000 0.000000\n"
                             "vt 1.000000 1.000000\nvt 0.000000 1.000000\n"
                             "vn 0.000000 0.000000 1.000000\nvn 0.000000 0.000000 1.000000\n"
                             "vn 0.000000 0.000000 1.000000\nvn 0.000000 0.000000 1.000000\n"
                             "f 1/1/1 2/2/2 3/3/3\nf 1/1/1 3/3/3 4/4/4\n";
    EXPECT_EQ(want, kvtest::read_file(dir.file("q.obj")));

    // No vertices: only the faces; nothing at all without indices.
    export_mesh_obj(nullptr, 0, idx, 3, dir.file("faces.obj").c_str());
    // Faces come from the indices alone, even with a vertex count of 0.
    EXPECT_EQ("f 1/1/1 2/2/2 3/3/3\n", kvtest::read_file(dir.file("faces.obj")));
    export_mesh_obj(nullptr, 0, nullptr, 0, dir.file("empty.obj").c_str());
    EXPECT_EQ("", kvtest::read_file(dir.file("empty.obj")));

    testing::internal::CaptureStderr();
    // The parent folders do not exist, so opening fails and the call must return after reporting
    // it.
    export_mesh_obj(quad, 4, idx, 6, dir.file("no/such/folder.obj").c_str());
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("Error: Export obj unable to open file"));
}
