// The script API's drawing family: 2D and 3D shapes, text, script models,
// textures, the draw effect and the script viewport.
#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <lua.hpp>
#include <ode/ode.h>

#include "drawstuff.h"
#include "font.h"
#include "font_ttf.h"
#include "kv_chat.h"
#include "kv_draw.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "sdl.h"
#include "texman.h"
#include "texture.h"
#include "unicode.h"
#include "util.h"

// Every function here may raise a Lua error (a long jump): none keeps an
// object with a destructor alive.

RENDEREFFECTS *lua_effect = nullptr;

void free_lua_effect()
{
    delete lua_effect;
    lua_effect = nullptr;
}

void lua_dpi(float *value)
{
    if (options[OPT_HIGHDPI].value)
        adapt_dpi_value(value, graphics_dpi);
}

int lua_font(int font)
{
    if (options[OPT_HIGHDPI].value && font >= 0 && font < 10)
        return font + 10;
    return font;
}

// The text functions decode into one buffer.
static unsigned short text_units[4096];

static unsigned short *decode(const char *utf8, size_t len)
{
    return utf82unicode(text_units, utf8, (int)len, 4096);
}

// The string at idx, decoded.
static unsigned short *text_arg(lua_State *L, int idx)
{
    size_t len;
    const char *s = luaL_checklstring(L, idx, &len);
    return decode(s, len);
}

static float dpi_number(lua_State *L, int idx)
{
    float v = (float)luaL_checknumber(L, idx);
    lua_dpi(&v);
    return v;
}

static int font_arg(lua_State *L, int idx)
{
    if (lua_gettop(L) >= idx)
        return lua_font(luaL_checkinteger(L, idx));
    return KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL;
}

// ---- 2D

static int draw_quad(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n < 4)
        print_debug(L, "Usage: draw_quad(number pos_x, number pos_y, number width, number "
                       "height [, integer texture_id, integer patterned, integer r, integer g, "
                       "integer b, integer a])");
    const float x = dpi_number(L, 1), y = dpi_number(L, 2);
    const float w = dpi_number(L, 3), h = dpi_number(L, 4);
    if (w <= 0 || h <= 0)
        return 0;
    if (n == 4) {
        dsDrawFilledSquare2D(x, y, x + w, y + h);
        return 0;
    }
    const int id = luaL_checkinteger(L, 5);
    const int patterned = n >= 6 ? luaL_checkinteger(L, 6) : 0;
    float c[4] = {1, 1, 1, 1};
    for (int k = 0; k < 4; k++)
        if (n >= 7 + k)
            c[k] = (float)luaL_checknumber(L, 7 + k);
    TexMan *tm = get_tex_man();
    Texture2 *t = tm ? tm->get_texture(id) : nullptr;
    if (!t || !t->isLoaded())
        return 0;
    if (patterned)
        t->draw2d_patterned(x, y, w, h, c[0], c[1], c[2], c[3]);
    else
        t->draw2d_resized(x, y, w, h, c[0], c[1], c[2], c[3]);
    return 0;
}

static int draw_line(lua_State *L)
{
    if (lua_gettop(L) < 5)
        print_debug(L, "Usage: draw_line(number pos1_x, number pos1_y,number pos2_x, number "
                       "pos2_y, number width)");
    const float x1 = dpi_number(L, 1), y1 = dpi_number(L, 2);
    const float x2 = dpi_number(L, 3), y2 = dpi_number(L, 4);
    dsDrawLine2D(x1, y1, x2, y2, dpi_number(L, 5));
    return 0;
}

static int draw_disk(lua_State *L)
{
    if (lua_gettop(L) < 9)
        print_debug(L, "Usage: draw_disk(number pos_x, number pos_y, number inner, number outer, "
                       "integer slices, integer loops, number start, number sweep, integer "
                       "blend)");
    const float x = dpi_number(L, 1), y = dpi_number(L, 2);
    const float inner = dpi_number(L, 3), outer = dpi_number(L, 4);
    const int slices = luaL_checkinteger(L, 5), loops = luaL_checkinteger(L, 6);
    const float start = (float)luaL_checknumber(L, 7), sweep = (float)luaL_checknumber(L, 8);
    const int blend = luaL_checkinteger(L, 9);
    if (inner >= outer)
        return 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    dsDrawDisk(x, y, inner, outer, slices, loops, start, sweep, blend);
    return 0;
}

static int draw_text(lua_State *L)
{
    if (lua_gettop(L) < 3)
        print_debug(L, "Usage: draw_text(string text, number pos_x, number pos_y [, integer "
                       "font_type])");
    unsigned short *text = text_arg(L, 1);
    const float x = dpi_number(L, 2), y = dpi_number(L, 3);
    dsPrint2D(font_arg(L, 4), x, y, 1, text);
    return 0;
}

static int draw_right_text(lua_State *L)
{
    if (lua_gettop(L) < 3)
        print_debug(L, "Usage: draw_right_text(string text, number pos_x, number pos_y [, "
                       "integer font_type])");
    unsigned short *text = text_arg(L, 1);
    const float x = dpi_number(L, 2), y = dpi_number(L, 3);
    dsRightPrint(font_arg(L, 4), x, y, 1, text);
    return 0;
}

static int draw_centered_text_api(lua_State *L)
{
    if (lua_gettop(L) < 2)
        print_debug(L, "Usage: draw_centered_text(string text, number pos_y [, integer "
                       "font_type])");
    unsigned short *text = text_arg(L, 1);
    const float y = dpi_number(L, 2);
    draw_centered_text(text, y, font_arg(L, 3));
    return 0;
}

static int draw_text_angle_scale(lua_State *L)
{
    if (lua_gettop(L) < 5)
        print_debug(L, "Usage: draw_text_angle_scale(string text, number pos_x, number pos_y, "
                       "number angle, number scale [, integer font_type])");
    unsigned short *text = text_arg(L, 1);
    const float x = dpi_number(L, 2), y = dpi_number(L, 3);
    const float angle = (float)luaL_checknumber(L, 4);
    float scale = (float)luaL_checknumber(L, 5);
    if (scale <= 0)
        scale = 1;
    dsPrint2DRotateScale(font_arg(L, 6), x, y, scale, text, angle);
    return 0;
}

static int draw_boxed_text_api(lua_State *L)
{
    if (lua_gettop(L) < 6)
        print_debug(L, "Usage: draw_boxed_text(string text, number pos_x, number pos_y, number "
                       "box_width, number box_height, number line_height[, integer font_type])");
    unsigned short *text = text_arg(L, 1);
    float v[5];
    for (int k = 0; k < 5; k++)
        v[k] = dpi_number(L, 2 + k);
    draw_boxed_text(text, font_arg(L, 7), (int)v[0], (int)v[1], (int)v[2], (int)v[3], (int)v[4]);
    return 0;
}

static int get_string_length(lua_State *L)
{
    if (lua_gettop(L) < 2)
        print_debug(L, "Usage: get_string_length(string message, number font[, bool raw])");
    size_t len;
    const char *s = luaL_checklstring(L, 1, &len);
    const int font = lua_font((int)luaL_checknumber(L, 2));
    const bool raw = lua_toboolean(L, 3) != 0;
    float width = get_message_length_utf(font, s, (unsigned)len);
    if (!raw && graphics_dpi > 0)
        width /= graphics_dpi;
    lua_pushnumber(L, width);
    return 1;
}

static int draw_chat_messages(lua_State *L)
{
    if (lua_gettop(L) < 2)
        print_debug(L, "Usage: draw_chat_messages(number pos_x, number pos_y)");
    const int x = (int)dpi_number(L, 1);
    const int y = (int)dpi_number(L, 2);
    const int top = options[OPT_HEIGHT].value - y - 18 * get_cur_num_chats();
    draw_chats(x, top, false);
    return 0;
}

static int draw_chat_input(lua_State *)
{
    return 0;
}

// ---- 3D

static const double ZERO3[3] = {0, 0, 0};

static void euler_rotation(lua_State *L, int first, dMatrix3 R)
{
    const double k = M_PI / 180.0;
    dRFromEulerAngles(R, luaL_checknumber(L, first) * k, luaL_checknumber(L, first + 1) * k,
                      luaL_checknumber(L, first + 2) * k);
}

// A rotation table's keys r0..r11 fill the 3x4 matrix row by row; any
// other value leaves the identity.
static void table_rotation(lua_State *L, int idx, dMatrix3 R)
{
    dRSetIdentity(R);
    if (!lua_istable(L, idx))
        return;
    for (int k = 0; k < 12; k++) {
        char key[8];
        snprintf(key, sizeof key, "r%d", k);
        lua_getfield(L, idx, key);
        R[k] = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
        lua_pop(L, 1);
    }
}

// false when a texture id names no texture: then nothing is drawn.
static bool shape_texture(lua_State *L, int idx, Texture2 **tex, int *mode)
{
    *tex = nullptr;
    *mode = 0;
    if (lua_gettop(L) < idx)
        return true;
    TexMan *tm = get_tex_man();
    Texture2 *t = tm ? tm->get_texture(luaL_checkinteger(L, idx)) : nullptr;
    if (!t || !t->isLoaded())
        return false;
    *tex = t;
    *mode = 2;
    return true;
}

static Texture2 *second_texture()
{
    return textures[8].texture;
}

static bool in_viewport()
{
    DIRodAvoruvo *host = get_lua_wrapper();
    return host && host->get_in_viewport();
}

static void read_point(lua_State *L, int first, double *p)
{
    for (int k = 0; k < 3; k++)
        p[k] = luaL_checknumber(L, first + k);
}

// The rotation of a shape call at first: a rotation table for the _m
// forms, else three Euler angles when the call has them, else none.
static void shape_rotation(lua_State *L, int first, bool table, dMatrix3 R)
{
    if (table) {
        table_rotation(L, first, R);
        return;
    }
    dRSetIdentity(R);
    if (lua_gettop(L) >= first + 2)
        euler_rotation(L, first, R);
}

// What a sphere, box or capsule call gives: the position, its sizes (a
// radius; three sides; a length and a radius), the rotation and the texture.
struct ShapeArgs {
    double pos[3];
    double size[3];
    dMatrix3 R;
    Texture2 *tex;
    int mode;
};

// The arguments of a shape call with nsize sizes after the position;
// false when a texture id names no texture: then nothing is drawn.
static bool read_shape(lua_State *L, int nsize, bool table, ShapeArgs *a)
{
    read_point(L, 1, a->pos);
    for (int k = 0; k < nsize; k++)
        a->size[k] = luaL_checknumber(L, 4 + k);
    const int rot = 4 + nsize;
    shape_rotation(L, rot, table, a->R);
    return shape_texture(L, table ? rot + 1 : rot + 3, &a->tex, &a->mode);
}

static void sphere(const double *pos, const dMatrix3 R, float radius, int mode, Texture2 *tex)
{
    if (in_viewport())
        dsDrawSphereDOrtho(pos, ZERO3, ZERO3, R, radius, mode, tex, second_texture(), 0,
                           lua_effect);
    else
        dsDrawSphereEnvD(pos, ZERO3, ZERO3, R, radius, mode, tex, second_texture(), false,
                         lua_effect);
}

static void box(const double *pos, const dMatrix3 R, const double *sides, int mode, Texture2 *tex)
{
    if (in_viewport())
        dsDrawBoxDOrtho(pos, ZERO3, ZERO3, R, sides, mode, tex, second_texture(), lua_effect);
    else
        dsDrawBoxEnvD(pos, ZERO3, ZERO3, R, sides, mode, tex, second_texture(), false, lua_effect);
}

static void capsule(const double *pos, const dMatrix3 R, float length, float radius, int mode,
                    Texture2 *tex)
{
    if (in_viewport())
        dsDrawCappedCylinderDOrtho(pos, ZERO3, ZERO3, R, length, radius, mode, tex,
                                   second_texture(), lua_effect);
    else
        dsDrawCappedCylinderEnvD(pos, ZERO3, ZERO3, R, length, radius, mode, tex, second_texture(),
                                 false, lua_effect);
}

static int sphere_call(lua_State *L, bool table)
{
    ShapeArgs a;
    if (read_shape(L, 1, table, &a))
        sphere(a.pos, a.R, (float)a.size[0], a.mode, a.tex);
    return 0;
}

static int draw_sphere(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n != 4 && n != 7 && n != 8)
        print_debug(L, "Usage: draw_sphere( number pos_x, number pos_y, number pos_z, number "
                       "radius [, number rotation_x, rotation_y, rotation_z, integer "
                       "texture_id])");
    return sphere_call(L, false);
}

static int draw_sphere_m(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n < 4 || n > 6)
        print_debug(L, "Usage: draw_sphere_m( number pos_x, number pos_y, number pos_z, number "
                       "radius, table matrix_rot [, integer texture_id])");
    return sphere_call(L, true);
}

static int box_call(lua_State *L, bool table)
{
    ShapeArgs a;
    if (read_shape(L, 3, table, &a))
        box(a.pos, a.R, a.size, a.mode, a.tex);
    return 0;
}

static int draw_box(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n != 6 && n != 9 && n != 10)
        print_debug(L, "Usage: draw_box( number pos_x, number pos_y, number pos_z, number "
                       "size_x, number size_y, number size_z, number rotation_x, rotation_y, "
                       "rotation_z [, integer texture_id])");
    return box_call(L, false);
}

static int draw_box_m(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n < 6 || n > 8)
        print_debug(L, "Usage: draw_box_m( number pos_x, number pos_y, number pos_z, number "
                       "size_x, number size_y, number size_z, table matrix_rot [, integer "
                       "texture_id])");
    return box_call(L, true);
}

static int capsule_call(lua_State *L, bool table)
{
    ShapeArgs a;
    if (read_shape(L, 2, table, &a))
        capsule(a.pos, a.R, (float)a.size[0], (float)a.size[1], a.mode, a.tex);
    return 0;
}

static int draw_capsule(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n != 5 && n != 8 && n != 9)
        print_debug(L, "Usage: draw_capsule( number pos_x, number pos_y, number pos_z, number "
                       "height, number radius, number rotation_x, rotation_y, rotation_z [, "
                       "integer texture_id])");
    return capsule_call(L, false);
}

static int draw_capsule_m(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n < 5 || n > 7)
        print_debug(L, "Usage: draw_capsule_m( number pos_x, number pos_y, number pos_z, number "
                       "height, number radius, table matrix_rot [, integer texture_id])");
    return capsule_call(L, true);
}

static void model(int id, const double *pos, const dMatrix3 R, const double *scale)
{
    if (in_viewport())
        dsDrawBoxLuaModelDOrtho(id, pos, ZERO3, ZERO3, R, scale, 2, false, lua_effect);
    else
        dsDrawBoxLuaModelD(id, pos, ZERO3, ZERO3, R, scale, 2, false, lua_effect);
}

static bool model_slot(int id)
{
    return id >= 0 && id < 128;
}

// The slots are a fixed table: other ids draw nothing.
static int obj_call(lua_State *L, bool table)
{
    const int id = luaL_checkinteger(L, 1);
    double pos[3], scale[3];
    read_point(L, 2, pos);
    read_point(L, 5, scale);
    dMatrix3 R;
    shape_rotation(L, 8, table, R);
    if (model_slot(id))
        model(id, pos, R, scale);
    return 0;
}

static int draw_obj(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n != 7 && n != 10)
        print_debug(L, "Usage: draw_obj(integer objId, number pos_x, number pos_y, number "
                       "pos_z, number size_x, number size_y, number size_z, number rotation_x, "
                       "rotation_y, rotation_z)");
    return obj_call(L, false);
}

static int draw_obj_m(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n != 7 && n != 8)
        print_debug(L, "Usage: draw_obj_m(integer objId, number pos_x, number pos_y, number "
                       "pos_z, number size_x, number size_y, number size_z, table matrix_rot");
    return obj_call(L, true);
}

static void read_pointf(lua_State *L, int first, float *p)
{
    for (int k = 0; k < 3; k++)
        p[k] = (float)luaL_checknumber(L, first + k);
}

static int draw_line_3d(lua_State *L)
{
    if (lua_gettop(L) < 7)
        print_debug(L, "Usage: draw_line_3d(number pos1_x, number pos1_y, number pos1_z, number "
                       "pos2_x, number pos2_y, number pos2_z, number width)");
    float a[3], b[3];
    read_pointf(L, 1, a);
    read_pointf(L, 4, b);
    dsDrawLineD(a, b, (float)luaL_checknumber(L, 7));
    return 0;
}

static int draw_triangle(lua_State *L)
{
    if (lua_gettop(L) < 9)
        print_debug(L, "Usage: draw_triangle(number pos_x1, number pos_y1, number pos_z1,number "
                       "pos_x2, number pos_y2, number pos_z2, number pos_x3, number pos_y3, "
                       "number pos_z3)");
    float a[3], b[3], c[3];
    read_pointf(L, 1, a);
    read_pointf(L, 4, b);
    read_pointf(L, 7, c);
    dsDrawTri(a, b, c);
    return 0;
}

static int draw_disk_3d(lua_State *L)
{
    if (lua_gettop(L) < 10)
        print_debug(L, "Usage: draw_disk_3d(number pos_x, number pos_y, number pos_z, number "
                       "inner, number outer, integer slices, integer loops, number start, number "
                       "sweep, integer blend)");
    float p[3];
    read_pointf(L, 1, p);
    const float inner = (float)luaL_checknumber(L, 4), outer = (float)luaL_checknumber(L, 5);
    const int slices = luaL_checkinteger(L, 6), loops = luaL_checkinteger(L, 7);
    const float start = (float)luaL_checknumber(L, 8), sweep = (float)luaL_checknumber(L, 9);
    const int blend = luaL_checkinteger(L, 10);
    glBindTexture(GL_TEXTURE_2D, 0);
    dsDrawDisk3d(p, inner, outer, slices, loops, start, sweep, blend);
    return 0;
}

static int draw_text_3d(lua_State *L)
{
    if (lua_gettop(L) != 9)
        print_debug(L, "Usage: draw_text_3d(string text, number x, number y, number z, number "
                       "ax, number ay, number az, integer size, integer font_type)");
    const char *text = luaL_checkstring(L, 1);
    float p[3], a[3];
    read_pointf(L, 2, p);
    read_pointf(L, 5, a);
    const int size = luaL_checkinteger(L, 8);
    const int font = luaL_checkinteger(L, 9);
    print_ttf_3d_bb(font, p[0], p[1], p[2], a[0], a[1], a[2], (float)size, text);
    return 0;
}

static int draw_kavo_api(lua_State *L)
{
    if (lua_gettop(L) < 3)
        print_debug(L, "Usage: draw_kavo(number pos_x, number pos_y, number pos_z)");
    draw_kavo((float)luaL_checknumber(L, 1), (float)luaL_checknumber(L, 2),
              (float)luaL_checknumber(L, 3));
    return 0;
}

// ---- Drawing state, textures and models

static int set_color(lua_State *L)
{
    if (lua_gettop(L) < 4)
        print_debug(L, "Usage: set_color(number red, number green, number blue, number alpha)");
    dsSetColorAlpha((float)luaL_checknumber(L, 1), (float)luaL_checknumber(L, 2),
                    (float)luaL_checknumber(L, 3), (float)luaL_checknumber(L, 4));
    return 0;
}

static int set_draw_effect(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n < 1)
        print_debug(L, "Usage: set_draw_effect(integer effect_type[, integer glow_color, integer "
                       "glow_intensity, integer dither_pixel_size]");
    const int type = luaL_checkinteger(L, 1);
    if (type < 0)
        print_debug(L, "effect type cannot be negative");
    int glow_color = n >= 2 ? luaL_checkinteger(L, 2) : 0;
    int glow_intensity = n >= 3 ? luaL_checkinteger(L, 3) : 0;
    int pixel_size = n >= 4 ? luaL_checkinteger(L, 4) : 0;
    if (glow_color < 0 || glow_color >= NUM_COLORS)
        glow_color = 0;
    if (glow_intensity < 0)
        glow_intensity = 0;
    if (pixel_size < 0)
        pixel_size = 0;
    free_lua_effect();
    lua_effect = new RENDEREFFECTS();
    lua_effect->celShaded = type & 1;
    lua_effect->fresnelGlow = (type & 2) ? (float)glow_intensity : 0.0f;
    lua_effect->fresnelGlowColor = const_cast<float *>(get_color3f(glow_color));
    lua_effect->pixelSize = (type & 4) ? (float)pixel_size : 0.0f;
    lua_effect->dithering = lua_effect->pixelSize != 0 ? 1 : 0;
    return 0;
}

static int set_viewport(lua_State *L)
{
    if (lua_gettop(L) < 4)
        print_debug(L, "Usage: set_viewport( number pos_x, number pos_y, number size_x, number "
                       "size_y)");
    if (!in_viewport())
        print_debug(L, "Usage: set_viewport( number pos_x, number pos_y, number size_x, number "
                       "size_y) in draw_viewport hook only");
    const float x = dpi_number(L, 1), y = dpi_number(L, 2);
    const float w = dpi_number(L, 3), h = dpi_number(L, 4);
    // The facade takes the rectangle's bottom edge, counted from the top.
    float pos[2] = {x, y + h};
    float size[2] = {w, h};
    float eye[3] = {0, 0, 10};
    dsEnterViewport(pos, size, eye);
    return 0;
}

static int load_texture(lua_State *L)
{
    if (lua_gettop(L) < 1)
        print_debug(L, "Usage: texid = load_texture(string texture_name)");
    const char *name = luaL_checkstring(L, 1);
    const char *folder = "data/script/";
    if (strncmp(name, "../../", 6) == 0) {
        folder = "";
        name += 6;
    } else if (strncmp(name, "../", 3) == 0) {
        folder = "data/";
        name += 3;
    }
    if (!path_is_safe(name, false)) {
        lua_pushinteger(L, -1);
        return 1;
    }
    char path[512];
    snprintf(path, sizeof path, "%s%s", folder, name);
    TexMan *tm = get_tex_man();
    const int slot = tm ? tm->load_texture(path) : -1;
    Texture2 *t = slot >= 0 ? tm->get_texture(slot) : nullptr;
    lua_pushinteger(L, t && t->isLoaded() ? slot : -1);
    return 1;
}

static int unload_texture(lua_State *L)
{
    if (lua_gettop(L) < 1)
        print_debug(L, "Usage: unload_texture(texture id)");
    const int id = (int)luaL_checknumber(L, 1);
    if (TexMan *tm = get_tex_man())
        tm->unload_texture(id);
    return 0;
}

static int load_obj(lua_State *L)
{
    if (lua_gettop(L) < 2)
        print_debug(L, "Usage: result = load_obj(integer objId, string obj_name)");
    const int id = luaL_checkinteger(L, 1);
    const char *name = luaL_checkstring(L, 2);
    if (!model_slot(id) || !path_is_safe(name, false)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    char path[512];
    snprintf(path, sizeof path, "data/script/%s", name);
    lua_pushboolean(L, dsLoadLuaobjModel(id, path) == 0);
    return 1;
}

static int unload_obj(lua_State *L)
{
    if (lua_gettop(L) < 1)
        print_debug(L, "Usage: unload_obj(integer objId)");
    const int id = luaL_checkinteger(L, 1);
    if (model_slot(id))
        dsUnloadLuaobjModel(id);
    return 0;
}

const luaL_Reg api_draw_functions[] = {
    {"draw_quad", draw_quad},
    {"draw_line", draw_line},
    {"draw_disk", draw_disk},
    {"draw_text", draw_text},
    {"draw_right_text", draw_right_text},
    {"draw_centered_text", draw_centered_text_api},
    {"draw_text_angle_scale", draw_text_angle_scale},
    {"draw_boxed_text", draw_boxed_text_api},
    {"get_string_length", get_string_length},
    {"draw_chat_messages", draw_chat_messages},
    {"draw_chat_input", draw_chat_input},
    {"draw_sphere", draw_sphere},
    {"draw_sphere_m", draw_sphere_m},
    {"draw_box", draw_box},
    {"draw_box_m", draw_box_m},
    {"draw_capsule", draw_capsule},
    {"draw_capsule_m", draw_capsule_m},
    {"draw_obj", draw_obj},
    {"draw_obj_m", draw_obj_m},
    {"draw_line_3d", draw_line_3d},
    {"draw_triangle", draw_triangle},
    {"draw_disk_3d", draw_disk_3d},
    {"draw_text_3d", draw_text_3d},
    {"draw_kavo", draw_kavo_api},
    {"set_color", set_color},
    {"set_draw_effect", set_draw_effect},
    {"set_viewport", set_viewport},
    {"load_texture", load_texture},
    {"unload_texture", unload_texture},
    {"load_obj", load_obj},
    {"unload_obj", unload_obj},
    {nullptr, nullptr},
};
