// The world-shader settings in use: the scene's colours, lights, fog and sky.
// Written only through the world-shader functions (world_shader.h).
#pragma once

class ZudiColor
{
  public:
    ZudiColor();
    ~ZudiColor() {}

    float background_color[4];
    float mirror_color[4];
    float floor_color[4];
    float ambient_color[4];
    float sunshine_color[4];
    float sunbeam_color[3];
    float sun_color[3];
    float sky_color[3];
    float polar_light_dir[3];
    float polar_light_color[3];
    float ambient_light_dir[3];
    float sun_light_dir[3];
    float sky_blend_power;
    float fog_distance;
    bool sharp_shadow;
    bool sky_on;
};

// The settings in use, and the copy kept while the server browser is open.
extern ZudiColor zudiColor;
extern ZudiColor zudiColorCopy;

// Clears the world-shader file names and applies the built-in preset.
void background_init();
