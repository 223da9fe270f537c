#include "kv_draw.h"

// The scene, its markers, the HUD and the colour sets come with the visible
// match; until then they draw and change nothing.
void init_draw() {}
void destroy_draw() {}
void draw_all(game_rules_t *, net_gameinfo_t *) {}
void updateResolutionVariables(int) {}
void set_lua_cursor_override(int) {}
void draw_env_aabb(worldstate_t *) {}
void draw_textures() {}
void draw_ground_texture() {}
void draw_dojo(game_rules_t *) {}
void draw_ground_impact(worldstate_t *) {}
void draw_geom_pos_rot_sides(dxGeom *, const float *, const float *, const float *) {}
void colorset_menus() {}
void colorset_nomenus() {}

// The HUD that shows them comes with the visible match.
int damagerec[8];
void center_print(worldstate_t *, int, int, int, const char *, const char *, const char *, char,
                  int)
{
}
void clear_center_print() {}
