// What the TGA reader decodes from each kind of file, and what it refuses
// without reading or writing outside its buffers.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <string>
#include <vector>

#include "folder_listing.h"
#include "test_util.h"
#include "tga.h"
#include "tga_fixture.h"

namespace
{

using kvtest::TgaHeader;
using Bytes = std::vector<unsigned char>;

struct Decoded {
    gl_texture_t *img = nullptr;
    unsigned w = 0, h = 0, bpp = 99;
    ~Decoded() { free_tga(img); }
    Bytes pixels() const
    {
        return Bytes(img->pixels, img->pixels + (size_t)img->width * img->height * img->components);
    }
};

class TgaReader : public ::testing::Test
{
  protected:
    kvtest::TempDir dir;
    void read(const TgaHeader &h, const Bytes &body, Decoded &out)
    {
        std::string path = dir.file("t.tga");
        kvtest::write_tga(path, h, body);
        out.img = ReadTGAFile(path.c_str(), out.w, out.h, out.bpp);
    }
};

TEST_F(TgaReader, TrueColourDepthsDecodeToRgbAndRgba)
{
    TgaHeader h;
    h.width = 2;
    h.depth = 16;
    Decoded d16;
    // 0x7FFF and 0x8000 (top bit only): the top bit is not colour.
    read(h, {0xFF, 0x7F, 0x00, 0x80}, d16);
    ASSERT_NE(d16.img, nullptr);
    EXPECT_EQ(d16.img->format, (GLenum)GL_RGB);
    EXPECT_EQ(d16.pixels(), (Bytes{248, 248, 248, 0, 0, 0}));
    EXPECT_EQ(d16.bpp, 16u);

    h.depth = 24;
    Decoded d24;
    read(h, {1, 2, 3, 4, 5, 6}, d24);
    ASSERT_NE(d24.img, nullptr);
    EXPECT_EQ(d24.pixels(), (Bytes{3, 2, 1, 6, 5, 4}));

    h.depth = 32;
    Decoded d32;
    read(h, {1, 2, 3, 200, 0x80, 0x90, 0xA0, 0xFF}, d32);
    ASSERT_NE(d32.img, nullptr);
    EXPECT_EQ(d32.img->format, (GLenum)GL_RGBA);
    // Bytes above 0x7F are colours, not the end of the file.
    EXPECT_EQ(d32.pixels(), (Bytes{3, 2, 1, 200, 0xA0, 0x90, 0x80, 0xFF}));
    EXPECT_EQ(d32.w, 2u);
    EXPECT_EQ(d32.h, 1u);
}

// The file is read in blocks: an image ID field to skip and pixels that
// run over several blocks decode as one stream.
TEST_F(TgaReader, ImagesLargerThanAReadBlockDecodeWhole)
{
    TgaHeader h;
    h.id_length = 255;
    h.width = 160;
    h.height = 64;
    Bytes body(255, 0xEE), want;
    for (int i = 0; i < h.width * h.height; i++) {
        const unsigned char b = (unsigned char)(i * 7), g = (unsigned char)(i >> 3),
                            r = (unsigned char)(i * 13 + 1), a = (unsigned char)(255 - i % 200);
        body.insert(body.end(), {b, g, r, a});
        want.insert(want.end(), {r, g, b, a});
    }
    Decoded d;
    read(h, body, d);
    ASSERT_NE(d.img, nullptr);
    EXPECT_EQ(d.w, 160u);
    EXPECT_EQ(d.h, 64u);
    EXPECT_EQ(d.pixels(), want);
}

TEST_F(TgaReader, TopOriginRowsAreReversedBottomOriginKept)
{
    TgaHeader h;
    h.width = 1;
    h.height = 3;
    h.depth = 24;
    Bytes body = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    Decoded bottom, top;
    read(h, body, bottom);
    h.descriptor = 0x20;
    read(h, body, top);
    ASSERT_NE(bottom.img, nullptr);
    ASSERT_NE(top.img, nullptr);
    EXPECT_EQ(bottom.pixels(), body);
    EXPECT_EQ(top.pixels(), (Bytes{3, 3, 3, 2, 2, 2, 1, 1, 1}));
    EXPECT_EQ(top.img->top_origin, 1);
}

TEST_F(TgaReader, RunLengthPacketsRepeatOrCopy)
{
    TgaHeader h;
    h.image_type = 10;
    h.width = 8;
    h.depth = 24;
    // 0x83: one pixel four times; 0x03: four pixels follow.
    Decoded d;
    read(h, {0x83, 9, 8, 7, 0x03, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, d);
    ASSERT_NE(d.img, nullptr);
    EXPECT_EQ(d.pixels(),
              (Bytes{7, 8, 9, 7, 8, 9, 7, 8, 9, 7, 8, 9, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));

    // Colour-mapped runs, packets running over a row's end (3 x 2): a raw
    // packet of four indices, then one index twice.
    TgaHeader m;
    m.image_type = 9;
    m.cmap_type = 1;
    m.cmap_length = 3;
    m.cmap_entry_size = 24;
    m.width = 3;
    m.height = 2;
    m.depth = 8;
    Decoded mapped;
    read(m, {0, 0, 1, 0, 2, 0, 3, 0, 0, 0x03, 2, 1, 0, 2, 0x81, 1}, mapped);
    ASSERT_NE(mapped.img, nullptr);
    EXPECT_EQ(mapped.pixels(), (Bytes{0, 0, 3, 0, 2, 0, 1, 0, 0, 0, 0, 3, 0, 2, 0, 0, 2, 0}));
}

TEST_F(TgaReader, GreyAndColourMappedImages)
{
    TgaHeader h;
    h.image_type = 3;
    h.width = 2;
    h.depth = 8;
    Decoded grey8;
    read(h, {10, 250}, grey8);
    ASSERT_NE(grey8.img, nullptr);
    EXPECT_EQ(grey8.img->format, (GLenum)GL_LUMINANCE);
    EXPECT_EQ(grey8.pixels(), (Bytes{10, 250}));

    h.depth = 16;
    h.image_type = 11;
    Decoded grey16;
    read(h, {0x81, 10, 20}, grey16);
    ASSERT_NE(grey16.img, nullptr);
    EXPECT_EQ(grey16.img->format, (GLenum)GL_LUMINANCE_ALPHA);
    EXPECT_EQ(grey16.pixels(), (Bytes{10, 20, 10, 20}));

    TgaHeader m;
    m.image_type = 1;
    m.cmap_type = 1;
    m.cmap_length = 130;
    m.cmap_entry_size = 24;
    m.width = 2;
    m.depth = 8;
    Bytes body(130 * 3, 0);
    body[129 * 3 + 0] = 30; // blue, green, red of entry 129
    body[129 * 3 + 1] = 20;
    body[129 * 3 + 2] = 10;
    body.push_back(129);
    body.push_back(0);
    Decoded mapped;
    read(m, body, mapped);
    ASSERT_NE(mapped.img, nullptr);
    EXPECT_EQ(mapped.pixels(), (Bytes{10, 20, 30, 0, 0, 0}));
}

// A file that holds at least the shortest encoding of its image decodes
// what it lacks as zeros; one shorter than that is refused before anything
// is allocated (an 18-byte file once claimed 8192 x 8192 and got 256 MB;
// the pixel cap allows 4096 x 4096, so the length check is what refuses).
TEST_F(TgaReader, ShortFilesAgainstTheirHeader)
{
    TgaHeader h;
    h.width = 2;
    h.image_type = 10;
    h.depth = 32;
    Decoded d;
    // One raw packet of two pixels with only the first one's bytes.
    read(h, {0x01, 1, 2, 3, 4}, d);
    ASSERT_NE(d.img, nullptr);
    EXPECT_EQ(d.pixels(), (Bytes{3, 2, 1, 4, 0, 0, 0, 0}));

    const struct {
        const char *what;
        int type, width, height;
        Bytes body;
    } cases[] = {
        {"raw, one byte short", 2, 2, 1, {1, 2, 3, 4, 5, 6, 7}},
        {"raw 4096 x 4096 in 18 bytes", 2, 4096, 4096, {}},
        {"run-length 4096 x 4096 in 20 bytes", 10, 4096, 4096, {0xFF, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TgaHeader b;
        b.image_type = c.type;
        b.width = c.width;
        b.height = c.height;
        Decoded r;
        testing::internal::CaptureStderr();
        read(b, c.body, r);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.img, nullptr);
        EXPECT_NE(err.find("too short"), std::string::npos) << err;
    }
}

// Up to the graphics card's texture size (not a fixed 8192): a real image
// 9000 pixels wide decodes when the card takes it, and is refused with its
// reason when it does not.
TEST_F(TgaReader, WidthUpToTheTextureLimit)
{
    TgaHeader h;
    h.width = 9000;
    h.height = 2;
    h.depth = 24;
    Bytes body((size_t)9000 * 2 * 3, 7);
    tga_set_max_texture_size(16384);
    Decoded wide;
    read(h, body, wide);
    ASSERT_NE(wide.img, nullptr);
    EXPECT_EQ(wide.img->width, 9000);
    tga_set_max_texture_size(8192);
    Decoded refused;
    testing::internal::CaptureStderr();
    read(h, body, refused);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused.img, nullptr);
    EXPECT_NE(err.find("9000x2 refused: larger than 8192x8192"), std::string::npos) << err;
}

TEST_F(TgaReader, BrokenFilesAreRefused)
{
    auto mapped = [] {
        TgaHeader m;
        m.image_type = 1;
        m.cmap_type = 1;
        m.cmap_length = 2;
        m.cmap_entry_size = 24;
        m.depth = 8;
        return m;
    };
    struct Case {
        const char *what;
        TgaHeader h;
        Bytes body;
    } cases[] = {
        {"zero width",
         [] {
             TgaHeader h;
             h.width = 0;
             return h;
         }(),
         {}},
        {"negative height",
         [] {
             TgaHeader h;
             h.height = 0xFFFF;
             return h;
         }(),
         {}},
        {"depth 15",
         [] {
             TgaHeader h;
             h.depth = 15;
             return h;
         }(),
         {1, 2}},
        {"grey depth 24",
         [] {
             TgaHeader h;
             h.image_type = 3;
             h.depth = 24;
             return h;
         }(),
         {1}},
        {"no colour map",
         [] {
             TgaHeader h = {};
             h.image_type = 1;
             h.depth = 8;
             return h;
         }(),
         {0}},
        {"16-bit colour map",
         [&] {
             TgaHeader h = mapped();
             h.cmap_entry_size = 16;
             return h;
         }(),
         {0, 0, 0, 0, 0}},
        {"index past the map", mapped(), {0, 0, 0, 0, 0, 0, 2}},
        {"run past the last pixel",
         [] {
             TgaHeader h;
             h.image_type = 10;
             h.width = 2;
             h.depth = 24;
             return h;
         }(),
         {0x82, 1, 2, 3}},
        {"raw packet past the last pixel",
         [] {
             TgaHeader h;
             h.image_type = 10;
             h.depth = 24;
             return h;
         }(),
         {0x01, 1, 2, 3, 4, 5, 6}},
        {"no image data",
         [] {
             TgaHeader h;
             h.image_type = 0;
             return h;
         }(),
         {}},
    };
    for (const Case &c : cases) {
        Decoded d;
        read(c.h, c.body, d);
        EXPECT_EQ(d.img, nullptr) << c.what;
    }
}

TEST_F(TgaReader, UnknownImageTypeAndMissingFile)
{
    TgaHeader h;
    h.image_type = 4;
    testing::internal::CaptureStderr();
    Decoded d;
    read(h, {1, 2, 3, 4}, d);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.img, nullptr);
    EXPECT_NE(err.find("error: unknown TGA image type 4!"), std::string::npos) << err;

    unsigned w, hh, bpp;
    EXPECT_EQ(ReadTGAFile(dir.file("none.tga").c_str(), w, hh, bpp), nullptr);
}

// An item reload reads its textures inside a FolderLookups: each folder is
// listed once, a name it lacks fails as a missing file does (same message),
// and a file added later is seen by the next reload.
TEST_F(TgaReader, FolderLookupsListEachFolderOnceAndSeeLaterFiles)
{
    TgaHeader h;
    h.width = 1;
    h.height = 1;
    const std::string part = dir.file("arm.tga"), later = dir.file("leg.tga");
    kvtest::write_tga(part, h, {1, 2, 3, 4});
    unsigned w, hh, bpp;
    {
        FolderLookups lookups;
        Decoded d;
        d.img = ReadTGAFile(part.c_str(), d.w, d.h, d.bpp);
        EXPECT_NE(d.img, nullptr) << "a listed file";
        EXPECT_EQ(ReadTGAFile(later.c_str(), w, hh, bpp), nullptr) << "a name the folder lacks";
        EXPECT_EQ(ReadTGAFile(dir.file("none/arm.tga").c_str(), w, hh, bpp), nullptr)
            << "a missing folder";
        testing::internal::CaptureStdout();
        GLuint id = 0;
        EXPECT_EQ(loadTGATexture(&id, later.c_str(), w, hh, bpp, false), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Texture fail: " + later + "\n");

        kvtest::write_tga(later, h, {1, 2, 3, 4});
        EXPECT_EQ(ReadTGAFile(later.c_str(), w, hh, bpp), nullptr)
            << "the folder was listed before the file came";
    }
    FolderLookups next;
    Decoded d;
    d.img = ReadTGAFile(later.c_str(), d.w, d.h, d.bpp);
    EXPECT_NE(d.img, nullptr) << "the next look-ups see the file added since";
}

} // namespace
