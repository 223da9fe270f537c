// The colour palette: the 140 named colours players choose from, the 18
// text and message colours that world shaders restyle, and the helpers
// that read, mix, pack and draw with them. Ids and rows are not checked
// here: callers validate the ids they take from outside (0..139).
#pragma once

struct VECTOR;

#define NUM_COLORS 140
#define NUM_GAMECOLORS 18

// One palette row. Components may exceed 1 (over-bright colours); the
// alpha column is 0 everywhere and nothing reads it.
struct color_t {
    int id;
    const char *name;
    const char *game_name; // null: shown under its name
    float rgba[4];
};

// Row index = id; then an end row {NUM_COLORS, null, null, 0}.
extern const color_t colors[NUM_COLORS + 1];
// The text and message colours, ids and names of colors 77..94.
extern color_t gamecolors[NUM_GAMECOLORS];

// ---- Reading

void get_color(int id, float rgb[3]);
// As get_color, for fallback when id is 0 (none).
void get_color_default(int id, int fallback, float rgb[3]);
// The row's r, g, b, read-only.
const float *get_color3f(int id);
// Components above 1 become 1.
void get_color_normalized(int id, float rgb[3]);
// Names and game names are at most 18 characters.
void get_color_name(int id, char *dst);
// The game name, or the name when the row has none.
void get_color_gamename(int id, char *dst);

// ---- The current drawing colour

void set_color(int id); // alpha 1
void set_color_alpha(int id, float alpha);
void set_color_keep_alpha(int id);
void set_gamecolor(int row);
void set_gamecolor_alpha(int row, float alpha);
void set_gamecolor_keep_alpha(int row);
// As set_color and set_color_alpha, for fallback when id is 0.
void set_valid_color(int id, int fallback);
void set_valid_color_alpha(int id, int fallback, float alpha);
void set_color3(const float rgb[3]);
void set_color4(const float rgba[4]);

// ---- Mixing

// c = c * (1 - amount) + B * amount with B the colour id, pure red for 0.
void add_blood_to_color(int id, float rgb[3], float amount);
// out = b * (1 - t) + a * t; a itself when t > 1.
void mix_color(const float a[3], const float b[3], float t, float out[3]);

// ---- Packing (each channel held to 0..1 first)

// Bytes r, g, b, a in this order in memory, each int(c * 255.99).
void convertColor(const float rgba[4], unsigned *out);
// int(c * 255) per channel, red in the low byte.
unsigned convertcolor(VECTOR v);
long getlongcolor(const float rgba[4]);
long getlongcolor_noalpha(const float rgb[3]);
