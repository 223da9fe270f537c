#include "kv_draw_util.h"

#include "drawstuff.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "lua_wrapper.h"
#include "options.h"
#include "palette.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"

// Free play: what the frame draws for a display without a screen of its
// own, the HUD and the scripts' viewport pass. The post-game backdrop
// comes with the end-of-match window.
void draw_post_game()
{
    worldstate_t *ws = get_worldstate();
    const int d = get_game_display();
    const bool world = d >= 0 && d < NUM_DISPLAYS && displays[d].world;
    if (options[OPT_AVATAR].value && world && get_gamestate()->game_type == 1) {
        dsEnterOrtho();
        draw_head_avatar();
        draw_booster();
        dsExitOrtho();
    }
    draw_hud(ws, get_gamerules(), get_net_gameinfo());
    dsEnterOrtho();
    set_color(1);
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->draw_viewport_callback();
    dsExitOrtho();
}

// The backdrops come with the menu screens; until then the windows stand
// on the cleared frame.
void draw_about() {}

void draw_menu() {}

void draw_login_register_menu() {}

void draw_credits() {}
