#include "kv_draw.h"

// The scene, its markers and the colour sets come with the visible match;
// until then they draw and change nothing.
void draw_env_aabb(worldstate_t *) {}
void draw_textures() {}
void draw_ground_texture() {}
void draw_dojo(game_rules_t *) {}
void draw_ground_impact(worldstate_t *) {}
void colorset_menus() {}
void colorset_nomenus() {}
