// A player's item record. Each player row holds one; the match code only
// holds it and zero-fills it with the row.
#pragma once

#include <cstdint>
#include <string>

#include "custom_params.h"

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

// One comic-effect row of a player: may the word fire, in which colour,
// and is it drawn from the player's own texture.
struct custom_comicfx_t {
    int32_t enabled;
    int32_t color;
    int32_t custom_texture;
};

// A player's whole item set. Plain and zero-filled: zero is the default
// look. Colours are palette ids 0..139, 0 meaning none; the item line
// readers are the only writers.
struct custom_t {
    int32_t changed; // set by most lines: the record is worth saving
    int32_t blood_color;
    int32_t force_colors[21];
    int32_t relax_colors[21];
    int32_t replay_colors[21];
    int32_t body_colors[21];
    int32_t impact_color;
    int32_t item_value_7; // non-zero: the local custom text moves aside for the avatar
    int32_t ghost_color;
    int32_t text_color;
    int32_t timer_color;
    int32_t item_color_14;
    int32_t item_color_15; // grab points
    int32_t bleed_color;   // tint of damaged parts
    int32_t item_value_19;
    int32_t hair_color;
    int32_t belt;
    char decal_names[21][10];
    int32_t decal_values[21];
    int32_t grad_pri_colors[21];
    int32_t grad_sec_colors[21];
    int32_t timex_color;
    int32_t booster_colors[2];
    int32_t item_value_11;
    char text[256];
    char belt_name[256];
    int32_t item_value_17;
    int32_t trail_colors[4]; // left arm, right arm, left leg, right leg
    int32_t tex_body[21];    // 1: do not try the player's own texture
    int32_t bmap_body[21];
    int32_t tex_joint[20];
    int32_t bmap_joint[20];
    int32_t tex_trail[4];
    int32_t tex_ground; // 1: load the player's own texture
    int32_t tex_dq;
    int32_t tex_flame;
    int32_t has_icon;
    int32_t has_clan_icon;
    int32_t item_value_18;
    custom_flame_t flame_items[5];
    custom_hair_t hair_slots[16];
    custom_obj_t objs[23]; // body parts 0..20, left (21) and right (22) grab
    custom_obj_t obj_joints[20];
    custom_obj_t obj_floors[4];
    custom_obj_t obj_belt;
    custom_obj_t obj_flag; // extra2: the flag's cell in the flag atlas
    custom_obj_t obj_usergroup;
    custom_comicfx_t comicfx[67]; // one per row of comicfx_all
    custom_effect_t effects[4];
    int32_t gender; // 0 male, 1 female
    int32_t clan_id;
    char clan_name[65];
};

// ---- Deferred records: item lines from servers and replays land here

// The deferred record of player slot 0..3; null for any other slot.
custom_t *get_custom_deferred(int player);
// Copies the deferred record of slot 0..3 into dest (zero for others).
void get_custom_deferred(int player, custom_t *dest);
// Zero-fills the four deferred records.
void clear_custom_deferred();
// Zero-fills the deferred records and the records of player slots 0..3.
void clear_customs();

// ---- Item lines: keyword, blank, player slot, semicolon, payload

// One row of custom_cmds: the writer prints the line for a player slot
// (into a static buffer, valid until the row's next call), the reader
// applies the payload. A null key ends the table.
struct custom_cmd_t {
    const char *key;
    const char *(*get)(int player, const custom_t *record);
    void (*parse)(const char *payload, custom_t *record);
};
// The 98 item rows in the order item files are written, then the end row.
extern const custom_cmd_t custom_cmds[];

// Applies one item line to record (the line's own slot is not read).
// 0: applied, a comment or a KC line; 1: not accepted (reported when the
// line has no first word or an unknown one).
int parse_custom(const char *line, custom_t *record);

// The numbered slots of the item rows ("OBJ5" is slot 5 of the body
// objects). KV_<KIND>_SLOTS(F, pass) gives F(pass, "KEY", name, k) for
// each slot k in order; pass is handed through for F's own use.
// clang-format off
#define KV_SLOTS_4(F, P, KEY, name)                                                                \
    F(P, KEY, name, 0) F(P, KEY, name, 1) F(P, KEY, name, 2) F(P, KEY, name, 3)
#define KV_SLOTS_5(F, P, KEY, name) KV_SLOTS_4(F, P, KEY, name) F(P, KEY, name, 4)
#define KV_SLOTS_16(F, P, KEY, name)                                                               \
    KV_SLOTS_5(F, P, KEY, name) F(P, KEY, name, 5) F(P, KEY, name, 6) F(P, KEY, name, 7)          \
    F(P, KEY, name, 8) F(P, KEY, name, 9) F(P, KEY, name, 10) F(P, KEY, name, 11)               \
    F(P, KEY, name, 12) F(P, KEY, name, 13) F(P, KEY, name, 14) F(P, KEY, name, 15)
#define KV_SLOTS_20(F, P, KEY, name)                                                               \
    KV_SLOTS_16(F, P, KEY, name) F(P, KEY, name, 16) F(P, KEY, name, 17) F(P, KEY, name, 18)     \
    F(P, KEY, name, 19)
#define KV_SLOTS_23(F, P, KEY, name)                                                               \
    KV_SLOTS_20(F, P, KEY, name) F(P, KEY, name, 20) F(P, KEY, name, 21) F(P, KEY, name, 22)

#define KV_FLAME_SLOTS(F, P) KV_SLOTS_5(F, P, "FLAME", flame)
#define KV_HAIR_SLOTS(F, P) KV_SLOTS_16(F, P, "HAIR", hair)
#define KV_OBJ_SLOTS(F, P) KV_SLOTS_23(F, P, "OBJ", obj)
#define KV_OBJFLOOR_SLOTS(F, P) KV_SLOTS_4(F, P, "OBJFLOOR", objfloor)
#define KV_OBJJOINT_SLOTS(F, P) KV_SLOTS_20(F, P, "OBJJOINT", objjoint)
#define KV_EFFECT_SLOTS(F, P) KV_SLOTS_4(F, P, "EFFECT", effect)
// clang-format on

// The readers and writers of the rows, by keyword.
#define KV_ITEM_ROW(name)                                                                          \
    const char *get_##name##_str(int player, const custom_t *record);                              \
    void parse_##name##_str(const char *payload, custom_t *record);
// clang-format off
KV_ITEM_ROW(text) KV_ITEM_ROW(item) KV_ITEM_ROW(bodcol) KV_ITEM_ROW(gradcol1) KV_ITEM_ROW(gradcol2)
KV_ITEM_ROW(forcol) KV_ITEM_ROW(relcol) KV_ITEM_ROW(repcol) KV_ITEM_ROW(beltname)
KV_ITEM_ROW(trailcol) KV_ITEM_ROW(texbody) KV_ITEM_ROW(bmapbody) KV_ITEM_ROW(texjoint)
KV_ITEM_ROW(bmapjoint) KV_ITEM_ROW(textrail) KV_ITEM_ROW(texground)
#define KV_ITEM_SLOT_ROW(pass, KEY, name, k) KV_ITEM_ROW(name##k)
KV_FLAME_SLOTS(KV_ITEM_SLOT_ROW, ) KV_HAIR_SLOTS(KV_ITEM_SLOT_ROW, )
KV_OBJ_SLOTS(KV_ITEM_SLOT_ROW, ) KV_OBJFLOOR_SLOTS(KV_ITEM_SLOT_ROW, )
KV_OBJJOINT_SLOTS(KV_ITEM_SLOT_ROW, )
KV_ITEM_ROW(objbelt) KV_ITEM_ROW(objflag) KV_ITEM_ROW(objusergroup) KV_ITEM_ROW(belt)
KV_ITEM_ROW(gender) KV_ITEM_ROW(kc) KV_ITEM_ROW(clan) KV_ITEM_ROW(texflame) KV_ITEM_ROW(texdq)
KV_ITEM_ROW(comicfx)
KV_EFFECT_SLOTS(KV_ITEM_SLOT_ROW, )
#undef KV_ITEM_SLOT_ROW
#undef KV_ITEM_ROW
// clang-format on
// SIG and DECAL travel from servers and replays only; JFORCE, JRELAX and
// JREPLAY use the FORCOL, RELCOL and REPCOL readers.
void parse_sig_str(const char *payload, custom_t *record);
void parse_decal_str(const char *payload, custom_t *record);

// ---- Item files, the equipment file and the flame cache

// Writes an item file: the header, then every row of custom_cmds for slot
// 0. 0 on success, 1 when it cannot be written (reported).
int save_customs(std::string path, custom_t *record);
// Zero-fills record and reads the file, which is then rewritten with only
// the lines it accepted. 1 when it cannot be opened, else the number of
// failed lines left in it (0 once rewritten).
int load_customs(const std::string &path, custom_t *record);
// Reads only the header's account number and the KC line.
int load_customs_kc_userid(std::string path, custom_t *record);
int parse_custom_kc_userid(const char *line, custom_t *record);
// Writes players[player]'s record to custom/<nick>/item.dat.
int player_save_custom(int player);
void player_load_custom_kc_userid();

// Fills up to count flames from a flame cache, one per line (a comment
// line takes a number too). The number of records used, or -1 when the
// file cannot be opened.
int load_cache_flame(const char *path, custom_flame_t *records, int count);
int parse_custom_flame(const char *line, custom_flame_t *record);

// The flame cache data/flames.dat as the flame commands read it: up to
// FLAME_CACHE_RECORDS - 1 records; ids 1 .. flame_cache_size - 1 name
// flames (0 is "no flame"). flame_cache_size is 0 until it was read.
enum { FLAME_CACHE_RECORDS = 16384 };
extern custom_flame_t flame_cache[FLAME_CACHE_RECORDS];
extern int flame_cache_size;

// The ghost settings of the logged-in user, as the GHOST line gives them.
struct equipment_t {
    int32_t ghost[3];
};
struct equipment_cmd_t {
    const char *key;
    const char *(*get)(equipment_t *record);
    int (*parse)(const char *payload, equipment_t *record);
};
extern const equipment_cmd_t equipment_cmds[];
equipment_t *get_equipment();
const char *get_ghost_str(equipment_t *record);
// The number of values read.
int parse_ghost_str(const char *payload, equipment_t *record);
int parse_equipment(const char *line, equipment_t *record);
int save_equipment(const char *path);
int load_equipment(const char *path);
void player_save_equipment();
