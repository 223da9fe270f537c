/*
 * Turns lines of the form "KEYWORD number;payload" into handler calls, and reads replay files by
 * passing their lines and binary blocks through that dispatcher. One table gives each keyword a
 * handler per source; the replay handlers defined here fill the history record at
 * proto_history_index, which FRAME lines move forward. A binary keyword takes two calls: its
 * header line raises the caller's pending flag and leaves row and number in a cursor, and the next
 * call hands the block to that row. Loading clears the history and resets the shared indices
 * before the first line, while the file check runs the same byte loop without calling replay
 * handlers.
 */
#include "protocol.h"
#include "kv_browser.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "beatdown.h"
#include "camera_keyframe.h"
#include "damage.h"
#include "dirfiles.h"
#include "drawstuff.h"
#include "kv_chat.h"
#include "kv_custom.h"
#include "kv_game.h"
#include "kv_rpg.h"
#include "network.h"
#include "protocol_handlers.h"
#include "options.h"
#include "render.h"
#include "replay_stream.h"
#include "rules.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"
#include "world_shader.h"

// The record that the replay handlers write to. It must be 0 before a file is read, or the new
// file would start in the middle of the history.
int proto_history_index = 0;
// Number of the last FRAME line; a FRAME line with another number is what may open a new record.
int proto_current_frame = 0;

// ---- Replay handlers: they fill the history record being read

static history_event *current_record()
{
    // The result can be null, so each handler tests it before writing.
    return get_history(proto_history_index);
}

// The record's player slots; a number outside them is not written.
static bool history_player(int n)
{
    return n >= 0 && n < HISTORY_PLAYERS;
}

// The player's record of the line, or null when the player has no slot.
static history_event *player_record(int n)
{
    history_event *rec = current_record();
    return rec && history_player(n) ? rec : nullptr;
}

// Clamped to 0..HISTORY_PLAYERS, so that loops over a record's per-player arrays stay inside them
// whatever the world state says.
static int match_players()
{
    int n = get_worldstate()->num_players;
    return n < 0 ? 0 : (n > HISTORY_PLAYERS ? HISTORY_PLAYERS : n);
}

// The payload as a bounded, cleaned text.
static const char *clean_payload(const char *payload, char *buf, int size)
{
    // A line without a semicolon arrives with a null payload and is read as empty text. The result
    // lives in the caller's buf.
    n_strncpyz(buf, payload ? payload : "", size);
    return safe_clean(buf);
}

// Rules that TEAMS and ENGAGE collect for the NEWGAME line after them.
game_rules_t *collecting_rules()
{
    // Zeroed on first use, so fields that no line has set read as 0. The result is null when
    // memory runs out, which the callers check.
    if (!protocol_game_rules)
        protocol_game_rules = (game_rules_t *)calloc(1, sizeof(game_rules_t));
    return protocol_game_rules;
}

// The null matters as much as the free: it makes the next TEAMS or ENGAGE line start from fresh
// rules instead of freed ones.
void free_collecting_rules()
{
    free(protocol_game_rules);
    protocol_game_rules = nullptr;
}

// What the replay file read last said in its header (see protocol.h).
static struct {
    char score[PROTO_LINE_MAX];
    char win[PROTO_LINE_MAX];
    // Says whether game_type and rules below hold anything; they are not cleared and must not be
    // read while this is false.
    bool has_rules;
    int game_type;
    game_rules_t rules;
} read_header;

// Emptying the first byte is enough, because keep_header_comment takes a text as free when that
// byte is 0.
static void forget_read_header()
{
    read_header.score[0] = 0;
    read_header.win[0] = 0;
    read_header.has_rules = false;
}

// A header comment line of the file, kept as it came (the first of each).
static void keep_header_comment(const char *line)
{
    char *into = nullptr;
    // Only the prefix is compared, so whatever follows #SCORE or #WIN on the line is kept with it.
    if (strncmp(line, "#SCORE", 6) == 0)
        into = read_header.score;
    else if (strncmp(line, "#WIN", 4) == 0)
        into = read_header.win;
    if (!into || into[0])
        return;
    // The size of score serves for win too, as both arrays have the same length.
    n_strncpyz(into, line, sizeof read_header.score);
    into[strcspn(into, "\r\n")] = 0;
}

// Empty when the file had no such line. The text is the reader's own buffer and changes with the
// next load.
const char *replay_read_score_line()
{
    return read_header.score;
}

const char *replay_read_win_line()
{
    return read_header.win;
}

// Null until a NEWGAME line was read. The pointer leads to the reader's static copy, which
// clear_history invalidates and the next NEWGAME overwrites, so a caller that needs the rules
// longer has to copy them.
const game_rules_t *replay_read_rules(int *game_type)
{
    if (!read_header.has_rules)
        return nullptr;
    if (game_type)
        *game_type = read_header.game_type;
    return &read_header.rules;
}

static void cmd_replay_newgame(int, int n, const char *payload)
{
    game_rules_t *rules = collecting_rules();
    if (!rules)
        return;
    // The TEAMS and ENGAGE lines before this one have already filled parts of the same rules; the
    // payload is added to them.
    parse_newgame_str(payload, rules);
    // Before the new game: it changes the record to the rules it plays by.
    read_header.rules = *rules;
    read_header.game_type = n;
    read_header.has_rules = true;
    // A headless reader (tests, the benchmark) has no floor to clear.
    if (render)
        dsClearBloodStains();
    new_game(0, 1, rules, 1);
    // Only after new_game, which is given the pointer. The next game in the stream then collects
    // from zero again.
    free_collecting_rules();
}

static void cmd_replay_teams(int, int n, const char *payload)
{
    // The team list has a row per player of the rules: a longer list or a
    // team number past the players would index outside the tables.
    if (n > MAX_RULE_PLAYERS) {
        fprintf(stderr, "TEAMS parameter out of range (%d)\n", n);
        return;
    }
    int teams[MAX_RULE_PLAYERS] = {0, 0, 0, 0};
    if (n > 0)
        parse_int(payload, n, teams);
    // The whole list is checked before anything is stored, so a bad line leaves both the network
    // teams and the collected rules as they were.
    for (int i = 0; i < n; i++) {
        if (teams[i] < 0 || teams[i] >= MAX_RULE_PLAYERS) {
            fprintf(stderr, "TEAMS team out of range (%d)\n", teams[i]);
            return;
        }
    }
    game_rules_t *rules = collecting_rules();
    if (!rules)
        return;
    net_set_teams(n, teams);
    rules->numplayers = n;
}

static void cmd_replay_engage(int, int n, const char *payload)
{
    game_rules_t *rules = collecting_rules();
    if (rules)
        parse_engage_str(payload, n, rules);
}

static void cmd_replay_fight(int, int, const char *payload)
{
    char fight[256], name0[32], name1[32];
    // The widths leave one byte for the closing zero. Names are set only for words that were
    // found: "final red" names the fight and player 0 and leaves player 1 alone; an empty payload
    // sets nothing.
    int got = payload ? sscanf(payload, "%255s %31s %31s", fight, name0, name1) : 0;
    if (got >= 1)
        set_fight_name(fight);
    if (got >= 2)
        set_player_name(0, name0);
    if (got >= 3)
        set_player_name(1, name1);
}

static void cmd_replay_fightname(int, int, const char *payload)
{
    char buf[256];
    set_fight_name(clean_payload(payload, buf, sizeof buf));
}

static void cmd_replay_author(int, int, const char *payload)
{
    char buf[256];
    set_fight_author(clean_payload(payload, buf, sizeof buf));
}

static void cmd_replay_bout(int, int n, const char *payload)
{
    char buf[256];
    // Cleaned before the range check because the error message prints it too.
    const char *text = clean_payload(payload, buf, sizeof buf);
    if (n < 0 || n > 3) {
        fprintf(stderr, "BOUT parameter out of range (%d ; \"%s\")\n", n, text);
        return;
    }
    // Starts empty, so a line without a name clears the slot's name.
    char name[32] = "";
    sscanf(text, "%31s", name);
    set_player_name(n, name);
}

static void cmd_replay_version(int, int n, const char *)
{
    set_replay_version(n);
}

static void cmd_replay_world_shader(int, int, const char *payload)
{
    char buf[256];
    const char *name = clean_payload(payload, buf, sizeof buf);
    // With the option off the line is skipped before the name is even looked at.
    if (!options[OPT_WORLDSHADER].value)
        return;
    // The name comes from the file: only a world-shader file of the
    // shader folder may be read.
    bool safe = path_is_safe(name, false) && strncmp(name, "data/shader/", 12) == 0;
    // The loader is not called for a refused name; both failures end in the same chat message.
    if (!safe || load_world_shader_newgame(name) != 0)
        push_chat_message(va("unable to load %s", name), 4);
}

static void cmd_replay_cam(int, int n, const char *payload)
{
    float v[6] = {0, 0, 0, 0, 0, 0};
    // Numbers that are missing stay 0. The first three go to the store as one vector and the last
    // three as another, so "1 2 3" gives (1, 2, 3) and (0, 0, 0).
    if (payload)
        sscanf(payload, "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // The keyframe store refuses frames outside its table.
    save_camera_keyframe(n, &v[0], &v[3]);
}

// Reads up to count numbers, stopping at the end of the line; entries not
// read keep their values. Returns the position after the last number.
template <typename T>
static const char *read_line_numbers(const char *p, int count, T *out,
                                     T (*convert)(const char *, char **))
{
    for (int i = 0; i < count; i++) {
        // Blanks are skipped by hand because strtod and strtof would skip a newline as well and
        // take numbers from beyond the end of the line. The end is therefore tested before
        // converting.
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == 0 || *p == '\n' || *p == '\r')
            return p;
        char *end;
        T v = convert(p, &end);
        // Text that is not a number ends the reading and the position stays in front of it: "1.5
        // x" with count 3 sets only out[0].
        if (end == p)
            return p;
        out[i] = v;
        p = end;
    }
    return p;
}

static const char *read_line_doubles(const char *p, int count, double *out)
{
    return read_line_numbers(p, count, out, strtod);
}

static const char *read_line_floats(const char *p, int count, float *out)
{
    return read_line_numbers(p, count, out, strtof);
}

static void cmd_replay_frame(int, int n, const char *payload)
{
    int players = match_players();
    // A new frame number moves on only when the current record holds a change for a player of the
    // match; otherwise the record is reused under the new number. Example: FRAME 0, a JOINT line,
    // then FRAME 10 goes to record 1; if FRAME 20 follows at once, record 1 becomes frame 20.
    if (n != proto_current_frame) {
        history_event *rec = current_record();
        bool used = false;
        for (int i = 0; rec && i < players; i++)
            if (rec->change_count[i] != 0)
                used = true;
        // A full history keeps writing its last record.
        if (used && proto_history_index < get_num_history() - 1)
            proto_history_index++;
    }
    proto_current_frame = n;
    history_event *rec = current_record();
    if (!rec)
        return;
    rec->frame = n;
    // One injury value per player comes first, then, if the line goes on, one score per player.
    // With two players, "5 3 2 1" gives injuries 5 and 3 and scores 2 and 1; "5 3" leaves the
    // scores as they are.
    const char *p = read_line_floats(payload ? payload : "", players, rec->injury);
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p != 0 && *p != '\n' && *p != '\r')
        read_line_floats(p, players, rec->score);
}

static void cmd_replay_joint(int, int n, const char *payload)
{
    history_event *rec = player_record(n);
    if (!rec)
        return;
    // The payload is a list of joint and state pairs: "3 1 7 2" puts joint 3 in state 1 and joint
    // 7 in state 2. Pairs with a joint outside 0..19 are passed over without losing the rest.
    int pairs[20][2];
    int count = parse_int2(payload, 20, pairs);
    for (int i = 0; i < count; i++) {
        int joint = pairs[i][0];
        if (joint >= 0 && joint < 20)
            rec->joint_state[n][joint] = pairs[i][1];
    }
    // Counted once per line, however many pairs it had. This count is what makes the next FRAME
    // line open a new record.
    rec->change_count[n]++;
}

static void cmd_replay_grip(int, int n, const char *payload)
{
    history_event *rec = player_record(n);
    if (!rec || !payload)
        return;
    // The writer puts the left hand first, then the right.
    int left = 0, right = 0;
    // One number is enough; the right hand is then stored as 0.
    if (sscanf(payload, "%i %i", &left, &right) < 1)
        return;
    rec->grip_left[n] = left;
    rec->grip_right[n] = right;
    // Counted like every other change, so that a frame whose only change
    // is a grip keeps its own record and is written again on a re-save.
    rec->change_count[n]++;
}

// One more item for the player, and the mask bit of what it filled.
static void count_body_state(history_event *rec, int n, int bit)
{
    rec->change_count[n]++;
    rec->event_mask[n] |= bit;
}

// A binary payload is the block, starting at its count word.
static const int *block_of(const char *payload)
{
    // The bytes are read as ints in place, so the payload has to be aligned like an int, as the
    // stream reader's block array is.
    return reinterpret_cast<const int *>(payload);
}

// The limit itself is still accepted. isfinite has to be asked separately, because every
// comparison with NaN is false and the size test alone would let it through.
bool body_state_acceptable(const double *values, int count)
{
    for (int i = 0; i < count; i++)
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > MAX_BODY_STATE_VALUE)
            return false;
    return true;
}

// All or nothing: one bad value among them refuses the line, and rows keeps what it held. The
// count is of doubles, not of rows.
bool keep_body_state(double *rows, const double *read, int values, const char *line)
{
    if (!body_state_acceptable(read, values)) {
        fprintf(stderr, "Refused %s line: a value out of bounds\n", line);
        return false;
    }
    memcpy(rows, read, sizeof(double) * values);
    return true;
}

// A text body-state line: one row of numbers per body part.
#define BODY_TEXT_HANDLER(name, parse, field, bit, line)                                           \
    static void name(int, int n, const char *payload)                                              \
    {                                                                                              \
        history_event *rec = player_record(n);                                                     \
        if (rec && update_body_state(rec->field[n], line,                                          \
                                     [payload](auto &read) { parse(payload, 21, read); }))         \
            count_body_state(rec, n, bit);                                                         \
    }

// A binary body-state line: the block after its header.
#define BODY_BLOCK_HANDLER(name, unpack, field, bit, line)                                         \
    static void name(int, int n, const char *payload)                                              \
    {                                                                                              \
        history_event *rec = player_record(n);                                                     \
        if (rec && payload && update_body_state(rec->field[n], line, [payload](auto &read) {       \
                unpack(block_of(payload), read);                                                   \
            }))                                                                                    \
            count_body_state(rec, n, bit);                                                         \
    }

// Makes two handlers from each row of the list: the name pos gives cmd_replay_pos for the text
// line and cmd_replay_p_pos for the binary one, both filling the same field and mask bit. This
// expansion has no use for live_field and live_bit, but must take them to match the list's
// columns.
#define BODY_HANDLERS(name, keyword, parse, unpack, field, bit, live_field, live_bit)              \
    BODY_TEXT_HANDLER(cmd_replay_##name, parse, field, bit, keyword)                               \
    BODY_BLOCK_HANDLER(cmd_replay_p_##name, unpack, field, bit, "P_" keyword)
// The body-state handlers named in the table below come from this line alone; a search for their
// definitions finds nothing else.
PROTO_BODY_STATE_LINES(BODY_HANDLERS)

static void joint_events(int n, const char *payload, int mark, int bit)
{
    // Shared by CRUSH (mark 1) and FRACT (mark 2), which write to the same joint_break entry, so
    // for one joint the later line of a frame wins. The event bit is set even when the list holds
    // no valid joint.
    history_event *rec = player_record(n);
    if (!rec)
        return;
    int joints[20];
    int count = parse_int(payload, 20, joints);
    for (int i = 0; i < count; i++)
        if (joints[i] >= 0 && joints[i] < 20)
            rec->joint_break[n][joints[i]] = mark;
    count_body_state(rec, n, bit);
}

static void cmd_replay_crush(int, int n, const char *payload)
{
    joint_events(n, payload, 1, HISTORY_CRUSH);
}

static void cmd_replay_fract(int, int n, const char *payload)
{
    joint_events(n, payload, 2, HISTORY_FRACT);
}

// One grab per player and hand, kept outside the history records: a later GRAB line replaces the
// earlier one, whatever frame it belongs to.
static proto_grab_t replay_grabs[4][2];

// Null outside players 0..3 and hands 0..1, so a caller can pass numbers from a file unchecked.
proto_grab_t *get_replay_grab(int player, int hand)
{
    if (player < 0 || player >= 4 || hand < 0 || hand >= 2)
        return nullptr;
    return &replay_grabs[player][hand];
}

static void cmd_replay_grab(int, int n, const char *payload)
{
    int a = 0, b = 0, hand = -1, d = 0;
    double x = 0, y = 0, z = 0;
    // The first three numbers are required, since the third picks the hand. The rest default to 0:
    // "5 6 1" stores a = 5, b = 6 for hand 1, with d and the position 0.
    if (!payload || sscanf(payload, "%i %i %i %i %lf %lf %lf", &a, &b, &hand, &d, &x, &y, &z) < 3)
        return;
    proto_grab_t *g = get_replay_grab(n, hand);
    if (!g)
        return;
    g->a = a;
    g->d = d;
    g->pos[0] = x;
    g->pos[1] = y;
    g->pos[2] = z;
    g->b = b;
    g->set = 1;
}

static void cmd_replay_emote(int, int n, const char *payload)
{
    if (history_event *rec = player_record(n))
        set_history_emote(rec, n, payload);
}

// Lines the reader accepts and has no use for.
static void cmd_replay_ignore(int, int, const char *) {}

// The environment objects a record holds: present, not static, in slot
// order, at most HISTORY_ENV_OBJECTS.
static int recorded_env_objects()
{
    // Row k of a record belongs to the k-th object that counts here, not to slot k. With slot 0
    // static and slots 1 and 2 movable the result is 2, and row 0 is slot 1. The env handlers rely
    // on the file having been written with the same objects.
    const world_t *w = get_kv_world();
    int k = 0;
    for (int i = 0; i < MAX_ENV_OBJECTS && k < HISTORY_ENV_OBJECTS; i++) {
        const envObj_data_t *o = &w->env_objects[i];
        if (o->defined && !(o->flag & ENV_FLAG_STATIC))
            k++;
    }
    return k;
}

// A text line of the environment objects: width numbers per recorded
// object into the rows that start at first.
static void env_part(history_event *rec, const char *payload, int width, double *first)
{
    const char *p = payload ? payload : "";
    int objects = recorded_env_objects();
    for (int k = 0; k < objects; k++) {
        // Four is the widest row in use, the quaternion; a larger width would overrun it.
        double row[4];
        double *dst = first + (size_t)k * width;
        // Starting from the stored values lets a line that ends early keep the old numbers for
        // whatever it does not reach.
        memcpy(row, dst, sizeof(double) * width);
        // p runs on from object to object, so a refused row still uses up its numbers and the next
        // object reads its own.
        p = read_line_doubles(p, width, row);
        // An object's row the engine cannot step keeps what it had.
        if (body_state_acceptable(row, width))
            memcpy(dst, row, sizeof(double) * width);
    }
    rec->env_stored = 1;
}

// The rows are walked as one flat run of doubles from the first, so width must equal the field's
// second dimension. With width 4, object 2 starts at the ninth double.
#define ENV_HANDLER(name, field, width)                                                            \
    static void name(int, int, const char *payload)                                                \
    {                                                                                              \
        if (history_event *rec = current_record())                                                 \
            env_part(rec, payload, width, &rec->field[0][0]);                                      \
    }

ENV_HANDLER(cmd_replay_epos, env_pos, 3)
ENV_HANDLER(cmd_replay_eqat, env_quat, 4)
ENV_HANDLER(cmd_replay_eangvel, env_angvel, 3)
ENV_HANDLER(cmd_replay_elinvel, env_linvel, 3)

static void cmd_replay_p_env(int, int, const char *payload)
{
    history_event *rec = current_record();
    if (!rec || !payload)
        return;
    const int *block = block_of(payload);
    // The count word counts itself. A count of 27 leaves 26 values, enough for two objects of 13;
    // a third would need 39 and is not read.
    int values = block[0] - 1;
    int objects = recorded_env_objects();
    for (int k = 0; k < objects && (k + 1) * 13 <= values; k++) {
        // Each object: position, quaternion, angular velocity, linear
        // velocity, in this order.
        double row[13];
        unpack_intArrGroup(block + 1 + 13 * k, row, row + 3, row + 7, row + 10);
        if (!body_state_acceptable(row, 13))
            continue;
        // The size of each destination row decides how much is copied, and the offsets 0, 3, 7 and
        // 10 must match the order given to the unpacking above.
        memcpy(rec->env_pos[k], row, sizeof rec->env_pos[k]);
        memcpy(rec->env_quat[k], row + 3, sizeof rec->env_quat[k]);
        memcpy(rec->env_angvel[k], row + 7, sizeof rec->env_angvel[k]);
        memcpy(rec->env_linvel[k], row + 10, sizeof rec->env_linvel[k]);
    }
    rec->env_stored = 1;
}

// The line fills the player's deferred record. A null from the lookup drops the line, so the
// reader is not called without a record.
#define ITEM_HANDLER(name, reader)                                                                 \
    static void name(int, int n, const char *payload)                                              \
    {                                                                                              \
        if (custom_t *c = get_custom_deferred(n))                                                  \
            reader(payload, c);                                                                    \
    }

ITEM_HANDLER(cmd_replay_bodcol, parse_bodcol_str)
ITEM_HANDLER(cmd_replay_gradcol1, parse_gradcol1_str)
ITEM_HANDLER(cmd_replay_gradcol2, parse_gradcol2_str)
ITEM_HANDLER(cmd_replay_trailcol, parse_trailcol_str)
ITEM_HANDLER(cmd_replay_item, parse_item_str)
ITEM_HANDLER(cmd_replay_decal, parse_decal_str)
ITEM_HANDLER(cmd_replay_text, parse_text_str)

static void cmd_replay_rpg(int, int n, const char *payload)
{
    // Same pattern as the item lines: the deferred record is filled, and a line without one is
    // dropped.
    if (rpg_t *r = get_rpg_deferred(n))
        parse_rpg_str(payload, r);
}

// ---- The keyword table

#define LIVE(k, live, flags)                                                                       \
    {                                                                                              \
        k, live, nullptr, nullptr, nullptr, flags                                                  \
    }
// The columns are keyword, live, replay, browser, preview, flags. A null handler means that source
// does not act on the keyword.
#define BOTH(k, live, replay, flags)                                                               \
    {                                                                                              \
        k, live, replay, nullptr, nullptr, flags                                                   \
    }
#define REPLAY(k, replay, flags)                                                                   \
    {                                                                                              \
        k, nullptr, replay, nullptr, nullptr, flags                                                \
    }
// The replay handler also stands in the preview column, so a preview reads the item lines exactly
// as a replay does.
#define ITEM(k, live, replay)                                                                      \
    {                                                                                              \
        k, live, replay, nullptr, replay, PROTO_OTHER                                              \
    }
#define BROWSE(k, live, browser)                                                                   \
    {                                                                                              \
        k, live, nullptr, browser, nullptr, PROTO_OTHER                                            \
    }

// Carries its own comma because the list is expanded in the middle of the table, where the next
// row follows directly. The reader column is not needed here.
#define ITEM_SLOT_ROW(k, live, reader) LIVE(k, live, PROTO_OTHER),

// Searched from the top for an exact, case-sensitive match and ended by the row with a null
// keyword, which the + 1 makes room for. Rows with cmd_replay_ignore differ from rows without a
// replay handler: both do nothing when a replay is read, but only the first pass the file check.
const proto_cmd_t cmds[NUM_PROTO_CMDS + 1] = {
    LIVE("RTGHOST", cmd_net_rtghost, PROTO_OTHER),
    {"NEWGAME", cmd_net_newgame, cmd_replay_newgame, cmd_browser_newgame, nullptr, PROTO_OTHER},
    LIVE("NEWRULES", cmd_net_newrules, PROTO_OTHER),
    LIVE("RUN", cmd_net_run, PROTO_OTHER),
    BOTH("TEAMS", cmd_net_teams, cmd_replay_teams, PROTO_OTHER),
    BOTH("ENGAGE", cmd_net_engage, cmd_replay_engage, PROTO_OTHER),
    LIVE("WIN", cmd_net_win, PROTO_OTHER),
    LIVE("WIN2", cmd_net_win2, PROTO_OTHER),
    LIVE("ID", cmd_net_id, PROTO_OTHER),
    LIVE("CONNECT", cmd_net_connect, PROTO_OTHER),
    BOTH("BOUT", cmd_net_bout, cmd_replay_bout, PROTO_OTHER),
    LIVE("SPECS", cmd_net_specs, PROTO_OTHER),
    LIVE("USERS", cmd_net_users, PROTO_OTHER),
    LIVE("SAY", cmd_net_say, PROTO_OTHER),
    BOTH("QAT", cmd_net_qat, cmd_replay_qat, PROTO_BODY_STATE),
    BOTH("POS", cmd_net_pos, cmd_replay_pos, PROTO_BODY_STATE),
    BOTH("HINGEFMAX", cmd_net_hinge_fmax, cmd_replay_ignore, PROTO_BODY_STATE),
    BOTH("HINGEVEL", cmd_net_hinge_vel, cmd_replay_ignore, PROTO_BODY_STATE),
    BOTH("ANGVEL", cmd_net_angvel, cmd_replay_angvel, PROTO_BODY_STATE),
    BOTH("LINVEL", cmd_net_linvel, cmd_replay_linvel, PROTO_BODY_STATE),
    BOTH("P_QAT", cmd_net_p_qat, cmd_replay_p_qat, PROTO_BINARY | PROTO_BODY_STATE),
    BOTH("P_POS", cmd_net_p_pos, cmd_replay_p_pos, PROTO_BINARY | PROTO_BODY_STATE),
    BOTH("P_ANGVEL", cmd_net_p_angvel, cmd_replay_p_angvel, PROTO_BINARY | PROTO_BODY_STATE),
    BOTH("P_LINVEL", cmd_net_p_linvel, cmd_replay_p_linvel, PROTO_BINARY | PROTO_BODY_STATE),
    LIVE("WORLD", cmd_net_world, PROTO_BODY_STATE),
    BOTH("CRUSH", cmd_net_crush, cmd_replay_crush, PROTO_BODY_STATE),
    BOTH("FRACT", cmd_net_fract, cmd_replay_fract, PROTO_BODY_STATE),
    LIVE("WHISPER", cmd_net_whisper, PROTO_OTHER),
    LIVE("CENTERPRINT", cmd_net_centerprint, PROTO_OTHER),
    LIVE("BREAK", cmd_net_break, PROTO_BODY_STATE),
    LIVE("DISCL", cmd_net_discl, PROTO_BODY_STATE),
    BOTH("GRIP", cmd_net_grip, cmd_replay_grip, PROTO_TURN_INPUT),
    LIVE("B_GRIP", cmd_net_b_grip, PROTO_TURN_INPUT),
    BOTH("GRAB", cmd_net_grab, cmd_replay_grab, PROTO_BODY_STATE),
    LIVE("SIZE", cmd_net_size, PROTO_BODY_STATE),
    BOTH("JOINT", cmd_net_joint, cmd_replay_joint, PROTO_TURN_INPUT),
    LIVE("B_JOINT", cmd_net_b_joint, PROTO_TURN_INPUT),
    LIVE("READY", cmd_net_ready, PROTO_OTHER),
    LIVE("BATCH", cmd_net_batch, PROTO_TURN_INPUT),
    LIVE("GAME", cmd_net_game, PROTO_OTHER),
    LIVE("LOST", cmd_net_lost, PROTO_OTHER),
    ITEM("BODCOL", cmd_net_bodcol, cmd_replay_bodcol),
    ITEM("GRADCOL1", cmd_net_gradcol1, cmd_replay_gradcol1),
    ITEM("GRADCOL2", cmd_net_gradcol2, cmd_replay_gradcol2),
    LIVE("JFORCE", cmd_net_jforce, PROTO_OTHER),
    LIVE("JRELAX", cmd_net_jrelax, PROTO_OTHER),
    LIVE("JREPLAY", cmd_net_jreplay, PROTO_OTHER),
    ITEM("TRAILCOL", cmd_net_trailcol, cmd_replay_trailcol),
    ITEM("ITEM", cmd_net_item, cmd_replay_item),
    ITEM("DECAL", cmd_net_decal, cmd_replay_decal),
    ITEM("TEXT", cmd_net_text, cmd_replay_text),
    LIVE("SIG", cmd_net_sig, PROTO_OTHER),
    LIVE("BELT", cmd_net_belt, PROTO_OTHER),
    LIVE("GENDER", cmd_net_gender, PROTO_OTHER),
    LIVE("BELTNAME", cmd_net_beltname, PROTO_OTHER),
    LIVE("GHOST", cmd_net_ghost, PROTO_OTHER),
    LIVE("MONEY", cmd_net_money, PROTO_OTHER),
    LIVE("TEXBODY", cmd_net_texbody, PROTO_OTHER),
    LIVE("BMAPBODY", cmd_net_bmapbody, PROTO_OTHER),
    LIVE("TEXJOINT", cmd_net_texjoint, PROTO_OTHER),
    LIVE("BMAPJOINT", cmd_net_bmapjoint, PROTO_OTHER),
    LIVE("TEXTRAIL", cmd_net_textrail, PROTO_OTHER),
    LIVE("TEXGROUND", cmd_net_texground, PROTO_OTHER),
    LIVE("TEXFLAME", cmd_net_texflame, PROTO_OTHER),
    LIVE("TEXDQ", cmd_net_texdq, PROTO_OTHER),
    LIVE("CLAN", cmd_net_clan, PROTO_OTHER),
    LIVE("COMICFX", cmd_net_comicfx, PROTO_OTHER),
    LIVE("UGC", cmd_net_ugc, PROTO_OTHER),
    LIVE("ECHO", cmd_net_echo, PROTO_OTHER),
    BROWSE("KAVOSLAM", cmd_net_kavoslam, cmd_browser_kavoslam),
    BROWSE("SERVER", cmd_net_server, cmd_browser_server),
    LIVE("DISCONNECT", cmd_net_disconnect, PROTO_OTHER),
    LIVE("DISCONNECTED", cmd_net_disconnected, PROTO_OTHER),
    LIVE("POSTGAME", cmd_net_postgame, PROTO_OTHER),
    LIVE("KICK", cmd_net_kick, PROTO_OTHER),
    REPLAY("FIGHT", cmd_replay_fight, PROTO_OTHER),
    REPLAY("FIGHTNAME", cmd_replay_fightname, PROTO_OTHER),
    BOTH("FRAME", cmd_net_frame, cmd_replay_frame, PROTO_OTHER),
    REPLAY("AUTHOR", cmd_replay_author, PROTO_OTHER),
    REPLAY("VERSION", cmd_replay_version, PROTO_OTHER),
    REPLAY("WORLD_SHADER", cmd_replay_world_shader, PROTO_OTHER),
    BROWSE("INFO", cmd_net_info, cmd_browser_info),
    BROWSE("CLIENTS", cmd_net_clients, cmd_browser_clients),
    LIVE("FORWARD", cmd_net_forward, PROTO_OTHER),
    LIVE("JOIN", cmd_net_join, PROTO_OTHER),
    {"DESC", nullptr, nullptr, cmd_browser_desc, nullptr, PROTO_OTHER},
    BOTH("EMOTE", cmd_net_emote, cmd_replay_emote, PROTO_OTHER),
    LIVE("BET", cmd_net_bet, PROTO_OTHER),
    LIVE("SHOUT", cmd_net_shout, PROTO_OTHER),
    REPLAY("CAM", cmd_replay_cam, PROTO_OTHER),
    LIVE("OPENER", cmd_net_opener, PROTO_OTHER),
    LIVE("PAUSE", cmd_net_pause, PROTO_OTHER),
    LIVE("UNPAUSE", cmd_net_unpause, PROTO_OTHER),
    PROTO_ITEM_LINES(ITEM_SLOT_ROW)
        BOTH("P_ENV", cmd_net_p_env, cmd_replay_p_env, PROTO_BINARY | PROTO_BODY_STATE),
    REPLAY("EPOS", cmd_replay_epos, PROTO_BODY_STATE),
    REPLAY("EQAT", cmd_replay_eqat, PROTO_BODY_STATE),
    REPLAY("EANGVEL", cmd_replay_eangvel, PROTO_BODY_STATE),
    REPLAY("ELINVEL", cmd_replay_elinvel, PROTO_BODY_STATE),
    LIVE("ANNOUNCE", cmd_net_announce, PROTO_OTHER),
    BOTH("RPG_STRENGTH", cmd_net_rpg_strength, cmd_replay_ignore, PROTO_OTHER),
    BOTH("RPG_SPEED", cmd_net_rpg_speed, cmd_replay_ignore, PROTO_OTHER),
    BOTH("RPG_DM_THRESH", cmd_net_rpg_dm_thresh, cmd_replay_ignore, PROTO_OTHER),
    BOTH("RPG", cmd_net_rpg, cmd_replay_rpg, PROTO_OTHER),
    LIVE("KAVOLOBBY", cmd_net_kavolobby, PROTO_OTHER),
    LIVE("TEX", cmd_net_tex, PROTO_OTHER),
    LIVE("SPECSTATE", cmd_net_specstate, PROTO_OTHER),
    LIVE("SPECINFO", cmd_net_specinfo, PROTO_OTHER),
    LIVE("STEAM", cmd_net_steam, PROTO_OTHER),
    LIVE("ADDFRIEND", cmd_net_addfriend, PROTO_OTHER),
    LIVE("STEAMIDS", cmd_net_steamids, PROTO_OTHER),
    LIVE("MATCHMAKE_STREAK", cmd_net_matchmake_streak, PROTO_OTHER),
    LIVE("PLAYERSTATS", cmd_net_playerstats, PROTO_OTHER),
    LIVE("QUEST", cmd_net_quest, PROTO_OTHER),
    LIVE("CLANWAR", cmd_net_clanwar, PROTO_OTHER),
    LIVE("TIMESTAMP", cmd_net_timestamp, PROTO_OTHER),
    LIVE("EARNED", cmd_net_earned, PROTO_OTHER),
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

// ---- Dispatcher

struct proto_cursor_t {
    const proto_cmd_t *row; // row of the last text line that matched
    int number;             // number of the last text line read
};

// Keeps row and number between a binary header and its block, which arrive in separate calls. The
// check has a cursor of its own so that it cannot disturb a header waiting here.
static proto_cursor_t dispatch_cursor = {nullptr, 0};
static proto_cursor_t check_cursor = {nullptr, 0};

// A wrong start is a line without a word or without a number after it; no op is a well-formed line
// whose keyword is not in the table.
enum { HEAD_OK = 0, HEAD_WRONG_START = 1, HEAD_NO_OP = 2 };

static proto_handler_t handler_of(const proto_cmd_t *row, int type)
{
    switch (type) {
    case PROTO_REPLAY:
        return row->replay;
    case PROTO_LIVE:
        return row->live;
    case PROTO_BROWSER:
        return row->browser;
    case PROTO_PREVIEW:
        return row->preview;
    default:
        return nullptr;
    }
}

// The keyword, the number and the payload of a text line.
static int read_head(const char *line, proto_cursor_t *cur, const char **payload)
{
    // For "JOINT 1; 3 2" the word is JOINT, the number 1 and the payload " 3 2", with its leading
    // blank.
    const char *p = line;
    while (isspace((unsigned char)*p))
        p++;
    const char *word = p;
    while (*p && !isspace((unsigned char)*p))
        p++;
    size_t len = (size_t)(p - word);
    if (len == 0)
        return HEAD_WRONG_START;
    while (isspace((unsigned char)*p))
        p++;
    // The number is read the way "%i" reads it.
    char *end;
    // Base 0 takes the usual prefixes: "0x10" is 16 and "010" is 8.
    long number = strtol(p, &end, 0);
    if (end == p)
        return HEAD_WRONG_START;
    // long can be wider than int, so the value is clamped rather than cut: 5000000000 becomes
    // INT_MAX instead of some unrelated number.
    cur->number = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : (int)number;
    // A first word longer than a keyword may be matches no row.
    if (len <= 255) {
        for (const proto_cmd_t *row = cmds; row->keyword; row++) {
            // The lengths are compared first, so neither a prefix nor a longer word matches: POS
            // does not hit POSTGAME.
            if (strlen(row->keyword) == len && memcmp(row->keyword, word, len) == 0) {
                cur->row = row;
                break;
            }
        }
    }
    // Works only because the callers set the row to null beforehand; a row left from the previous
    // line would otherwise count as a match.
    if (!cur->row)
        return HEAD_NO_OP;
    // The first semicolon ends the head, and later ones belong to the payload. Without one the
    // payload is null, which handlers have to expect.
    const char *semicolon = strchr(line, ';');
    *payload = semicolon ? semicolon + 1 : nullptr;
    return HEAD_OK;
}

static bool ignored_line(const char *line)
{
    // strnlen looks at no more than one byte past the limit, so a line of exactly PROTO_LINE_MAX
    // characters still passes and a huge one costs no full scan.
    return line[0] == '#' || strnlen(line, PROTO_LINE_MAX + 1) > PROTO_LINE_MAX;
}

void parse_cmd_type(int type, const char *line, char *pending)
{
    proto_cursor_t *cur = &dispatch_cursor;
    // After a binary header this call's line is a block of raw bytes, so it must not be scanned as
    // text. The flag drops first, which makes the following call a text line again whether or not
    // a handler runs.
    if (pending && *pending) {
        *pending = 0;
        if (!cur->row)
            return;
        proto_handler_t h = type == PROTO_REPLAY ? cur->row->replay
                            : type == PROTO_LIVE ? cur->row->live
                                                 : nullptr;
        if (h)
            h(0, cur->number, line);
        return;
    }
    // Cleared before any early return, so that a refused line leaves no old row behind for a later
    // block.
    cur->row = nullptr;
    if (!line || ignored_line(line))
        return;
    const char *payload = nullptr;
    int head = read_head(line, cur, &payload);
    if (head == HEAD_WRONG_START) {
        fprintf(stderr, "parse_cmd wrong start %s\n", line);
        return;
    }
    if (head == HEAD_NO_OP) {
        fprintf(stderr, "parse_cmd no op found %s\n", line);
        return;
    }
    if (type == PROTO_BROWSER || type == PROTO_PREVIEW) {
        if (proto_handler_t h = handler_of(cur->row, type))
            h(0, cur->number, payload);
        return;
    }
    if (type != PROTO_REPLAY && type != PROTO_LIVE)
        return;
    proto_handler_t h = handler_of(cur->row, type);
    if (!h)
        return;
    // Nothing is handled yet: row and number stay in the cursor until the block comes. A caller
    // without a pending flag cannot deliver the block, and the header is then dropped rather than
    // given to a handler that expects binary data.
    if (cur->row->flags & PROTO_BINARY) {
        if (pending)
            *pending = 1;
        return;
    }
    h(0, cur->number, payload);
}

int parse_cmd_type_check(int type, const char *line, char *pending)
{
    proto_cursor_t *cur = &check_cursor;
    // The block itself is accepted without a look at its contents; only its header was checked.
    if (pending && *pending) {
        *pending = 0;
        return 1;
    }
    cur->row = nullptr;
    if (!line)
        return 0;
    // Has to come before ignored_line, which also matches comments but leads to a failure here.
    if (line[0] == '#')
        return 1;
    if (ignored_line(line))
        return 0;
    const char *payload = nullptr;
    if (read_head(line, cur, &payload) != HEAD_OK)
        return 0;
    // For a replay it is enough that the keyword has a replay handler. The handler is not called,
    // so the current history stays untouched.
    if (type == PROTO_REPLAY) {
        if (!cur->row->replay)
            return 0;
        if ((cur->row->flags & PROTO_BINARY) && pending)
            *pending = 1;
        return 1;
    }
    proto_handler_t h = handler_of(cur->row, type);
    if (!h)
        return 0;
    h(0, cur->number, payload);
    return 1;
}

// ---- History operations of the reader

void clear_history(int from)
{
    // Done before the early return, so that the old header goes even when there is no history to
    // clear.
    forget_read_header();
    int n = get_num_history();
    if (!history || n <= 0)
        return;
    if (from < 0)
        from = 0;
    if (from > n)
        from = n;
    if (history_touched > n)
        history_touched = n;
    // Clearing only marks a range instead of wiping the records. With 50 records touched and from
    // = 10, records 10 to 49 become stale and touched falls to 10. If 20 are then touched and from
    // is 0, the stale end stays at the further 50.
    if (history_touched > from) {
        // Every record from `from` up to the furthest one that may hold
        // data is stale; get_history zeroes them as they are used again.
        if (history_stale_to < history_touched || history_stale_from >= history_stale_to)
            history_stale_to = history_touched;
        history_stale_from = from;
        history_touched = from;
    }
    // Lowered in any case, even when no touched record lay beyond from.
    get_worldstate()->history_frames = from;
    get_worldstate()->replay_index = from;
}

void set_history_emote(history_event *record, int player, const char *text)
{
    if (!record || player < 0 || player >= HISTORY_PLAYERS)
        return;
    // Cut to the 32 bytes an emote has in the record. An empty text still counts as a change and
    // sets the event bit.
    char buf[32];
    const char *emote = clean_payload(text, buf, sizeof buf);
    n_strncpyz(record->emote_text[player], emote, 32);
    record->change_count[player]++;
    record->event_mask[player] |= HISTORY_EMOTE;
}

// ---- The replay-file byte loop

static bool blank_line(const char *line)
{
    // Only line-end characters count as blank, and so does an empty string; a line of spaces goes
    // on to the dispatcher.
    for (const char *p = line; *p; p++)
        if (*p != '\n' && *p != '\r')
            return false;
    return true;
}

// Reads the stream line by line and block by block. With check set the
// lines go to the validating twin and the result is the number of lines
// that passed, or -1 at the first that failed; otherwise they are applied
// and the result is 0. A file cut short (a last line without its newline,
// a block without all its words) keeps what was whole and says so.
static int read_replay_stream(FILE *f, const char *path, bool check)
{
    ReplayStream in(f);
    char line[PROTO_LINE_MAX];
    // Static to keep a large array off the stack, which also means that two reads must not run at
    // once. Being an array of ints, it has the alignment the block handlers need.
    static int block[PROTO_BLOCK_WORDS];
    char pending = 0;
    int passed = 0;

    for (;;) {
        int len;
        bool cut;
        ReplayStream::End end = in.line(line, PROTO_LINE_MAX, &len, &cut);
        if (end == ReplayStream::END_OF_FILE) {
            if (len > 0) {
                line[len] = 0;
                if (!blank_line(line))
                    fprintf(stderr, "replay %s ends inside a line; the partial line is dropped\n",
                            path);
            }
            break;
        }
        // The newline is put back only while a byte remains for the closing zero, so the zero
        // lands at PROTO_LINE_MAX - 1 at the latest.
        if (end == ReplayStream::NEWLINE && len < PROTO_LINE_MAX - 1)
            line[len++] = '\n';
        line[len] = 0;
        if (cut)
            fprintf(stderr, "replay line longer than %i characters cut\n", PROTO_LINE_MAX - 1);
        if (len > 0 && !blank_line(line)) {
            if (check) {
                // Blank lines are neither checked nor counted; the first line that fails ends the
                // check.
                if (!parse_cmd_type_check(PROTO_REPLAY, line, &pending))
                    return -1;
                passed++;
            } else {
                // Picked up here because the dispatcher drops lines that start with #.
                if (line[0] == '#')
                    keep_header_comment(line);
                parse_cmd_type(PROTO_REPLAY, line, &pending);
            }
        }
        if (!pending)
            continue;

        // The binary block of the header just read.
        int count;
        if (!in.word(&count)) {
            fprintf(stderr, "replay %s ends before a binary block; the block is dropped\n", path);
            break;
        }
        if (count > PROTO_BLOCK_WORDS) {
            fprintf(stderr, "replay block of %i words too large, skipped\n", count);
            // This block will not reach the dispatcher, which would have lowered the flag; left
            // up, it would make the next text line pass for a block.
            pending = 0;
            if (check)
                return -1;
            // The remaining words are passed over so that reading goes on at the next line.
            if (!in.skip(4L * ((long)count - 1)))
                break;
            continue;
        }
        block[0] = count;
        // The count includes its own word, already read: a count of 5 means 4 more words, 16
        // bytes.
        if (count > 1 && !in.bytes(&block[1], 4 * (size_t)(count - 1))) {
            fprintf(stderr, "replay %s ends inside a binary block; the block is dropped\n", path);
            break;
        }
        // The words are little-endian in the file.
        for (int k = 1; k < count; k++) {
            // Each word is rebuilt from its bytes in place, which gives the same value on any
            // host: the bytes 01 02 00 00 become 513.
            const unsigned char *b = reinterpret_cast<const unsigned char *>(&block[k]);
            block[k] = (int)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 |
                             (uint32_t)b[3] << 24);
        }
        const char *text = reinterpret_cast<const char *>(block);
        if (check) {
            // A header and its block count as two passed items. This call also lowers the pending
            // flag.
            parse_cmd_type_check(PROTO_REPLAY, text, &pending);
            passed++;
        } else {
            parse_cmd_type(PROTO_REPLAY, text, &pending);
        }
    }
    return check ? passed : 0;
}

static FILE *open_replay(const char *path)
{
    // Opened as binary, since any newline translation would damage the blocks. The caller closes
    // the file.
    FILE *f = path ? fopen(kvdata(path, 0), "rb") : nullptr;
    if (!f)
        fprintf(stderr, "Unable to open %s\n", path ? path : "(null)");
    return f;
}

int file_load_history_full(const char *path)
{
    FILE *f = open_replay(path);
    if (!f)
        return 1;
    // Only after the file has opened, so a missing file leaves the loaded history and customs
    // alone.
    clear_history(0);
    clear_customs();
    camera_keyframe_clear();
    // Files without a VERSION line are version 10.
    set_replay_version(10);
    proto_current_frame = 0;
    proto_history_index = 0;

    // The result is not needed: a file that breaks off keeps its whole lines and still counts as
    // loaded.
    read_replay_stream(f, path, false);

    // The index is that of the last record in use, hence the + 1; a file without any FRAME line
    // gives 1. The cap keeps the number within the history table.
    int frames = proto_history_index + 1;
    if (frames > get_num_history())
        frames = get_num_history();
    get_worldstate()->history_frames = frames;
    fclose(f);
    // TEAMS or ENGAGE lines with no NEWGAME after them leave rules behind, which would otherwise
    // flow into the next file's game.
    free_collecting_rules();
    return 0;
}

int file_load_history_check(const char *path)
{
    FILE *f = open_replay(path);
    if (!f)
        return 1;
    int passed = read_replay_stream(f, path, true);
    fclose(f);
    // Comment lines and binary blocks count towards the six. A failed line gives -1, which falls
    // below the limit as well, so both cases are refused.
    return passed >= 6 ? 0 : 1;
}
