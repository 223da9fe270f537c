// A player's item record. Each player row holds one; the match code only
// holds it and zero-fills it with the row.
#pragma once

#include <cstdint>

// One 3D object item (on a body part, a joint, the floor or the belt).
struct custom_obj_t {
    int32_t enabled;
    int32_t extra;
    int32_t colorid;
    float alpha;
    int32_t textured;
    int32_t dynamic;
    int32_t partless; // the body part or joint under the object is not drawn
    int32_t shading;
    int32_t extra2;
};

// One body effect slot; type bits 1 cel shading, 2 fresnel glow, 4
// dithering.
struct custom_effect_t {
    int32_t active;
    int32_t type;
    int32_t glow_color;
    int32_t glow_intensity;
    int32_t dither_pixel_size;
};

// Colours are palette ids 0..139, 0 meaning none. The item readers fill
// the record; these are the fields the figure drawing reads, the others
// arrive with the readers.
struct custom_t {
    int32_t changed;
    int32_t blood_color;
    int32_t force_colors[21];
    int32_t relax_colors[21];
    int32_t replay_colors[21];
    int32_t body_colors[21];
    int32_t ghost_color;
    int32_t item_color_15; // grab points
    int32_t bleed_color;   // tint of damaged parts
    custom_obj_t objs[23]; // body parts 0..20, left (21) and right (22) grab
    custom_obj_t obj_joints[20];
    custom_obj_t obj_floors[4];
    custom_obj_t obj_belt;
    custom_obj_t obj_flag; // extra2: the flag's cell in the flag atlas
    custom_obj_t obj_usergroup;
    custom_effect_t effects[4];
};

// ---- Deferred records: item lines from servers and replays land here

// The deferred record of player slot 0..3; null for any other slot.
custom_t *get_custom_deferred(int player);
// Zero-fills the four deferred records.
void clear_custom_deferred();
// Zero-fills the deferred records and the records of player slots 0..3.
void clear_customs();

// ---- Item line readers (the payload after the first semicolon)

void parse_bodcol_str(const char *payload, custom_t *record);
void parse_gradcol1_str(const char *payload, custom_t *record);
void parse_gradcol2_str(const char *payload, custom_t *record);
void parse_trailcol_str(const char *payload, custom_t *record);
void parse_item_str(const char *payload, custom_t *record);
void parse_decal_str(const char *payload, custom_t *record);
void parse_text_str(const char *payload, custom_t *record);
