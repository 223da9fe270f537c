#include "tga.h"

#include <GL/glu.h>
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "folder_listing.h"
#include "kv_malloc.h"
#include "string_util.h"
#include "texture.h"

enum { MEM_TGA = 23 };

namespace
{

std::mutex queue_mutex;
std::atomic<int> max_side{8192};
std::vector<texData *> texture_queue;

// The stream, read a block at a time, with a mark for its end: a short
// file decodes with zeros for what is missing, and the decoder fills the
// rest at once instead of reading nothing byte by byte.
struct Stream {
    explicit Stream(SDL_RWops *from) : rw(from)
    {
        Sint64 size = SDL_RWsize(rw), at = SDL_RWtell(rw);
        if (size >= 0 && at >= 0 && at <= size)
            remaining = size - at;
    }
    SDL_RWops *rw;
    Sint64 remaining = -1; // bytes from the start of the image; -1 unknown
    bool ended = false;
    size_t pos = 0, len = 0;
    unsigned char buf[16384];
};

inline int next_byte(Stream &in)
{
    if (in.pos == in.len) {
        in.pos = 0;
        in.len = in.ended ? 0 : SDL_RWread(in.rw, in.buf, 1, sizeof in.buf);
        if (in.len == 0) {
            in.ended = true;
            return 0;
        }
    }
    return in.buf[in.pos++];
}

void skip(Stream &in, size_t n)
{
    const size_t held = in.len - in.pos;
    if (n <= held) {
        in.pos += n;
        return;
    }
    in.pos = in.len;
    SDL_RWseek(in.rw, (Sint64)(n - held), RW_SEEK_CUR);
}

// Copies up to n bytes of the stream to dst and returns how many there
// were; a short count marks the stream ended.
size_t read_bytes(Stream &in, unsigned char *dst, size_t n)
{
    size_t got = 0;
    while (got < n) {
        if (in.pos == in.len) {
            in.pos = 0;
            in.len = in.ended ? 0 : SDL_RWread(in.rw, in.buf, 1, sizeof in.buf);
            if (in.len == 0) {
                in.ended = true;
                break;
            }
        }
        const size_t take = std::min(n - got, in.len - in.pos);
        memcpy(dst + got, in.buf + in.pos, take);
        in.pos += take;
        got += take;
    }
    return got;
}

int read16(Stream &rw)
{
    int lo = next_byte(rw);
    return lo | (next_byte(rw) << 8);
}

struct Header {
    int id_length, cmap_type, image_type;
    int cmap_first, cmap_length, cmap_entry_size;
    int width, height, depth, descriptor;
};

// Bytes one pixel value takes in the file; 0 for a depth the reader does
// not take.
int value_bytes(const Header &h)
{
    switch (h.image_type) {
    case 1:
    case 9:
        return h.depth == 8 ? 1 : 0;
    case 2:
    case 10:
        return (h.depth == 16 || h.depth == 24 || h.depth == 32) ? h.depth / 8 : 0;
    case 3:
    case 11:
        return h.depth == 8 ? 1 : h.depth == 16 ? 2 : 0;
    }
    return 0;
}

// Reads one pixel value and writes its decoded bytes; false when a
// colour-map index lies past the map.
bool read_pixel(Stream &rw, const Header &h, const unsigned char *cmap, int cmap_entries,
                unsigned char *out)
{
    switch (h.image_type) {
    case 1:
    case 9: {
        int index = next_byte(rw);
        if (index >= cmap_entries)
            return false;
        const unsigned char *e = cmap + index * 3;
        out[0] = e[2];
        out[1] = e[1];
        out[2] = e[0];
        return true;
    }
    case 2:
    case 10:
        if (h.depth == 16) {
            int v = read16(rw);
            out[0] = (unsigned char)((v >> 7) & 0xF8);
            out[1] = (unsigned char)((v >> 2) & 0xF8);
            out[2] = (unsigned char)((v << 3) & 0xFF);
        } else {
            int b = next_byte(rw), g = next_byte(rw), r = next_byte(rw);
            out[0] = (unsigned char)r;
            out[1] = (unsigned char)g;
            out[2] = (unsigned char)b;
            if (h.depth == 32)
                out[3] = (unsigned char)next_byte(rw);
        }
        return true;
    default:
        out[0] = (unsigned char)next_byte(rw);
        if (h.depth != 8)
            out[1] = (unsigned char)next_byte(rw);
        return true;
    }
}

// Decodes count pixel values of the stream into out. True-colour values
// of 24 and 32 bits go straight into place and blue and red trade places
// there; colour-map indices are read a block at a time and looked up;
// other depths go value by value. What the file lacks at its end reads as
// zero bytes, as next_byte gives them. False when a colour-map index lies
// past the map.
bool read_values(Stream &rw, const Header &h, const unsigned char *cmap, int cmap_entries, int comp,
                 unsigned char *out, size_t count)
{
    const bool true_colour =
        (h.image_type == 2 || h.image_type == 10) && (h.depth == 24 || h.depth == 32);
    if (true_colour) {
        const size_t n = count * comp;
        const size_t got = rw.ended ? 0 : read_bytes(rw, out, n);
        if (got < n)
            memset(out + got, 0, n - got);
        for (unsigned char *q = out, *end = out + n; q < end; q += comp)
            std::swap(q[0], q[2]);
        return true;
    }
    if (h.image_type == 1 || h.image_type == 9) {
        unsigned char index[4096];
        while (count > 0) {
            const size_t n = std::min(count, sizeof index);
            const size_t got = rw.ended ? 0 : read_bytes(rw, index, n);
            if (got < n)
                memset(index + got, 0, n - got);
            for (size_t i = 0; i < n; i++, out += 3) {
                if (index[i] >= cmap_entries)
                    return false;
                const unsigned char *e = cmap + index[i] * 3;
                out[0] = e[2];
                out[1] = e[1];
                out[2] = e[0];
            }
            count -= n;
        }
        return true;
    }
    for (size_t i = 0; i < count; i++, out += comp)
        if (!read_pixel(rw, h, cmap, cmap_entries, out))
            return false;
    return true;
}

// Writes one decoded pixel count times from p on; a size the compiler
// knows for each pixel width, so a run costs a store a pixel.
template <int Comp> void repeat_as(unsigned char *p, const unsigned char *value, size_t count)
{
    for (size_t i = 0; i < count; i++, p += Comp)
        memcpy(p, value, Comp);
}

void repeat_value(unsigned char *p, const unsigned char *value, int comp, size_t count)
{
    switch (comp) {
    case 1:
        memset(p, value[0], count);
        break;
    case 2:
        repeat_as<2>(p, value, count);
        break;
    case 3:
        repeat_as<3>(p, value, count);
        break;
    default:
        repeat_as<4>(p, value, count);
        break;
    }
}

bool read_image(Stream &rw, const Header &h, const unsigned char *cmap, int cmap_entries,
                gl_texture_t *img)
{
    const size_t total = (size_t)img->width * img->height;
    const int comp = img->components;
    unsigned char *p = img->pixels;
    // Past the end every pixel value reads as zero bytes: decode one and
    // repeat it over the rest of the image.
    auto fill_rest = [&](size_t from) {
        unsigned char value[4] = {0, 0, 0, 0};
        if (!read_pixel(rw, h, cmap, cmap_entries, value))
            return false;
        repeat_value(img->pixels + from * comp, value, comp, total - from);
        return true;
    };
    if (h.image_type < 9) {
        // A row at a time.
        const size_t row = (size_t)img->width;
        for (size_t i = 0; i < total; i += row, p += row * comp) {
            if (rw.ended)
                return fill_rest(i);
            if (!read_values(rw, h, cmap, cmap_entries, comp, p, row))
                return false;
        }
        return true;
    }
    size_t done = 0;
    while (done < total) {
        if (rw.ended)
            return fill_rest(done);
        int header = next_byte(rw);
        size_t count = (size_t)(header & 0x7F) + 1;
        // A packet that runs past the last pixel is a broken file.
        if (count > total - done)
            return false;
        if (header & 0x80) {
            unsigned char value[4] = {0, 0, 0, 0};
            if (!read_values(rw, h, cmap, cmap_entries, comp, value, 1))
                return false;
            repeat_value(p, value, comp, count);
            p += count * comp;
        } else {
            if (!read_values(rw, h, cmap, cmap_entries, comp, p, count))
                return false;
            p += count * comp;
        }
        done += count;
    }
    return true;
}

void reverse_rows(gl_texture_t *img)
{
    size_t row = (size_t)img->width * img->components;
    std::vector<unsigned char> tmp(row);
    for (int top = 0, bottom = img->height - 1; top < bottom; top++, bottom--) {
        unsigned char *a = img->pixels + row * top, *b = img->pixels + row * bottom;
        memcpy(tmp.data(), a, row);
        memcpy(a, b, row);
        memcpy(b, tmp.data(), row);
    }
}

gl_texture_t *read_tga(Stream &rw, unsigned &width, unsigned &height, unsigned &bpp)
{
    Header h;
    h.id_length = next_byte(rw);
    h.cmap_type = next_byte(rw);
    h.image_type = next_byte(rw);
    h.cmap_first = read16(rw);
    h.cmap_length = (int16_t)read16(rw);
    h.cmap_entry_size = next_byte(rw);
    read16(rw);
    read16(rw);
    h.width = (int16_t)read16(rw);
    h.height = (int16_t)read16(rw);
    h.depth = next_byte(rw);
    h.descriptor = next_byte(rw);

    GLenum format;
    int components;
    switch (h.image_type) {
    case 0:
        return nullptr; // no image data
    case 1:
    case 2:
    case 9:
    case 10:
        format = h.depth > 24 ? GL_RGBA : GL_RGB;
        components = h.depth > 24 ? 4 : 3;
        break;
    case 3:
    case 11:
        format = h.depth == 8 ? GL_LUMINANCE : GL_LUMINANCE_ALPHA;
        components = h.depth == 8 ? 1 : 2;
        break;
    default:
        fprintf(stderr, "error: unknown TGA image type %i!\n", h.image_type);
        return nullptr;
    }
    // Files come from downloaded items: refuse sizes, depths and colour maps
    // the decoder could not stay inside its buffers with.
    if (h.width <= 0 || h.height <= 0 || value_bytes(h) == 0)
        return nullptr;
    const bool mapped = h.image_type == 1 || h.image_type == 9;
    if (mapped && (h.cmap_type == 0 || h.cmap_entry_size != 24 || h.cmap_length <= 0))
        return nullptr;
    if (h.cmap_type != 0 && h.cmap_length < 0)
        return nullptr;

    // The graphics card's limit (queried at start-up) and a pixel count
    // real textures stay far below.
    const int side = max_side.load();
    if (h.width > side || h.height > side || (long)h.width * h.height > TGA_PIXEL_LIMIT) {
        fprintf(stderr, "TGA image %ix%i refused: larger than %ix%i or %li pixels\n", h.width,
                h.height, side, side, TGA_PIXEL_LIMIT);
        return nullptr;
    }
    // An 18-byte file once claimed 8192 x 8192 and was decoded as 256 MB:
    // the file must hold at least the shortest encoding of its image.
    if (rw.remaining >= 0) {
        const long long pixels = (long long)h.width * h.height;
        const int vb = value_bytes(h);
        const long long data = h.image_type >= 9 ? (pixels + 127) / 128 * (1 + vb) : pixels * vb;
        const long long cmap_bytes =
            h.cmap_type != 0 ? (long long)h.cmap_length * (h.cmap_entry_size / 8) : 0;
        if (18 + h.id_length + cmap_bytes + data > rw.remaining) {
            fprintf(stderr, "TGA image %ix%i refused: the file is too short for it\n", h.width,
                    h.height);
            return nullptr;
        }
    }

    skip(rw, (size_t)h.id_length);

    gl_texture_t *img = (gl_texture_t *)kv_malloc(sizeof(gl_texture_t), MEM_TGA);
    if (!img)
        return nullptr;
    img->width = h.width;
    img->height = h.height;
    img->format = format;
    img->components = components;
    img->pixels = (unsigned char *)kv_malloc((size_t)h.width * h.height * components, MEM_TGA);
    if (!img->pixels) {
        kv_free(img, MEM_TGA);
        return nullptr;
    }
    width = (unsigned)h.width;
    height = (unsigned)h.height;
    bpp = 0;
    img->top_origin = (h.descriptor & 0x20) ? 1 : 0;

    unsigned char *cmap = nullptr;
    int cmap_entries = 0;
    if (h.cmap_type != 0) {
        size_t bytes = (size_t)h.cmap_length * (h.cmap_entry_size / 8);
        cmap = (unsigned char *)kv_malloc(bytes ? bytes : 1, MEM_TGA);
        if (!cmap) {
            free_tga(img);
            return nullptr;
        }
        const size_t got = read_bytes(rw, cmap, bytes);
        memset(cmap + got, 0, bytes - got);
        if (h.cmap_entry_size == 24)
            cmap_entries = h.cmap_length;
    }

    bool ok = read_image(rw, h, cmap, cmap_entries, img);
    kv_free(cmap, MEM_TGA);
    if (!ok) {
        free_tga(img);
        return nullptr;
    }
    if (img->top_origin)
        reverse_rows(img);
    bpp = (unsigned)h.depth;
    return img;
}

void upload(GLuint target, gl_texture_t *img, bool alpha_to_white)
{
    glBindTexture(GL_TEXTURE_2D, target);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (alpha_to_white && img->components == 4) {
        size_t n = (size_t)img->width * img->height;
        for (unsigned char *p = img->pixels; n--; p += 4) {
            int a = p[3];
            for (int k = 0; k < 3; k++)
                p[k] = (unsigned char)((p[k] * a + (255 - a) * 255) >> 8);
            p[3] = 255;
        }
    }
    // Rows of one- and three-byte texels are packed, not padded to four.
    GLint alignment;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The texture is drawn with the plain linear filter set above, which
    // never samples a mipmap level: an image whose sides are powers of two
    // goes up as it is, without the chain of halved copies the library
    // would build on the processor (most of a 1024 x 1024 image's cost).
    // The library call stays for other sizes, which it scales to powers of
    // two.
    const bool power_of_two =
        (img->width & (img->width - 1)) == 0 && (img->height & (img->height - 1)) == 0;
    if (power_of_two)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img->width, img->height, 0, img->format,
                     GL_UNSIGNED_BYTE, img->pixels);
    else
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, img->width, img->height, img->format,
                          GL_UNSIGNED_BYTE, img->pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void drop(texData *d)
{
    free_tga(d->image);
    delete d;
}

} // namespace

void tga_set_max_texture_size(int side)
{
    if (side > 0)
        max_side.store(side < 32767 ? side : 32767);
}

void free_tga(gl_texture_t *image)
{
    if (!image)
        return;
    kv_free(image->pixels, MEM_TGA);
    kv_free(image, MEM_TGA);
}

gl_texture_t *ReadTGAFile(const char *path, unsigned &width, unsigned &height, unsigned &bpp)
{
    // An item reload probes a hundred names in a player's folder, most of
    // them missing: its listing answers for those without an open.
    if (!folder_may_hold(path))
        return nullptr;
    SDL_RWops *rw = SDL_RWFromFile(path, "rb");
    if (!rw)
        return nullptr;
    Stream in{rw};
    gl_texture_t *img = read_tga(in, width, height, bpp);
    SDL_RWclose(rw);
    return img;
}

gl_texture_t *ReadTGAStream(SDL_RWops *rw, unsigned &width, unsigned &height, unsigned &bpp)
{
    if (!rw)
        return nullptr;
    Stream in{rw};
    return read_tga(in, width, height, bpp);
}

int loadTGATexture(GLuint *target, const char *path, unsigned &width, unsigned &height,
                   unsigned &bpp, bool alphaToWhite)
{
    gl_texture_t *img = ReadTGAFile(path, width, height, bpp);
    if (!img || !img->pixels) {
        printf("Texture fail: %s\n", path);
        free_tga(img);
        return 1;
    }
    printf("Texture loaded: %s %dx%d\n", path, (int)width, (int)height);
    upload(*target, img, alphaToWhite);
    free_tga(img);
    return 0;
}

std::mutex &tga_loader_mutex()
{
    return queue_mutex;
}

int tga_queue_locked(GLuint *target, const char *path, unsigned &width, unsigned &height,
                     unsigned &bpp, bool alphaToWhite, int playerKey, int partKey, Texture2 *record)
{
    gl_texture_t *img = ReadTGAFile(path, width, height, bpp);
    if (!img) {
        printf("Texture fail: %s\n", path);
        return 1;
    }
    printf("Texture loaded: %s %dx%d\n", path, (int)width, (int)height);
    texture_queue.push_back(new texData{img, target, alphaToWhite, playerKey, partKey, record});
    return 0;
}

int loadTGATextureAsync(GLuint *target, const char *path, unsigned &width, unsigned &height,
                        unsigned &bpp, bool alphaToWhite, int playerKey, int partKey)
{
    std::lock_guard<std::mutex> lock(queue_mutex);
    return tga_queue_locked(target, path, width, height, bpp, alphaToWhite, playerKey, partKey,
                            nullptr);
}

void LoadQueuedTextures()
{
    std::lock_guard<std::mutex> lock(queue_mutex);
    while (!texture_queue.empty()) {
        texData *d = texture_queue.back();
        texture_queue.pop_back();
        upload(*d->target, d->image, d->alpha_to_white);
        drop(d);
    }
}

void clearPlayerTexturesQueue(int player)
{
    std::lock_guard<std::mutex> lock(queue_mutex);
    for (size_t i = texture_queue.size(); i-- > 0;) {
        texData *d = texture_queue[i];
        if (d->player_key != player)
            continue;
        // The record never got these pixels: unmark it, or the next load of
        // the same name would take it as done and never read the file.
        if (d->record)
            d->record->forget_load();
        drop(d);
        texture_queue.erase(texture_queue.begin() + i);
    }
}

void clearTextureQueue()
{
    std::lock_guard<std::mutex> lock(queue_mutex);
    for (texData *d : texture_queue)
        drop(d);
    texture_queue.clear();
}

int texture_queue_size()
{
    std::lock_guard<std::mutex> lock(queue_mutex);
    return (int)texture_queue.size();
}

void forget_texture_record(Texture2 *record)
{
    std::lock_guard<std::mutex> lock(queue_mutex);
    for (size_t i = texture_queue.size(); i-- > 0;) {
        if (texture_queue[i]->record != record)
            continue;
        drop(texture_queue[i]);
        texture_queue.erase(texture_queue.begin() + i);
    }
}
