/*
 * Turns the room's text lines into rank records and builds the queue from them, beside the lookups
 * for belts, achievement marks and country codes. A line is split by the field scanner into a
 * record, and each record is then stored as a row of tmp_bouts. Row 0 starts a new list, and a
 * later row with net id -1 copies it to bouts and updates the local client's queue place, fighter
 * status and beginner option. Readers of the queue thus keep the previous list until the new one
 * is complete. The lookups walk fixed tables whose row order decides the result.
 */
#include "kv_bout.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kv_game.h"
#include "options.h"
#include "palette.h"
#include "string_util.h"
#include "struct.h"

// ---- Belts

struct belt_t {
    int id;
    int color;
    // The lowest Qi of the belt; the next belt's threshold is in the row before it.
    int qi;
    const char *name;
};

// Highest first.
static const belt_t belts[NUM_BELTS] = {
    {0, 7, 1000000, "Elite"},       {1, 7, 100000, "One"},          {2, 7, 50000, "God"},
    {3, 7, 20000, "Custom"},        {4, 7, 15000, "Master"},        {5, 7, 10000, "10th Dan Black"},
    {6, 7, 9000, "9th Dan Black"},  {7, 7, 8000, "8th Dan Black"},  {8, 7, 7000, "7th Dan Black"},
    {9, 7, 6000, "6th Dan Black"},  {10, 7, 5000, "5th Dan Black"}, {11, 7, 4000, "4th Dan Black"},
    {12, 7, 3000, "3rd Dan Black"}, {13, 7, 2000, "2nd Dan Black"}, {14, 7, 1000, "Black"},
    {15, 19, 500, "Brown"},         {16, 4, 200, "Blue"},           {17, 10, 100, "Green"},
    {18, 16, 50, "Orange"},         {19, 9, 20, "Yellow"},          {20, 8, 0, "White"},
};

// The row of a Qi total, -1 below 0.
static int belt_row(int qi)
{
    if (qi < 0)
        return -1;
    // The first threshold not above qi wins, which works only while the table descends: 750 passes
    // over 1000 and stops at 500, Brown. The last row starts at 0, so a total that is not negative
    // finds its row in this loop.
    for (int i = 0; i < NUM_BELTS; i++)
        if (belts[i].qi <= qi)
            return i;
    return NUM_BELTS - 1;
}

const char *get_rank_name(int qi)
{
    int row = belt_row(qi);
    return row < 0 ? "" : belts[row].name;
}

const char *get_rank_color(int qi, float *rgba)
{
    int row = belt_row(qi);
    int color = row < 0 ? 8 : belts[row].color;
    if (rgba) {
        get_color(color, rgba);
        // The alpha is set after the palette lookup, so the colour is opaque whatever get_color
        // leaves there.
        rgba[3] = 1.0f;
    }
    return row < 0 ? "White" : belts[row].name;
}

int get_levels_to_next_rank(int qi)
{
    int row = belt_row(qi);
    // Row 0 has no belt above it and -1 is no row, so both stop here before row - 1 is used. For
    // 750 the result is 1000 - 750 = 250.
    if (row <= 0)
        return 0;
    return belts[row - 1].qi - qi;
}

int get_belt_level(int id)
{
    for (const belt_t &b : belts)
        if (b.id == id)
            return b.qi;
    return 0;
}

int get_belt_id(int qi)
{
    int row = belt_row(qi);
    return row < 0 ? belts[NUM_BELTS - 1].id : belts[row].id;
}

// ---- Achievements

struct ach_t {
    int id;
    // One bit of the achievement mask; 0 keeps a row from ever matching.
    int bit;
    int color;
    char mark;
};

// Tested from the last row down; rows 0 and 13 have no bit.
static const ach_t achs[14] = {
    {0, 0, 0, ' '},        {1, 0x1, 163, '+'},   {2, 0x2, 0, ' '},      {3, 0x4, 0, '#'},
    {4, 0x8, 12, '~'},     {5, 0x10, 0, '@'},    {6, 0x20, 199, '%'},   {7, 0x40, 187, '$'},
    {8, 0x80, 205, '!'},   {9, 0x100, 158, ' '}, {10, 0x200, 179, '^'}, {11, 0x400, 169, '*'},
    {12, 0x800, 208, '?'}, {13, 0, 0, ' '},
};

static int ach_row(int mask)
{
    // Going down from the end makes the highest row win: mask 0x5 holds the bits of rows 1 and 3
    // and yields row 3, '#'.
    for (int i = 13; i >= 0; i--)
        if (achs[i].bit & mask)
            return i;
    return -1;
}

int get_achievement_id(int mask)
{
    int row = ach_row(mask);
    return row < 0 ? 0 : achs[row].id;
}

void get_achievement_str(int mask, int size, char *out)
{
    if (!out || size < 1)
        return;
    // A single byte has room for the terminator only.
    if (size < 2) {
        out[0] = 0;
        return;
    }
    int row = ach_row(mask);
    out[0] = row < 0 ? ' ' : achs[row].mark;
    out[1] = 0;
}

const char *get_streak_line(int count)
{
    // Shared by all calls, so a result lasts until the next one. At most 15 asterisks and the
    // terminator are written; larger counts return the literal instead.
    static char line[17];
    if (count >= 16)
        return "MANY";
    int n = count < 0 ? 0 : count;
    memset(line, '*', (size_t)n);
    line[n] = 0;
    return line;
}

// dst and sizes need one entry for each letter of kinds. An 'i' entry must point to an int32_t and
// its size is not read; an 's' size must be at least 1, since the terminator is taken off it.
int scan_fields(const char *text, const char *kinds, void *const *dst, const int *sizes,
                const char **rest)
{
    const char *p = text ? text : "";
    int got = 0;
    for (int f = 0; kinds[f]; f++) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p || *p == '\n' || *p == '\r')
            break;
        // The end of the word is found before its kind is looked at, so both kinds move on by a
        // whole word.
        const char *end = p;
        while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r')
            end++;
        if (kinds[f] == 'i') {
            char *stop;
            // Base 0 lets the prefix choose: "0x10" reads as 16 and "010" as 8. Trailing
            // characters are dropped with the word, so "12ab" gives 12.
            long v = strtol(p, &stop, 0);
            // p has not moved yet, so the rest handed back begins with the word that failed.
            if (stop == p)
                break;
            *(int32_t *)dst[f] = (int32_t)v;
        } else {
            // A word longer than its buffer is cut; the next field still
            // starts at the next word.
            size_t n = (size_t)(end - p);
            size_t room = (size_t)sizes[f] - 1;
            memcpy(dst[f], p, n < room ? n : room);
            ((char *)dst[f])[n < room ? n : room] = 0;
        }
        p = end;
        got++;
    }
    if (rest) {
        while (*p == ' ' || *p == '\t')
            p++;
        *rest = p;
    }
    return got;
}

// ---- Countries

static const char *const countries[NUM_COUNTRIES] = {
    "AA", "AB", "AC", "AD",  "AE",  "AF",  "AG",  "AI",  "AK",  "AL",  "AM",  "AN",  "AO",  "AQ",
    "AR", "AS", "AT", "AU",  "AW",  "AX",  "AY",  "AZ",  "BA",  "BB",  "BD",  "BE",  "BF",  "BG",
    "BH", "BI", "BJ", "BL",  "BM",  "BN",  "BO",  "BQ",  "BR",  "BS",  "BT",  "BU",  "BV",  "BW",
    "BY", "BZ", "CA", "CC",  "CD",  "CF",  "CG",  "CH",  "CI",  "CK",  "CL",  "CM",  "CN",  "CO",
    "CP", "CR", "CS", "CU",  "CV",  "CW",  "CX",  "CY",  "CZ",  "DE",  "DG",  "DJ",  "DK",  "DM",
    "DO", "DY", "DZ", "EA",  "EC",  "EE",  "EG",  "EH",  "EN",  "ER",  "ES",  "ET",  "EU",  "EW",
    "FI", "FJ", "FK", "FL",  "FM",  "FO",  "FR",  "FX",  "GA",  "GB",  "GC",  "GD",  "GE",  "GF",
    "GG", "GH", "GI", "GL",  "GM",  "GN",  "GP",  "GQ",  "GR",  "GS",  "GT",  "GU",  "GW",  "GY",
    "HE", "HK", "HM", "HN",  "HR",  "HT",  "HU",  "IC",  "ID",  "IE",  "IL",  "IM",  "IN",  "IO",
    "IQ", "IR", "IS", "IT",  "JA",  "JE",  "JM",  "JO",  "JP",  "KA",  "KE",  "KG",  "KH",  "KI",
    "KM", "KN", "KP", "KR",  "KW",  "KY",  "KZ",  "LA",  "LB",  "LC",  "LF",  "LI",  "LK",  "LR",
    "LS", "LT", "LU", "LV",  "LY",  "MA",  "MC",  "MD",  "ME",  "MF",  "MG",  "MH",  "MK",  "ML",
    "MM", "MN", "MO", "MP",  "MQ",  "MR",  "MS",  "MT",  "MU",  "MV",  "MW",  "MX",  "MY",  "MZ",
    "NA", "NC", "NE", "NF",  "NG",  "NI",  "NL",  "NO",  "NP",  "NR",  "NU",  "NZ",  "OM",  "PA",
    "PE", "PF", "PG", "PH",  "PI",  "PK",  "PL",  "PM",  "PN",  "PR",  "PS",  "PT",  "PW",  "PY",
    "QA", "RA", "RB", "RC",  "RE",  "RH",  "RI",  "RL",  "RM",  "RN",  "RO",  "RP",  "RS",  "RU",
    "RW", "RZ", "SA", "SB",  "SC",  "SD",  "SE",  "SF",  "SG",  "SH",  "SI",  "SJ",  "SK",  "SL",
    "SM", "SN", "SO", "SQ",  "SR",  "SS",  "ST",  "SU",  "SV",  "SX",  "SY",  "SZ",  "TA",  "TC",
    "TD", "TF", "TG", "TH",  "TJ",  "TK",  "TL",  "TM",  "TN",  "TO",  "TP",  "TR",  "TT",  "TV",
    "TW", "TZ", "UA", "UG",  "UK",  "UM",  "US",  "UY",  "UZ",  "VA",  "VC",  "VE",  "VG",  "VI",
    "VN", "VU", "WA", "WF",  "WG",  "WL",  "WO",  "WS",  "WV",  "YE",  "YT",  "YU",  "YV",  "ZA",
    "ZM", "ZR", "ZW", "GAY", "LGG", "LSB", "TRN", "BIS", "MLM", "NBY", "ENG", "WAL", "SCT", "NIR",
};

int get_country_index(const char *code, int width)
{
    if (!code || !*code)
        return -1;
    // The first match within width characters wins: "ENG" finds the "EN" row at width 2 but its
    // own row at width 3. At width 3 the terminator is compared too, so "EN" does not match "ENG".
    for (int i = 0; i < NUM_COUNTRIES; i++)
        if (strncmp(code, countries[i], (size_t)width) == 0)
            return i;
    return -1;
}

const char *get_country_code(int index)
{
    return index >= 0 && index < NUM_COUNTRIES ? countries[index] : "";
}

// Upper-cases the code and finds its row; an unknown code is reported
// unless it is a placeholder ("0...") or the row ends the list.
static void settle_country(rank_t *r, int width)
{
    // The table is in capitals and the comparison is exact. The cast matters because toupper is
    // undefined for negative values other than EOF.
    for (char *c = r->country_code; *c; c++)
        *c = (char)toupper((unsigned char)*c);
    r->country_index = get_country_index(r->country_code, width);
    if (r->country_index >= 0 || !r->country_code[0])
        return;
    if (r->country_code[0] != '0' && r->net_id != -1)
        fprintf(stderr, "%s country code not yet supported\n", r->country_code);
    // Afterwards either the index names a row or the text is empty and the index is -1.
    r->country_code[0] = 0;
}

// Titles travel with "_" for each blank.
static void set_title(rank_t *r, const char *text)
{
    // The ranking must be read before this runs. It is preset to -1, so a line that ends before
    // its ranking field also loses its title.
    if (r->ranking < 0) {
        r->title[0] = 0;
        return;
    }
    n_strncpyz(r->title, text, sizeof r->title);
    for (char *c = r->title; *c; c++)
        if (*c == '_')
            *c = ' ';
}

static void clear_rank_texts(rank_t *r)
{
    // Only these five fields are reset. The name and the other numbers keep what the caller had in
    // them when a line is short or absent.
    r->country_code[0] = 0;
    r->tag[0] = 0;
    r->title[0] = 0;
    r->country_index = -1;
    r->ranking = -1;
}

// The frame of a rank line: the texts cleared, the fields read by scan
// (given the title's buffer; it returns what scan_fields counted), then
// the title and the country settled. scan runs only on a payload.
template <class Scan>
static int parse_rank_line(const char *payload, rank_t *r, int country_width, Scan scan)
{
    if (!r)
        return 0;
    clear_rank_texts(r);
    if (!payload)
        return 0;
    // The title waits in a local buffer because it precedes the ranking in both line formats, and
    // the ranking decides whether it is kept.
    char title[32] = "";
    int got = scan(title);
    set_title(r, title);
    settle_country(r, country_width);
    return got;
}

int parse_bout_str(const char *payload, rank_t *r)
{
    // kinds, dst and sizes describe the same 19 fields in line order, so a field must be added or
    // moved in all three. The name is a single word here, since blanks separate the fields.
    return parse_rank_line(payload, r, 3, [&](char(&title)[32]) {
        // This field is read only to keep the following ones in step; its value goes nowhere.
        int dropped = 0;
        void *const dst[] = {&r->net_id, &r->qi,           &r->rank,     &r->streak,
                             &r->value3, &r->achievements, r->name,      &r->value5,
                             &r->value1, &r->value2,       &r->value4,   r->country_code,
                             r->tag,     &dropped,         title,        &r->ranking,
                             &r->flags,  &r->qi_gained,    &r->kc_gained};
        const int sizes[] = {0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             sizeof r->name,
                             0,
                             0,
                             0,
                             0,
                             sizeof r->country_code,
                             sizeof r->tag,
                             0,
                             sizeof title,
                             0,
                             0,
                             0,
                             0};
        return scan_fields(payload, "iiiiiisiiiissisiiii", dst, sizes, nullptr);
    });
}

int parse_specinfo_str(const char *payload, rank_t *r)
{
    // This line has 16 fields in its own order: no name and no value5, and the achievements come
    // after the flags. As in the other parser, the three lists must stay aligned.
    return parse_rank_line(payload, r, 2, [&](char(&title)[32]) {
        void *const dst[] = {&r->net_id,      &r->qi,           &r->rank,      &r->streak,
                             &r->value3,      &r->value1,       &r->value2,    &r->value4,
                             r->country_code, r->tag,           title,         &r->ranking,
                             &r->flags,       &r->achievements, &r->qi_gained, &r->kc_gained};
        const int sizes[] = {
            0, 0, 0, 0, 0, 0, 0, 0, sizeof r->country_code, sizeof r->tag, sizeof title,
            0, 0, 0, 0, 0};
        return scan_fields(payload, "iiiiiiiisssiiiii", dst, sizes, nullptr);
    });
}

void parse_matchmake_streak_str(const char *payload, rank_t *r)
{
    if (!r)
        return;
    // Cleared first, so a payload without a word leaves an empty text. The 32 in the format and
    // the terminator fill the 33-byte buffer exactly.
    r->streak_text[0] = 0;
    if (payload)
        sscanf(payload, "%32s", r->streak_text);
}

// ---- The queue

static int bout_queue_number = -1;

int get_bout_queue_number()
{
    return bout_queue_number;
}

void make_bout_caption(const rank_t *r, char *out, int size)
{
    // Qi 750 at rank 12 gives "Brown BELT, RANK 12". A negative Qi has no belt name, so its
    // caption starts with the blank.
    const char *belt = get_rank_name(r->qi);
    if (r->rank < 1)
        snprintf(out, (size_t)size, "%s BELT, UNRANKED", belt);
    else
        snprintf(out, (size_t)size, "%s BELT, RANK %i", belt, r->rank);
}

void update_bout_number()
{
    const gamestate_t *gs = get_gamestate();
    for (int i = 0; i < NUM_ROOM_BOUTS; i++) {
        // Unfilled rows are zeroed and also carry net id 0, so a client without an id would match
        // one of them if 0 were not excluded.
        if (bouts[i].net_id == gs->net_id && gs->net_id != 0) {
            bout_queue_number = i - 1;
            return;
        }
    }
}

int get_bout_player()
{
    // Only the first get_num_fighters() rows of the committed list count; a place further back
    // gives -1.
    const gamestate_t *gs = get_gamestate();
    if (gs->net_id == 0)
        return -1;
    for (int i = 0; i < get_num_fighters(); i++)
        if (bouts[i].net_id == gs->net_id)
            return i;
    return -1;
}

bool is_bout_fighter()
{
    return get_bout_player() != -1;
}

static void commit_bouts(gamestate_t *gs)
{
    // This copy has to come first, because the steps below, including the fighter test and the
    // queue place, read bouts. All rows are copied, so the zeroed ones erase people who were only
    // in the old list.
    memcpy(bouts, tmp_bouts, sizeof(bout_t) * NUM_ROOM_BOUTS);
    gs->num_bouts = gs->rows_received;
    gs->in_queue = gs->own_seen;
    int own_row = -1;
    for (int i = 0; i < NUM_ROOM_BOUTS && gs->net_id != 0; i++)
        if (bouts[i].net_id == gs->net_id)
            own_row = i;
    // The beginner option goes off once the own row shows more than 18 Qi: 18 keeps it, 19 clears
    // it.
    if (options[OPT_BEGINNER].value && own_row >= 0 && bouts[own_row].rank.qi > 18)
        options[OPT_BEGINNER].value = 0;
    int fighters = get_num_fighters();
    // The own player index is dropped only when the last fighter row is occupied and none of the
    // fighter rows is the local client.
    if (fighters > 0 && bouts[fighters - 1].net_id != 0 && !is_bout_fighter())
        gs->own_player = -1;
    update_bout_number();
    // Until welcome_shown is set, the players take their net ids from the fighter rows.
    if (!gs->welcome_shown)
        for (int i = 0; i < fighters; i++)
            get_player(i)->net_id = bouts[i].net_id;
}

void set_bout(int row, const rank_t *r)
{
    gamestate_t *gs = get_gamestate();
    if (!r)
        return;
    // A full list of 32 rows ends with row 32.
    if (row < 0 || row > NUM_ROOM_BOUTS || (row == NUM_ROOM_BOUTS && r->net_id != -1))
        return;
    // Row 0 wipes the list under construction, so nothing of an unfinished earlier list gets into
    // this one.
    if (row == 0) {
        gs->own_seen = 0;
        gs->rows_received = 0;
        memset(tmp_bouts, 0, sizeof(bout_t) * NUM_ROOM_BOUTS);
        // An end mark in row 0 means an empty room: the lists are cleared at once and no commit
        // follows.
        if (r->net_id == -1) {
            clear_bouts();
            gs->num_bouts = 0;
            gs->in_queue = 0;
            return;
        }
    } else if (r->net_id == -1) {
        commit_bouts(gs);
        return;
    }
    // This is the highest position reached if rows come in order, not a tally: rows 0, 1 and 5
    // give 6.
    gs->rows_received = row + 1;
    bout_t *b = &tmp_bouts[row];
    // The whole record is copied first, then the streak text and the mark are replaced in the
    // copy; the caller's record stays as it was.
    b->rank = *r;
    n_strncpyz(b->name, r->name, sizeof b->name);
    b->net_id = r->net_id;
    make_bout_caption(r, b->caption, sizeof b->caption);
    // A placeholder until set_matchmake_streak supplies the text for this row.
    strcpy(b->rank.streak_text, ".");
    get_achievement_str(r->achievements, sizeof b->rank.achievement_mark, b->rank.achievement_mark);
    if (r->net_id == gs->net_id && gs->net_id != 0)
        gs->own_seen = 1;
    // A changed name reaches the player at once, without waiting for the commit, but only if that
    // player already has this net id. The comparison stops at the length the player's buffer can
    // hold, so a longer name that was cut does not count as changed each time.
    if (row < 2) {
        player_t *p = get_player(row);
        if (p && p->net_id == r->net_id && strncmp(p->name, r->name, sizeof p->name - 1) != 0)
            set_player_name(row, r->name);
    }
}

void set_matchmake_streak(int row, const rank_t *r)
{
    // The text goes into the list under construction, so it must follow the set_bout call for its
    // row, which would overwrite it, and precede the end row, which publishes it.
    if (row < 0 || row >= NUM_ROOM_BOUTS || !r)
        return;
    n_strncpyz(tmp_bouts[row].rank.streak_text, r->streak_text, 32);
}
