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

// Deletes the effect and clears the pointer, so a second call does nothing (deleting null is
// allowed) and a shape drawn afterwards passes null, which means no effect. set_draw_effect calls
// it before it stores a new effect.
void free_lua_effect()
{
    delete lua_effect;
    lua_effect = nullptr;
}

// Scales the value in place by graphics_dpi through adapt_dpi_value; with the option off the value
// is left as the script gave it.
void lua_dpi(float *value)
{
    if (options[OPT_HIGHDPI].value)
        adapt_dpi_value(value, graphics_dpi);
}

// With "highdpi" on, ids 0 to 9 move to 10 to 19: 2 becomes 12. An id of 10 or more, or a negative
// one, comes back unchanged, so a font already shifted is not shifted twice.
int lua_font(int font)
{
    if (options[OPT_HIGHDPI].value && font >= 0 && font < 10)
        return font + 10;
    return font;
}

// The text functions decode into one buffer.
static unsigned short text_units[4096];

// Every call writes to the same text_units, so a decoded text must be drawn before the next one is
// decoded, and a drawing call can hold only one 't' argument. The 4096 passed here must match the
// size of that array.
static unsigned short *decode(const char *utf8, size_t len)
{
    return utf82unicode(text_units, utf8, (int)len, 4096);
}

// The string at idx, decoded.
static unsigned short *text_arg(lua_State *L, int idx)
{
    size_t len;
    // The length comes from Lua rather than from a search for the end, so a string with a zero
    // byte inside is passed on with its full length.
    const char *s = luaL_checklstring(L, idx, &len);
    return decode(s, len);
}

// Reads one number as script pixels and returns it in window pixels; a value that is not a number
// raises a Lua error before any scaling.
static float dpi_number(lua_State *L, int idx)
{
    float v = (float)luaL_checknumber(L, idx);
    lua_dpi(&v);
    return v;
}

static int font_arg(lua_State *L, int idx)
{
    // The test is on the argument count, not on nil: an explicit nil in the font's place counts as
    // given and fails luaL_checkinteger. Only a font named by the script goes through lua_font.
    if (lua_gettop(L) >= idx)
        return lua_font(luaL_checkinteger(L, idx));
    // The default is the SMALL entry of the KV_FONTS slots when that table exists, else the SMALL
    // id itself.
    return KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL;
}

// ---- The argument reader of the drawing calls

// A drawing call's arguments, read by its row's kinds: one letter an
// argument from the first on. 'p' a number in script pixels (scaled
// while "highdpi" is on), 'n' a number, 'i' an integer, 't' a text
// (decoded), 's' a string as it is, 'f' an optional font id (the small
// font when the call has none). The numbers are kept as the call reads
// them, floats and integers, which a double holds exactly.
struct DrawArgs {
    // Indexed by argument position, not by how many numbers came before: for "tppf" the text is
    // argument 1, so x is v[1], y is v[2] and v[0] stays unset. A draw function may read only the
    // places its row's kinds fill. The longest kinds string has ten letters; one beyond twelve
    // would need a larger array.
    double v[12];
    unsigned short *text;
    const char *string;
    int font;
    float f(int k) const { return (float)v[k]; }
    int i(int k) const { return int_of(v[k]); }
    // The point of arguments k + 1 to k + 3.
    void point(int k, float *p) const
    {
        for (int j = 0; j < 3; j++)
            p[j] = f(k + j);
    }
};

// One row of the drawing table. kinds and draw belong together: the letters decide which DrawArgs
// members are filled, and draw picks them by position, so changing a letter or its place means
// checking the indexes in that function.
struct DrawCall {
    const char *name;
    ArgCounts counts;
    const char *usage;
    const char *kinds;
    void (*draw)(const DrawArgs &a);
};

static void read_draw_args(lua_State *L, const char *kinds, DrawArgs *a)
{
    // The loop follows the letters, not the arguments the script passed. Extra arguments are
    // therefore ignored, and a missing one raises an error from its luaL_check call unless its
    // letter is 'f'.
    for (int k = 0; kinds[k]; k++) {
        const int idx = k + 1;
        switch (kinds[k]) {
        case 'p':
            a->v[k] = dpi_number(L, idx);
            break;
        case 'n':
            // The cast rounds to float at this point, so f() later gives back exactly this value.
            a->v[k] = (float)luaL_checknumber(L, idx);
            break;
        case 'i':
            a->v[k] = (int)luaL_checkinteger(L, idx);
            break;
        case 't':
            a->text = text_arg(L, idx);
            break;
        case 's':
            a->string = luaL_checkstring(L, idx);
            break;
        // Any letter not handled above lands here and is read as a font, so a new kind needs its
        // own case.
        default:
            a->font = font_arg(L, idx);
            break;
        }
    }
}

// The function of every drawing call: its row is the upvalue.
static int draw_call(lua_State *L)
{
    const DrawCall *c = (const DrawCall *)lua_touserdata(L, lua_upvalueindex(1));
    // The count is checked first, then the size of the numbers, and only then are the arguments
    // read. All three happen before the render test, so a faulty script call gets the same error
    // with or without a window.
    api_check(L, c->counts, c->usage);
    api_check_numbers(L, c->name, API_NUMBER_LIMIT, false);
    // Left uninitialised: read_draw_args sets only what the row's kinds name.
    DrawArgs a;
    read_draw_args(L, c->kinds, &a);
    // Without a renderer (no window) nothing is drawn.
    if (render)
        c->draw(a);
    return 0;
}

// ---- 2D

static int draw_quad(lua_State *L)
{
    const int n = lua_gettop(L);
    const float x = dpi_number(L, 1), y = dpi_number(L, 2);
    const float w = dpi_number(L, 3), h = dpi_number(L, 4);
    // An empty or negative size ends the call here, before the texture id and the colours are
    // read, so a wrong type in those later arguments goes unreported in this case.
    if (w <= 0 || h <= 0)
        return 0;
    // Exactly four arguments mean a plain filled square, given to the renderer as two corners: x
    // 10 and width 30 give the corners 10 and 40. With five or more the quad is textured.
    if (n == 4) {
        if (render)
            dsDrawFilledSquare2D(x, y, x + w, y + h);
        return 0;
    }
    const int id = luaL_checkinteger(L, 5);
    const int patterned = n >= 6 ? luaL_checkinteger(L, 6) : 0;
    // Channels the call leaves out stay at 1. With eight arguments, red and green come from
    // arguments 7 and 8, while blue and alpha keep 1.
    float c[4] = {1, 1, 1, 1};
    for (int k = 0; k < 4; k++)
        if (n >= 7 + k)
            c[k] = (float)luaL_checknumber(L, 7 + k);
    TexMan *tm = get_tex_man();
    Texture2 *t = tm ? tm->get_texture(id) : nullptr;
    // No texture manager, an unknown id and a texture that is not loaded all end the same way:
    // nothing is drawn and no error is raised.
    if (!t || !t->isLoaded())
        return 0;
    if (patterned)
        t->draw2d_patterned(x, y, w, h, c[0], c[1], c[2], c[3]);
    else
        t->draw2d_resized(x, y, w, h, c[0], c[1], c[2], c[3]);
    return 0;
}

static void line_2d(const DrawArgs &a)
{
    dsDrawLine2D(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4));
}

static void disk_2d(const DrawArgs &a)
{
    // An inner radius equal to or above the outer one leaves no ring to draw, for example 20 and
    // 20.
    if (a.f(2) >= a.f(3))
        return;
    // Unbinds the texture an earlier call may have left bound, so that it is not applied to the
    // disk.
    glBindTexture(GL_TEXTURE_2D, 0);
    dsDrawDisk(a.f(0), a.f(1), a.f(2), a.f(3), a.i(4), a.i(5), a.f(6), a.f(7), a.i(8));
}

static void text_2d(const DrawArgs &a)
{
    dsPrint2D(a.font, a.f(1), a.f(2), 1, a.text);
}

static void right_text(const DrawArgs &a)
{
    dsRightPrint(a.font, a.f(1), a.f(2), 1, a.text);
}

static void centered_text(const DrawArgs &a)
{
    draw_centered_text(a.text, a.f(1), a.font);
}

static void text_angle_scale(const DrawArgs &a)
{
    // A scale of zero or less is replaced by 1, so the text is drawn at its normal size instead of
    // vanishing or being mirrored.
    const float scale = a.f(4) <= 0 ? 1 : a.f(4);
    dsPrint2DRotateScale(a.font, a.f(1), a.f(2), scale, a.text, a.f(3));
}

static void boxed_text(const DrawArgs &a)
{
    // The position, box size and line height are read as 'p', so they are scaled as floats first
    // and turned into integers only here.
    draw_boxed_text(a.text, a.font, a.i(1), a.i(2), a.i(3), a.i(4), a.i(5));
}

// Measures the UTF-8 string directly, without text_units, so it does not disturb a decoded text.
static int get_string_length(lua_State *L)
{
    size_t len;
    const char *s = luaL_checklstring(L, 1, &len);
    const int font = lua_font(int_of(luaL_checknumber(L, 2)));
    const bool raw = lua_toboolean(L, 3) != 0;
    float width = get_message_length_utf(font, s, (unsigned)len);
    // Unless the third argument is true, the width is divided by graphics_dpi: 300 at a factor of
    // 2 returns 150. A call without that argument counts as not raw, and the test above zero keeps
    // the division from a zero factor.
    if (!raw && graphics_dpi > 0)
        width /= graphics_dpi;
    lua_pushnumber(L, width);
    return 1;
}

static void chat_messages(const DrawArgs &a)
{
    // The script's y is a distance from the bottom of the window, and each current chat takes 18
    // pixels. With a height of 720, y of 20 and 5 chats the list starts at 720 - 20 - 90 = 610.
    const int top = options[OPT_HEIGHT].value - a.i(1) - 18 * get_cur_num_chats();
    draw_chats(a.i(0), top, false);
}

static int draw_chat_input(lua_State *)
{
    return 0;
}

// ---- 3D

static const double ZERO3[3] = {0, 0, 0};

static void euler_rotation(lua_State *L, int first, dMatrix3 R)
{
    // Scripts give the angles in degrees, while dRFromEulerAngles takes radians: 90 becomes about
    // 1.571.
    const double k = M_PI / 180.0;
    dRFromEulerAngles(R, luaL_checknumber(L, first) * k, luaL_checknumber(L, first + 1) * k,
                      luaL_checknumber(L, first + 2) * k);
}

// A rotation table's keys r0..r11 fill the 3x4 matrix row by row; any
// other value leaves the identity.
static void table_rotation(lua_State *L, int idx, dMatrix3 R)
{
    // The identity is set first because a missing or non-table argument returns straight after,
    // and R must hold a usable rotation by then.
    dRSetIdentity(R);
    if (!lua_istable(L, idx))
        return;
    for (int k = 0; k < 12; k++) {
        char key[8];
        snprintf(key, sizeof key, "r%d", k);
        lua_getfield(L, idx, key);
        // Once a table is given, a key that is absent or not a number becomes 0, not its identity
        // value, so an empty table gives an all-zero matrix. ODE pads each row to four entries, so
        // r3, r7 and r11 are the padding.
        R[k] = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
        // Each value must be popped again: shape_texture runs after this and uses lua_gettop to
        // tell whether a texture id was passed.
        lua_pop(L, 1);
    }
}

// false when a texture id names no texture: then nothing is drawn.
static bool shape_texture(lua_State *L, int idx, Texture2 **tex, int *mode)
{
    *tex = nullptr;
    *mode = 0;
    // A call without a texture argument is valid: the shape is drawn with a null texture and mode
    // 0. That differs from the false below, which drops the whole shape.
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

// Every sphere, box and capsule passes this entry to the renderer next to the texture the script
// chose.
static Texture2 *second_texture()
{
    return textures[8].texture;
}

static bool in_viewport()
{
    // A missing script host counts as being outside the viewport. The answer selects the Ortho
    // variants of the shape and model calls and decides whether set_viewport is allowed.
    DIRodAvoruvo *host = get_lua_wrapper();
    return host && host->get_in_viewport();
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
    // The angles are used only when all three are there. For a sphere first is 5, so 4 arguments
    // leave the identity and 7 or 8 read the angles from 5 to 7.
    if (lua_gettop(L) >= first + 2)
        euler_rotation(L, first, R);
}

// What a sphere, box or capsule call gives: the position, its sizes (a
// radius; three sides; a length and a radius), the rotation and the texture.
struct ShapeArgs {
    // Filled by read_shape, and complete only when it returns true. Of size, only the first nsize
    // entries are set: one for a sphere, two for a capsule, three for a box.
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
    api_numbers(L, 1, a->pos, 3);
    api_numbers(L, 4, a->size, nsize);
    // The rotation follows three position numbers and nsize sizes: argument 5 for a sphere, 6 for
    // a capsule, 7 for a box.
    const int rot = 4 + nsize;
    shape_rotation(L, rot, table, a->R);
    // A rotation table takes one argument and Euler angles take three, so a sphere's texture id is
    // argument 6 in the _m form and argument 8 in the other.
    return shape_texture(L, table ? rot + 1 : rot + 3, &a->tex, &a->mode);
}

// Without a renderer (no window) the shapes are not drawn.
static void sphere(const double *pos, const dMatrix3 R, float radius, int mode, Texture2 *tex)
{
    if (!render)
        return;
    // Inside the viewport hook the Ortho variant is used, elsewhere the Env variant; both get the
    // same position, rotation, textures and effect.
    if (in_viewport())
        dsDrawSphereDOrtho(pos, ZERO3, ZERO3, R, radius, mode, tex, second_texture(), 0,
                           lua_effect);
    else
        dsDrawSphereEnvD(pos, ZERO3, ZERO3, R, radius, mode, tex, second_texture(), false,
                         lua_effect);
}

static void box(const double *pos, const dMatrix3 R, const double *sides, int mode, Texture2 *tex)
{
    if (!render)
        return;
    if (in_viewport())
        dsDrawBoxDOrtho(pos, ZERO3, ZERO3, R, sides, mode, tex, second_texture(), lua_effect);
    else
        dsDrawBoxEnvD(pos, ZERO3, ZERO3, R, sides, mode, tex, second_texture(), false, lua_effect);
}

static void capsule(const double *pos, const dMatrix3 R, float length, float radius, int mode,
                    Texture2 *tex)
{
    if (!render)
        return;
    if (in_viewport())
        dsDrawCappedCylinderDOrtho(pos, ZERO3, ZERO3, R, length, radius, mode, tex,
                                   second_texture(), lua_effect);
    else
        dsDrawCappedCylinderEnvD(pos, ZERO3, ZERO3, R, length, radius, mode, tex, second_texture(),
                                 false, lua_effect);
}

template <bool table> static int sphere_call(lua_State *L)
{
    // The arguments are read and checked in full before sphere looks at render, so script errors
    // do not depend on a window being open.
    ShapeArgs a;
    if (read_shape(L, 1, table, &a))
        sphere(a.pos, a.R, (float)a.size[0], a.mode, a.tex);
    return 0;
}

template <bool table> static int box_call(lua_State *L)
{
    ShapeArgs a;
    if (read_shape(L, 3, table, &a))
        box(a.pos, a.R, a.size, a.mode, a.tex);
    return 0;
}

template <bool table> static int capsule_call(lua_State *L)
{
    // The script passes the length before the radius, and size keeps that order: size[0] is the
    // length and size[1] the radius.
    ShapeArgs a;
    if (read_shape(L, 2, table, &a))
        capsule(a.pos, a.R, (float)a.size[0], (float)a.size[1], a.mode, a.tex);
    return 0;
}

static void model(int id, const double *pos, const dMatrix3 R, const double *scale)
{
    if (!render)
        return;
    if (in_viewport())
        dsDrawBoxLuaModelDOrtho(id, pos, ZERO3, ZERO3, R, scale, 2, false, lua_effect);
    else
        dsDrawBoxLuaModelD(id, pos, ZERO3, ZERO3, R, scale, 2, false, lua_effect);
}

static bool model_slot(int id)
{
    // Accepts ids 0 to 127. Loading, drawing and unloading all go through this test, so it must
    // change together with the model table's size.
    return id >= 0 && id < 128;
}

// The slots are a fixed table: other ids draw nothing.
template <bool table> static int obj_call(lua_State *L)
{
    const int id = luaL_checkinteger(L, 1);
    double pos[3], scale[3];
    api_numbers(L, 2, pos, 3);
    api_numbers(L, 5, scale, 3);
    dMatrix3 R;
    // Seven arguments give no rotation in either form. The eighth is the table of draw_obj_m or
    // the first of three angles of draw_obj.
    shape_rotation(L, 8, table, R);
    // Tested after all the arguments are read, so a wrong type is still reported when the id is
    // out of range.
    if (model_slot(id))
        model(id, pos, R, scale);
    return 0;
}

static void line_3d(const DrawArgs &a)
{
    // The two points take places 0 to 2 and 3 to 5 of v, which leaves the width at 6. These are
    // 'n' numbers, so "highdpi" does not scale them.
    float from[3], to[3];
    a.point(0, from);
    a.point(3, to);
    dsDrawLineD(from, to, a.f(6));
}

static void triangle(const DrawArgs &a)
{
    float p[3], q[3], r[3];
    a.point(0, p);
    a.point(3, q);
    a.point(6, r);
    dsDrawTri(p, q, r);
}

static void disk_3d(const DrawArgs &a)
{
    float p[3];
    a.point(0, p);
    glBindTexture(GL_TEXTURE_2D, 0);
    dsDrawDisk3d(p, a.f(3), a.f(4), a.i(5), a.i(6), a.f(7), a.f(8), a.i(9));
}

static void text_3d(const DrawArgs &a)
{
    // The text is handed over as the script's own UTF-8 string, which is why its row uses 's' and
    // not 't'. The font id is read as 'i', so it is required and lua_font does not shift it.
    print_ttf_3d_bb(a.i(8), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), (float)a.i(7),
                    a.string);
}

static int draw_kavo_api(lua_State *L)
{
    const float x = (float)luaL_checknumber(L, 1), y = (float)luaL_checknumber(L, 2);
    const float z = (float)luaL_checknumber(L, 3);
    if (render)
        draw_kavo(x, y, z);
    return 0;
}

// ---- Drawing state, textures and models

static int set_color(lua_State *L)
{
    float c[4];
    api_numbers(L, 1, c, 4);
    if (render)
        dsSetColorAlpha(c[0], c[1], c[2], c[3]);
    return 0;
}

static int set_draw_effect(lua_State *L)
{
    const int n = lua_gettop(L);
    // The type is a set of bits: 1 for cel shading, 2 for the glow, 4 for the pixel size with
    // dithering. Type 5 with a pixel size of 3 turns on cel shading and pixels of 3 and leaves the
    // glow at 0.
    const int type = luaL_checkinteger(L, 1);
    if (type < 0)
        print_debug(L, "effect type cannot be negative");
    int glow_color = n >= 2 ? luaL_checkinteger(L, 2) : 0;
    int glow_intensity = n >= 3 ? luaL_checkinteger(L, 3) : 0;
    int pixel_size = n >= 4 ? luaL_checkinteger(L, 4) : 0;
    // Values out of range are replaced, not refused: an unknown colour becomes colour 0, and
    // negative sizes become 0. Only a negative type is reported.
    if (glow_color < 0 || glow_color >= NUM_COLORS)
        glow_color = 0;
    if (glow_intensity < 0)
        glow_intensity = 0;
    if (pixel_size < 0)
        pixel_size = 0;
    // The old effect is freed only after every argument has been read. A Lua error raised above
    // thus leaves the former effect in force, and nothing allocated is lost to the long jump.
    free_lua_effect();
    lua_effect = new RENDEREFFECTS();
    lua_effect->celShaded = type & 1;
    lua_effect->fresnelGlow = (type & 2) ? (float)glow_intensity : 0.0f;
    // The effect keeps the pointer that get_color3f returns, not a copy of the colour. The const
    // is cast away only to fit the field's type.
    lua_effect->fresnelGlowColor = const_cast<float *>(get_color3f(glow_color));
    lua_effect->pixelSize = (type & 4) ? (float)pixel_size : 0.0f;
    // Dithering follows the pixel size: bit 4 with a size of 0 turns on neither.
    lua_effect->dithering = lua_effect->pixelSize != 0 ? 1 : 0;
    return 0;
}

static int set_viewport(lua_State *L)
{
    if (!in_viewport())
        print_debug(L, "Usage: set_viewport( number pos_x, number pos_y, number size_x, number "
                       "size_y) in draw_viewport hook only");
    // All four values are scaled before y and h are added, so the sum is in window pixels. With
    // "highdpi" off, y 100 and height 50 pass 150 as the bottom edge.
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
    const char *name = luaL_checkstring(L, 1);
    const char *folder = "data/script/";
    // The longer prefix is tested first, because "../../" also begins with "../". So
    // "../../a/b.tga" gives "a/b.tga", "../b.tga" gives "data/b.tga" and "b.tga" gives
    // "data/script/b.tga".
    if (strncmp(name, "../../", 6) == 0) {
        folder = "";
        name += 6;
    } else if (strncmp(name, "../", 3) == 0) {
        folder = "data/";
        name += 3;
    }
    // Judges what is left after the prefix was cut off, since the prefix itself has already chosen
    // the folder. A refused name returns -1, the same as a failed load.
    if (!path_is_safe(name, false)) {
        lua_pushinteger(L, -1);
        return 1;
    }
    char path[512];
    snprintf(path, sizeof path, "%s%s", folder, name);
    TexMan *tm = get_tex_man();
    const int slot = tm ? tm->load_texture(path) : -1;
    // A slot of 0 or more can only come from an existing manager, so tm is not null when it is
    // used here.
    Texture2 *t = slot >= 0 ? tm->get_texture(slot) : nullptr;
    // A slot alone is not enough: the script gets it only if the texture really loaded, otherwise
    // -1.
    lua_pushinteger(L, t && t->isLoaded() ? slot : -1);
    return 1;
}

static int unload_texture(lua_State *L)
{
    const int id = int_of(luaL_checknumber(L, 1));
    // Without a texture manager the call does nothing.
    if (TexMan *tm = get_tex_man())
        tm->unload_texture(id);
    return 0;
}

static int load_obj(lua_State *L)
{
    const int id = luaL_checkinteger(L, 1);
    const char *name = luaL_checkstring(L, 2);
    // Names are taken under data/script only; unlike load_texture, no "../" prefix is cut off
    // before the check. A bad slot or a refused name returns false rather than raising an error.
    if (!model_slot(id) || !path_is_safe(name, false)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    char path[512];
    snprintf(path, sizeof path, "data/script/%s", name);
    // dsLoadLuaobjModel returns 0 for success, so the comparison turns it into true for the
    // script.
    lua_pushboolean(L, dsLoadLuaobjModel(id, path) == 0);
    return 1;
}

static int unload_obj(lua_State *L)
{
    const int id = luaL_checkinteger(L, 1);
    if (model_slot(id))
        dsUnloadLuaobjModel(id);
    return 0;
}

// The drawing calls that the reader serves.
// clang-format off
static const DrawCall draw_calls[] = {
    {"draw_line", at_least(5), "Usage: draw_line(number pos1_x, number pos1_y,number pos2_x, number pos2_y, number width)", "ppppp", line_2d},
    {"draw_disk", at_least(9), "Usage: draw_disk(number pos_x, number pos_y, number inner, number outer, integer slices, integer loops, number start, number sweep, integer blend)", "ppppiinni", disk_2d},
    {"draw_text", at_least(3), "Usage: draw_text(string text, number pos_x, number pos_y [, integer font_type])", "tppf", text_2d},
    {"draw_right_text", at_least(3), "Usage: draw_right_text(string text, number pos_x, number pos_y [, integer font_type])", "tppf", right_text},
    {"draw_centered_text", at_least(2), "Usage: draw_centered_text(string text, number pos_y [, integer font_type])", "tpf", centered_text},
    {"draw_text_angle_scale", at_least(5), "Usage: draw_text_angle_scale(string text, number pos_x, number pos_y, number angle, number scale [, integer font_type])", "tppnnf", text_angle_scale},
    {"draw_boxed_text", at_least(6), "Usage: draw_boxed_text(string text, number pos_x, number pos_y, number box_width, number box_height, number line_height[, integer font_type])", "tpppppf", boxed_text},
    {"draw_chat_messages", at_least(2), "Usage: draw_chat_messages(number pos_x, number pos_y)", "pp", chat_messages},
    {"draw_line_3d", at_least(7), "Usage: draw_line_3d(number pos1_x, number pos1_y, number pos1_z, number pos2_x, number pos2_y, number pos2_z, number width)", "nnnnnnn", line_3d},
    {"draw_triangle", at_least(9), "Usage: draw_triangle(number pos_x1, number pos_y1, number pos_z1,number pos_x2, number pos_y2, number pos_z2, number pos_x3, number pos_y3, number pos_z3)", "nnnnnnnnn", triangle},
    {"draw_disk_3d", at_least(10), "Usage: draw_disk_3d(number pos_x, number pos_y, number pos_z, number inner, number outer, integer slices, integer loops, number start, number sweep, integer blend)", "nnnnniinni", disk_3d},
    {"draw_text_3d", exactly(9), "Usage: draw_text_3d(string text, number x, number y, number z, number ax, number ay, number az, integer size, integer font_type)", "snnnnnnii", text_3d},
};
// clang-format on

void register_draw_calls(lua_State *L)
{
    // The loop variable must stay a reference: register_api_closure stores the row's address, and
    // draw_call reads it on every later call. The address of a static row stays valid, that of a
    // loop copy would not.
    for (const DrawCall &c : draw_calls)
        register_api_closure(L, c.name, draw_call, &c);
}

// clang-format off
const ApiRow api_draw_functions[] = {
    {"draw_quad", draw_quad, at_least(4), "Usage: draw_quad(number pos_x, number pos_y, number width, number height [, integer texture_id, integer patterned, integer r, integer g, integer b, integer a])"},
    {"get_string_length", get_string_length, at_least(2), "Usage: get_string_length(string message, number font[, bool raw])"},
    {"draw_chat_input", draw_chat_input},
    {"draw_sphere", sphere_call<false>, one_of(4, 7, 8), "Usage: draw_sphere( number pos_x, number pos_y, number pos_z, number radius [, number rotation_x, rotation_y, rotation_z, integer texture_id])"},
    {"draw_sphere_m", sphere_call<true>, between(4, 6), "Usage: draw_sphere_m( number pos_x, number pos_y, number pos_z, number radius, table matrix_rot [, integer texture_id])"},
    {"draw_box", box_call<false>, one_of(6, 9, 10), "Usage: draw_box( number pos_x, number pos_y, number pos_z, number size_x, number size_y, number size_z, number rotation_x, rotation_y, rotation_z [, integer texture_id])"},
    {"draw_box_m", box_call<true>, between(6, 8), "Usage: draw_box_m( number pos_x, number pos_y, number pos_z, number size_x, number size_y, number size_z, table matrix_rot [, integer texture_id])"},
    {"draw_capsule", capsule_call<false>, one_of(5, 8, 9), "Usage: draw_capsule( number pos_x, number pos_y, number pos_z, number height, number radius, number rotation_x, rotation_y, rotation_z [, integer texture_id])"},
    {"draw_capsule_m", capsule_call<true>, between(5, 7), "Usage: draw_capsule_m( number pos_x, number pos_y, number pos_z, number height, number radius, table matrix_rot [, integer texture_id])"},
    {"draw_obj", obj_call<false>, one_of(7, 10), "Usage: draw_obj(integer objId, number pos_x, number pos_y, number pos_z, number size_x, number size_y, number size_z, number rotation_x, rotation_y, rotation_z)"},
    {"draw_obj_m", obj_call<true>, one_of(7, 8), "Usage: draw_obj_m(integer objId, number pos_x, number pos_y, number pos_z, number size_x, number size_y, number size_z, table matrix_rot"},
    {"draw_kavo", draw_kavo_api, at_least(3), "Usage: draw_kavo(number pos_x, number pos_y, number pos_z)"},
    {"set_color", set_color, at_least(4), "Usage: set_color(number red, number green, number blue, number alpha)"},
    {"set_draw_effect", set_draw_effect, at_least(1), "Usage: set_draw_effect(integer effect_type[, integer glow_color, integer glow_intensity, integer dither_pixel_size]"},
    {"set_viewport", set_viewport, at_least(4), "Usage: set_viewport( number pos_x, number pos_y, number size_x, number size_y)"},
    {"load_texture", load_texture, at_least(1), "Usage: texid = load_texture(string texture_name)"},
    {"unload_texture", unload_texture, at_least(1), "Usage: unload_texture(texture id)"},
    {"load_obj", load_obj, at_least(2), "Usage: result = load_obj(integer objId, string obj_name)"},
    {"unload_obj", unload_obj, at_least(1), "Usage: unload_obj(integer objId)"},
    {nullptr, nullptr},
};
// clang-format on
