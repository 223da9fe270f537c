// Scene drawing.
#pragma once

struct worldstate_t;
struct game_rules_t;

void draw_env_aabb(worldstate_t *ws);
void draw_textures();
void draw_ground_texture();
void draw_dojo(game_rules_t *rules);
void draw_ground_impact(worldstate_t *ws);
void colorset_menus();
void colorset_nomenus();
