// Helpers for tests that touch the world-shader settings.
#pragma once

#include <cstring>

#include "drawstuff.h"
#include "palette.h"
#include "render.h"
#include "world_shader.h"

namespace kvtest
{

// Naming a user's world-shader file arms a reload for the next new game,
// and the flag outlives the test: a later test's new game would apply it
// and rebuild the sky through a renderer that may not exist. This takes
// the name back and lets the reload run against a stand-in renderer,
// keeping the settings as they were.
// Counts sky rebuilds; holds no GL resources.
class SkyRender : public Render
{
  public:
    SkyRender() : Render(NoResources()) {}
    int skies = 0;
    void InitSky() override { skies++; }
    void PrimitiveObjDump() override {}
};

inline void drop_world_shader_reload()
{
    struct NoSky : Render {
        NoSky() : Render(NoResources()) {}
        void InitSky() override {}
        void PrimitiveObjDump() override {}
    } sky;
    Render *saved_render = render;
    render = &sky;
    ZudiColor saved_settings = zudiColor;
    color_t saved_text[NUM_GAMECOLORS];
    memcpy(saved_text, gamecolors, sizeof saved_text);

    set_custom_world_shader_filename("");
    background_new_game();

    zudiColor = saved_settings;
    memcpy(gamecolors, saved_text, sizeof saved_text);
    render = saved_render;
}

} // namespace kvtest
