// The TGA reader, and the queue that carries images decoded on any thread
// to their upload on the main thread.
#pragma once

#include <GL/glew.h>

#include <mutex>

class Texture2;
struct SDL_RWops;

// A decoded image: rows bottom-up as OpenGL wants them.
struct gl_texture_t {
    int width;
    int height;
    GLenum format;
    int components;
    unsigned char *pixels;
    unsigned char top_origin;
};

// One pending upload. record, when set, is the texture whose id target
// points into; a purge marks it unloaded.
struct texData {
    gl_texture_t *image;
    GLuint *target;
    bool alpha_to_white;
    int player_key;
    int part_key;
    Texture2 *record;
};

// Reads the file at path (opened as given). Null when it cannot be opened
// or is not an image this reader takes; never reads or writes outside its
// buffers, whatever the file holds.
gl_texture_t *ReadTGAFile(const char *path, unsigned &width, unsigned &height, unsigned &bpp);
// The same from an open stream, which stays open; it may be read past the
// image's end.
gl_texture_t *ReadTGAStream(SDL_RWops *rw, unsigned &width, unsigned &height, unsigned &bpp);
void free_tga(gl_texture_t *image);
// Images wider or taller than the graphics card takes are refused: the
// renderer sets its GL_MAX_TEXTURE_SIZE once at start-up (8192 before),
// at most the format's 32767. Images of more than TGA_PIXEL_LIMIT pixels
// (64 MB as RGBA; real textures stay far below) and files too short for
// the image they claim are refused too, each with its reason.
constexpr long TGA_PIXEL_LIMIT = 16L * 1024 * 1024;
void tga_set_max_texture_size(int side);

// Decodes and uploads into *target at once (main thread): 0, or 1 when the
// file cannot be read.
int loadTGATexture(GLuint *target, const char *path, unsigned &width, unsigned &height,
                   unsigned &bpp, bool alphaToWhite);
// Decodes now on the calling thread and queues the upload: 0, or 1.
int loadTGATextureAsync(GLuint *target, const char *path, unsigned &width, unsigned &height,
                        unsigned &bpp, bool alphaToWhite, int playerKey, int partKey);
// Uploads every queued image, newest first (main thread, once a frame).
void LoadQueuedTextures();
// Drops the queued images of one player without uploading them.
void clearPlayerTexturesQueue(int player);
// Drops every queued image: the graphics stop, and the records the entries
// point into go away.
void clearTextureQueue();
// How many uploads are waiting.
int texture_queue_size();

// The one lock of the texture queue; held across each decode, drain and
// purge. Texture2 takes it to write its own fields with the decode.
std::mutex &tga_loader_mutex();
// loadTGATextureAsync with tga_loader_mutex already held by the caller.
int tga_queue_locked(GLuint *target, const char *path, unsigned &width, unsigned &height,
                     unsigned &bpp, bool alphaToWhite, int playerKey, int partKey,
                     Texture2 *record);
// Drops the queued uploads into a record that is going away.
void forget_texture_record(Texture2 *record);
