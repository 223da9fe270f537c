#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "beatdown.h"
#include "damage.h"
#include "ghost.h"
#include "kv_bout.h"
#include "kv_network.h"
#include "options.h"
#include "protocol.h"
#include "protocol_handlers.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

// ---- Live body-state and turn-input lines

// 1024 batch rows: a spare int, 4 left grips, 4 right grips, 4 x 20 joints.
static int mussle_batch[1024][89];

int *get_mussle_batch_row(int batch)
{
    if (batch < 0 || batch >= 1024)
        return nullptr;
    return mussle_batch[batch];
}

// The figure of slot n of the match, or null: state lines name a slot
// below the match's players, turn input any fighter slot.
static player_t *match_slot(int n, bool in_match)
{
    if (n < 0 || n >= MAX_FIGHTERS)
        return nullptr;
    if (in_match && n >= get_worldstate()->num_players)
        return nullptr;
    return get_player(n);
}

#define LIVE_TEXT_HANDLER(name, parse, field, bit, line)                                           \
    void name(int, int n, const char *payload)                                                     \
    {                                                                                              \
        player_t *p = match_slot(n, true);                                                         \
        if (p && payload && update_body_state(p->field, line, [payload](auto &read) {              \
                parse(payload, NUM_BODIES, read);                                                  \
            }))                                                                                    \
            p->net_state_mask |= bit;                                                              \
    }

// The block comes straight from the socket buffer: copied to aligned words
// first, its count already checked by the reader.
#define LIVE_BLOCK_HANDLER(name, unpack, field, bit, line)                                         \
    void name(int, int n, const char *payload)                                                     \
    {                                                                                              \
        player_t *p = match_slot(n, true);                                                         \
        if (!p || !payload)                                                                        \
            return;                                                                                \
        int words[1 + NUM_BODIES * 4] = {};                                                        \
        int32_t count;                                                                             \
        memcpy(&count, payload, 4);                                                                \
        if (count < 1)                                                                             \
            return;                                                                                \
        int take = count < (int)(sizeof words / 4) ? count : (int)(sizeof words / 4);              \
        memcpy(words, payload, 4 * (size_t)take);                                                  \
        words[0] = take;                                                                           \
        if (update_body_state(p->field, line, [&words](auto &read) { unpack(words, read); }))      \
            p->net_state_mask |= bit;                                                              \
    }

#define LIVE_HANDLERS(name, keyword, parse, unpack, field, bit, live_field, live_bit)              \
    LIVE_TEXT_HANDLER(cmd_net_##name, parse, live_field, live_bit, keyword)                        \
    LIVE_BLOCK_HANDLER(cmd_net_p_##name, unpack, live_field, live_bit, "P_" keyword)
PROTO_BODY_STATE_LINES(LIVE_HANDLERS)

static void live_hinges(int n, const char *payload, double *field, int param, int bit)
{
    player_t *p = match_slot(n, true);
    if (!p || !payload)
        return;
    double read[NUM_JOINTS];
    memcpy(read, field, sizeof read);
    parse_doubles(payload, NUM_JOINTS, read);
    if (!body_state_acceptable(read, NUM_JOINTS)) {
        fprintf(stderr, "Refused hinge line: a value out of bounds\n");
        return;
    }
    memcpy(field, read, sizeof read);
    for (int j = 0; j < NUM_JOINTS; j++)
        if (p->hinges[j])
            dJointSetHingeParam(p->hinges[j], param, field[j]);
    p->net_state_mask |= bit;
}

void cmd_net_hinge_fmax(int, int n, const char *payload)
{
    if (player_t *p = match_slot(n, true))
        live_hinges(n, payload, p->net_hinge_fmax, dParamFMax, NET_STATE_HINGE_FMAX);
}

void cmd_net_hinge_vel(int, int n, const char *payload)
{
    if (player_t *p = match_slot(n, true))
        live_hinges(n, payload, p->net_hinge_vel, dParamVel, NET_STATE_HINGE_VEL);
}

void cmd_net_world(int, int, const char *)
{
    get_worldstate()->state_mask |= 0x11f;
}

// The server's joint lines never touch the live joint: each schedules an
// event in the player's net_joint_events (its kind as the status, the
// match frame from which it applies), and the physics step breaks the
// joint once that frame is reached, on every client at the same frame.
static void schedule_joint_event(player_t *p, int joint, int kind, int frame)
{
    player_joint_t *ev = &p->net_joint_events[joint];
    ev->status = kind;
    ev->status_frame = frame;
}

// CRUSH and FRACT list joints that give way from the frame the client
// stands at, the start of the coming turn.
static void live_joint_marks(int n, const char *payload, int kind, int bit)
{
    player_t *p = match_slot(n, true);
    if (!p)
        return;
    int joints[NUM_JOINTS];
    int count = payload ? parse_int(payload, NUM_JOINTS, joints) : 0;
    for (int i = 0; i < count; i++)
        if (joints[i] >= 0 && joints[i] < NUM_JOINTS)
            schedule_joint_event(p, joints[i], kind, get_worldstate()->match_frame);
    p->net_state_mask |= bit;
}

void cmd_net_crush(int, int n, const char *payload)
{
    live_joint_marks(n, payload, JOINT_DISMEMBERED, NET_STATE_JOINT_EVENTS);
}

void cmd_net_fract(int, int n, const char *payload)
{
    live_joint_marks(n, payload, JOINT_FRACTURED, NET_STATE_FRACTURES);
}

// BREAK and DISCL name the frame themselves: "frame joint".
static void live_joint_event(int n, const char *payload, int kind)
{
    player_t *p = match_slot(n, true);
    int frame = 0, joint = -1;
    if (!p || !payload || sscanf(payload, "%i %i", &frame, &joint) != 2)
        return;
    if (joint < 0 || joint >= NUM_JOINTS)
        return;
    schedule_joint_event(p, joint, kind, frame);
}

void cmd_net_break(int, int n, const char *payload)
{
    live_joint_event(n, payload, JOINT_DISMEMBERED);
}

void cmd_net_discl(int, int n, const char *payload)
{
    live_joint_event(n, payload, JOINT_FRACTURED);
}

int cmd_op_grip(int player, const char *payload)
{
    player_t *p = match_slot(player, false);
    if (!p || !payload)
        return -1;
    return sscanf(payload, "%i %i", &p->grips[0], &p->grips[1]);
}

int cmd_op_batch_grip(int player, int batch, const char *payload)
{
    int *row = get_mussle_batch_row(batch);
    if (!row || player < 0 || player >= MAX_FIGHTERS || !payload)
        return -1;
    return sscanf(payload, "%i %i", &row[1 + player], &row[5 + player]);
}

void cmd_op_joint(int player, const char *payload)
{
    player_t *p = match_slot(player, false);
    if (!p || !payload)
        return;
    int pairs[NUM_JOINTS][2];
    int count = parse_int2(payload, NUM_JOINTS, pairs);
    for (int i = 0; i < count; i++) {
        // The owner's client took the same states under the same rule.
        if (joint_takes_state(p, pairs[i][0]))
            p->joint_states[pairs[i][0]] = pairs[i][1];
    }
}

void cmd_op_batch_joint(int player, int batch, const char *payload)
{
    int *row = get_mussle_batch_row(batch);
    if (!row || player < 0 || player >= MAX_FIGHTERS || !payload)
        return;
    int pairs[NUM_JOINTS][2];
    int count = parse_int2(payload, NUM_JOINTS, pairs);
    for (int i = 0; i < count; i++) {
        int j = pairs[i][0];
        if (j >= 0 && j < NUM_JOINTS)
            row[9 + player * NUM_JOINTS + j] = pairs[i][1];
    }
}

// ---- Turn input held while the turn before still runs

struct held_line_t {
    proto_handler_t handler;
    int n;
    std::string payload;
};
static std::vector<held_line_t> held_turn_input;
// Four fighters' grip, joint and batch lines many times over.
static const size_t MAX_HELD_LINES = 256;

// True, and the line kept for the freeze, when it belongs to a later turn
// than the one this client stands at: while an online turn runs here, and
// from a player's commit until the turn it committed has run (the other
// clients may already be a turn ahead).
static bool hold_turn_input(proto_handler_t handler, int n, const char *payload)
{
    const worldstate_t *w = get_worldstate();
    const gamestate_t *gs = get_gamestate();
    if (gs->game_type != 1 || gs->replay_mode != 0)
        return false;
    const player_t *p = match_slot(n, false);
    const bool running = w->turn_frame != 0 && w->ghost_mode == 0;
    if (!running && !(p && p->ready == 1))
        return false;
    if (held_turn_input.size() < MAX_HELD_LINES)
        held_turn_input.push_back({handler, n, payload ? payload : ""});
    else
        fprintf(stderr, "Dropped turn input: too many lines during a turn\n");
    return true;
}

void drop_held_turn_input()
{
    held_turn_input.clear();
}

void release_held_turn_input()
{
    std::vector<held_line_t> lines;
    lines.swap(held_turn_input);
    if (get_gamestate()->game_type != 1)
        return;
    for (const held_line_t &l : lines)
        l.handler(0, l.n, l.payload.c_str());
}

void cmd_net_grip(int, int n, const char *payload)
{
    if (hold_turn_input(cmd_net_grip, n, payload))
        return;
    cmd_op_grip(n, payload);
}

void cmd_net_b_grip(int, int n, const char *payload)
{
    if (hold_turn_input(cmd_net_b_grip, n, payload))
        return;
    if (player_t *p = match_slot(n, false))
        cmd_op_batch_grip(n, p->batch, payload);
}

void cmd_net_joint(int, int n, const char *payload)
{
    if (!match_slot(n, false) || hold_turn_input(cmd_net_joint, n, payload))
        return;
    cmd_op_joint(n, payload);
    set_player_state(n, 1);
}

void cmd_net_b_joint(int, int n, const char *payload)
{
    if (hold_turn_input(cmd_net_b_joint, n, payload))
        return;
    if (player_t *p = match_slot(n, false))
        cmd_op_batch_joint(n, p->batch, payload);
}

void cmd_net_batch(int, int n, const char *payload)
{
    player_t *p = match_slot(n, false);
    if (!p || !payload || hold_turn_input(cmd_net_batch, n, payload))
        return;
    int value = atoi(payload);
    if (value == -1)
        set_player_state(n, 1);
    else
        p->batch = value;
}

void cmd_net_grab(int, int n, const char *payload)
{
    player_t *p = match_slot(n, true);
    int a = 0, b = 0, hand = -1, d = 0;
    double pos[3] = {0, 0, 0};
    if (!p || !payload ||
        sscanf(payload, "%i %i %i %i %lf %lf %lf", &a, &b, &hand, &d, &pos[0], &pos[1], &pos[2]) <
            3)
        return;
    proto_grab_t *g = get_live_grab(n, hand);
    if (!g)
        return;
    // The grab point goes to the engine as the anchor of the grip.
    if (!body_state_acceptable(pos, 3)) {
        fprintf(stderr, "Refused GRAB line: a value out of bounds\n");
        return;
    }
    g->a = a;
    g->d = d;
    memcpy(g->pos, pos, sizeof g->pos);
    g->b = b;
    g->set = 1;
}

void cmd_net_size(int, int n, const char *payload)
{
    int body[2] = {-1, -1}, set[2] = {0, 0};
    if (!match_slot(n, true) || !payload ||
        sscanf(payload, "%i %i %i %i", &body[0], &set[0], &body[1], &set[1]) < 2)
        return;
    for (int k = 0; k < 2; k++)
        if (body[k] >= 0 && body[k] < NUM_BODIES)
            set_body_sides(n, body[k], set[k] != 0);
}

// Per player of the match the frame's first value, then, when text
// remains, the second.
void cmd_net_frame(int, int n, const char *payload)
{
    int players = get_num_fighters();
    float first[MAX_FIGHTERS], second[MAX_FIGHTERS];
    for (int i = 0; i < players; i++) {
        first[i] = get_player(i)->injury;
        second[i] = get_player(i)->score;
    }
    const char *p = payload ? payload : "";
    // Up to a value per player; the count read.
    auto read_values = [&p, players](float *out) {
        int got = 0;
        for (; got < players; got++) {
            char *end;
            float v = strtof(p, &end);
            if (end == p)
                break;
            out[got] = v;
            p = end;
        }
        return got;
    };
    if (read_values(first) == players)
        read_values(second);
    for (int i = 0; i < players; i++) {
        // The values reach the meters and the winner: never a non-number.
        if (std::isfinite(first[i]))
            get_player(i)->injury = first[i];
        if (std::isfinite(second[i]))
            get_player(i)->score = second[i];
    }
    proto_current_frame = n;
}

void cmd_net_rtghost(int, int n, const char *payload)
{
    const gamestate_t *gs = get_gamestate();
    if (gs->replay_mode != 0 || n < 0 || n > 1 || get_worldstate()->game_over ||
        n == gs->own_player || !payload || !get_player(n))
        return;
    int values[23];
    if (parse_int(payload, 23, values) < 23)
        return;
    buf_to_ghost_joints(n, payload);
    if (!options[OPT_REALTIMEGHOST].value) {
        buf_to_ghost(n, payload);
        enable_realtime_ghost();
    }
}

int parse_opener_str(const char *payload, opener_t *o)
{
    if (!payload || !o)
        return 0;
    int v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    char name[32] = "", word[32] = "", text[64] = "";
    // Each word cut to its buffer; the text is the rest of the line.
    void *const dst[] = {name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], word};
    const int sizes[] = {sizeof name, 0, 0, 0, 0, 0, 0, 0, 0, sizeof word};
    const char *rest = nullptr;
    int got = scan_fields(payload, "siiiiiiiis", dst, sizes, &rest);
    if (got == 10 && rest && *rest && *rest != '\n' && *rest != '\r') {
        size_t n = strcspn(rest, "\r\n");
        n = n < sizeof text - 1 ? n : sizeof text - 1;
        memcpy(text, rest, n);
        text[n] = 0;
        got = 11;
    }
    if (got < 1)
        return got < 0 ? 0 : got;
    n_strncpyz(o->name, name, sizeof o->name);
    // The fifth number of the line is stored last.
    static const int slot[8] = {0, 1, 2, 3, 7, 4, 5, 6};
    for (int i = 0; i < 8 && i < got - 1; i++)
        o->values[slot[i]] = v[i];
    if (got >= 10)
        n_strncpyz(o->word, word, sizeof o->word);
    if (got >= 11)
        n_strncpyz(o->text, text, sizeof o->text);
    return got;
}

void cmd_net_opener(int, int n, const char *payload)
{
    if (player_t *p = match_slot(n, false))
        parse_opener_str(payload, &p->openers);
}

void cmd_net_p_env(int, int, const char *payload)
{
    if (!payload)
        return;
    world_t *w = get_kv_world();
    int32_t count;
    memcpy(&count, payload, 4);
    int values = count - 1;
    int k = 0;
    for (int i = 0; i < MAX_ENV_OBJECTS && (k + 1) * 13 <= values; i++) {
        envObj_data_t *o = &w->env_objects[i];
        if (!o->defined || (o->flag & ENV_FLAG_STATIC))
            continue;
        int words[13];
        memcpy(words, payload + 4 + 4 * 13 * (size_t)k, sizeof words);
        k++;
        double row[13];
        unpack_intArrGroup(words, row, row + 3, row + 7, row + 10);
        if (!body_state_acceptable(row, 13))
            continue;
        memcpy(o->net_pos, row, sizeof o->net_pos);
        memcpy(o->net_qat, row + 3, sizeof o->net_qat);
        memcpy(o->net_angvel, row + 7, sizeof o->net_angvel);
        memcpy(o->net_linvel, row + 10, sizeof o->net_linvel);
    }
    w->env_state_ready = 1;
}

static proto_grab_t live_grabs[MAX_FIGHTERS][2];

proto_grab_t *get_live_grab(int player, int hand)
{
    if (player < 0 || player >= MAX_FIGHTERS || hand < 0 || hand >= 2)
        return nullptr;
    return &live_grabs[player][hand];
}
