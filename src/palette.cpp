/*
 * Holds the constant palette and a writable copy of its text and message rows, and turns colours
 * into components, packed integers or the current drawing colour. The copy is filled once during
 * static initialisation; after that the gamecolor setters read it at each call, so a restyled row
 * shows the next time it is set. Drawing helpers end in one of two drawstuff calls, one taking an
 * alpha and one without. Palette alpha is not used for drawing by id: it comes from the caller, is
 * 1, or is left alone. Over-bright components pass through reading, mixing and drawing unchanged,
 * except in get_color_normalized, while the packing functions clamp them first.
 */
#include "palette.h"

#include <cstring>

#include "drawstuff.h"

// Lookups index this table directly, so a row must sit at the position of its id, and a new colour
// needs NUM_COLORS raised with it. Rows 77 to 94 must also stay together, because gamecolors is
// copied from that block. The end row has a null name and is not a valid id for the name
// functions.
const color_t colors[NUM_COLORS + 1] = {
    {0, "none", nullptr, {1.0f, 1.0f, 1.0f, 0.0f}},
    {1, "white", nullptr, {1.0f, 1.0f, 1.0f, 0.0f}},
    {2, "red", nullptr, {1.0f, 0.0f, 0.0f, 0.0f}},
    {3, "dark_red", nullptr, {0.58f, 0.0f, 0.0f, 0.0f}},
    {4, "blue", "vortex", {0.0f, 0.0f, 1.0f, 0.0f}},
    {5, "dark_blue", nullptr, {0.16f, 0.66f, 0.86f, 0.0f}},
    {6, "purple", nullptr, {1.0f, 0.0f, 1.0f, 0.0f}},
    {7, "black", nullptr, {0.01f, 0.01f, 0.01f, 0.0f}},
    {8, "grey", nullptr, {0.5f, 0.5f, 0.5f, 0.0f}},
    {9, "yellow", "static", {1.0f, 1.0f, 0.0f, 0.0f}},
    {10, "green", "spring", {0.0f, 1.0f, 0.0f, 0.0f}},
    {11, "neptune", nullptr, {0.2f, 0.6f, 1.0f, 0.0f}},
    {12, "ecto", nullptr, {0.2f, 1.0f, 0.6f, 0.0f}},
    {13, "spring", nullptr, {0.6f, 1.0f, 0.2f, 0.0f}},
    {14, "violet", nullptr, {0.6f, 0.2f, 1.0f, 0.0f}},
    {15, "pink", nullptr, {1.0f, 0.2f, 0.6f, 0.0f}},
    {16, "orange", "copper", {1.0f, 0.73f, 0.15f, 0.0f}},
    {17, "skin", nullptr, {0.95f, 0.8f, 0.8f, 0.0f}},
    {18, "light_orange", nullptr, {1.0f, 0.9f, 0.3f, 0.0f}},
    {19, "brown", nullptr, {0.4f, 0.2f, 0.0f, 0.0f}},
    {20, "blood", nullptr, {0.65f, 0.02f, 0.14f, 0.0f}},
    {21, "relax", "juryo", {0.93f, 0.75f, 0.65f, 0.0f}},
    {22, "relax_active", "aurora", {0.96f, 0.89f, 0.97f, 0.0f}},
    {23, "hold", nullptr, {0.85f, 0.28f, 0.0f, 0.0f}},
    {24, "hold_active", nullptr, {0.88f, 0.52f, 0.32f, 0.0f}},
    {25, "fracture", nullptr, {0.5f, 0.5f, 1.0f, 0.0f}},
    {26, "acid", nullptr, {0.7f, 1.1f, 0.1f, 0.0f}},
    {27, "amethyst", nullptr, {1.0f, 0.2f, 0.95f, 0.0f}},
    {28, "aqua", nullptr, {0.0f, 0.5f, 1.0f, 0.0f}},
    {29, "bronze", nullptr, {0.8f, 0.4f, 0.2f, 0.0f}},
    {30, "demon", nullptr, {0.2f, 0.2f, 0.2f, 0.0f}},
    {31, "dragon", nullptr, {1.0f, 0.2f, 0.9f, 0.0f}},
    {32, "elf", nullptr, {0.6f, 0.0f, 0.9f, 0.0f}},
    {33, "gold", nullptr, {1.3f, 1.0f, 0.3f, 0.0f}},
    {34, "marine", nullptr, {0.2f, 0.2f, 0.9f, 0.0f}},
    {35, "noxious", nullptr, {1.5f, 0.8f, 0.3f, 0.0f}},
    {36, "orc", nullptr, {0.0f, 0.5f, 0.1f, 0.0f}},
    {37, "quicksilver", nullptr, {0.8f, 0.8f, 0.8f, 0.0f}},
    {38, "radioactive", nullptr, {0.3f, 1.4f, 1.0f, 0.0f}},
    {39, "sapphire", nullptr, {0.6f, 0.9f, 1.2f, 0.0f}},
    {40, "toxic", nullptr, {0.3f, 1.5f, 0.3f, 0.0f}},
    {41, "vampire", nullptr, {1.0f, 0.0f, 0.0f, 0.0f}},
    {42, "chronos", nullptr, {1.4f, 0.8f, 0.8f, 0.0f}},
    {43, "gaia", nullptr, {0.55f, 0.45f, 0.65f, 0.0f}},
    {44, "gladiator", nullptr, {0.75f, 0.65f, 0.5f, 0.0f}},
    {45, "hydra", nullptr, {0.7f, 0.3f, 0.3f, 0.0f}},
    {46, "pharos", nullptr, {0.9f, 1.08f, 1.4f, 0.0f}},
    {47, "sphinx", nullptr, {1.2f, 1.0f, 0.5f, 0.0f}},
    {48, "titan", nullptr, {0.5f, 0.7f, 0.55f, 0.0f}},
    {49, "typhon", nullptr, {0.65f, 1.0f, 1.0f, 0.0f}},
    {50, "pure", nullptr, {1.3f, 1.3f, 1.3f, 0.0f}},
    {51, "boreal", nullptr, {0.157f, 0.686f, 0.05f, 0.0f}},
    {52, "wildfire", nullptr, {1.0f, 0.2f, 0.0f, 0.0f}},
    {53, "blossom", nullptr, {0.988f, 0.584f, 0.996f, 0.0f}},
    {54, "tesla", nullptr, {0.298f, 0.0f, 0.77f, 0.0f}},
    {55, "hawk", nullptr, {0.31f, 0.39f, 0.47f, 0.0f}},
    {56, "deepblue", nullptr, {0.0f, 0.0f, 0.2f, 0.0f}},
    {57, "garnet", "crimson", {0.78f, 0.0f, 0.24f, 0.0f}},
    {58, "hotpink", "raptor", {1.0f, 0.05f, 0.56f, 0.0f}},
    {59, "darkcerulean", "plasma", {0.44f, 0.41f, 1.0f, 0.0f}},
    {60, "lightpink", nullptr, {1.0f, 0.61f, 0.89f, 0.0f}},
    {61, "pumpkin", "amber", {1.0f, 0.46f, 0.09f, 0.0f}},
    {62, "azurite", nullptr, {0.12f, 0.21f, 0.3f, 0.0f}},
    {63, "ivory", nullptr, {0.72f, 0.76f, 0.99f, 0.0f}},
    {64, "parrot", "viridian", {0.16f, 0.63f, 0.61f, 0.0f}},
    {65, "shaman", nullptr, {0.39f, 0.0f, 0.0f, 0.0f}},
    {66, "sakura", nullptr, {1.0f, 0.83f, 0.85f, 0.0f}},
    {67, "peach", nullptr, {0.87f, 0.44f, 0.44f, 0.0f}},
    {68, "flame", nullptr, {0.72f, 0.0f, 0.0f, 0.0f}},
    {69, "deep", "onyx", {0.09f, 0.09f, 0.09f, 0.0f}},
    {70, "ruby", nullptr, {0.67f, 0.0f, 0.0f, 0.0f}},
    {71, "crimson", "supernova", {1.39f, 0.0f, 0.0f, 0.0f}},
    {72, "nova", nullptr, {0.98f, 0.74f, 0.21f, 0.0f}},
    {73, "maroon", nullptr, {0.64f, 0.01f, 0.01f, 0.0f}},
    {74, "coral", nullptr, {0.17f, 0.58f, 0.86f, 0.0f}},
    {75, "indigo", "adamantium", {0.18f, 0.58f, 0.73f, 0.0f}},
    {76, "sangria", nullptr, {0.68f, 0.0f, 0.0f, 0.0f}},
    {77, "text", nullptr, {0.01f, 0.01f, 0.01f, 0.0f}},
    {78, "text_bg", nullptr, {1.0f, 1.0f, 1.0f, 0.0f}},
    {79, "text_sel", nullptr, {0.16f, 0.66f, 0.86f, 0.0f}},
    {80, "text_disabled", nullptr, {0.5f, 0.5f, 0.5f, 0.0f}},
    {81, "menu_text", nullptr, {0.01f, 0.01f, 0.01f, 0.0f}},
    {82, "menu_text_bg", nullptr, {1.0f, 1.0f, 1.0f, 0.0f}},
    {83, "menu_text_sel", nullptr, {0.16f, 0.66f, 0.86f, 0.0f}},
    {84, "menu_text_disabled", nullptr, {0.5f, 0.5f, 0.5f, 0.0f}},
    {85, "msg_notype", "void", {0.01f, 0.01f, 0.01f, 0.0f}},
    {86, "msg_whisper", "imperial", {0.0f, 0.09f, 0.518f, 0.0f}},
    {87, "msg_server", "platinum", {0.5f, 0.5f, 0.5f, 0.0f}},
    {88, "msg_urlserver", nullptr, {0.0f, 0.0f, 1.0f, 0.0f}},
    {89, "msg_ingame", "cobra", {0.58f, 0.0f, 0.0f, 0.0f}},
    {90, "msg_gamurl", nullptr, {0.0f, 0.0f, 1.0f, 0.0f}},
    {91, "msg_user", nullptr, {0.01f, 0.01f, 0.01f, 0.0f}},
    {92, "msg_player", "beetle", {0.4f, 0.2f, 0.0f, 0.0f}},
    {93, "msg_url", nullptr, {0.16f, 0.66f, 0.86f, 0.0f}},
    {94, "msg_urlsel", nullptr, {1.0f, 0.0f, 1.0f, 0.0f}},
    {95, "opal", "hunter", {0.0f, 0.09f, 0.0f, 0.0f}},
    {96, "void", nullptr, {0.0f, 0.0f, 0.0f, 0.0f}},
    {97, "antiquewhite2", "ivory", {0.933f, 0.8745f, 0.8f, 0.0f}},
    {98, "cadetblue3", nullptr, {0.438f, 0.773f, 0.804f, 0.0f}},
    {99, "chocolate", nullptr, {0.823f, 0.412f, 0.118f, 0.0f}},
    {100, "darkgoldenrod4", "old gold", {0.545f, 0.396f, 0.031f, 0.0f}},
    {101, "darkolivegreen", "camo", {0.333f, 0.4196f, 0.184f, 0.0f}},
    {102, "darkslateblue", "magnetite", {0.282f, 0.239f, 0.545f, 0.0f}},
    {103, "darkseagreen1", nullptr, {0.561f, 0.737f, 0.561f, 0.0f}},
    {104, "darkslategrey", "vulcan", {0.184f, 0.31f, 0.31f, 0.0f}},
    {105, "deeppink3", "hot pink", {0.84f, 0.063f, 0.463f, 0.0f}},
    {106, "dodgerblue4", "raider", {0.063f, 0.306f, 0.545f, 0.0f}},
    {107, "hotpink4", "tyrian", {0.545f, 0.227f, 0.384f, 0.0f}},
    {108, "lemonchiffon4", "kevlar", {0.545f, 0.537f, 0.439f, 0.0f}},
    {109, "lightblue3", "maya", {0.678f, 0.847f, 0.902f, 0.0f}},
    {110, "midnightblue", "alpha imperial", {0.098f, 0.098f, 0.439f, 0.0f}},
    {111, "palevioletred4", nullptr, {0.86f, 0.439f, 0.576f, 0.0f}},
    {112, "violetred4", nullptr, {0.816f, 0.125f, 0.565f, 0.0f}},
    {113, "purple4", "demolition", {0.333f, 0.102f, 0.545f, 0.0f}},
    {114, "mediumorchid4", "persia", {0.729f, 0.333f, 0.8275f, 0.0f}},
    {115, "magenta4", "velvet", {0.545f, 0.0f, 0.545f, 0.0f}},
    {116, "mediumpurple3", "warrior", {0.537f, 0.408f, 0.804f, 0.0f}},
    {117, "thistle4", nullptr, {0.86f, 0.561f, 0.847f, 0.0f}},
    {118, "firebrick3", "mysterio", {0.804f, 0.149f, 0.149f, 0.0f}},
    {119, "aquamarine", nullptr, {0.498f, 1.0f, 0.831f, 0.0f}},
    {120, "burlywood4", "superfly", {0.871f, 0.722f, 0.529f, 0.0f}},
    {121, "lightpink4", "knox", {0.545f, 0.373f, 0.396f, 0.0f}},
    {122, "mediumspringgreen", nullptr, {0.0f, 0.98f, 0.604f, 0.0f}},
    {123, "palegreen", "helios", {0.596f, 0.984f, 0.596f, 0.0f}},
    {124, "sgiolivedrab", "olive", {0.557f, 0.557f, 0.22f, 0.0f}},
    {125, "monochrome", "impure", {0.9176f, 0.9176f, 0.9176f, 0.0f}},
    {126, "omni", nullptr, {0.925f, 0.882f, 0.678f, 0.0f}},
    {127, "zeal", nullptr, {0.2549f, 0.239f, 0.0f, 0.0f}},
    {128, "magma", nullptr, {0.17647f, 0.0f, 0.0549f, 0.0f}},
    {129, "crusher", nullptr, {0.2078f, 0.1098f, 0.1098f, 0.0f}},
    {130, "superior", nullptr, {1.0f, 0.0f, 0.2f, 0.0f}},
    {131, "darkpurple", "astro", {0.1766f, 0.0745f, 0.1568f, 0.0f}},
    {132, "sakura2", "sakura", {1.2f, 0.5f, 1.5f, 0.0f}},
    {133, "mana", nullptr, {0.396f, 1.017f, 1.5f, 0.0f}},
    {134, "fossil", nullptr, {1.0f, 0.865f, 0.656f, 0.0f}},
    {135, "meteor", nullptr, {1.5f, 0.5f, 0.0f, 0.0f}},
    {136, "diamond", nullptr, {0.992f, 1.75f, 2.0f, 0.0f}},
    {137, "ivy", nullptr, {0.0f, 0.345f, 0.208f, 0.0f}},
    {138, "ruin", nullptr, {0.686f, 0.706f, 0.725f, 0.0f}},
    {139, "hera", nullptr, {1.91f, 0.569f, 0.635f, 0.0f}},
    {NUM_COLORS, nullptr, nullptr, {0.0f, 0.0f, 0.0f, 0.0f}},
};

// Restyled at run time by the world shader. They start as the palette's
// rows 77..94, but for msg_whisper, which starts black.
color_t gamecolors[NUM_GAMECOLORS];

namespace
{
// Distance between the two numberings: gamecolors row r starts as palette row 77 + r, so row 0 is
// "text" and row 17 is "msg_urlsel".
const int FIRST_GAMECOLOR = 77;

// The bool exists so that its initialiser runs the copy before main's code uses the colours. The
// palette consists of constants and is ready by then. Static initialisers in other source files
// have no fixed order relative to this one and could still see gamecolors as zeros.
const bool gamecolors_set = [] {
    for (int row = 0; row < NUM_GAMECOLORS; row++)
        gamecolors[row] = colors[FIRST_GAMECOLOR + row];
    // 86 - 77 = 9 is the msg_whisper row. Its copied dark blue is overwritten with zeros here,
    // while colors[86] keeps the blue.
    for (float &c : gamecolors[86 - FIRST_GAMECOLOR].rgba)
        c = 0.0f;
    return true;
}();

// Reads three floats, so both plain rgb arrays and the rgba of a table row can be passed; a fourth
// component is ignored.
void set_rgb_alpha(const float *c, float alpha)
{
    dsSetColorAlpha(c[0], c[1], c[2], alpha);
}

void set_rgb_keep_alpha(const float *c)
{
    dsSetColorKeepAlpha(c[0], c[1], c[2]);
}
} // namespace

// Copies the components unclamped, so a caller that needs 0..1 has to use get_color_normalized.
// For id 33 the red written is 1.3.
void get_color(int id, float rgb[3])
{
    rgb[0] = colors[id].rgba[0];
    rgb[1] = colors[id].rgba[1];
    rgb[2] = colors[id].rgba[2];
}

// Id 0 counts as "not chosen": (0, 2) gives red, (4, 2) gives blue. If fallback is 0 too, the
// result is row 0, which is white.
void get_color_default(int id, int fallback, float rgb[3])
{
    get_color(id ? id : fallback, rgb);
}

// The pointer leads into the static table, so it stays valid for the whole run and must not be
// freed.
const float *get_color3f(int id)
{
    return colors[id].rgba;
}

// Channels are cut one by one rather than scaled together, so the hue can shift: gold {1.3, 1.0,
// 0.3} becomes {1.0, 1.0, 0.3}. Only the upper bound is tested, which suffices because the table
// has no negative components.
void get_color_normalized(int id, float rgb[3])
{
    get_color(id, rgb);
    for (int i = 0; i < 3; i++)
        if (rgb[i] > 1.0f)
            rgb[i] = 1.0f;
}

// No length is passed, so dst needs room for the longest name plus its terminating zero: 19 bytes
// for "menu_text_disabled".
void get_color_name(int id, char *dst)
{
    strcpy(dst, colors[id].name);
}

// Id 4 gives "vortex" and id 2, with no game name, gives "red". The result does not identify a
// colour: ids 66 and 132 both give "sakura". The buffer needs the same room as for get_color_name.
void get_color_gamename(int id, char *dst)
{
    strcpy(dst, colors[id].game_name ? colors[id].game_name : colors[id].name);
}

// The opaque alpha is given explicitly because the table's own alpha column is 0.
void set_color(int id)
{
    set_color_alpha(id, 1.0f);
}

// Alpha is passed on unclamped, as are components above 1.
void set_color_alpha(int id, float alpha)
{
    set_rgb_alpha(colors[id].rgba, alpha);
}

void set_color_keep_alpha(int id)
{
    set_rgb_keep_alpha(colors[id].rgba);
}

// Takes a gamecolors row, 0 to 17, not a palette id: "msg_server" is row 10 here but id 87 in the
// palette.
void set_gamecolor(int row)
{
    set_gamecolor_alpha(row, 1.0f);
}

void set_gamecolor_alpha(int row, float alpha)
{
    set_rgb_alpha(gamecolors[row].rgba, alpha);
}

void set_gamecolor_keep_alpha(int row)
{
    set_rgb_keep_alpha(gamecolors[row].rgba);
}

// Drawing counterpart of get_color_default, with the same treatment of id 0.
void set_valid_color(int id, int fallback)
{
    set_color(id ? id : fallback);
}

void set_valid_color_alpha(int id, int fallback, float alpha)
{
    set_color_alpha(id ? id : fallback, alpha);
}

void set_color3(const float rgb[3])
{
    set_rgb_alpha(rgb, 1.0f);
}

// Unlike the setters that take an id, this one uses the fourth component. A palette row passed
// whole would therefore draw with alpha 0.
void set_color4(const float rgba[4])
{
    dsSetColorAlpha(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Amount 0 leaves rgb as it is and 1 replaces it; values outside that range are not held back.
// With id 0, {0.5, 0.5, 0.5} and amount 0.5 become {0.75, 0.25, 0.25}.
void add_blood_to_color(int id, float rgb[3], float amount)
{
    static const float pure_red[3] = {1.0f, 0.0f, 0.0f};
    // Row 0 of the palette is white, so looking it up would bleach the colour instead of reddening
    // it.
    const float *blood = id ? colors[id].rgba : pure_red;
    for (int i = 0; i < 3; i++)
        rgb[i] = rgb[i] * (1.0f - amount) + blood[i] * amount;
}

// The weight t belongs to a, the first colour: t = 0.25 with a channel of 1 in a and 0 in b gives
// 0.25, and t = 0 gives b. A negative t is not caught and extrapolates beyond b.
void mix_color(const float a[3], const float b[3], float t, float out[3])
{
    // Stops an overshoot past a: with a = 1 and b = 0, t = 1.5 would otherwise yield 1.5.
    if (t > 1.0f) {
        out[0] = a[0];
        out[1] = a[1];
        out[2] = a[2];
        return;
    }
    // Each component is read before it is written, so out may be the same array as a or b.
    for (int i = 0; i < 3; i++)
        out[i] = b[i] * (1.0f - t) + a[i] * t;
}

// Over-bright palette colours reach 2.0: held to 0..1 so that a channel
// neither wraps in its byte nor carries into the next one. NaN gives 0.
static float channel(float c)
{
    // The negated comparison is what catches NaN, since c <= 0 would be false for it. A NaN let
    // through would make the later conversion to int undefined.
    if (!(c > 0.0f))
        return 0.0f;
    return c > 1.0f ? 1.0f : c;
}

// Scaling by 255.99 lets values just under 1 reach the top byte: 0.999 gives 255, where a factor
// of 255 would give 254. The result can therefore differ by one from the other packers.
void convertColor(const float rgba[4], unsigned *out)
{
    // Writing byte by byte fixes the order in memory whatever the machine's byte order, whereas
    // the functions below fix the numeric value instead.
    unsigned char *bytes = (unsigned char *)out;
    for (int i = 0; i < 4; i++)
        bytes[i] = (unsigned char)(int)(channel(rgba[i]) * 255.99f);
}

// Truncates each channel, then places it by multiplication: (1, 0.5, 0) gives 255 + 127 * 256 =
// 32767. The top byte stays 0, and the largest sum, 16777215, fits an int.
unsigned convertcolor(VECTOR v)
{
    return (unsigned)((int)(channel(v.x) * 255) + (int)(channel(v.y) * 255) * 256 +
                      (int)(channel(v.z) * 255) * 65536);
}

// Puts alpha in the fourth byte above the colour: 0.25 adds 63 * 16777216. A row taken from the
// palette adds nothing, its alpha being 0.
long getlongcolor(const float rgba[4])
{
    return getlongcolor_noalpha(rgba) + (long)(int)(channel(rgba[3]) * 255) * 16777216L;
}

// Gives the same number as convertcolor for the same components. For orc {0, 0.5, 0.1} that is 127
// * 256 + 25 * 65536 = 1670912.
long getlongcolor_noalpha(const float rgb[3])
{
    return (long)(int)(channel(rgb[0]) * 255) + (long)(int)(channel(rgb[1]) * 255) * 256L +
           (long)(int)(channel(rgb[2]) * 255) * 65536L;
}
