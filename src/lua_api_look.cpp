// The appearance family: how the fighters look. The setters change the
// fighters' live item records only; the deferred copies and the item files
// stay as they are, so a shop preview never reaches a saved file.

#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "blood.h"
#include "custom_params.h"
#include "drawstuff.h"
#include "drawstuff_slots.h"
#include "figure.h"
#include "game.h"
#include "gui/postgame.h"
#include "hair.h"
#include "kv_particle.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "palette.h"
#include "player_customs.h"
#include "sdl.h"
#include "struct.h"
#include "texture.h"
#include "trail_emitter.h"
#include "util.h"

// Every function may raise a Lua error (a long jump): none keeps an object
// with a destructor alive.

namespace
{

int checked_int(lua_State *L, int idx)
{
    return api_arg<int>(L, idx);
}

// The fighter at idx, checked against the match's number of players.
player_t *fighter_arg(lua_State *L, int idx)
{
    return fighter(L, checked_int(L, idx), "player index out of range");
}

int colour_arg(lua_State *L, int idx)
{
    // Valid palette indices run from 0 to NUM_COLORS - 1. Setters call this before they write, so
    // the item record receives checked indices only.
    const int c = checked_int(L, idx);
    if (c < 0 || c >= NUM_COLORS)
        print_debug(L, "color index out of range");
    return c;
}

int index_arg(lua_State *L, int idx, int count, const char *message)
{
    // count is the first index that is not allowed, and message is the caller's own text, so each
    // script function names the argument that was wrong.
    const int i = checked_int(L, idx);
    if (i < 0 || i >= count)
        print_debug(L, message);
    return i;
}

TrailEmitter *trail_of(const player_t *p, int limb)
{
    // The emitters lie in one flat array, four to a fighter: fighter 1, limb 2 is entry 6. Limbs
    // run from 0 to 3 and callers must have checked that. The entry may be null, so users of the
    // result test it.
    return trail_emitters[p->index * 4 + limb];
}

// The trail shows rgb from now on, the segments it holds included; on is
// its new on flag.
void recolour_trail(TrailEmitter *t, const float *rgb, bool on)
{
    // A fighter without an emitter is left alone here; trail_colour has by then already stored the
    // palette index in the record.
    if (!t)
        return;
    t->enabled = on;
    // The present colours are fetched first for the sake of their fourth component. Only three
    // floats are copied over each, so the alpha of both ends survives the change of colour.
    float start[4], end[4];
    t->getColors(start, end);
    memcpy(start, rgb, 3 * sizeof(float));
    memcpy(end, rgb, 3 * sizeof(float));
    t->setColors(start, end);
    // The corners carry their own colour, so setting the emitter's colours alone would leave the
    // existing trail as it was. All max_segments entries are painted, whether in use or not, and
    // the corners' alpha is not touched.
    for (int s = 0; s < t->max_segments; s++)
        for (trail_vertex_t &c : t->segments[s].corners) {
            c.r = rgb[0];
            c.g = rgb[1];
            c.b = rgb[2];
        }
    t->resetColor(rgb);
}

void trail_colour(player_t *p, int limb, int colour)
{
    // The record keeps the palette index while the emitter gets the colour's rgb values. Palette
    // index 0 means no trail: it is stored like the others, but the emitter is switched off.
    p->custom.trail_colors[limb] = colour;
    recolour_trail(trail_of(p, limb), get_color3f(colour), colour != 0);
}

bool is_torso(int part)
{
    // The same four parts that set_torso_color paints. The two lists have to agree, or a gradient
    // would overwrite part of the torso colour.
    return part == 1 || part == 2 || part == 5 || part == 8;
}

// ---- Palette and colours

int get_color_info(lua_State *L)
{
    const int c = colour_arg(L, 1);
    char name[64], game_name[64];
    get_color_name(c, name);
    get_color_gamename(c, game_name);
    // rgb points to three floats that this function does not own; they are read into the table at
    // once and not kept.
    const float *rgb = get_color3f(c);
    lua_createtable(L, 0, 5);
    set_str_field(L, "name", name);
    set_str_field(L, "game_name", game_name);
    set_num_field(L, "r", rgb[0]);
    set_num_field(L, "g", rgb[1]);
    set_num_field(L, "b", rgb[2]);
    return 1;
}

// The setters of one palette field of the item record.
template <int32_t custom_t::*field> int set_colour_field(lua_State *L)
{
    // The field is a template argument, so one body serves the blood, ghost, ground impact and
    // timex rows of the table. The fighter is checked first, then the colour, and only then is the
    // field written.
    player_t *p = fighter_arg(L, 1);
    p->custom.*field = colour_arg(L, 2);
    return 0;
}

int set_torso_color(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int c = colour_arg(L, 2);
    for (int part : {1, 2, 5, 8})
        p->custom.body_colors[part] = c;
    return 0;
}

int set_hair_color(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int c = colour_arg(L, 2);
    // All hair slots share one colour, so the first enabled slot settles the matter. With no slot
    // enabled the record keeps its colour, and the script gets no error.
    for (const custom_hair_t &h : p->custom.hair_slots)
        if (h.enabled) {
            p->custom.hair_color = c;
            break;
        }
    return 0;
}

int set_body_color(lua_State *L)
{
    // The fighter, the part and the colour are checked in that order before the one entry is
    // written, so a wrong part never becomes an index into body_colors.
    player_t *p = fighter_arg(L, 1);
    const int body = index_arg(L, 2, NUM_BODIES, "body index out of range");
    p->custom.body_colors[body] = colour_arg(L, 3);
    return 0;
}

void set_joint_list(int32_t *list, int colour)
{
    // Fills entries 0 to NUM_JOINTS - 1. The lists hold one entry more, which keeps its value
    // here; set_selected_joint_colour can reach it.
    for (int j = 0; j < NUM_JOINTS; j++)
        list[j] = colour;
}

int set_joint_color(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    // Both colours are checked before either list is filled, so the relax list is not changed on
    // its own when the force colour is wrong.
    const int relax = colour_arg(L, 2);
    const int force = colour_arg(L, 3);
    set_joint_list(p->custom.relax_colors, relax);
    set_joint_list(p->custom.force_colors, force);
    return 0;
}

// The setters of one joint colour list of the item record.
template <int32_t (custom_t::*list)[21]> int set_joint_list_colour(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    set_joint_list(p->custom.*list, colour_arg(L, 2));
    return 0;
}

int set_joint_replay_color(lua_State *L)
{
    // Only the item-customisation display shows replay colours.
    if (get_game_display() != 10)
        return 0;
    // The argument check is made here and not in the function table, after the test of the
    // display. In other displays a call with missing arguments therefore returns quietly instead
    // of reporting its usage.
    api_check(L, at_least(2), "Usage: set_joint_replay_color(integer player, integer color)");
    player_t *p = fighter_arg(L, 1);
    set_joint_list(p->custom.replay_colors, colour_arg(L, 2));
    return 0;
}

// The colour lists have 21 entries, so joint 20 is accepted here.
template <bool force> int set_selected_joint_colour(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int joint = index_arg(L, 2, NUM_JOINTS + 1, "joint index out of range");
    const int c = colour_arg(L, 3);
    (force ? p->custom.force_colors : p->custom.relax_colors)[joint] = c;
    return 0;
}

int get_joint_color(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int joint = index_arg(L, 2, NUM_JOINTS, "joint index out of range");
    lua_createtable(L, 0, 1);
    // The result is nested: a script reads t.joint.relax and t.joint.force. This inner table lies
    // on top of the outer one while it is filled; lua_setfield then takes it off the stack and
    // stores it under "joint", which leaves the outer table as the result.
    lua_createtable(L, 0, 2);
    set_num_field(L, "relax", p->custom.relax_colors[joint]);
    set_num_field(L, "force", p->custom.force_colors[joint]);
    lua_setfield(L, -2, "joint");
    return 1;
}

// A part's gradient texture made again from its two palette colours, on
// the main thread's gradient queue (nothing without a renderer).
void regenerate_gradient(const player_t *p, int part)
{
    // The colours are read from the record, so a caller must store the new pair first. A part
    // without a texture object is skipped, and its record still holds the new colours.
    if (body_textures[p->index][part])
        dsLoadBodyGradientAsync(p->index, part, p->custom.grad_pri_colors[part],
                                p->custom.grad_sec_colors[part]);
}

int set_gradient_color(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int c1 = colour_arg(L, 2);
    const int c2 = colour_arg(L, 3);
    custom_t &c = p->custom;
    if (c.grad_pri_colors[0] == c1 && c.grad_sec_colors[0] == c2)
        return 0;
    // Part 0 and the four torso parts keep their colours. For the others, the pair 7 and 7 stores
    // body colour 7 and unloads the texture, while 7 and 9 stores body colour 0 and queues a
    // gradient from 7 to 9.
    for (int part = 1; part < NUM_BODIES; part++) {
        if (is_torso(part))
            continue;
        // Both ends must be in the record before regenerate_gradient runs, because it takes them
        // from there and not from arguments.
        c.grad_pri_colors[part] = c1;
        c.grad_sec_colors[part] = c2;
        // The part's own colour is what it shows: white under a gradient
        // texture, the palette colour itself when both ends are the same.
        if (c1 == c2) {
            c.body_colors[part] = c1;
            dsUnloadBodyTexture(p->index, part);
        } else {
            c.body_colors[part] = 0;
            regenerate_gradient(p, part);
        }
    }
    return 0;
}

template <bool primary> int set_gradient_list(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int colour = colour_arg(L, 2);
    // Only one end of the gradient changes and the other keeps its colours. The parts listed below
    // are 1 to 20 without the torso parts 1, 2, 5 and 8, the same parts is_torso lets through.
    int32_t *list = primary ? p->custom.grad_pri_colors : p->custom.grad_sec_colors;
    for (int part : {3, 4, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        list[part] = colour;
    // The skin is loaded after the whole list is written, once for all parts.
    player_load_skin(p->index);
    return 0;
}

// Changes nothing on the fighter: it reads the live item record and the trail emitters and returns
// one flat table. The size hint of 25 is nine palette indices plus four trails with four
// components each.
int set_rorazuzu(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const custom_t &c = p->custom;
    lua_createtable(L, 0, 25);
    set_int_field(L, "blood_color", c.blood_color);
    // One part stands for a group here. The torso colour is that of part 1, which equals the other
    // three after set_torso_color but may differ from them after set_body_color.
    set_int_field(L, "torso_color", c.body_colors[1]);
    set_int_field(L, "ghost_color", c.ghost_color);
    set_int_field(L, "impact_color", c.impact_color);
    set_int_field(L, "grad_sec_color", c.grad_sec_colors[0]);
    set_int_field(L, "grad_pri_color", c.grad_pri_colors[0]);
    set_int_field(L, "grip_color", c.body_colors[11]);
    set_int_field(L, "timex_color", c.timex_color);
    set_int_field(L, "text_color", c.text_color);
    static const char *const limbs[4] = {"lh", "rh", "ll", "rl"};
    static const char *const parts[4] = {"r", "g", "b", "a"};
    for (int k = 0; k < 4; k++) {
        // A trail that is missing or not moving is reported as opaque white, because start keeps
        // these ones. end is needed only because getColors fills both; it is not reported.
        float start[4] = {1, 1, 1, 1}, end[4];
        TrailEmitter *t = trail_of(p, k);
        if (t && t->moving)
            t->getColors(start, end);
        for (int i = 0; i < 4; i++) {
            // The longest key, such as "lh_trail_r", has 10 characters and fits with its
            // terminator. A longer limb name has to stay within the 16 bytes.
            char key[16];
            snprintf(key, sizeof key, "%s_trail_%s", limbs[k], parts[i]);
            set_num_field(L, key, start[i]);
        }
    }
    return 1;
}

int set_decal(lua_State *)
{
    return 0;
}

// ---- Effects, ground impacts, trails, hair and flames

int set_body_effect(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int e = index_arg(L, 2, 4, "effect index out of range");
    const int type = checked_int(L, 3);
    if (type < 0)
        print_debug(L, "effect type cannot be negative");
    // The optional arguments are corrected instead of refused: a glow colour outside the palette
    // becomes 0, and so does a negative intensity or pixel size. Only the required arguments are
    // reported as wrong.
    int glow = (int)luaL_optinteger(L, 4, 0);
    if (glow < 0 || glow >= NUM_COLORS)
        glow = 0;
    const int intensity = (int)luaL_optinteger(L, 5, 0);
    const int dither = (int)luaL_optinteger(L, 6, 0);
    // Writing starts once all six arguments have been read, so a Lua error on a late one does not
    // leave the effect half changed.
    custom_effect_t &fx = p->custom.effects[e];
    // Type 0 switches the effect off, but the glow, intensity and pixel size given with it are
    // still stored.
    fx.active = type != 0;
    fx.type = type;
    fx.glow_color = glow;
    fx.glow_intensity = intensity < 0 ? 0 : intensity;
    fx.dither_pixel_size = dither < 0 ? 0 : dither;
    return 0;
}

int draw_ground_impact(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    worldstate_t *ws = get_worldstate();
    // The old impacts are cleared before the new one is set; the other way round, the clearing
    // would take the new one as well.
    clear_ground_impacts();
    double *at = ws->impact_point[p->index];
    // The impact is placed under the chest: x and y come from body 2 and the height is always 0. A
    // fighter without that body keeps the x and y stored from before.
    if (p->body_ids[2]) {
        const dReal *chest = dBodyGetPosition(p->body_ids[2]);
        at[0] = chest[0];
        at[1] = chest[1];
    }
    at[2] = 0;
    set_player_ground_impact(ws, p->index, p);
    return 0;
}

int clear_ground_impact_api(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    clear_ground_impact(p->index);
    return 0;
}

int set_trail_color(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int c = colour_arg(L, 2);
    // Each limb goes through trail_colour, so the record and the emitter change together and
    // colour 0 switches off all four trails.
    for (int k = 0; k < 4; k++)
        trail_colour(p, k, c);
    return 0;
}

int set_separate_trail_color(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int limb = index_arg(L, 2, 4, "trails part out of range");
    trail_colour(p, limb, colour_arg(L, 3));
    return 0;
}

int set_separate_trail_color_2(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int limb = index_arg(L, 2, 4, "trails part out of range");
    float rgb[3];
    // Arguments 3 to 5 are the colour as plain numbers, with no palette index behind them. The
    // record's trail_colors therefore stay as they are, and only the emitter shows the new colour.
    api_numbers(L, 3, rgb, 3);
    // The sixth argument must be a number, but its value is not used: recolour_trail keeps the
    // alpha the emitter already has. The trail is switched on whatever the colour, black included.
    luaL_checknumber(L, 6);
    recolour_trail(trail_of(p, limb), rgb, true);
    return 0;
}

int add_trail_particle(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int limb = index_arg(L, 2, 4, "Emitter index out of range");
    float a[3], b[3];
    // The two points are read side by side: a takes arguments 3, 4 and 5, and b takes 6, 7 and 8.
    // All six are read before the emitter is touched.
    for (int i = 0; i < 3; i++) {
        a[i] = (float)luaL_checknumber(L, 3 + i);
        b[i] = (float)luaL_checknumber(L, 6 + i);
    }
    if (TrailEmitter *t = trail_of(p, limb))
        t->addParticle(a, b, 1.0f);
    return 0;
}

int set_hair_settings(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    const int h = index_arg(L, 2, 16, "hair index out of range");
    // The settings start at argument 3 and are first collected in this array. A wrong value in the
    // middle then stops the call before the hair slot has taken over any of them.
    int values[HAIR_SETTINGS];
    for (int i = 0; i < HAIR_SETTINGS; i++)
        values[i] = checked_int(L, 3 + i);
    for (int i = 0; i < HAIR_SETTINGS; i++)
        set_hair_setting(&p->custom.hair_slots[h], i, values[i]);
    return 0;
}

int reset_hair(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    // hairs may be null, and then a valid call does nothing.
    if (hairs)
        hairs[p->index].reset();
    return 0;
}

int get_flame_playback(lua_State *L)
{
    lua_pushinteger(L, get_worldstate()->flame_playback);
    return 1;
}

int set_flame_playback(lua_State *L)
{
    // Lua's own truth applies: nil and false store 0, and everything else stores 1, the number 0
    // included. get_flame_playback returns a number, so a script must compare it with 0 before
    // handing it back here.
    get_worldstate()->flame_playback = lua_toboolean(L, 1) ? 1 : 0;
    return 0;
}

int get_flame_setting(lua_State *L)
{
    // The fighter is checked against a fixed 4 and not, as in fighter_arg, against the players of
    // the match. Flames are numbered 0 to 4.
    const int p = index_arg(L, 1, 4, "playerid index out of range");
    const int f = index_arg(L, 2, 5, "flameid index out of range");
    const int id = index_arg(L, 3, FLAME_PARAMS, "id index out of range");
    lua_pushinteger(L, get_player(p)->custom.flame_items[f].raw[id]);
    return 1;
}

int set_flame_setting(lua_State *L)
{
    const int id = checked_int(L, 1);
    // The value goes through an int before set_flame gets it as a float, so a flame setting made
    // here is a whole number.
    const int value = int_of(luaL_checknumber(L, 2));
    int f = 0;
    // The flame is read only from a call with exactly three arguments; otherwise flame 0 is meant.
    // The setting goes to player 0 in either case, whereas get_flame_setting lets the script name
    // the player.
    if (lua_gettop(L) == 3)
        f = index_arg(L, 3, 5, "flameid index out of range");
    if (id < 0 || id >= FLAME_PARAMS)
        print_debug(L, "id index out of range");
    set_flame(&get_player(0)->custom.flame_items[f], id, (float)value);
    return 0;
}

int set_flame_texture(lua_State *L)
{
    player_t *p = fighter_arg(L, 1);
    // Lua owns both strings. They stay valid for the whole call because the arguments are left on
    // the stack.
    const char *dir = luaL_checkstring(L, 2);
    const char *name = luaL_checkstring(L, 3);
    // The shared path check: relative, no ".." step; the name is one file.
    if (strstr(dir, "..") || dir[0] == '/' || !path_is_safe(dir, false))
        print_debug(L, "invalid directory");
    if (strstr(name, "..") || name[0] == '/' || !path_is_safe(name, true))
        print_debug(L, "invalid texture_name");
    player_load_particles_texture(p->index, dir, name);
    return 0;
}

int set_body_texture(lua_State *L)
{
    // The part indexes a fixed table: checked like every other index.
    const int body = index_arg(L, 1, NUM_BODIES, "body index out of range");
    const int number = checked_int(L, 2);
    char name[64];
    // The file name is the part's name with the number straight after it: for a part named "x",
    // number 12 gives "x12". The folder is fixed, so a script chooses only the part and the
    // number.
    snprintf(name, sizeof name, "%s%d", bodies[body].name, number);
    // The texture belongs to player 0, whichever fighter the script has in mind. It may be null,
    // which counts as a failed load below.
    Texture2 *t = body_textures[0][body];
    if (t && t->loadTexture("data/script/customise", name, 0, 0, body))
        return 0;
    // A failed load hands back a copy of the last argument, while success returns nothing. A call
    // with part 3 and number 12 that fails returns 12, so a script tests for a result that is not
    // nil.
    lua_pushvalue(L, lua_gettop(L));
    return 1;
}

int set_post_tutorial_alpha(lua_State *L)
{
    post_tutorial_alpha((float)luaL_checknumber(L, 1));
    return 0;
}

} // namespace

// clang-format off
const ApiRow api_look_functions[] = {
    {"get_color_info", get_color_info, at_least(1), "Usage: color_table = get_color_info(integer color_index)"},
    {"set_blood_color", set_colour_field<&custom_t::blood_color>, at_least(2), "Usage: set_blood_color(integer player, integer color)"},
    {"set_torso_color", set_torso_color, at_least(2), "Usage: set_torso_color(integer player, integer color)"},
    {"set_ghost_color", set_colour_field<&custom_t::ghost_color>, at_least(2), "Usage: set_ghost_color(integer player, integer color)"},
    {"set_ground_impact_color", set_colour_field<&custom_t::impact_color>, at_least(2), "Usage: set_ground_impact_color(integer player, integer color)"},
    {"set_timex_color", set_colour_field<&custom_t::timex_color>, at_least(2), "Usage: set_timex_color(integer player, integer color)"},
    {"set_hair_color", set_hair_color, at_least(2), "Usage: set_hair_color(integer player, integer color)"},
    {"set_body_color", set_body_color, at_least(3), "Usage: set_body_color(integer player, integer body_index, integer color)"},
    {"set_joint_color", set_joint_color, at_least(3), "Usage: set_joint_color(integer player, integer relax, integer force)"},
    {"set_joint_relax_color", set_joint_list_colour<&custom_t::relax_colors>, at_least(2), "Usage: set_joint_relax_color(integer player, integer color)"},
    {"set_joint_force_color", set_joint_list_colour<&custom_t::force_colors>, at_least(2), "Usage: set_joint_force_color(integer player, integer color)"},
    {"set_joint_replay_color", set_joint_replay_color},
    {"set_selected_joint_force_color", set_selected_joint_colour<true>, at_least(3), "Usage: set_selected_joint_force_color(integer player, integer joint, integer color)"},
    {"set_selected_joint_relax_color", set_selected_joint_colour<false>, at_least(3), "Usage: set_selected_joint_relax_color(integer player, integer joint, integer color)"},
    {"get_joint_color", get_joint_color, at_least(2), "Usage: table = get_joint_color(integer player, integer joint)"},
    {"set_gradient_color", set_gradient_color, at_least(3), "Usage: set_gradient_color(number player, number color1, number color2)"},
    {"set_gradient_primary_color", set_gradient_list<true>, at_least(2), "Usage: set_gradient_primary_color(integer player, integer color)"},
    {"set_gradient_secondary_color", set_gradient_list<false>, at_least(2), "Usage: set_gradient_secondary_color(integer player, integer color)"},
    {"set_rorazuzu", set_rorazuzu, at_least(1), "Usage: set_rorazuzu(integer player)"},
    {"set_decal", set_decal},
    {"set_body_effect", set_body_effect, at_least(3), "Usage: set_body_effect(integer player, integer effectid, integer effect_type[, integer glow_color, integer glow_intensity, integer dither_pixel_size]"},
    {"draw_ground_impact", draw_ground_impact, at_least(1), "Usage: draw_ground_impact(integer player_index)"},
    {"clear_ground_impact", clear_ground_impact_api, at_least(1), "Usage: clear_ground_impact(integer player_index)"},
    {"set_trail_color", set_trail_color, at_least(2), "Usage: set_trail_color(integer player, integer color)"},
    {"set_separate_trail_color", set_separate_trail_color, at_least(3), "Usage: set_separate_trail_color(integer player, integer bodypart, integer color)"},
    {"set_separate_trail_color_2", set_separate_trail_color_2, at_least(6), "Usage: set_separate_trail_color_2(integer player, integer bodypart, integer r, integer g, integer b, integer a)"},
    {"add_trail_particle", add_trail_particle, at_least(8), "Usage: add_trail_particle(integer player, integer emitter_id, number pt1_x, number pt1_y, number pt1_z, number pt2_x, number pt2_y, number pt2_z)"},
    {"uninit_rorazuzu", api_run<reset_rorazuzu_trail>},
    {"set_hair_settings", set_hair_settings, at_least(18), "Usage: set_hair_settings(int player, int hair, int enable, int 0|1, int x, int y, int ang, int seg, int slice, int radIn, int radOut, int base, int start, int end, int colorid, int texMode, int bend, int stiff)"},
    {"reset_hair", reset_hair, at_least(1), "Usage: reset_hair(integer player)"},
    {"get_flame_playback", get_flame_playback},
    {"set_flame_playback", set_flame_playback, at_least(1), "Usage: set_flame_playback(bool enabled)"},
    {"get_flame_setting", get_flame_setting, at_least(3), "Usage: get_flame_setting(integer playerid, integer flameid, integer id"},
    {"set_flame_setting", set_flame_setting, at_least(2), "Usage: set_flame_setting(integer id, number value[, integer flameid])"},
    {"set_flame_texture", set_flame_texture, at_least(3), "Usage: set_flame_texture(integer player, string directory, string texture_name)"},
    {"set_body_texture", set_body_texture, at_least(2), "Usage: set_body_texture(int body, int number) where body=bodyparts and number=texture number"},
    {"open_post_tutorial_menu", api_run<open_post_tutorial>},
    {"close_post_tutorial_menu", api_run<close_post_tutorial>},
    {"set_post_tutorial_alpha", set_post_tutorial_alpha, at_least(1), "Usage: set_post_tutorial_alpha(number alpha)"},
    {nullptr, nullptr},
};
// clang-format on
