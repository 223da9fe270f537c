// A texture record: a GL texture name with the path it came from, its size,
// a tint and its loaded flag.
#pragma once

class Texture2
{
  public:
    Texture2();
    Texture2(const char *dir, const char *name);
    ~Texture2();

    bool loadTexture(const char *dir, const char *name, int alpha_to_white, int player_key,
                     int part_key);
    int isLoaded() const { return loaded; }
    void unloadTexture() { loaded = false; }
    void bind(int modulate);
    void draw2d(float x, float y, float w, float h);
    void draw2d_guichan(float x, float y);
    // Stretched over, or repeated at its own size across, the w x h
    // rectangle at (x, y), tinted.
    void draw2d_resized(float x, float y, float w, float h, float r, float g, float b, float a);
    void draw2d_patterned(float x, float y, float w, float h, float r, float g, float b, float a);

    char name[256];
    unsigned int id;
    unsigned int width;
    unsigned int height;
    float r, g, b;
    bool loaded;
    bool shared;
    unsigned int own_id;
};
