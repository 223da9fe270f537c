// A texture record: a GL texture name with the path it came from, its size,
// a tint and its loaded flag.
#pragma once

#include <atomic>

class Texture2
{
  public:
    Texture2();
    Texture2(const char *dir, const char *name);
    explicit Texture2(const char *path);
    ~Texture2();
    Texture2(const Texture2 &) = delete;
    Texture2 &operator=(const Texture2 &) = delete;

    // Decodes "<dir>/<name>.tga" (lower-cased, clan tag removed) now and
    // queues its upload; any thread.
    bool loadTexture(const char *dir, const char *name, int alpha_to_white, int player_key,
                     int part_key);
    // Loads and uploads "<dir>/<name>.tga" as written, at once (main thread).
    bool loadTextureCleanName(const char *dir, const char *name, int alpha_to_white);
    bool isLoaded() const { return loaded.load(); }
    void unloadTexture() { loaded = false; }
    // A purged upload: the pixels never came, so the record is not loaded.
    void forget_load()
    {
        loaded = false;
        name[0] = 0;
    }
    void loadSharedTexture(int gl_name);
    void unloadSharedTexture();
    void bind(int modulate);

    void generateGradient(const float *c1, const float *c2, int shape, int kind);
    void generateBooster(const float *c1, const float *c2);

    void draw2d(float x, float y, float sx, float sy);
    void draw2d_resized(float x, float y, float w, float h, float red, float green, float blue,
                        float alpha);
    void draw2d_patterned(float x, float y, float w, float h, float red, float green, float blue,
                          float alpha);
    void draw3d_scale(float x, float y, float z, float size);
    void draw2d_guichan(float x, float y);
    void draw2d_guichan(float x, float y, float w, float h);
    void draw2d_guichan(float x, float y, float w, float h, float alpha);
    void draw2d_guichan(float x, float y, float w, float h, float u, float v, float s);

    char name[256];
    unsigned int id;
    unsigned char *pixels;
    float *float_pixels;
    unsigned int bpp;
    unsigned int width;
    unsigned int height;
    float r, g, b;
    // Set by loading threads, read by the main thread.
    std::atomic<bool> loaded;
    bool shared;
    unsigned int own_id;

  private:
    // True when "<dir>/<file>" is the record's name and loaded. Else the
    // record takes that name, unloaded, and path is "<name>.tga".
    bool loaded_as(const char *dir, const char *file, char (&path)[264]);
};
