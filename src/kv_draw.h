// Scene drawing.
#pragma once

struct dxGeom;
struct game_rules_t;
struct net_gameinfo_t;
struct worldstate_t;

void init_draw();
void destroy_draw();
// One frame of the scene and the HUD for the open display.
void draw_all(game_rules_t *rules, net_gameinfo_t *gameinfo);
void updateResolutionVariables(int flag);
// The cursor a script asks for; -1 clears the request.
void set_lua_cursor_override(int type);

void draw_env_aabb(worldstate_t *ws);
void draw_textures();
void draw_ground_texture();
void draw_dojo(game_rules_t *rules);
void draw_ground_impact(worldstate_t *ws);
void draw_geom_pos_rot_sides(dxGeom *geom, const float *position, const float *rotation,
                             const float *sides);
void colorset_menus();
void colorset_nomenus();

// The centre message: up to three lines for a number of seconds.
void center_print(worldstate_t *ws, int fontid, int color, int seconds, const char *line1,
                  const char *line2, const char *line3, char pause, int shadow);
void clear_center_print();
// The damage meter: index, player and damage sum of the last ten frames,
// then of the whole match.
extern int damagerec[8];
