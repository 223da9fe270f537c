// The model record, the OBJ reader's one-index-per-vertex shapes, its
// refusal of material files outside the model's folder, and file digests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TinyOBJ.h"
#include "md5sum.h"
#include "test_util.h"

namespace
{

// A unit square of two triangles sharing two corners, with its own
// normals and texture coordinates.
const char *SQUARE_OBJ = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                         "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

TEST(Md5, DigestOfAFileAsHex)
{
    kvtest::TempDir dir;
    kvtest::write_file(dir.file("abc"), "abc");
    FILE *f = fopen(dir.file("abc").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char digest[16];
    EXPECT_EQ(mdfile(f, digest), 0);
    fclose(f);
    char hex[33];
    store_digest(digest, hex);
    EXPECT_STREQ(hex, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(ObjReader, SharedCornersBecomeOneVertexPerIndex)
{
    kvtest::TempDir dir;
    kvtest::write_file(dir.file("sq.obj"), SQUARE_OBJ);
    std::vector<shape_t> shapes;
    ASSERT_TRUE(obj_load(shapes, dir.file("sq.obj").c_str(), dir.path().c_str()));
    ASSERT_EQ(shapes.size(), 1u);
    const mesh_t &m = shapes[0].mesh;
    ASSERT_EQ(m.indices.size(), 6u);
    ASSERT_EQ(m.positions.size(), 18u);
    ASSERT_EQ(m.normals.size(), 18u);
    ASSERT_EQ(m.texcoords.size(), 12u);
    for (unsigned i = 0; i < 6; i++)
        EXPECT_EQ(m.indices[i], i);
    // Vertex 4 is the file's corner 3 (1, 1), as its second triangle's
    // second corner.
    EXPECT_FLOAT_EQ(m.positions[12], 1.0f);
    EXPECT_FLOAT_EQ(m.positions[13], 1.0f);
    EXPECT_FLOAT_EQ(m.texcoords[8], 1.0f);
    EXPECT_FLOAT_EQ(m.texcoords[9], 1.0f);
    EXPECT_FLOAT_EQ(m.normals[14], 1.0f);

    // Positions only: no normals, no texture coordinates.
    kvtest::write_file(dir.file("bare.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_TRUE(obj_load(shapes, dir.file("bare.obj").c_str(), dir.path().c_str()));
    EXPECT_EQ(shapes[0].mesh.positions.size(), 9u);
    EXPECT_TRUE(shapes[0].mesh.normals.empty());
    EXPECT_TRUE(shapes[0].mesh.texcoords.empty());

    EXPECT_FALSE(obj_load(shapes, dir.file("missing.obj").c_str(), "."));
}

TEST(ObjReader, MaterialFilesOnlyFromTheModelsFolder)
{
    kvtest::TempDir dir;
    std::string models = dir.file("models");
    ASSERT_EQ(system(("mkdir -p '" + models + "'").c_str()), 0);
    const char *mtl = "newmtl red\nKd 1 0 0\n";
    kvtest::write_file(dir.file("outside.mtl"), mtl);
    kvtest::write_file(models + "/inside.mtl", mtl);
    std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
    kvtest::write_file(models + "/in.obj", "mtllib inside.mtl\n" + faces);
    kvtest::write_file(models + "/out.obj", "mtllib ../outside.mtl\n" + faces);

    std::vector<shape_t> shapes;
    ASSERT_TRUE(obj_load(shapes, (models + "/in.obj").c_str(), models.c_str()));
    EXPECT_EQ(shapes[0].material_id, 0);
    testing::internal::CaptureStderr();
    bool ok = obj_load(shapes, (models + "/out.obj").c_str(), models.c_str());
    testing::internal::GetCapturedStderr();
    // The model still loads; the material outside its folder is not read.
    ASSERT_TRUE(ok);
    EXPECT_EQ(shapes[0].material_id, -1);
}

TEST(ModelRecord, CopyIsIndependentClearKeepsTheChecksum)
{
    TinyOBJ empty;
    EXPECT_EQ(empty.checksum[0], 0);
    EXPECT_TRUE(empty.shapes.empty());

    TinyOBJ a;
    a.shapes.resize(2);
    a.shapes[0].mesh.positions = {1, 2, 3};
    strcpy(a.checksum, "0123456789abcdef0123456789abcdef");
    TinyOBJ b;
    b.Copy(&a);
    a.shapes[0].mesh.positions[0] = 9;
    a.Clear();
    EXPECT_TRUE(a.shapes.empty());
    EXPECT_EQ(a.shapes.capacity(), 0u);
    EXPECT_STREQ(a.checksum, "0123456789abcdef0123456789abcdef");
    a.ClearChecksum();
    EXPECT_EQ(a.checksum[0], 0);
    ASSERT_EQ(b.shapes.size(), 2u);
    EXPECT_FLOAT_EQ(b.shapes[0].mesh.positions[0], 1.0f);
    EXPECT_STREQ(b.checksum, "0123456789abcdef0123456789abcdef");
}

} // namespace
