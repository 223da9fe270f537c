/*
 * Holds the game rules as records and turns them into text and back. A keyword is looked up in
 * settings, and its id then leads to text_rules, flag_rules or number_rules, which setter and
 * getter try in that same order. set_gr() puts the preset locks in front of set_gamerule_value(),
 * and set_game_rule() repeats the change in mod_game_rules. Whole rule sets travel as one NEWGAME
 * line, written by get_newgame_str() and read by parse_rules_payload(), whose field orders must
 * stay equal. Values from either path end in bound_physics_rules().
 */
#include "rules.h"

#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dirfiles.h"
#include "ghost.h"
#include "load_mod.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

game_rules_t game_rules;
game_rules_t cfg_game_rules;
game_rules_t mod_game_rules;
game_rules_t newgame_game_rules;
game_rules_t game_multi_rules;
game_rules_t *protocol_game_rules = nullptr;

// Both tables are indexed by rule id. A nonzero entry makes set_gr() leave that rule alone; the
// second table is the one used while replay_mode is nonzero.
int preset_gamerules[NUM_RULE_IDS];
int preset_replay_gamerules[NUM_RULE_IDS];

// A lookup compares whole words, so aliases such as "gr" for gravity and "gri" for grip do not
// collide. It stops at the first row without a name, so a rule that players may set has to stand
// above that row.
const game_setting_t settings[NUM_SETTINGS_ROWS] = {
    {RULE_MOD, 0, "mod", "mo", 1, RULE_TYPE_TEXT},
    {RULE_MATCHFRAMES, 0, "matchframes", "mf", 1, RULE_TYPE_NUMBER},
    {RULE_TURNFRAMES, 0, "turnframes", "tf", 1, RULE_TYPE_NUMBER},
    {RULE_FLAGS, 0, "flags", "fl", 1, RULE_TYPE_NUMBER},
    {RULE_GRIP, 0, "grip", "gri", 1, RULE_TYPE_ONOFF},
    {RULE_DISMEMBERMENT, 0, "dismemberment", "di", 1, RULE_TYPE_ONOFF},
    {RULE_FRACTURE, 0, "fracture", "fr", 1, RULE_TYPE_ONOFF},
    {RULE_DISQUALIFICATION, 0, "disqualification", "dq", 1, RULE_TYPE_ONOFF},
    {RULE_DQTIMEOUT, 0, "dqtimeout", "dqt", 1, RULE_TYPE_NUMBER},
    {RULE_DQFLAG, 0, "dqflag", "dqf", 1, RULE_TYPE_NUMBER},
    {RULE_DISMEMBERTHRESHOLD, 0, "dismemberthreshold", "dt", 1, RULE_TYPE_NUMBER},
    {RULE_FRACTURETHRESHOLD, 0, "fracturethreshold", "ft", 1, RULE_TYPE_NUMBER},
    {RULE_POINTTHRESHOLD, 0, "pointthreshold", "pt", 1, RULE_TYPE_NUMBER},
    {RULE_WINPOINT, 0, "winpoint", "wp", 1, RULE_TYPE_NUMBER},
    {RULE_DOJOTYPE, 0, "dojotype", "dj", 1, RULE_TYPE_NUMBER},
    {RULE_DOJOSIZE, 0, "dojosize", "ds", 1, RULE_TYPE_NUMBER},
    {RULE_ENGAGEDISTANCE, 0, "engagedistance", "ed", 1, RULE_TYPE_NUMBER},
    {RULE_ENGAGEHEIGHT, 0, "engageheight", "eh", 1, RULE_TYPE_NUMBER},
    {RULE_ENGAGEROTATION, 0, "engagerotation", "er", 1, RULE_TYPE_NUMBER},
    {RULE_ENGAGESPACE, 0, "engagespace", "es", 1, RULE_TYPE_NUMBER},
    {RULE_ENGAGEPLAYERPOS, 0, "engageplayerpos", "pp", 1, RULE_TYPE_TEXT},
    {RULE_ENGAGEPLAYERROT, 0, "engageplayerrot", "pr", 1, RULE_TYPE_TEXT},
    {RULE_DAMAGE, 0, "damage", "da", 1, RULE_TYPE_NUMBER},
    {RULE_GRAVITY, 0, "gravity", "gr", 1, RULE_TYPE_TEXT},
    {RULE_SUMO, 0, "sumo", "su", 1, RULE_TYPE_ONOFF},
    {RULE_REACTIONTIME, 0, "reactiontime", "re", 1, RULE_TYPE_NUMBER},
    {RULE_DRAWWINNER, 0, "drawwinner", "dw", 1, RULE_TYPE_NUMBER},
    {RULE_MAXCONTACTS, 0, "maxcontacts", "mac", 1, RULE_TYPE_NUMBER},
    {RULE_GHOSTLENGTH, 0, "ghostlength", "gl", 1, RULE_TYPE_NUMBER},
    {RULE_GHOSTSPEED, 0, "ghostspeed", "gs", 1, RULE_TYPE_NUMBER},
    {RULE_GHOSTCUSTOM, 0, "ghostcustom", "gc", 1, RULE_TYPE_NUMBER},
    {RULE_GRABMODE, 0, "grabmode", "gm", 1, RULE_TYPE_NUMBER},
    {RULE_TEARTHRESHOLD, 0, "tearthreshold", "tt", 1, RULE_TYPE_NUMBER},
    {RULE_NUMPLAYERS, 0, "numplayers", "np", 1, RULE_TYPE_NUMBER},
    {-1, 0, nullptr, nullptr, 0, RULE_TYPE_TEXT},
    // Server-side rules: kept in the table, never found by a lookup.
    {RULE_RPG, 0, "rpg", "rp", 1, RULE_TYPE_NUMBER},
    {RULE_DEFAULT, 0, "default", "de", 1, RULE_TYPE_TEXT},
    {RULE_DESC, 0, "desc", "des", 1, RULE_TYPE_TEXT},
    {RULE_MOTD, 0, "motd", "mot", 1, RULE_TYPE_TEXT},
    {RULE_BALANCE, 0, "balance", "bal", 1, RULE_TYPE_NUMBER},
    {RULE_MAXCLIENTS, 0, "maxclients", "mc", 1, RULE_TYPE_NUMBER},
    {RULE_MINBELT, 0, "minbelt", "min", 1, RULE_TYPE_NUMBER},
    {RULE_MAXBELT, 0, "maxbelt", "max", 1, RULE_TYPE_NUMBER},
    {RULE_QUEUEJUMP, 0, "queuejump", "qj", 1, RULE_TYPE_NUMBER},
    {RULE_REALTIMEGHOST, 0, "realtimeghost", "rtg", 1, RULE_TYPE_NUMBER},
    {-1, 0, nullptr, nullptr, 0, RULE_TYPE_TEXT},
};

// Indexed by field position minus one; -1 marks a position that locks nothing. Gravity stands
// three times because its components are separate fields. A line of 12 fields locks matchframes,
// turnframes, flags, engagedistance, damage, sumo, mod and dojosize.
const int newgame_str_gr[33] = {
    RULE_MATCHFRAMES,        // 1
    RULE_TURNFRAMES,         // 2
    -1,                      // 3 reactiontime
    -1,                      // 4 firstturnthreshold
    -1,                      // 5 firstturnframes
    RULE_FLAGS,              // 6
    RULE_ENGAGEDISTANCE,     // 7
    RULE_DAMAGE,             // 8
    RULE_SUMO,               // 9
    RULE_MOD,                // 10
    -1,                      // 11 extra1
    RULE_DOJOSIZE,           // 12
    RULE_DISMEMBERTHRESHOLD, // 13
    RULE_FRACTURETHRESHOLD,  // 14
    RULE_ENGAGEHEIGHT,       // 15
    -1,                      // 16 extra3
    -1,                      // 17 numplayers2
    -1,                      // 18 stepframes
    -1,                      // 19 numplayers
    RULE_ENGAGEROTATION,     // 20
    -1,                      // 21 teams
    RULE_ENGAGESPACE,        // 22
    RULE_DQTIMEOUT,          // 23
    -1,                      // 24 extra2
    RULE_DOJOTYPE,           // 25
    RULE_GRAVITY,            // 26
    RULE_GRAVITY,            // 27
    RULE_GRAVITY,            // 28
    RULE_DQFLAG,             // 29
    RULE_DRAWWINNER,         // 30
    RULE_MAXCONTACTS,        // 31
    RULE_GRABMODE,           // 32
    RULE_TEARTHRESHOLD,      // 33
};

// Shared by the rule getters: each call overwrites the text the one before returned, so a caller
// that keeps a value must copy it first.
static char rule_buf[256];
static char newgame_buf[2048];

// Accepts "dismember" as a second spelling. Other keywords come back as the same pointer, not as a
// copy.
static const char *canonical_keyword(const char *keyword)
{
    return strcmp(keyword, "dismember") == 0 ? "dismemberment" : keyword;
}

// Row of the lookup part of the table that names the keyword, or -1.
static int find_setting(const char *keyword)
{
    for (int i = 0; settings[i].name; i++) {
        if (strcmp(keyword, settings[i].name) == 0 || strcmp(keyword, settings[i].alias) == 0)
            return i;
    }
    return -1;
}

// The leading decimal integer of a text, 0 when there is none.
static int leading_int(const char *text)
{
    errno = 0;
    // strtol stops at the first character that is no digit: "10,20" gives 10 and "abc" gives 0.
    // Where long is wider than int, the checks below hold 3000000000 at INT_MAX instead of letting
    // the cast change it.
    long v = strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

static int clamp_int(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Turn lengths and contacts move to the nearest bound: a turn of 600 becomes 500, and 4 contacts
// become 8. Sumo and the player count fall back to a default instead: sumo 5 becomes 0, and 0
// players become 2. Other rules pass unchanged.
int clamp_rule_value(int id, int value)
{
    switch (id) {
    case RULE_TURNFRAMES:
        return clamp_int(value, 1, 500);
    case RULE_SUMO:
        return (value == 0 || value == 1) ? value : 0;
    case RULE_MAXCONTACTS:
        return clamp_int(value, 8, 128);
    case RULE_NUMPLAYERS:
        return (value >= 1 && value <= MAX_RULE_PLAYERS) ? value : 2;
    default:
        return value;
    }
}

// The record may hold a count that was never bounded, as init_game_rules() copies one from the
// world state. Bounding it here keeps loops over the player arrays inside them; 0 is possible.
static int rule_players(const game_rules_t *rules)
{
    return clamp_int(rules->numplayers, 0, MAX_RULE_PLAYERS);
}

// Copies the comma-separated piece that starts at text into piece and
// returns where the next piece starts, or null after the last one.
static const char *next_piece(const char *text, char *piece, size_t size)
{
    const char *comma = strchr(text, ',');
    size_t len = comma ? (size_t)(comma - text) : strlen(text);
    // A piece that is too long is cut, but the return value still points past its comma, so the
    // pieces after it keep their places.
    if (len >= size)
        len = size - 1;
    memcpy(piece, text, len);
    piece[len] = 0;
    return comma ? comma + 1 : nullptr;
}

// Hands each of the first count comma-separated pieces of text, in order,
// to store(n, piece); an empty text has none. Returns how many it read.
template <typename Store> static int read_pieces(const char *text, int count, Store store)
{
    int n = 0;
    char piece[256];
    const char *p = *text ? text : nullptr;
    while (p && n < count) {
        p = next_piece(p, piece, sizeof piece);
        store(n, piece);
        n++;
        // A trailing comma adds no piece: "10," has one. An empty piece in the middle does count,
        // so "10,,20" has three and the second is read as 0.
        if (p && !*p)
            break;
    }
    return n;
}

// "10,20,600" is kept as typed in turnframestext and stored as lengths 10, 20 and 500 with
// numturnframes 3. Pieces past MAX_TURNFRAMES are ignored.
void parse_turn_frames(const char *text, game_rules_t *rules)
{
    if (!text)
        text = "";
    n_strncpyz(rules->turnframestext, text, sizeof rules->turnframestext);
    // This writes to the world state, whichever record was passed, and takes the number as read,
    // before any bounding.
    get_worldstate()->first_turn_frames = leading_int(text);

    int n = read_pieces(text, MAX_TURNFRAMES, [rules](int i, const char *piece) {
        rules->turnframes[i] = clamp_rule_value(RULE_TURNFRAMES, leading_int(piece));
    });
    // numturnframes is at least 1 after this call: an empty text gives a single turn of length 1.
    if (n == 0)
        rules->turnframes[n++] = 1;
    rules->numturnframes = n;
}

bool gravity_acceptable(const float g[3])
{
    // The finite test is needed beside the limit: a NaN compares false with everything, so the
    // size comparison alone would let it through, and "%f" does read "nan" and "inf".
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(g[i]) || fabsf(g[i]) > RULE_GRAVITY_LIMIT)
            return false;
    return true;
}

// All or nothing: the numbers go to v first, and g receives either three accepted values or the
// default. "0 0" holds only two numbers and gives 0 0 -9.82 without a message, while an
// out-of-range value is also reported.
void parse_gravity(const char *text, float g[3])
{
    float v[3];
    if (!text || sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]) < 3) {
        v[0] = 0.0f;
        v[1] = 0.0f;
        v[2] = -9.82f;
    } else if (!gravity_acceptable(v)) {
        fprintf(stderr, "gravity out of range (%s)\n", text);
        v[0] = 0.0f;
        v[1] = 0.0f;
        v[2] = -9.82f;
    }
    memcpy(g, v, sizeof v);
}

static bool position_acceptable(float v)
{
    return std::isfinite(v) && fabsf(v) <= RULE_POSITION_LIMIT;
}

// Repairs a record in place, and running it again changes nothing more. Gravity is replaced as a
// whole, distances move to the nearest limit, and one bad coordinate becomes 0 and also clears
// engageplayerset, so that write_engage_pos() stops giving out the list.
void bound_physics_rules(game_rules_t *rules)
{
    if (!gravity_acceptable(rules->gravity)) {
        fprintf(stderr, "gravity out of range (%g %g %g)\n", rules->gravity[0], rules->gravity[1],
                rules->gravity[2]);
        rules->gravity[0] = 0.0f;
        rules->gravity[1] = 0.0f;
        rules->gravity[2] = -9.82f;
    }
    // Every slot is checked, not just the first numplayers, because a later change of that rule
    // can bring the others into use.
    for (int p = 0; p < MAX_RULE_PLAYERS; p++)
        for (int i = 0; i < 3; i++)
            if (!position_acceptable(rules->engageplayerpos[p][i])) {
                rules->engageplayerpos[p][i] = 0.0f;
                rules->engageplayerset = 0;
            }
    rules->engagedistance =
        clamp_int(rules->engagedistance, -RULE_DISTANCE_LIMIT, RULE_DISTANCE_LIMIT);
    rules->engageheight = clamp_int(rules->engageheight, -RULE_DISTANCE_LIMIT, RULE_DISTANCE_LIMIT);
    rules->engagespace = clamp_int(rules->engagespace, -RULE_DISTANCE_LIMIT, RULE_DISTANCE_LIMIT);
    rules->dojosize = clamp_int(rules->dojosize, -RULE_DISTANCE_LIMIT, RULE_DISTANCE_LIMIT);
}

// Keeps text (null reads as empty) and reads three pieces a player into
// the rules with put: 1 when all were there, 0 when fewer; -1, with the
// placement unset, for rules without players.
template <size_t N, class F>
static int read_player_triples(const char *text, char (&kept)[N], game_rules_t *rules, F put)
{
    if (!text)
        text = "";
    n_strncpyz(kept, text, N);
    // The number of pieces wanted follows from the player count at this moment, so numplayers has
    // to be set before the positions or rotations. Two players need 6 pieces; a seventh is
    // ignored.
    int players = rule_players(rules);
    if (players < 1) {
        rules->engageplayerset = 0;
        return -1;
    }
    return read_pieces(text, players * 3, put) == players * 3 ? 1 : 0;
}

void parse_engage_pos(const char *text, game_rules_t *rules)
{
    int all = read_player_triples(text, rules->engageplayerpostext, rules,
                                  [rules](int i, const char *piece) {
                                      // Pieces run player by player: piece 4, counted from 0, is
                                      // player 1, component 1. A piece that is no number is stored
                                      // as 0.
                                      rules->engageplayerpos[i / 3][i % 3] = (float)atof(piece);
                                  });
    if (all < 0)
        return;
    // The flag is set before the bounding, which may clear it again. In the other order a list
    // with a refused coordinate would still count as complete.
    rules->engageplayerset = all;
    bound_physics_rules(rules);
}

// Angles are whole numbers, so "45.9" is stored as 45. A short list clears the placement flag even
// if the positions were complete.
void parse_engage_rot(const char *text, game_rules_t *rules)
{
    int all = read_player_triples(text, rules->engageplayerrottext, rules,
                                  [rules](int i, const char *piece) {
                                      rules->engageplayerrot[i / 3][i % 3] = leading_int(piece);
                                  });
    // A complete list never sets the flag itself: the positions do.
    if (all == 0)
        rules->engageplayerset = 0;
}

// A world name becomes a path under data/mod/ and data/mod_assets/, and
// it travels as one word of the NEWGAME line.
bool world_name_acceptable(const char *name)
{
    if (strchr(name, ' ')) {
        fprintf(stderr, "Refused world name with a blank: %s\n", name);
        return false;
    }
    // A tab or a line feed would end the NEWGAME line's word, or the line.
    if (has_control_char(name)) {
        // Unlike the other two refusals this one does not print the name, whose control characters
        // would otherwise go to the output.
        fprintf(stderr, "Refused world name with a control character\n");
        return false;
    }
    if (!path_is_safe(name, false)) {
        fprintf(stderr, "Refused world name: %s\n", name);
        return false;
    }
    return true;
}

static bool world_file_exists(const char *name)
{
    return world_file_found(name);
}

// Tries the built-in "classic" without looking for a file, then the name as given, then its
// lower-case form. When none fits, the record keeps its former world, and the caller is not told.
static void set_mod(const char *value, game_rules_t *rules)
{
    if (strcmp(value, "classic") == 0) {
        n_strncpyz(rules->mod, value, sizeof rules->mod);
        return;
    }
    if (!world_name_acceptable(value))
        return;
    if (world_file_exists(value)) {
        n_strncpyz(rules->mod, value, sizeof rules->mod);
        return;
    }
    char lower[256];
    n_strncpyz(lower, value, sizeof lower);
    // The cast to unsigned char matters: tolower() is undefined for the negative values a plain
    // char may hold for non-ASCII bytes.
    for (char *c = lower; *c; c++)
        *c = (char)tolower((unsigned char)*c);
    if (world_file_exists(lower))
        n_strncpyz(rules->mod, lower, sizeof rules->mod);
}

// The rules whose value is one number of the record: the getter writes
// it with "%i", the setter stores it as it stands where no case of its
// own checks it first.
static const struct {
    int id;
    // A pointer to member names the field without a record, so one row serves both reading and
    // writing through rules->*field.
    int32_t game_rules_t::*field;
} number_rules[] = {
    {RULE_MATCHFRAMES, &game_rules_t::matchframes},
    {RULE_FLAGS, &game_rules_t::flags},
    {RULE_DQTIMEOUT, &game_rules_t::dqtimeout},
    {RULE_DQFLAG, &game_rules_t::dqflag},
    {RULE_DISMEMBERTHRESHOLD, &game_rules_t::dismemberthreshold},
    {RULE_FRACTURETHRESHOLD, &game_rules_t::fracturethreshold},
    {RULE_POINTTHRESHOLD, &game_rules_t::pointthreshold},
    {RULE_WINPOINT, &game_rules_t::winpoint},
    {RULE_DOJOTYPE, &game_rules_t::dojotype},
    {RULE_DOJOSIZE, &game_rules_t::dojosize},
    {RULE_ENGAGEDISTANCE, &game_rules_t::engagedistance},
    {RULE_ENGAGEHEIGHT, &game_rules_t::engageheight},
    {RULE_ENGAGEROTATION, &game_rules_t::engagerotation},
    {RULE_ENGAGESPACE, &game_rules_t::engagespace},
    {RULE_DAMAGE, &game_rules_t::damage},
    {RULE_SUMO, &game_rules_t::sumo},
    {RULE_RPG, &game_rules_t::rpg},
    {RULE_REACTIONTIME, &game_rules_t::reactiontime},
    {RULE_DRAWWINNER, &game_rules_t::drawwinner},
    {RULE_MAXCONTACTS, &game_rules_t::maxcontacts},
    {RULE_GHOSTLENGTH, &game_rules_t::ghostlength},
    {RULE_GHOSTSPEED, &game_rules_t::ghostspeed},
    {RULE_GHOSTCUSTOM, &game_rules_t::ghostcustom},
    {RULE_GRABMODE, &game_rules_t::grabmode},
    {RULE_TEARTHRESHOLD, &game_rules_t::tearthreshold},
    {RULE_NUMPLAYERS, &game_rules_t::numplayers},
    {RULE_REALTIMEGHOST, &game_rules_t::realtimeghost},
};

// The row of a rule table for the rule, or null.
template <class Row, size_t N> static const Row *rule_row(const Row (&rows)[N], int id)
{
    // Works for any of the rule tables, as it only needs an id member, and returns the first
    // match. The tables are static, so the pointer stays valid.
    for (const Row &row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The record's number of the rule, or null when it is not a plain number.
static int32_t game_rules_t::*number_field(int id)
{
    // A null member pointer tests as false, which lets callers look up and check the field in one
    // if condition.
    const auto *row = rule_row(number_rules, id);
    return row ? row->field : nullptr;
}

// Changes one bit and leaves the others, so the on/off rules can be set one by one in the shared
// flags number.
static void set_flag_bit(game_rules_t *rules, int bit, bool on)
{
    if (on)
        rules->flags |= bit;
    else
        rules->flags &= ~bit;
}

// The rules kept as bits of flags: the bit, and whether it is set when the
// rule is off.
struct flag_rule_t {
    int id;
    int bit;
    // True for grip alone: its bit says the opposite of the rule, so "grip 1" clears
    // RULE_FLAG_NOGRIP and "grip 0" sets it.
    bool set_when_off;
};
// These rules live in the same number as the "flags" rule, so setting "flags" afterwards replaces
// what was set through them.
static const flag_rule_t flag_rules[] = {
    {RULE_GRIP, RULE_FLAG_NOGRIP, true},
    {RULE_DISMEMBERMENT, RULE_FLAG_DISMEMBER, false},
    {RULE_FRACTURE, RULE_FLAG_FRACTURE, false},
    {RULE_DISQUALIFICATION, RULE_FLAG_DQ, false},
};

// Appends to rule_buf, cut at its size.
static void rule_append(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes at the present end of rule_buf, so the buffer must be emptied before the first piece of a
// new value. When it is full, further pieces are dropped, and the text stays terminated.
static void rule_append(const char *fmt, ...)
{
    size_t len = strlen(rule_buf);
    if (len + 1 >= sizeof rule_buf)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(rule_buf + len, sizeof rule_buf - len, fmt, ap);
    va_end(ap);
}

static void write_mod(const game_rules_t *rules)
{
    n_strncpyz(rule_buf, rules->mod, sizeof rule_buf);
}

static void write_turn_frames(const game_rules_t *rules)
{
    // The count is bounded because it may come from a record no parser has filled. At least one
    // length is written, so the text is never empty, which the NEWGAME line relies on.
    int n = clamp_int(rules->numturnframes, 1, MAX_TURNFRAMES);
    rule_append("%i", rules->turnframes[0]);
    for (int i = 1; i < n; i++)
        rule_append(",%i", rules->turnframes[i]);
}

// Gives an empty text unless the placement is complete. Otherwise it writes the comma-separated
// form parse_engage_pos() reads, rounded to two decimals: 1.239 goes out as 1.24.
static void write_engage_pos(const game_rules_t *rules)
{
    if (rules->engageplayerset != 1)
        return;
    int n = rule_players(rules);
    for (int i = 0; i < n; i++)
        rule_append(i ? ",%.2f,%.2f,%.2f" : "%.2f,%.2f,%.2f", rules->engageplayerpos[i][0],
                    rules->engageplayerpos[i][1], rules->engageplayerpos[i][2]);
}

// Unlike the positions, the rotations are written whether or not engageplayerset is on.
static void write_engage_rot(const game_rules_t *rules)
{
    int n = rule_players(rules);
    for (int i = 0; i < n; i++)
        rule_append(i ? ",%i,%i,%i" : "%i,%i,%i", rules->engageplayerrot[i][0],
                    rules->engageplayerrot[i][1], rules->engageplayerrot[i][2]);
}

static void read_gravity(const char *value, game_rules_t *rules)
{
    parse_gravity(value, rules->gravity);
}

static void write_gravity(const game_rules_t *rules)
{
    // Separated by blanks, not commas, since that is the form parse_gravity() reads.
    rule_append("%.2f %.2f %.2f", rules->gravity[0], rules->gravity[1], rules->gravity[2]);
}

// The rules with a text form of their own: its reader and its writer (into
// rule_buf).
static const struct text_rule_t {
    // Rows here win over the other two tables, as setter and getter look here first. A reader has
    // to cope with bad text itself, because it has no result to report with.
    int id;
    void (*read)(const char *value, game_rules_t *rules);
    void (*write)(const game_rules_t *rules);
} text_rules[] = {
    {RULE_MOD, set_mod, write_mod},
    {RULE_TURNFRAMES, parse_turn_frames, write_turn_frames},
    {RULE_ENGAGEPLAYERPOS, parse_engage_pos, write_engage_pos},
    {RULE_ENGAGEPLAYERROT, parse_engage_rot, write_engage_rot},
    {RULE_GRAVITY, read_gravity, write_gravity},
};

// The type does not change; set_ghost_type() is called once more with the current one after a
// ghost rule was stored.
static void reapply_ghost_type()
{
    set_ghost_type(get_worldstate()->ghost_type);
}

// Sets a rule without regard to the locks. Returns 1 for a null or unknown keyword, else 0; 0 does
// not mean the value was taken, since a refused world name gives 0 too. A null value is read as an
// empty text.
int set_gamerule_value(const char *keyword, const char *value, game_rules_t *rules)
{
    if (!keyword)
        return 1;
    if (!value)
        value = "";
    int row = find_setting(canonical_keyword(keyword));
    if (row < 0)
        return 1;
    int n = leading_int(value);
    const int id = settings[row].id;
    if (const text_rule_t *t = rule_row(text_rules, id)) {
        t->read(value, rules);
    } else if (const flag_rule_t *f = rule_row(flag_rules, id)) {
        // Only the number 1 counts as on; "2" or "on" reads as off. For grip, 1 gives (true !=
        // true), so the bit is cleared, and 0 gives (false != true), so it is set.
        set_flag_bit(rules, f->bit, (n == 1) != f->set_when_off);
    } else {
        switch (id) {
        case RULE_GHOSTLENGTH:
        case RULE_GHOSTSPEED:
            // A length or speed of its own makes the ghost a custom one.
            rules->ghostcustom = 1;
            [[fallthrough]];
        case RULE_GHOSTCUSTOM:
            // number_field() cannot be null here, because the three ghost rules have rows in
            // number_rules. Removing one of those rows would break this line.
            rules->*number_field(id) = n;
            reapply_ghost_type();
            break;
        // For example "maxcontacts 200" is stored as 128, while "damage 200" is stored as it is.
        default:
            // The plain numbers, within their bounds (sumo, contacts, players).
            if (int32_t game_rules_t::*field = number_field(id))
                rules->*field = clamp_rule_value(id, n);
            break;
        }
    }
    // Run after each change, whatever the rule, so no path through the setter leaves gravity,
    // positions or distances out of bounds.
    bound_physics_rules(rules);
    return 0;
}

// The setter that respects the locks. A locked rule returns 0 like a successful change, so a
// caller cannot tell the two apart; 1 means a null or unknown keyword.
int set_gr(const char *keyword, const char *value, game_rules_t *rules)
{
    if (!keyword)
        return 1;
    const char *key = canonical_keyword(keyword);
    // A replay uses its own locks, which the NEWGAME reader derives from the fields of the
    // recorded line.
    const int *locks =
        get_gamestate()->replay_mode != 0 ? preset_replay_gamerules : preset_gamerules;
    // The lock belongs to the rule id, so the name and the alias of a rule are blocked alike.
    for (int i = 0; settings[i].name; i++) {
        if ((strcmp(key, settings[i].name) == 0 || strcmp(key, settings[i].alias) == 0) &&
            locks[settings[i].id])
            return 0;
    }
    return set_gamerule_value(key, value, rules);
}

// Repeats an accepted change in mod_game_rules, unless that is the record just changed. Both calls
// check the same locks, so a locked rule is changed in neither record.
int set_game_rule(const char *keyword, const char *value, game_rules_t *rules)
{
    int result = set_gr(keyword, value, rules);
    if (result == 0 && rules != &mod_game_rules)
        set_gr(keyword, value, &mod_game_rules);
    return result;
}

// Takes the id directly and so also reaches rules no keyword finds, such as RULE_RPG. A rule
// without a row in the three tables, such as RULE_MOTD, gives an empty text.
const char *get_game_rule_id(int form, int id, const game_rules_t *rules)
{
    (void)form;
    // The writers append, so without this the new value would be added to the last one.
    rule_buf[0] = 0;
    if (const text_rule_t *t = rule_row(text_rules, id))
        t->write(rules);
    else if (const flag_rule_t *f = rule_row(flag_rules, id))
        rule_append("%i", ((rules->flags & f->bit) != 0) != f->set_when_off ? 1 : 0);
    else if (int32_t game_rules_t::*field = number_field(id))
        rule_append("%i", rules->*field);
    return rule_buf;
}

// A null or unknown keyword gives "none", which differs from the empty text of a known rule
// without a value. The keywords below the first end row of settings count as unknown too.
const char *get_game_rule(const char *keyword, int form, const game_rules_t *rules)
{
    rule_buf[0] = 0;
    if (!keyword) {
        n_strncpyz(rule_buf, "none", sizeof rule_buf);
        return rule_buf;
    }
    int row = find_setting(canonical_keyword(keyword));
    if (row < 0) {
        n_strncpyz(rule_buf, "none", sizeof rule_buf);
        return rule_buf;
    }
    return get_game_rule_id(form, settings[row].id, rules);
}

// Rules set through set_gr() keep their present value while locked; those assigned directly are
// reset regardless of locks. Fields not named here, such as winpoint, grabmode and the engage
// positions, are left as they were.
void init_game_rules(int flag, game_rules_t *rules)
{
    n_strncpyz(rules->mod, "classic", sizeof rules->mod);
    rules->extra1 = 0;

    set_gr("matchframes", flag ? "120" : "500", rules);
    // Besides the record this also sets first_turn_frames in the world state to 10, unless
    // turnframes is locked.
    set_gr("turnframes", "10", rules);

    rules->firstturnthreshold = 0;
    rules->firstturnframes = 0;

    if (flag) {
        // With flag set, a reaction time already in the record survives the reset, and only 0 is
        // replaced by 20. Without the flag it goes back to 15 unless locked.
        if (rules->reactiontime == 0)
            rules->reactiontime = 20;
    } else {
        set_gr("reactiontime", "15", rules);
    }

    set_gr("engagedistance", "100", rules);
    set_gr("engageheight", "0", rules);
    set_gr("engagerotation", "0", rules);
    set_gr("flags", flag ? "3" : "2", rules);
    set_gr("sumo", "0", rules);
    set_gr("damage", "0", rules);
    set_gr("dqtimeout", "0", rules);
    set_gr("gravity", "0 0 -9.82", rules);
    set_gr("dojotype", "0", rules);
    set_gr("dojosize", "0", rules);
    set_gr("dismemberthreshold", "100", rules);
    set_gr("fracturethreshold", "0", rules);
    set_gr("pointthreshold", "0", rules);
    set_gr("drawwinner", "0", rules);
    set_gr("tearthreshold", "0", rules);

    rules->maxcontacts = 8;
    // The world's count is taken without a bound, so it may be 0; readers and writers of the
    // record bound it themselves.
    rules->numplayers = flag ? 2 : get_worldstate()->num_players;
    rules->numplayers2 = 1;
    rules->teams = 0;
    // The ghost fields are assigned directly because setting a length or speed by keyword would
    // turn ghostcustom on.
    rules->ghostcustom = 0;
    rules->ghostlength = 100;
    rules->ghostspeed = 100;
}

// Forty conversions, in the order of the arguments in parse_rules_payload(). The width 255 leaves
// room for the terminator in the 256-byte buffers for turn lengths and world name. Both are read
// as single words, so a blank inside one would shift the fields behind it.
#define NEWGAME_FIELDS                                                                             \
    "%i %255s %i %i %i %i %i %i %i %255s %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %f %f %f "   \
    "%i %i %i %i %i %i %i %i %i %i %i %i"

// Steps shared by the NEWGAME and NEWRULES readers; the replay locks are
// the NEWGAME reader's alone.
static int parse_rules_payload(const char *payload, game_rules_t *rules, bool replay_locks)
{
    // The reset comes first, so the fields a short line lacks hold defaults where
    // init_game_rules() sets one.
    init_game_rules(get_gamestate()->game_type == 1, rules);

    char turnframes[256] = "";
    char mod[256] = "";
    int count = -1;
    if (payload) {
        game_rules_t *r = rules;
        // The numbers go straight into the record, past the locks and not yet bounded, and count
        // tells how many leading fields were read. The two texts go to local buffers first,
        // because they need checking and parsing.
        count = sscanf(
            payload, NEWGAME_FIELDS, &r->matchframes, turnframes, &r->reactiontime,
            &r->firstturnthreshold, &r->firstturnframes, &r->flags, &r->engagedistance, &r->damage,
            &r->sumo, mod, &r->extra1, &r->dojosize, &r->dismemberthreshold, &r->fracturethreshold,
            &r->engageheight, &r->extra3, &r->numplayers2, &r->stepframes, &r->numplayers,
            &r->engagerotation, &r->teams, &r->engagespace, &r->dqtimeout, &r->extra2, &r->dojotype,
            &r->gravity[0], &r->gravity[1], &r->gravity[2], &r->dqflag, &r->rpg, &r->drawwinner,
            &r->pointthreshold, &r->maxcontacts, &r->winpoint, &r->grabmode, &r->tearthreshold,
            &r->ghostcustom, &r->ghostspeed, &r->ghostlength, &r->realtimeghost);
        if (count == EOF)
            count = -1;
    }
    // A name from a server or a replay file never becomes a path unchecked;
    // a refused one leaves the built-in world of the reset.
    if (count >= 10 && world_name_acceptable(mod))
        n_strncpyz(rules->mod, mod, sizeof rules->mod);

    if (replay_locks && get_gamestate()->replay_mode != 0) {
        // Cleared first, so that locks from an earlier line do not outlive it.
        memset(preset_replay_gamerules, 0, sizeof preset_replay_gamerules);
        // Only positions the line really held can lock a rule, so a count of -1 or 0 locks none.
        // 33 is the length of newgame_str_gr.
        for (int pos = 1; pos <= count && pos <= 33; pos++) {
            if (newgame_str_gr[pos - 1] >= 0)
                preset_replay_gamerules[newgame_str_gr[pos - 1]] = 1;
        }
    }

    // The player count is bounded before the check of teams further down, which compares with it.
    rules->numplayers = clamp_rule_value(RULE_NUMPLAYERS, rules->numplayers);
    rules->sumo = clamp_rule_value(RULE_SUMO, rules->sumo);
    rules->maxcontacts = clamp_rule_value(RULE_MAXCONTACTS, rules->maxcontacts);
    bound_physics_rules(rules);
    if (rules->numplayers2 < 1 || rules->numplayers2 > 3)
        rules->numplayers2 = 1;
    // With 4 players, 2 or 3 teams are kept and 4 becomes 0. With 2 players the result is 0 in
    // each case.
    if (rules->teams < 2 || rules->teams >= rules->numplayers)
        rules->teams = 0;

    // Lines written before gravity and dqflag existed: the new game takes
    // these two from the world file.
    if (count <= 25) {
        // An empty or null payload, with count -1, comes here as well. These are the locks used
        // outside a replay, and this function sets them without ever clearing them.
        preset_gamerules[RULE_GRAVITY] = 1;
        preset_gamerules[RULE_DQFLAG] = 1;
    } else if (count == 26) {
        preset_gamerules[RULE_DQFLAG] = 1;
    }

    // Without its second field the line keeps the reset's single turn.
    if (count >= 2)
        parse_turn_frames(turnframes, rules);
    // The number of fields read, from 0 to 40, or -1 for a null or empty payload. The record has
    // been reset in each of these cases.
    return count;
}

int parse_newgame_str(const char *payload, game_rules_t *rules)
{
    return parse_rules_payload(payload, rules, true);
}

// Reads the same fields as parse_newgame_str() but leaves preset_replay_gamerules as it is, even
// during a replay.
int parse_newrules_str(const char *payload, game_rules_t *rules)
{
    return parse_rules_payload(payload, rules, false);
}

// Stores as much as the line holds: "1 2 3 90" sets the position and the first angle, clears
// engageplayerset and returns 4. A player out of range or a null payload returns 0 and changes
// nothing.
int parse_engage_str(const char *payload, int player, game_rules_t *rules)
{
    if (player < 0 || player >= MAX_RULE_PLAYERS || !payload)
        return 0;
    // Neither array needs starting values, as the loops below copy only what sscanf stored.
    float pos[3];
    int rot[3];
    int n =
        sscanf(payload, "%f %f %f %i %i %i", &pos[0], &pos[1], &pos[2], &rot[0], &rot[1], &rot[2]);
    // sscanf gives a negative number for an empty payload, which is reported as 0 fields.
    if (n < 0)
        n = 0;
    for (int i = 0; i < 3 && i < n; i++)
        rules->engageplayerpos[player][i] = pos[i];
    // Angles begin at the fourth field, hence i + 3: with n at 5 the first two are copied and the
    // third keeps its old value.
    for (int i = 0; i < 3 && i + 3 < n; i++)
        rules->engageplayerrot[player][i] = rot[i];
    // Set before the bounding, which clears it again if a coordinate has to be refused.
    rules->engageplayerset = n == 6 ? 1 : 0;
    bound_physics_rules(rules);
    return n;
}

// Returns a static buffer that the next call overwrites. The id and a semicolon stand before the
// fields, while the reader's payload begins with matchframes, so it has to be passed the text
// after the semicolon.
const char *get_newgame_str(int id, const game_rules_t *rules)
{
    // The turn lengths go out in their normalised form: a blank typed into
    // the list would shift every later field of the line.
    char turnframes[256];
    // Copied out of rule_buf, so the text no longer depends on the shared buffer. Lengths 10 and
    // 20 give the single word "10,20".
    n_strncpyz(turnframes, get_game_rule_id(0, RULE_TURNFRAMES, rules), sizeof turnframes);
    // An empty world name would shift the fields the same way.
    const char *mod = rules->mod[0] ? rules->mod : "classic";
    // The bounded numbers the reader takes them as, so that the line reads
    // back to itself (rules from the settings rows may hold 0 players).
    game_rules_t bounded = *rules;
    // Only the copy is changed, and the caller's record stays as it is. A record with 0 players
    // goes out with 2, and one with 4 contacts with 8.
    bounded.numplayers = clamp_rule_value(RULE_NUMPLAYERS, bounded.numplayers);
    bounded.sumo = clamp_rule_value(RULE_SUMO, bounded.sumo);
    bounded.maxcontacts = clamp_rule_value(RULE_MAXCONTACTS, bounded.maxcontacts);
    const game_rules_t *r = &bounded;
    // The order must match NEWGAME_FIELDS and the argument list of its sscanf field for field. A
    // new field belongs at the end, since readers tell shorter lines apart by the number of
    // fields.
    snprintf(newgame_buf, sizeof newgame_buf,
             "NEWGAME %i;%i %s %i %i %i %i %i %i %i %s %i %i %i %i %i %i %i %i %i %i %i %i %i %i "
             "%i %f %f %f %i %i %i %i %i %i %i %i %i %i %i %i\n",
             id, r->matchframes, turnframes, r->reactiontime, r->firstturnthreshold,
             r->firstturnframes, r->flags, r->engagedistance, r->damage, r->sumo, mod, r->extra1,
             r->dojosize, r->dismemberthreshold, r->fracturethreshold, r->engageheight, r->extra3,
             r->numplayers2, r->stepframes, r->numplayers, r->engagerotation, r->teams,
             r->engagespace, r->dqtimeout, r->extra2, r->dojotype, r->gravity[0], r->gravity[1],
             r->gravity[2], r->dqflag, r->rpg, r->drawwinner, r->pointthreshold, r->maxcontacts,
             r->winpoint, r->grabmode, r->tearthreshold, r->ghostcustom, r->ghostspeed,
             r->ghostlength, r->realtimeghost);
    return newgame_buf;
}
