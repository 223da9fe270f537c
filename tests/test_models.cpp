// The model record, the OBJ reader's one-index-per-vertex shapes, its
// refusal of material files outside the model's folder, and file digests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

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

// Polygons the reader must split into n - 2 triangles that cover exactly
// the polygon: the same area, no triangle outside, the same corners.
struct Polygon {
    std::string name;
    std::vector<std::array<double, 2>> corners; // in the polygon's plane
    double area;
};

double shoelace(const std::vector<std::array<double, 2>> &c)
{
    double a = 0;
    for (size_t i = 0; i < c.size(); i++) {
        const auto &p = c[i], &q = c[(i + 1) % c.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
}

std::vector<Polygon> test_polygons()
{
    std::vector<Polygon> out;
    for (int n = 4; n <= 66; n++) {
        Polygon convex{"convex " + std::to_string(n), {}, 0};
        Polygon star{"concave " + std::to_string(n), {}, 0};
        for (int i = 0; i < n; i++) {
            double t = 2 * M_PI * i / n;
            convex.corners.push_back({cos(t), sin(t)});
            // Every other corner pulled in: reflex corners all round.
            double r = i % 2 ? 0.45 : 1.0;
            star.corners.push_back({r * cos(t), r * sin(t)});
        }
        convex.area = shoelace(convex.corners);
        star.area = shoelace(star.corners);
        out.push_back(convex);
        out.push_back(star);
    }
    // An L and a comb: long runs of reflex corners.
    out.push_back({"L", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, 7});
    Polygon comb{"comb", {{0, 0}, {9, 0}}, 19};
    for (int t = 4; t >= 0; t--) {
        comb.corners.push_back({2.0 * t + 1, 3});
        comb.corners.push_back({2.0 * t, 3});
        if (t > 0) {
            comb.corners.push_back({2.0 * t, 1});
            comb.corners.push_back({2.0 * t - 1, 1});
        }
    }
    out.push_back(comb);
    // A square with a square hole, the hole joined to the outline by a seam
    // walked both ways (its two ends are corners at the same place).
    out.push_back({"hole by a seam",
                   {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}},
                   12});
    return out;
}

TEST(ObjReader, PolygonsBecomeNMinusTwoTrianglesCoveringThePolygon)
{
    kvtest::TempDir dir;
    // The plane is tilted (z = 0.5 x + 0.25 y + 2) and the last model is
    // written clockwise, so the reader must find the plane itself.
    auto lift = [](const std::array<double, 2> &p) {
        return std::array<double, 3>{p[0], p[1], 0.5 * p[0] + 0.25 * p[1] + 2};
    };
    for (bool clockwise : {false, true}) {
        for (const Polygon &poly : test_polygons()) {
            SCOPED_TRACE(poly.name + (clockwise ? " clockwise" : ""));
            std::vector<std::array<double, 2>> c = poly.corners;
            if (clockwise)
                std::reverse(c.begin(), c.end());
            std::string text;
            double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
            for (const auto &p : c) {
                auto q = lift(p);
                char line[128];
                snprintf(line, sizeof line, "v %.9f %.9f %.9f\n", q[0], q[1], q[2]);
                text += line;
                for (int k = 0; k < 3; k++) {
                    lo[k] = std::min(lo[k], q[k]);
                    hi[k] = std::max(hi[k], q[k]);
                }
            }
            text += "f";
            for (size_t i = 0; i < c.size(); i++)
                text += " " + std::to_string(i + 1);
            text += "\n";
            kvtest::write_file(dir.file("p.obj"), text);
            std::vector<shape_t> shapes;
            ASSERT_TRUE(obj_load(shapes, dir.file("p.obj").c_str(), dir.path().c_str()));
            ASSERT_EQ(shapes.size(), 1u);
            const std::vector<float> &pos = shapes[0].mesh.positions;
            ASSERT_EQ(pos.size(), 9 * (c.size() - 2));
            double area = 0, blo[3] = {1e9, 1e9, 1e9}, bhi[3] = {-1e9, -1e9, -1e9};
            for (size_t t = 0; t < pos.size(); t += 9) {
                // The triangle's area in the xy plane, signed: one facing
                // the wrong way lies outside the polygon.
                double a = ((pos[t + 3] - pos[t]) * (pos[t + 7] - pos[t + 1]) -
                            (pos[t + 4] - pos[t + 1]) * (pos[t + 6] - pos[t])) /
                           2;
                EXPECT_GE(a * (clockwise ? -1 : 1), -1e-5) << "triangle " << t / 9;
                area += fabs(a);
                for (size_t k = 0; k < 9; k++) {
                    blo[k % 3] = std::min(blo[k % 3], (double)pos[t + k]);
                    bhi[k % 3] = std::max(bhi[k % 3], (double)pos[t + k]);
                }
            }
            EXPECT_NEAR(area, poly.area, 1e-4 * poly.area);
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(blo[k], lo[k], 1e-5);
                EXPECT_NEAR(bhi[k], hi[k], 1e-5);
            }
        }
    }
}

// What exporters write: a material file named "./x.mtl", a face continued
// over backslashes, normals and texture coordinates with each corner.
TEST(ObjReader, ExporterForms)
{
    kvtest::TempDir dir;
    kvtest::write_file(dir.file("red.mtl"), "newmtl red\nKd 1 0 0\n");
    kvtest::write_file(dir.file("m.obj"),
                       "mtllib ./red.mtl\nv 0 0 0\nv 2 0 0\nv 2 2 0\nv 1 3 0\nv 0 2 0\n"
                       "vt 0 0\nvn 0 0 1\nusemtl red\n"
                       "f 1/1/1 2/1/1 \\\n 3/1/1 \\\r\n4/1/1 5/1/1\n");
    std::vector<shape_t> shapes;
    ASSERT_TRUE(obj_load(shapes, dir.file("m.obj").c_str(), dir.path().c_str()));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].material_id, 0);
    EXPECT_EQ(shapes[0].mesh.indices.size(), 9u);
    EXPECT_EQ(shapes[0].mesh.normals.size(), 27u);
    EXPECT_EQ(shapes[0].mesh.texcoords.size(), 18u);
}

// Models past a limit are refused, with the reason, before they are parsed
// (a face of 90,000 corners once held a frame for half a minute).
TEST(ObjReader, ModelsPastTheLimitsAreRefused)
{
    kvtest::TempDir dir;
    std::string corners = "f";
    for (int i = 1; i <= 90000; i++)
        corners += " " + std::to_string(i % 3 + 1);
    std::string faces;
    for (long i = 0; i <= OBJ_TRIANGLE_LIMIT; i++)
        faces += "f 1 2 3\n";
    std::string vertices;
    for (long i = 0; i <= OBJ_VERTEX_LIMIT; i++)
        vertices += "v 0 0 0\n";
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const struct {
        const char *name;
        std::string text;
        const char *reason;
    } cases[] = {
        {"90000 corners", tri + corners + "\n", "a face of 90000 corners (at most 255)"},
        {"256 corners over continued lines",
         tri + "f" +
             [] {
                 std::string s;
                 for (int i = 0; i < 256; i++)
                     s += " 1 \\\n";
                 return s;
             }() +
             "\n",
         "a face of 256 corners"},
        {"too many triangles", tri + faces, "more than 500000 triangles"},
        {"too many vertices", vertices, "more than 1000000 vertices"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::write_file(dir.file("big.obj"), c.text);
        std::vector<shape_t> shapes(1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(obj_load(shapes, dir.file("big.obj").c_str(), dir.path().c_str()));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // A file longer than the limit: refused by its size alone (sparse).
    FILE *f = fopen(dir.file("huge.obj").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), OBJ_FILE_LIMIT + 1), 0);
    fclose(f);
    std::vector<shape_t> shapes;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(obj_load(shapes, dir.file("huge.obj").c_str(), "."));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a file of at most"),
              std::string::npos);
    // At the corner limit a face still loads.
    std::string ring;
    std::string face = "f";
    for (int i = 0; i < OBJ_FACE_CORNER_LIMIT; i++) {
        double t = 2 * M_PI * i / OBJ_FACE_CORNER_LIMIT;
        ring += "v " + std::to_string(cos(t)) + " " + std::to_string(sin(t)) + " 0\n";
        face += " " + std::to_string(i + 1);
    }
    kvtest::write_file(dir.file("ring.obj"), ring + face + "\n");
    ASSERT_TRUE(obj_load(shapes, dir.file("ring.obj").c_str(), "."));
    EXPECT_EQ(shapes[0].mesh.indices.size(), 3u * (OBJ_FACE_CORNER_LIMIT - 2));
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
