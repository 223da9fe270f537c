// Hair and flame item lines into a player's record, then what the figures
// do with them: the hair placed and stepped, each strand's tube extruded as
// the renderers build it, and the flames stepped. Any values a line can
// carry run without a crash, an overflow or a hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "hair.h"
#include "hair_tube.h"
#include "kv_custom.h"
#include "kv_game.h"
#include "kv_usagestats.h"
#include "kv_particle.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

bool ready = false;

void setup()
{
    if (ready)
        return;
    ready = true;
    init_world();
    game_rules_t rules;
    memset(&rules, 0, sizeof rules);
    init_game_rules(0, &rules);
    rules.numplayers = 2;
    new_game(0, 0, &rules, 0);
    // The usage counts live until the program's exit report, which a
    // harness never makes.
    for (KVUsageEvent *e : usageStats)
        delete e;
    usageStats.clear();
}

// The strand's tube as the renderers build it, with their range checks.
void extrude(const HairPoint *points, const custom_hair_t &h)
{
    const int n = h.segments, s = h.slices;
    if (n < 2 || n > 10 || s < 3 || s > 10)
        return;
    double contour[11][2], path[12][3], xform[12][2][3], up[3] = {0, 0, 1};
    for (int k = 0; k < s; k++) {
        contour[k][0] = cos(2 * M_PI * k / s);
        contour[k][1] = sin(2 * M_PI * k / s);
    }
    contour[s][0] = contour[0][0];
    contour[s][1] = contour[0][1];
    for (int k = 0; k < n + 2; k++) {
        const int i = k - 2;
        for (int a = 0; a < 3; a++)
            path[k][a] = i < 0 ? 0.0 : points[i].pos[a];
        const double r = (i <= 0 || n == 2)
                             ? h.radius_start
                             : h.radius_start + (h.radius_end - h.radius_start) * i / (n - 2);
        const double m[2][3] = {{r, 0, 0}, {0, r, 0}};
        memcpy(xform[k], m, sizeof m);
    }
    static VERTEX buffer[714];
    set_texture_mode((unsigned)h.texture_mode);
    extrusion_angle_join2(s + 1, contour, contour, up, n + 2, path, xform, buffer, 714);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setup();
    std::string text(reinterpret_cast<const char *>(data), size);
    custom_t &c = get_player(0)->custom;
    memset(&c, 0, sizeof c);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.compare(0, 4, "HAIR") == 0 || line.compare(0, 5, "FLAME") == 0)
            parse_custom(line.c_str(), &c);
        start = end + 1;
    }

    static Hair hair;
    hair.startup(0, 5, 26);
    hair.step(false);
    for (int s = 0; s < 16; s++)
        if (c.hair_slots[s].enabled)
            extrude(hair.getHairPoints() + s * hair.getResX(), c.hair_slots[s]);

    for (int k = 0; k < 5; k++) {
        PAPI::ParticleContext_t ctx;
        ctx.CurrentGroup(ctx.GenParticleGroups(1, 2000));
        for (int i = 0; i < 3; i++)
            particle_effect_flame(ctx, 0, k);
    }
    return 0;
}
