// Drawing the live comic words of the ring, after the scene.
#include <GL/glew.h>

#include <mutex>

#include "camera.h"
#include "drawstuff.h"
#include "font_ttf.h"
#include "kv_comicfx.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_math.h"
#include "options.h"
#include "palette.h"
#include "struct.h"
#include "texture.h"
#include "tga.h"

void draw_comicfx()
{
    if (!options[OPT_COMICFX].value)
        return;
    float perp[3];
    dsGetCameraVectorPerp(perp);
    const int now = get_gamestate()->frame_tick;
    for (const comicfx_t &e : comicfxs) {
        if (e.time <= 0 || now - e.time > 999 || e.id < 0 || e.id >= COMICFX_ROWS)
            continue;
        const int owner = comicfx_other(e.player);
        const custom_comicfx_t &s = get_player(owner)->custom.comicfx[e.id];
        if (!s.enabled)
            continue;
        const float p = get_piong(e.time, 20.0f, 1.0f);
        Texture2 *picture = comicfx_textures[owner][e.id];
        if (s.custom_texture == 1 && picture && picture->isLoaded()) {
            set_color_alpha(1, 0.8f);
            // An item loader may be sharing this picture's GL name right now.
            std::lock_guard<std::mutex> lock(tga_loader_mutex());
            picture->draw3d_scale(e.position[0], e.position[1], e.position[2], p + 0.65f);
            continue;
        }
        // A colour from outside the palette reads as none, like the readers.
        set_color_alpha(s.color >= 0 && s.color <= 139 ? s.color : 0, 0.8f);
        print_ttf_3d_bb(2, e.position[0], e.position[1], e.position[2], perp[0], perp[1], perp[2],
                        p + 1.0f, e.word);
    }
}
