// Scene drawing: one frame of the match (figures, ghosts, environment,
// shadows and markers), then the HUD or the open display's screen. Every
// colour is recomputed from the match records each frame.
#pragma once

struct dxGeom;
struct dxJoint;
struct body_t;
struct joint_t;
struct game_rules_t;
struct net_gameinfo_t;
struct player_t;
struct worldstate_t;
struct RENDEREFFECTS;
class Texture2;

// ---- Start-up and the frame

// Start-up: the chat store and empty centre messages.
void init_draw();
void destroy_draw();
void updateResolutionVariables(int unused);

// One frame of the scene and the HUD for the open display; gameinfo is not
// used.
void draw_all(game_rules_t *rules, net_gameinfo_t *gameinfo);
// All match figures in the order of the game type.
void draw_players(worldstate_t *ws);
// The world model and the environment objects.
void draw_world();
// Trails, then flame particles; the renderers call it in their scene pass.
void draw_textures();
// The marker at the camera's target (camera mode 5).
void draw_lookat();

// Window position of the highest body part, for the altimeter.
extern double sj_xyz[3];

// ---- Figures. Texture modes: 0 plain colour, 1 shadow pass, 2 textured.

// Figures of asset slots 0..3 are drawn while their option (kavo, uke, p3,
// p4) is on; higher slots always.
bool figure_visible(int slot);
void draw_player_bodies(worldstate_t *ws, player_t *p, int mode, float alpha, int unused = 0);
// index: the player whose joint states are shown.
void draw_player_joints(worldstate_t *ws, player_t *p, int index, int mode, float alpha);
void draw_replay_joints(worldstate_t *ws, player_t *p, int mode, float alpha);
// The short flash of joints whose state just changed.
void draw_glow_joints(player_t *p);
void draw_geom(dxGeom *geom, int mode, Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects,
               float scale, bool gradient);
// The default figure scaled by the three numbers, as a grey preview.
void draw_kavo(float x, float y, float z);
void draw_kavo(body_t *bodies, joint_t *joints);
// A body part's colour with its damage mixed in red, for the scene export.
void get_player_body_color_damage(worldstate_t *ws, player_t *p, int part, float *rgb);

// ---- Ghosts

// [0] playback position in ghost cache frames, [1] ghost alpha.
extern float ghost_playback[2];
void draw_player_ghosts(worldstate_t *ws);
void update_ghost_playback();
void draw_player_ghost_cache(int player, float position, int colour, float alpha);
void draw_ghost_cache_environment(float position, float alpha);
// Body-part object `object` of player row p (index `player`) at a pose.
void draw_body_obj_ghost(player_t *p, int player, int object, float *pos, float *rot,
                         const float *sides);
// A geometry's shape at a pose (rotation: 12 floats, three rows of four).
void draw_geom_pos_rot(dxGeom *geom, const float *position, const float *rotation);
void draw_geom_pos_rot_sides(dxGeom *geom, const float *position, const float *rotation,
                             const float *sides);

// ---- Environment, shadows and scene markers

void draw_geom_env(dxGeom *geom, int mode, Texture2 *texture, Texture2 *bumpmap, bool flag,
                   RENDEREFFECTS *effects, float scale);
// Environment model `slot`, placed and sized as the geometry.
void draw_geom_env_model(int slot, dxGeom *geom, int mode, Texture2 *texture, Texture2 *bumpmap,
                         bool flag);
// Translucent environment objects, after the ghosts.
void draw_envobj_alpha();
// Shadows of figures 0..count-1 and of the environment objects.
void draw_playershadows(worldstate_t *ws, int count);
void draw_dojo(game_rules_t *rules);
// Floor marks and disqualification rings.
void draw_ground_impact(worldstate_t *ws);
// Grab points of gripping hands, live or from the replay cache frame.
void draw_grip(worldstate_t *ws);
void draw_grip_cache(int frame);
void draw_joint_axis(dxJoint *joint);
// Box around the environment object or joint selected in the editor.
void draw_env_aabb(worldstate_t *ws);
// Camera keyframes and the per-frame camera path.
void draw_camera_keyframes(worldstate_t *ws);

// ---- Items, HUD, centre messages, chat lines and menu colours

// The item pass for all figures.
void draw_player_items(bool objects, bool hair);
// The player's four floor objects (show: one flag per object), the belt,
// the flag and the user-group badge; nothing while option obj is 0.
void draw_floor_obj(int player, float alpha, bool coloured, const bool *show);
void draw_belt_obj(int player, float alpha, bool coloured);
void draw_flag_obj(int player, float alpha, bool coloured);
void draw_usergroup_obj(int player, float alpha, bool coloured);
// The scale of an object that takes its size from a body part's shape: a
// sphere's radius, a capsule's radius and whole length, a box's sides
// (box_sides when given, else the geometry's own). Other shapes keep scale.
void geom_object_scale(dxGeom *geom, const float *box_sides, float scale[3]);
// The radius of a joint's sphere (inside its transform, if any); 0 for
// no geometry or another shape.
float joint_sphere_radius(dxGeom *geom);
void draw_hud(worldstate_t *ws, game_rules_t *rules, net_gameinfo_t *gameinfo);
void draw_head_avatar();
void draw_booster();
void update_mouse_cursor();
// The cursor a script asks for; -1 clears the request.
void set_lua_cursor_override(int type);
// The script's cursor request of this frame, -1 for none.
extern int lua_cursor_deferred;
// The cursor type update_mouse_cursor sets: 0 arrow, 1 hand, 2 forbidden.
int hud_cursor_type();
// Pieces of the HUD pass.
void draw_custom_text();
void draw_icon();
void draw_clan_icon();
void draw_debug(worldstate_t *ws);
void draw_network(worldstate_t *ws);
void draw_ground_texture();
void draw_shout();
void draw_comicfx();
// Prints the visible chat lines into the chat surface.
void draw_chats(int x, int y, bool unused);
// The text word-wrapped into the box, lines line_height apart.
void draw_boxed_text(unsigned short *text, int font, int x, int y, int width, int height,
                     int line_height);
// The gamecolors row the texts of the match are drawn in; the colour sets
// below choose it.
extern int cur_color_text;
extern int cur_color_text_disabled;
// 1 while a match on a game server runs over a live connection.
int multi_game_is_on();
void colorset_menus();
void colorset_nomenus();

// The three centre-screen message lines.
extern char center_print_msg[3][256];
// The centre message: up to three lines for a number of seconds.
void center_print(worldstate_t *ws, int fontid, int color, int seconds, const char *line1,
                  const char *line2, const char *line3, char pause, int shadow);
void clear_center_print();
// The damage meter: index, player and damage sum of the last ten frames,
// then of the whole match.
extern int damagerec[8];
