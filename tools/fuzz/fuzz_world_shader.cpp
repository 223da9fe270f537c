// World-shader files: any text read as one applies what its valid lines
// name, without a crash, an overflow or a hang; every value it leaves is
// finite and bound, and the file the settings write out reads back the
// same: one whole line per setting, each value as it was at the two
// decimals the file keeps.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawstuff.h"
#include "fuzz_util.h"
#include "load_mod.h"
#include "render.h"
#include "world_shader.h"

namespace
{
struct NoSky : Render {
    NoSky() : Render(NoResources()) {}
    void InitSky() override {}
    void PrimitiveObjDump() override {}
} sky;

struct Settings {
    float v[NUM_WORLD_SHADERS][4];
};

Settings snapshot()
{
    Settings s;
    memset(&s, 0, sizeof s);
    for (int id = 0; id < NUM_WORLD_SHADERS; id++)
        get_world_shader(id, s.v[id]);
    return s;
}

std::string read_text(const char *path)
{
    std::string out;
    FILE *f = fopen(path, "rb");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

bool is_direction(int id)
{
    return world_shaders[id].type == WORLD_SHADER_DIRECTION || id == 14;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    render = &sky;
    if (!kvfuzz::as_file("fuzz.inc", data, size))
        return 0;
    background_init();
    load_world_shader_newgame("fuzz.inc");
    load_world_shader("fuzz.inc");
    Settings read = snapshot();
    for (int id = 0; id < NUM_WORLD_SHADERS; id++)
        for (int k = 0; k < 4; k++)
            if (!std::isfinite(read.v[id][k]) || fabsf(read.v[id][k]) > WORLD_VALUE_LIMIT)
                abort();

    if (export_world_shader("fuzz_out.inc") != 0)
        return 0;
    // Each setting on a line of its own, in table order.
    std::string text = read_text("fuzz_out.inc");
    size_t at = 0;
    for (int id = 0; id < NUM_WORLD_SHADERS; id++) {
        std::string key = std::string(world_shaders[id].name) + " ";
        if (text.compare(at, key.size(), key) != 0)
            abort();
        at = text.find('\n', at);
        if (at == std::string::npos)
            abort();
        at++;
    }
    if (at != text.size())
        abort();

    // What was written reads back the same, from the preset.
    background_init();
    if (load_world_shader("fuzz_out.inc") != 0)
        abort();
    Settings back = snapshot();
    for (int id = 0; id < NUM_WORLD_SHADERS; id++) {
        // Two decimals, then the nearest float; a direction is made of
        // unit length again after its rounding.
        for (int k = 0; k < 4; k++) {
            float a = read.v[id][k], b = back.v[id][k];
            float slack = (is_direction(id) ? 0.02f : 0.0051f) + fabsf(a) * 2e-7f;
            if (world_shaders[id].type == WORLD_SHADER_FLAG)
                slack = 0;
            if (!(fabsf(a - b) <= slack))
                abort();
        }
    }
    return 0;
}
