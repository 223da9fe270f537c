// Small TGA files written byte by byte, for the reader's tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kvtest
{

// Builds TGA files in memory and writes them to disk. The header fields and a raw body become one
// byte string, which is then saved; the solid-colour helper fills a body and takes the same path.
// Header and body are not checked against each other, so a test can describe an image its bytes
// don't match.
struct TgaHeader {
    int id_length = 0, cmap_type = 0, image_type = 2;
    int cmap_length = 0, cmap_entry_size = 0;
    int width = 1, height = 1, depth = 32, descriptor = 0;
};

inline std::vector<unsigned char> tga_bytes(const TgaHeader &h,
                                            const std::vector<unsigned char> &body)
{
    // Low byte first, as TGA stores it: 300 becomes 44, 1. Bits above the sixteenth are dropped,
    // so 65536 becomes 0.
    auto le16 = [](std::vector<unsigned char> &v, int x) {
        v.push_back((unsigned char)(x & 255));
        v.push_back((unsigned char)((x >> 8) & 255));
    };
    std::vector<unsigned char> v;
    v.push_back((unsigned char)h.id_length);
    v.push_back((unsigned char)h.cmap_type);
    v.push_back((unsigned char)h.image_type);
    le16(v, 0);
    le16(v, h.cmap_length);
    v.push_back((unsigned char)h.cmap_entry_size);
    le16(v, 0);
    le16(v, 0);
    le16(v, h.width);
    le16(v, h.height);
    v.push_back((unsigned char)h.depth);
    v.push_back((unsigned char)h.descriptor);
    // The body starts at byte 18, so any ID field or colour map must lead it.
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

inline void write_tga(const std::string &path, const TgaHeader &h,
                      const std::vector<unsigned char> &body)
{
    std::vector<unsigned char> v = tga_bytes(h, body);
    // The temporary stream closes at the end of this statement, so the file can be read on return;
    // a failed open goes unreported.
    std::ofstream(path, std::ios::binary).write((const char *)v.data(), (std::streamsize)v.size());
}

// A w x h 32-bit image of one colour (r, g, b, a), bottom-left origin.
inline void write_solid_tga(const std::string &path, int w, int h, int r, int g, int b, int a)
{
    TgaHeader hd;
    hd.width = w;
    hd.height = h;
    std::vector<unsigned char> body;
    for (int i = 0; i < w * h; i++) {
        // Pixels are stored blue first.
        body.push_back((unsigned char)b);
        body.push_back((unsigned char)g);
        body.push_back((unsigned char)r);
        body.push_back((unsigned char)a);
    }
    write_tga(path, hd, body);
}

} // namespace kvtest
