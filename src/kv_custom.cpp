#include "kv_custom.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dirfiles.h"
#include "player_customs.h"
#include "kv_comicfx.h"
#include "kv_money.h"
#include "save_file.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

static custom_t customs[4];

custom_t *get_custom_deferred(int player)
{
    if (player < 0 || player >= 4)
        return nullptr;
    return &customs[player];
}

void get_custom_deferred(int player, custom_t *dest)
{
    if (custom_t *c = get_custom_deferred(player))
        *dest = *c;
    else
        memset(dest, 0, sizeof *dest);
}

void clear_custom_deferred()
{
    memset(customs, 0, sizeof customs);
}

void clear_customs()
{
    clear_custom_deferred();
    for (int i = 0; i < 4; i++)
        memset(&get_player(i)->custom, 0, sizeof(custom_t));
}

// ---- Number reading

static bool is_colour(int c)
{
    return (unsigned)c < 140;
}

// What strtol(p, end, 10) reads, clamped to the int range: blanks, a
// sign, decimal digits. Item lines are lists of small numbers, read by the
// dozen a line: this is several times quicker than the library's general
// reader.
static inline int decimal_int(const char *p, char **end)
{
    const char *s = p;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        s++;
    unsigned d = (unsigned)(*s - '0');
    if (d > 9) {
        *end = (char *)p;
        return 0;
    }
    long long v = d;
    for (s++; (d = (unsigned)(*s - '0')) <= 9; s++)
        if (v <= 2147483648LL)
            v = v * 10 + d;
    *end = (char *)s;
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return 2147483647;
    if (v < -2147483647LL - 1)
        return -2147483647 - 1;
    return (int)v;
}

// Where a number may end for the quick readers below: a blank or the end
// of the text. Anything else (a point, an exponent, a letter) goes to the
// library's reader, which knows every form.
static inline bool number_ends(char c)
{
    return c == 0 || c == ' ' || (c >= '\t' && c <= '\r');
}

// The form every writer gives a number: at most one blank, then one to
// nine decimal digits. Their value (in *v) and the position after them, or
// null for anything else, which the callers hand to a general reader.
static inline const char *quick_digits(const char *p, unsigned *v)
{
    if (*p == ' ')
        p++;
    unsigned d = (unsigned)(*p - '0');
    if (d > 9)
        return nullptr;
    const char *start = p;
    unsigned long long n = d;
    while ((d = (unsigned)(*++p - '0')) <= 9)
        n = n * 10 + d;
    if (p - start > 9)
        return nullptr;
    *v = (unsigned)n;
    return p;
}

// Blanks, a sign and one to nine decimal digits that end where number_ends
// says, the first not a 0 unless it stands alone; the value (in *v) and
// the position after it, or null for any other text. Such a number reads
// the same in every base and form the library's readers take, and fits.
// *negative tells a "-0" from a 0.
static inline const char *plain_number(const char *p, int *v, bool *negative = nullptr)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    const bool minus = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    unsigned d = (unsigned)(*p - '0');
    if (d > 9 || (d == 0 && !number_ends(p[1])))
        return nullptr;
    int n = (int)d;
    const char *s = p + 1;
    for (; (d = (unsigned)(*s - '0')) <= 9; s++) {
        if (s - p >= 9)
            return nullptr;
        n = n * 10 + (int)d;
    }
    if (!number_ends(*s))
        return nullptr;
    *v = minus ? -n : n;
    if (negative)
        *negative = minus;
    return s;
}

// strtof(p, end) for a plain number, exactly (a value under 2^30 is a
// float rounded as the library rounds it); the library for the rest.
static inline float item_float(const char *p, char **end)
{
    int v;
    bool negative;
    if (const char *s = plain_number(p, &v, &negative)) {
        *end = (char *)s;
        // "-0" is the negative zero the library gives.
        return v == 0 && negative ? -0.0f : (float)v;
    }
    return strtof(p, end);
}

// readInt for a plain number: the token, the blanks behind it skipped;
// readInt itself for the rest.
static inline const char *item_token_int(const char *text, int *value, int *failed)
{
    unsigned v;
    const char *s = quick_digits(text, &v);
    const char *digits = text + (*text == ' ');
    // A token ends at a blank or the end, as number_ends says; a leading 0
    // before more digits is octal to readInt.
    if (s && number_ends(*s) && (*digits != '0' || s - digits == 1)) {
        while (*s == ' ')
            s++;
        *value = (int)v;
        *failed = 0;
        return s;
    }
    return readInt(text, value, failed);
}

// List reading: numbers until the text, the line or the numbers run out;
// the rest of out is 0. Returns how many were read. quick reads the
// writers' form (quick_digits) and may refuse, slow is the general reader
// of one number after blanks.
template <class T, class Quick, class Slow>
static inline int item_list(const char *p, int max, T *out, Quick quick, Slow slow)
{
    int n = 0;
    while (n < max) {
        if (const char *q = quick(p, &out[n])) {
            n++;
            p = q;
            continue;
        }
        if (!*p || *p == '\n' || *p == '\r')
            break;
        char *end;
        T v = slow(p, &end);
        if (end == p)
            break;
        out[n++] = v;
        p = end;
    }
    for (int i = n; i < max; i++)
        out[i] = 0;
    return n;
}

static int list_ints(const char *text, int max, int *out)
{
    // strtol in base 10 stops at the first character that is no digit,
    // as quick_digits does.
    auto quick = [](const char *p, int *v) -> const char * {
        // One or two digits, the most of any list, without a loop.
        const char *q = p + (*p == ' ');
        const unsigned d0 = (unsigned)(q[0] - '0');
        if (d0 > 9)
            return nullptr;
        const unsigned d1 = (unsigned)(q[1] - '0');
        if (d1 > 9) {
            *v = (int)d0;
            return q + 1;
        }
        if ((unsigned)(q[2] - '0') > 9) {
            *v = (int)(d0 * 10 + d1);
            return q + 2;
        }
        return quick_digits(p, (unsigned *)v);
    };
    return item_list(text, max, out, quick, decimal_int);
}

static int list_floats(const char *text, int max, float *out)
{
    // A point, an exponent or a letter behind the digits is strtof's.
    auto quick = [](const char *p, float *v) -> const char * {
        unsigned u;
        const char *q = quick_digits(p, &u);
        if (!q || !number_ends(*q))
            return nullptr;
        *v = (float)u;
        return q;
    };
    return item_list(text, max, out, quick, item_float);
}

// ---- Colour lists: (index, colour) pairs

static void parse_colour_list(const char *payload, int *list, int size, custom_t *c)
{
    int v[50];
    int n = list_ints(payload, 50, v) / 2;
    for (int i = 0; i < n; i++)
        if ((unsigned)v[2 * i] < (unsigned)size && is_colour(v[2 * i + 1]))
            list[v[2 * i]] = v[2 * i + 1];
    c->changed = 1;
}

static const char *write_colour_list(char *buf, const char *key, int player, const int *l)
{
    snprintf(buf, 1024,
             "%s %i;0 %i 1 %i 2 %i 3 %i 4 %i 5 %i 6 %i 7 %i 8 %i 9 %i 10 %i 11 %i 12 %i 13 %i "
             "14 %i 15 %i 16 %i 17 %i 18 %i 19 %i 20 %i\n",
             key, player, l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11],
             l[12], l[13], l[14], l[15], l[16], l[17], l[18], l[19], l[20]);
    return buf;
}

#define COLOUR_ROW(name, KEY, field)                                                               \
    void parse_##name##_str(const char *payload, custom_t *c)                                      \
    {                                                                                              \
        parse_colour_list(payload, c->field, 21, c);                                               \
    }                                                                                              \
    const char *get_##name##_str(int player, const custom_t *c)                                    \
    {                                                                                              \
        static char buf[1024];                                                                     \
        return write_colour_list(buf, KEY, player, c->field);                                      \
    }

COLOUR_ROW(bodcol, "BODCOL", body_colors)
COLOUR_ROW(gradcol1, "GRADCOL1", grad_pri_colors)
COLOUR_ROW(gradcol2, "GRADCOL2", grad_sec_colors)
COLOUR_ROW(forcol, "FORCOL", force_colors)
COLOUR_ROW(relcol, "RELCOL", relax_colors)
COLOUR_ROW(repcol, "REPCOL", replay_colors)

void parse_trailcol_str(const char *payload, custom_t *c)
{
    parse_colour_list(payload, c->trail_colors, 4, c);
}
const char *get_trailcol_str(int player, const custom_t *c)
{
    static char buf[1024];
    const int *l = c->trail_colors;
    snprintf(buf, sizeof buf, "TRAILCOL %i;0 %i 1 %i 2 %i 3 %i\n", player, l[0], l[1], l[2], l[3]);
    return buf;
}

// ---- Flag lists: read value after value; where they run out the old
// values stay

static void parse_flags(const char *payload, int *flags, int n)
{
    const char *p = payload;
    for (int i = 0; i < n; i++) {
        int v, failed;
        p = item_token_int(p, &v, &failed);
        if (failed)
            return;
        flags[i] = (v == 0 || v == 1) ? v : 0;
    }
}

static const char *write_flags(char *buf, const char *key, int player, const int *flags, int n)
{
    int len = snprintf(buf, 1024, "%s %i; ", key, player);
    len += ints2buf(buf + len, 1022 - len, flags, n);
    snprintf(buf + len, 1024 - len, "\n");
    return buf;
}

#define FLAG_ROW(name, KEY, field, n)                                                              \
    void parse_##name##_str(const char *payload, custom_t *c)                                      \
    {                                                                                              \
        parse_flags(payload, &c->field, n);                                                        \
    }                                                                                              \
    const char *get_##name##_str(int player, const custom_t *c)                                    \
    {                                                                                              \
        static char buf[1024];                                                                     \
        return write_flags(buf, KEY, player, &c->field, n);                                        \
    }

FLAG_ROW(texbody, "TEXBODY", tex_body[0], 21)
FLAG_ROW(bmapbody, "BMAPBODY", bmap_body[0], 21)
FLAG_ROW(texjoint, "TEXJOINT", tex_joint[0], 20)
FLAG_ROW(bmapjoint, "BMAPJOINT", bmap_joint[0], 20)
FLAG_ROW(textrail, "TEXTRAIL", tex_trail[0], 4)
FLAG_ROW(texground, "TEXGROUND", tex_ground, 1)
FLAG_ROW(texflame, "TEXFLAME", tex_flame, 1)
FLAG_ROW(texdq, "TEXDQ", tex_dq, 1)

// ---- Texts

// Six numbers read as "%i" reads them (strtol in base 0), passed over;
// then, after blanks, at most 32 characters up to the line end.
void parse_text_str(const char *payload, custom_t *c)
{
    c->text[0] = 0;
    c->changed = 1;
    const char *p = payload;
    for (int i = 0; i < 6; i++) {
        int v;
        const char *end = plain_number(p, &v);
        if (!end) {
            char *lib_end;
            strtol(p, &lib_end, 0);
            end = lib_end;
        }
        if (end == p)
            return;
        p = end;
    }
    while (isspace((unsigned char)*p))
        p++;
    size_t n = strcspn(p, "\n");
    if (n > 32)
        n = 32;
    memcpy(c->text, p, n);
    c->text[n] = 0;
}
const char *get_text_str(int player, const custom_t *c)
{
    static char buf[1024];
    snprintf(buf, sizeof buf, "TEXT %i;%i %i %i %i %i %i %s\n", player, 0, 0, 0, 0, 0, 0,
             c->text);
    return buf;
}

// A text of at most 32 characters up to the line end.
static void parse_short_text(const char *payload, char *text, custom_t *c)
{
    size_t n = 0;
    while (n < 32 && payload[n] && payload[n] != '\n')
        n++;
    memcpy(text, payload, n);
    text[n] = 0;
    c->changed = 1;
}

void parse_sig_str(const char *payload, custom_t *c)
{
    parse_short_text(payload, c->text, c);
}

void parse_beltname_str(const char *payload, custom_t *c)
{
    parse_short_text(payload, c->belt_name, c);
}
const char *get_beltname_str(int player, const custom_t *c)
{
    static char buf[1024];
    snprintf(buf, sizeof buf, "BELTNAME %i;%s\n", player, c->belt_name);
    return buf;
}

// The slot comes from outside: one outside the record is ignored, and the
// name keeps its first 9 characters.
void parse_decal_str(const char *payload, custom_t *c)
{
    int slot = -1, value = 0, skip;
    char name[10] = "";
    if (sscanf(payload, "%i %i %i %i %9s", &slot, &value, &skip, &skip, name) < 1)
        return;
    if (slot < 0 || slot > 20)
        return;
    c->decal_values[slot] = value;
    n_strncpyz(c->decal_names[slot], name, sizeof c->decal_names[slot]);
    c->changed = 1;
}

// ---- ITEM: the single colours, read as fields

void parse_item_str(const char *payload, custom_t *c)
{
    int *fields[21] = {&c->blood_color,      &c->force_colors[0],  &c->relax_colors[0],
                       &c->replay_colors[0], &c->impact_color,     &c->ghost_color,
                       &c->item_value_7,     &c->timex_color,      &c->booster_colors[0],
                       &c->booster_colors[1], &c->item_value_11,   &c->text_color,
                       &c->timer_color,      &c->item_color_14,    &c->item_color_15,
                       &c->bleed_color,      &c->item_value_17,    &c->item_value_18,
                       &c->item_value_19,    &c->hair_color,       &c->gender};
    const char *p = payload;
    for (int i = 0; i < 21; i++) {
        int v, failed;
        p = item_token_int(p, &v, &failed);
        if (failed)
            break;
        *fields[i] = v;
    }
    int *colours[] = {&c->blood_color,   &c->force_colors[0],  &c->relax_colors[0],
                      &c->replay_colors[0], &c->impact_color, &c->ghost_color,
                      &c->timex_color,   &c->booster_colors[0], &c->booster_colors[1],
                      &c->text_color,    &c->timer_color,      &c->item_color_14,
                      &c->item_color_15, &c->bleed_color,      &c->hair_color};
    for (int *v : colours)
        if (!is_colour(*v))
            *v = 0;
    if ((unsigned)c->item_value_19 > 5)
        c->item_value_19 = 0;
    for (int i = 1; i < 20; i++) {
        c->force_colors[i] = c->force_colors[0];
        c->relax_colors[i] = c->relax_colors[0];
        c->replay_colors[i] = c->replay_colors[0];
    }
    c->changed = 1;
}
const char *get_item_str(int player, const custom_t *c)
{
    static char buf[1024];
    snprintf(buf, sizeof buf,
             "ITEM %i;%i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i\n", player,
             c->blood_color, c->force_colors[0], c->relax_colors[0], c->replay_colors[0],
             c->impact_color, c->ghost_color, c->item_value_7, c->timex_color,
             c->booster_colors[0], c->booster_colors[1], c->item_value_11, c->text_color,
             c->timer_color, c->item_color_14, c->item_color_15, c->bleed_color,
             c->item_value_17, c->item_value_18, c->item_value_19, c->hair_color, c->gender);
    return buf;
}

// ---- Flames and hair

static char flame_buf[1024];
static char hair_buf[1024];

// "<key><k> <player>;" and the n raw values, into buf (1024 bytes); what
// does not fit is left out.
static const char *write_raw(char *buf, const char *key, int k, int player, const int *raw, int n)
{
    const int size = 1024;
    int len = snprintf(buf, size, "%s%i %i;", key, k, player);
    for (int i = 0; i < n && len < size; i++)
        len += snprintf(buf + len, size - len, " %i", raw[i]);
    if (len < size)
        snprintf(buf + len, size - len, "\n");
    return buf;
}

static void parse_flame(const char *payload, custom_flame_t *f)
{
    float v[FLAME_PARAMS];
    list_floats(payload, FLAME_PARAMS, v);
    set_flames(f, v, FLAME_PARAMS);
}

static const char *write_flame(int k, int player, const custom_flame_t *f)
{
    return write_raw(flame_buf, "FLAME", k, player, f->raw, FLAME_PARAMS);
}

static void parse_hair(const char *payload, custom_hair_t *h)
{
    memset(h, 0, sizeof *h);
    int v[HAIR_SETTINGS];
    list_ints(payload, HAIR_SETTINGS, v);
    set_hair_settings(h, v, HAIR_SETTINGS);
}

static const char *write_hair(int k, int player, const custom_hair_t *h)
{
    return write_raw(hair_buf, "HAIR", k, player, h->raw, HAIR_SETTINGS);
}

// The rows of the numbered flame and hair slots.
#define SLOT_ROW(name, field, k)                                                                   \
    void parse_##name##k##_str(const char *payload, custom_t *c)                                   \
    {                                                                                              \
        parse_##name(payload, &c->field[k]);                                                       \
        c->changed = 1;                                                                            \
    }                                                                                              \
    const char *get_##name##k##_str(int player, const custom_t *c)                                 \
    {                                                                                              \
        return write_##name(k, player, &c->field[k]);                                              \
    }
#define FLAME_ROW(pass, KEY, name, k) SLOT_ROW(name, flame_items, k)
#define HAIR_ROW(pass, KEY, name, k) SLOT_ROW(name, hair_slots, k)

KV_FLAME_SLOTS(FLAME_ROW, )
KV_HAIR_SLOTS(HAIR_ROW, )

// ---- Objects

enum ObjForm { OBJ_PLAIN, OBJ_FLOOR, OBJ_BELT, OBJ_FLAG };

static void parse_obj(const char *payload, custom_obj_t *o, ObjForm form, custom_t *c)
{
    int v[9];
    list_ints(payload, 9, v);
    memset(o, 0, sizeof *o);
    o->enabled = v[0];
    if (o->enabled) {
        o->colorid = is_colour(v[1]) ? v[1] : 0;
        // Alpha travels as 0..255; a number beyond that is opaque or clear.
        o->alpha = (v[2] < 0 ? 0 : v[2] > 255 ? 255 : v[2]) / 255.0f;
        o->textured = v[3];
        o->dynamic = v[4];
        o->partless = v[5];
        if (form == OBJ_PLAIN) {
            o->shading = v[6];
        } else if (form != OBJ_FLOOR) {
            o->extra = v[6];
            o->shading = v[7];
            if (form == OBJ_FLAG)
                o->extra2 = v[8];
        }
    }
    c->changed = 1;
}

static const char *write_obj(char *buf, const char *key, const custom_obj_t *o, ObjForm form)
{
    // A record filled elsewhere (a console command) may hold any alpha.
    float alpha = o->alpha >= 0 ? (o->alpha <= 1 ? o->alpha : 1) : 0;
    int a = (int)(alpha * 255);
    int len = snprintf(buf, 1024, "%s; %i %i %i %i %i %i", key, o->enabled, o->colorid, a,
                       o->textured, o->dynamic, o->partless);
    if (form == OBJ_PLAIN)
        snprintf(buf + len, 1024 - len, " %i\n", o->shading);
    else if (form == OBJ_FLOOR)
        snprintf(buf + len, 1024 - len, "\n");
    else if (form == OBJ_BELT)
        snprintf(buf + len, 1024 - len, " %i %i\n", o->extra, o->shading);
    else
        snprintf(buf + len, 1024 - len, " %i %i %i\n", o->extra, o->shading, o->extra2);
    return buf;
}

static char obj_buf[1024], objjoint_buf[1024], objfloor_buf[1024];

#define OBJ_ROW(name, KEY, field, buf, form)                                                       \
    void parse_##name##_str(const char *payload, custom_t *c)                                      \
    {                                                                                              \
        parse_obj(payload, &c->field, form, c);                                                    \
    }                                                                                              \
    const char *get_##name##_str(int player, const custom_t *c)                                    \
    {                                                                                              \
        char key[32];                                                                              \
        snprintf(key, sizeof key, KEY " %i", player);                                              \
        return write_obj(buf, key, &c->field, form);                                               \
    }
#define OBJ_BODY(pass, KEY, name, k) OBJ_ROW(name##k, KEY #k, objs[k], obj_buf, OBJ_PLAIN)
#define OBJ_JOINT(pass, KEY, name, k)                                                              \
    OBJ_ROW(name##k, KEY #k, obj_joints[k], objjoint_buf, OBJ_PLAIN)
#define OBJ_FLOORS(pass, KEY, name, k)                                                             \
    OBJ_ROW(name##k, KEY #k, obj_floors[k], objfloor_buf, OBJ_FLOOR)

KV_OBJ_SLOTS(OBJ_BODY, )
KV_OBJFLOOR_SLOTS(OBJ_FLOORS, )
KV_OBJJOINT_SLOTS(OBJ_JOINT, )

static char objbelt_buf[1024], objflag_buf[1024], objusergroup_buf[1024];
OBJ_ROW(objbelt, "OBJBELT", obj_belt, objbelt_buf, OBJ_BELT)
OBJ_ROW(objflag, "OBJFLAG", obj_flag, objflag_buf, OBJ_FLAG)
OBJ_ROW(objusergroup, "OBJUSERGROUP", obj_usergroup, objusergroup_buf, OBJ_BELT)

// ---- Single values

#define INT_ROW(name, KEY, field)                                                                  \
    void parse_##name##_str(const char *payload, custom_t *c)                                      \
    {                                                                                              \
        c->field = 0;                                                                              \
        if (!plain_number(payload, &c->field))                                                     \
            sscanf(payload, "%i\n", &c->field);                                                    \
        c->changed = 1;                                                                            \
    }                                                                                              \
    const char *get_##name##_str(int player, const custom_t *c)                                    \
    {                                                                                              \
        static char buf[1024];                                                                     \
        snprintf(buf, sizeof buf, KEY " %i;%i\n", player, c->field);                               \
        return buf;                                                                                \
    }

INT_ROW(belt, "BELT", belt)
INT_ROW(gender, "GENDER", gender)

// The account's money travels with the user's own item file: the line
// carries the local money record whatever the item record, and reading it
// (only the KC pass does) sets that record.
void parse_kc_str(const char *payload, custom_t *)
{
    parse_money_str(payload, get_moneys());
}
const char *get_kc_str(int, const custom_t *)
{
    static char buf[1024];
    const money_t *m = get_moneys();
    snprintf(buf, sizeof buf, "KC 0;%i %i %i\n", m->value1, m->value2, m->value3);
    return buf;
}

void parse_clan_str(const char *payload, custom_t *c)
{
    c->clan_id = 0;
    c->clan_name[0] = 0;
    int id;
    const char *p = plain_number(payload, &id);
    if (!p) {
        sscanf(payload, "%i %64[^\n]", &c->clan_id, c->clan_name);
        return;
    }
    c->clan_id = id;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    size_t n = 0;
    while (n < 64 && p[n] && p[n] != '\n')
        n++;
    memcpy(c->clan_name, p, n);
    c->clan_name[n] = 0;
}
const char *get_clan_str(int player, const custom_t *c)
{
    static char buf[1024];
    snprintf(buf, sizeof buf, "CLAN %i;%i %s\n", player, c->clan_id, c->clan_name);
    return buf;
}

// ---- Comic effects: one triple per group of comicfx_all

void parse_comicfx_str(const char *payload, custom_t *c)
{
    int v[COMICFX_GROUPS * 3];
    list_ints(payload, COMICFX_GROUPS * 3, v);
    for (int r = 0; r < COMICFX_ROWS; r++) {
        const int *t = &v[comicfx_all[r].group * 3];
        c->comicfx[r] = {t[0], t[1], t[2]};
    }
    c->changed = 1;
}
const char *get_comicfx_str(int player, const custom_t *c)
{
    static char buf[1024];
    int len = snprintf(buf, sizeof buf, "COMICFX %i; ", player);
    for (int g = 0; g < COMICFX_GROUPS; g++)
        for (int r = 0; r < COMICFX_ROWS; r++)
            if (comicfx_all[r].group == g && comicfx_all[r].group_default) {
                const custom_comicfx_t &t = c->comicfx[r];
                len += snprintf(buf + len, sizeof buf - len, "%i %i %i ", t.enabled, t.color,
                                t.custom_texture);
                break;
            }
    buf[len - 1] = '\n';
    return buf;
}

// ---- Body effects

static char effect_buf[1024];

static void parse_effect(const char *payload, custom_effect_t *e, custom_t *c)
{
    int v[5];
    list_ints(payload, 5, v);
    memset(e, 0, sizeof *e);
    e->active = v[0];
    if (e->active) {
        e->type = v[1];
        e->glow_color = is_colour(v[2]) ? v[2] : 0;
        e->glow_intensity = v[3];
        e->dither_pixel_size = v[4];
    }
    c->changed = 1;
}

#define EFFECT_ROW(pass, KEY, name, k)                                                             \
    void parse_effect##k##_str(const char *payload, custom_t *c)                                   \
    {                                                                                              \
        parse_effect(payload, &c->effects[k], c);                                                  \
    }                                                                                              \
    const char *get_effect##k##_str(int player, const custom_t *c)                                 \
    {                                                                                              \
        const custom_effect_t &e = c->effects[k];                                                  \
        snprintf(effect_buf, sizeof effect_buf, "EFFECT%i %i; %i %i %i %i %i\n", k, player,        \
                 e.active, e.type, e.glow_color, e.glow_intensity, e.dither_pixel_size);           \
        return effect_buf;                                                                         \
    }
KV_EFFECT_SLOTS(EFFECT_ROW, )

// ---- The table, in the order item files are written

#define ROW(KEY, name) {KEY, get_##name##_str, parse_##name##_str}
#define ROWN(pass, KEY, name, k) {KEY #k, get_##name##k##_str, parse_##name##k##_str},

// clang-format off
const custom_cmd_t custom_cmds[] = {
    ROW("TEXT", text),           ROW("ITEM", item),           ROW("BODCOL", bodcol),
    ROW("GRADCOL1", gradcol1),   ROW("GRADCOL2", gradcol2),   ROW("FORCOL", forcol),
    ROW("RELCOL", relcol),       ROW("REPCOL", repcol),       ROW("BELTNAME", beltname),
    ROW("TRAILCOL", trailcol),   ROW("TEXBODY", texbody),     ROW("BMAPBODY", bmapbody),
    ROW("TEXJOINT", texjoint),   ROW("BMAPJOINT", bmapjoint), ROW("TEXTRAIL", textrail),
    ROW("TEXGROUND", texground),
    KV_FLAME_SLOTS(ROWN, )
    KV_HAIR_SLOTS(ROWN, )
    KV_OBJ_SLOTS(ROWN, )
    KV_OBJFLOOR_SLOTS(ROWN, )
    KV_OBJJOINT_SLOTS(ROWN, )
    ROW("OBJBELT", objbelt),     ROW("OBJFLAG", objflag),     ROW("OBJUSERGROUP", objusergroup),
    ROW("BELT", belt),           ROW("GENDER", gender),       ROW("KC", kc),
    ROW("CLAN", clan),           ROW("TEXFLAME", texflame),   ROW("TEXDQ", texdq),
    ROW("COMICFX", comicfx),
    KV_EFFECT_SLOTS(ROWN, )
    {nullptr, nullptr, nullptr},
};
// clang-format on

// The first blank-separated word of line into word; false when there is
// none or it is longer than 255 bytes (no key is that long).
static bool first_word(const char *line, char (&word)[256], bool *none)
{
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    size_t n = 0;
    for (char ch; (ch = p[n]) && ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n';)
        n++;
    *none = n == 0;
    if (n == 0 || n > 255)
        return false;
    memcpy(word, p, n);
    word[n] = 0;
    return true;
}

// The bytes that end a line's first word.
static constexpr std::array<bool, 256> ends_word = [] {
    std::array<bool, 256> at{};
    at[0] = at[(unsigned char)' '] = at[(unsigned char)'\t'] = true;
    at[(unsigned char)'\r'] = at[(unsigned char)'\n'] = true;
    return at;
}();

// The hash of a key's n bytes (n > 0), for the table of rows by key: its
// length, first byte and last two tell every key apart but a few.
static inline unsigned key_hash(const char *word, size_t n)
{
    const unsigned char *w = (const unsigned char *)word;
    return (unsigned)n * 7919u + w[0] * 961u + w[n > 1 ? n - 2 : 0] * 31u + w[n - 1];
}

namespace
{
// The rows by key, in a table of open addressing built once: every line
// of every item file asks. Of two rows with one key the first is the one
// found.
struct KeySlot {
    const custom_cmd_t *row;
    unsigned hash;
    size_t len;
};
enum { KEY_SLOTS = 512 };
struct KeyTable {
    KeySlot slots[KEY_SLOTS] = {};
    KeyTable();
};

KeyTable::KeyTable()
{
    for (const custom_cmd_t *c = custom_cmds; c->key; c++) {
        const size_t len = strlen(c->key);
        const unsigned hash = key_hash(c->key, len);
        for (unsigned i = hash;; i++) {
            KeySlot &slot = slots[i % KEY_SLOTS];
            if (slot.row && strcmp(slot.row->key, c->key) == 0)
                break;
            if (!slot.row) {
                slot = KeySlot{c, hash, len};
                break;
            }
        }
    }
}
} // namespace

// The row of the key word[0..n) whose hash is h, or null.
static inline const custom_cmd_t *find_cmd(const char *word, size_t n, unsigned h)
{
    static const KeyTable table;
    for (unsigned i = h;; i++) {
        const KeySlot &slot = table.slots[i % KEY_SLOTS];
        if (!slot.row)
            return nullptr;
        if (slot.hash == h && slot.len == n && memcmp(slot.row->key, word, n) == 0)
            return slot.row;
    }
}

static const custom_cmd_t *find_cmd(const char *word)
{
    const size_t n = strlen(word);
    return n ? find_cmd(word, n, key_hash(word, n)) : nullptr;
}

// What a reader's lookup makes of a line's key.
enum KeyUse { KEY_UNKNOWN, KEY_PASSED, KEY_FOUND };

// The one reader of "KEY n;payload" lines: a comment and a key that find
// passes over read as 0; a line without a key or with one find does not
// know is refused with who's message; a line without ';' is refused
// quietly; else apply(row, payload). find gets nullptr for a word too
// long to be a key.
template <class Row, class Find, class Apply>
static int read_keyed_line(const char *line, const char *who, Find find, Apply apply)
{
    if (line[0] == '#')
        return 0;
    char word[256];
    bool none;
    bool have = first_word(line, word, &none);
    if (none) {
        fprintf(stderr, "%s wrong start %s", who, line);
        return 1;
    }
    const Row *row = nullptr;
    KeyUse use = find(have ? word : nullptr, &row);
    if (use == KEY_PASSED)
        return 0;
    if (use == KEY_UNKNOWN) {
        fprintf(stderr, "%s no op found %s", who, line);
        return 1;
    }
    const char *semi = strchr(line, ';');
    if (!semi)
        return 1;
    apply(row, semi + 1);
    return 0;
}

// An item key's row; find's answer for read_keyed_line.
static KeyUse item_row(const char *word, const custom_cmd_t **row)
{
    *row = word ? find_cmd(word) : nullptr;
    return *row ? KEY_FOUND : KEY_UNKNOWN;
}

int parse_custom(const char *line, custom_t *record)
{
    // read_keyed_line's rules, with the key hashed as it is found: every
    // line of an item file comes here.
    if (line[0] == '#')
        return 0;
    const char *word = line;
    while (*word == ' ' || *word == '\t')
        word++;
    size_t n = 0;
    while (!ends_word[(unsigned char)word[n]])
        n++;
    if (n == 0) {
        fprintf(stderr, "parse_custom wrong start %s", line);
        return 1;
    }
    // The money line is read only by the KC pass.
    if (n == 2 && word[0] == 'K' && word[1] == 'C')
        return 0;
    const custom_cmd_t *row = n <= 255 ? find_cmd(word, n, key_hash(word, n)) : nullptr;
    if (!row) {
        fprintf(stderr, "parse_custom no op found %s", line);
        return 1;
    }
    // No key holds a ';': the first one lies behind the key.
    const char *semi = word + n;
    while (*semi && *semi != ';')
        semi++;
    if (!*semi)
        return 1;
    row->parse(semi + 1, record);
    return 0;
}

// ---- Item files

// Writes a file of item lines through write, in one rename; who names the
// writer in the message of a failure.
template <class Write> static int save_item_file(const char *path, const char *who, Write write)
{
    SaveFile out;
    if (!out.open(path)) {
        fprintf(stderr, "%s failed to open %s\n", who, path);
        return 1;
    }
    write(out.fp());
    if (!out.commit()) {
        fprintf(stderr, "%s failed to open %s\n", who, path);
        return 1;
    }
    return 0;
}

int save_customs(std::string path, custom_t *record)
{
    return save_item_file(path.c_str(), "save_customs", [&](FILE *fp) {
        fprintf(fp, "#%s %i\n", get_master_nick_clean(), master_userid);
        for (const custom_cmd_t *c = custom_cmds; c->key; c++)
            fputs(c->get(0, record), fp);
    });
}

// One physical line of an item file, with its line end. A NUL byte or a
// line longer than ITEM_LINE_LIMIT bytes cannot be read: such a line comes
// back with readable false and is dropped whole (reading it in pieces once
// glued its tail to the next line on the rewrite). False at the end.
static const size_t ITEM_LINE_LIMIT = 2047;

namespace
{
// The lines of an open item file, read in blocks: a line is found with
// memchr in the block, not byte by byte from the stream.
class ItemLines
{
  public:
    explicit ItemLines(FILE *in) : in_(in) {}
    bool next(std::string &line, bool &readable);

  private:
    bool fill()
    {
        at_ = 0;
        len_ = fread(buf_, 1, sizeof buf_, in_);
        return len_ > 0;
    }
    FILE *in_;
    char buf_[16384];
    size_t at_ = 0, len_ = 0;
};

bool ItemLines::next(std::string &line, bool &readable)
{
    line.clear();
    readable = true;
    bool any = false;
    while (at_ < len_ || fill()) {
        any = true;
        const char *start = buf_ + at_;
        const size_t left = len_ - at_;
        const char *nl = (const char *)memchr(start, '\n', left);
        const size_t n = nl ? (size_t)(nl - start) + 1 : left;
        at_ += n;
        if (memchr(start, 0, n))
            readable = false;
        // At most ITEM_LINE_LIMIT + 1 bytes are kept: enough to know that
        // the line is too long, and for its message.
        const size_t room = ITEM_LINE_LIMIT + 1 - line.size();
        line.append(start, n < room ? n : room);
        if (n > room)
            readable = false;
        if (nl)
            break;
    }
    if (line.size() > ITEM_LINE_LIMIT)
        readable = false;
    return any;
}
} // namespace

// The text of an unreadable line for a message: its first bytes.
static std::string line_for_message(const std::string &line, bool readable = false)
{
    if (readable)
        return line;
    std::string shown = line.substr(0, 64);
    for (char &c : shown)
        if (c == 0)
            c = ' ';
    return shown;
}

// Reads every line of in (then closes it) with parse; each unreadable or
// refused line goes to report, with its text for a message. The count of
// those lines.
template <class Parse, class Report>
static int read_item_lines(FILE *in, Parse parse, Report report)
{
    int failed = 0;
    std::string line;
    bool readable;
    ItemLines lines(in);
    while (lines.next(line, readable))
        if (!readable || parse(line.c_str())) {
            report(line_for_message(line, readable).c_str());
            failed++;
        }
    fclose(in);
    return failed;
}

// Zero-fills a record.
static void clear_record(custom_t *record)
{
    memset(record, 0, sizeof *record);
}

namespace
{
// A whole item file in memory, with a byte to spare behind it: its lines
// are read where they lie, each ended in place by a NUL while it is read.
struct ItemText {
    std::unique_ptr<char[]> text;
    size_t size = 0;

    bool read(const char *path)
    {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st;
        size_t room = fstat(fd, &st) == 0 && st.st_size > 0 ? (size_t)st.st_size + 1 : 4096;
        text.reset(new (std::nothrow) char[room + 1]);
        for (;;) {
            if (!text) {
                // No memory for a file this large: it is not read.
                fprintf(stderr, "load_customs: no memory to read %s\n", path);
                close(fd);
                return false;
            }
            if (size == room) {
                std::unique_ptr<char[]> more(new (std::nothrow) char[2 * room + 1]);
                if (!more) {
                    text.reset();
                    continue;
                }
                memcpy(more.get(), text.get(), size);
                text = std::move(more);
                room *= 2;
            }
            const ssize_t n = ::read(fd, text.get() + size, room - size);
            if (n < 0 && errno == EINTR)
                continue;
            // A read error ends the file where it stands, as the end would.
            if (n <= 0)
                break;
            size += (size_t)n;
        }
        close(fd);
        text[size] = 0;
        return true;
    }
};
} // namespace

int load_customs(const std::string &path, custom_t *record)
{
    clear_record(record);
    ItemText file;
    if (!file.read(path.c_str()))
        return 1;
    char *const text = file.text.get();
    const size_t size = file.size;
    // The lines refused or unreadable, by their place in the file.
    std::vector<std::pair<size_t, size_t>> dropped;
    const bool has_nul = memchr(text, 0, size) != nullptr;
    for (size_t at = 0; at < size;) {
        char *line = text + at;
        const char *nl = (const char *)memchr(line, '\n', size - at);
        const size_t n = nl ? (size_t)(nl - line) + 1 : size - at;
        at += n;
        // A NUL byte or a line longer than ITEM_LINE_LIMIT bytes cannot be
        // read: the line is dropped whole.
        if (n > ITEM_LINE_LIMIT || (has_nul && memchr(line, 0, n))) {
            std::string shown(line, n > ITEM_LINE_LIMIT + 1 ? ITEM_LINE_LIMIT + 1 : n);
            fprintf(stderr, "load_customs dropped an unreadable line '%s...' in file %s\n",
                    line_for_message(shown).c_str(), path.c_str());
            dropped.emplace_back(at - n, n);
            continue;
        }
        const char after = line[n];
        line[n] = 0;
        const int refused = parse_custom(line, record);
        if (refused) {
            fprintf(stderr, "load_customs failed to parse '%s' in file %s\n", line, path.c_str());
            dropped.emplace_back(at - n, n);
        }
        line[n] = after;
    }
    // A file that held only accepted lines would be written back as it
    // stands: it is left alone, so that reading items never writes.
    if (dropped.empty())
        return 0;
    std::string kept;
    size_t from = 0;
    for (const auto &d : dropped) {
        kept.append(text + from, d.first - from);
        from = d.first + d.second;
    }
    kept.append(text + from, size - from);
    // The accepted lines go to a new file that then replaces the old one
    // in one rename, so a crash half way never loses the player's items.
    SaveFile out;
    if (out.open(path.c_str()) && fputs(kept.c_str(), out.fp()) >= 0 && out.commit())
        return 0;
    fprintf(stderr, "error renaming %s\n", path.c_str());
    return (int)dropped.size();
}

int parse_custom_kc_userid(const char *line, custom_t *record)
{
    if (line[0] == '#') {
        int id;
        if (sscanf(line, "%*s %i", &id) == 1)
            master_userid = id;
        return 0;
    }
    // Only the money line.
    auto find = [](const char *word, const custom_cmd_t **row) {
        return word && strcmp(word, "KC") == 0 ? item_row(word, row) : KEY_PASSED;
    };
    return read_keyed_line<custom_cmd_t>(line, "parse_custom", find,
                                         [&](const custom_cmd_t *cmd, const char *payload) {
                                             cmd->parse(payload, record);
                                         });
}

int load_customs_kc_userid(std::string path, custom_t *record)
{
    FILE *in = fopen(path.c_str(), "r");
    if (!in)
        return 1;
    return read_item_lines(
        in, [&](const char *line) { return parse_custom_kc_userid(line, record); },
        [&](const char *shown) {
            fprintf(stderr, "load_customs_kc_userid failed to parse '%s' in file %s\n", shown,
                    path.c_str());
        });
}

// "custom/<nick>" for a nick that is safe as one folder name; false, with
// one message, for any other.
static bool custom_folder(const char *nick, char (&dir)[64])
{
    char lower[32];
    n_strncpyz(lower, nick, sizeof lower);
    charsToLower(lower);
    if (!path_is_safe(lower, true)) {
        fprintf(stderr, "refusing the item folder of player '%s'\n", nick);
        return false;
    }
    snprintf(dir, sizeof dir, "custom/%s", lower);
    return true;
}

int player_save_custom(int player)
{
    player_t *p = get_player(player);
    char dir[64];
    if (!p || !custom_folder(p->nick, dir))
        return 1;
    std::string path = std::string(dir) + "/item.dat";
    mkdir_ifneeded(path.c_str());
    return save_customs(path, &p->custom);
}

void player_load_custom_kc_userid()
{
    char dir[64];
    // No one logged in: no folder to read, nothing to report.
    const char *nick = get_master_nick_clean();
    if (!nick || !nick[0] || !custom_folder(nick, dir))
        return;
    custom_t scratch;
    memset(&scratch, 0, sizeof scratch);
    load_customs_kc_userid(std::string(dir) + "/item.dat", &scratch);
}

// ---- Flame cache

custom_flame_t flame_cache[FLAME_CACHE_RECORDS];
int flame_cache_size = 0;

int parse_custom_flame(const char *line, custom_flame_t *record)
{
    // Any item key: the payload is read as a flame.
    return read_keyed_line<custom_cmd_t>(
        line, "parse_custom_flame", item_row,
        [&](const custom_cmd_t *, const char *payload) { parse_flame(payload, record); });
}

int load_cache_flame(const char *path, custom_flame_t *records, int count)
{
    if (count > 0)
        memset(records, 0, sizeof *records * count);
    FILE *in = fopen(path, "r");
    if (!in)
        return -1;
    int used = 0;
    std::string line;
    bool readable;
    ItemLines lines(in);
    while (used < count && lines.next(line, readable)) {
        if (readable && parse_custom_flame(line.c_str(), &records[used]) == 0)
            used++;
        else
            fprintf(stderr, "load_cache_flame failed to parse '%s' in file %s\n",
                    line_for_message(line, readable).c_str(), path);
    }
    fclose(in);
    return used;
}

// ---- Equipment

static equipment_t equipments;

equipment_t *get_equipment()
{
    return &equipments;
}

const char *get_ghost_str(equipment_t *e)
{
    static char buf[1024];
    snprintf(buf, sizeof buf, "GHOST 0;%i %i %i\n", e->ghost[0], e->ghost[1], e->ghost[2]);
    return buf;
}

int parse_ghost_str(const char *payload, equipment_t *e)
{
    int n = sscanf(payload, "%i %i %i\n", &e->ghost[0], &e->ghost[1], &e->ghost[2]);
    return n < 0 ? 0 : n;
}

const equipment_cmd_t equipment_cmds[] = {{"GHOST", get_ghost_str, parse_ghost_str},
                                          {nullptr, nullptr, nullptr}};

int parse_equipment(const char *line, equipment_t *e)
{
    auto find = [](const char *word, const equipment_cmd_t **row) {
        for (const equipment_cmd_t *c = equipment_cmds; word && c->key; c++)
            if (strcmp(c->key, word) == 0) {
                *row = c;
                return KEY_FOUND;
            }
        return KEY_UNKNOWN;
    };
    return read_keyed_line<equipment_cmd_t>(
        line, "parse_equipment", find,
        [&](const equipment_cmd_t *c, const char *payload) { c->parse(payload, e); });
}

int save_equipment(const char *path)
{
    return save_item_file(path, "save_equipment", [](FILE *fp) {
        for (const equipment_cmd_t *c = equipment_cmds; c->key; c++)
            fputs(c->get(&equipments), fp);
    });
}

int load_equipment(const char *path)
{
    FILE *in = fopen(path, "r");
    if (!in)
        return 1;
    memset(&equipments, 0, sizeof equipments);
    return read_item_lines(
        in, [](const char *line) { return parse_equipment(line, &equipments); },
        [](const char *shown) { fprintf(stderr, "load_equipment failed to parse %s\n", shown); });
}

// The user's equipment folder: the lower-case name part of the nick.
static bool equipment_path(char (&path)[96])
{
    char clan[32], name[32];
    split_nick_lower(get_master_nick(), 32, clan, name);
    if (!path_is_safe(name, true)) {
        fprintf(stderr, "refusing the equipment folder of '%s'\n", name);
        return false;
    }
    snprintf(path, sizeof path, "custom/%s/equipment.dat", name);
    return true;
}

void player_save_equipment()
{
    char path[96];
    if (!equipment_path(path))
        return;
    const char *p = kvdata(path, 1);
    mkdir_ifneeded(p);
    save_equipment(p);
}

void player_load_equipment()
{
    char path[96];
    if (equipment_path(path))
        load_equipment(kvdata(path, 0));
}
