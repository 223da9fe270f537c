/*
 * Shows, steps and removes the preview, and carries joint states between players as text lines.
 * The show functions switch every row off, enable the ghost rows they need, copy the fighters'
 * present state into them and start at ghost_position 0. From there step_game_ghost advances the
 * physics and saves frames, while step_game_ghost_cache moves the position through frames already
 * saved; ghost_cache_state tells which applies. remove_ghost brings the fighters back and clears
 * mode, position and cache mark, so code that shows the ghost again must read the mode first.
 */
#include "ghost.h"

#include <cmath>
#include <cstdio>

#include "beatdown.h"
#include "blood.h"
#include "collide.h"
#include "damage.h"
#include "environment.h"
#include "kv_chat.h"
#include "kv_game.h"
#include "kv_network.h"
#include "player_cache.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "util.h"
#include "world.h"

// Indexed by type, so each id must equal its position. The flags are sums: 11 is 8 + 2 + 1 and
// includes the toggle flag, 6 is 4 + 2 and includes the turn-frame flag. That flag is why
// set_ghost_type does not use the length of -1.
const ghost_type_t ghosts[NUM_GHOST_TYPES] = {
    {0, "", 1.0f, 100, 11},      {1, "long", 1.0f, 400, 3},     {2, "turnframe", 0.5f, -1, 6},
    {3, "stats", 1.0f, 100, 27}, {4, "console", 1.0f, 100, 11}, {5, "slow", 0.5f, 100, 3},
};

int ghost_cache_state = 0;
int selected_ghost_mode = 1;

namespace
{

// Player 0 having its first body stands for the whole world being built.
bool world_built()
{
    return get_player(0)->body_ids[0] != nullptr;
}

// Every row of the match, fighters and ghosts, out of the simulation, with
// blood and environment, and the ghosts' grips let go.
void switch_off_match(int n)
{
    // With 2 fighters, rows 0 and 1 are the fighters and rows 2 and 3 their ghosts.
    for (int row = 0; row < 2 * n; row++)
        disable_player(row);
    disable_blood();
    disable_environment();
    // The fighters' own grips stay, because player_lock_cpy copies from those rows afterwards.
    for (int row = n; row < 2 * n; row++)
        remove_player_locks(row);
}

// Showing and removing the ghost run and pause the world; a pause held by
// the game server (2) stays, or the next turn could start during it.
void unpause_world()
{
    if (get_worldstate()->game_paused != 2)
        un_pause_game();
}

void pause_world()
{
    if (get_worldstate()->game_paused != 2)
        pause_game();
}

// The ghost shown again as it was chosen, from the current frame.
void show_again(int mode)
{
    if (mode == 2)
        ghost_both_player();
    else
        ghost_player(get_gamestate()->selected_player);
}

} // namespace

// Mode 1: one fighter's ghost, or the environment ghosts alone for -1. With 2 fighters, player 1
// is copied to row 3. Unlike ghost_both_player, this leaves ghost_cache_state as it is.
int ghost_player(int player)
{
    worldstate_t *w = get_worldstate();
    const int n = get_num_fighters();
    if (!world_built())
        return 1;
    // The index comes from scripts and keys: only a fighter has a ghost row.
    if (player < -1 || player >= n)
        return 1;

    switch_off_match(n);
    if (player == -1) {
        enable_environment_ghosts();
        w->ghost_position = 0;
        w->ghost_mode = 1;
        envObj_cpy();
    } else {
        enable_player(player + n);
        enable_environment_ghosts();
        w->ghost_position = 0;
        w->ghost_mode = 1;
        player_cpy(player, player + n);
        envObj_cpy();
        player_lock_cpy(player, player + n);
    }
    unpause_world();
    return 0;
}

int ghost_player(int player, int)
{
    return ghost_player(player);
}

// Mode 2: a ghost for each fighter. All bodies and the environment objects are copied before the
// first grip, so each grip is copied with every ghost row already in place.
void ghost_both_player()
{
    worldstate_t *w = get_worldstate();
    const int n = get_num_fighters();
    ghost_cache_state = 0;
    switch_off_match(n);
    for (int row = n; row < 2 * n; row++)
        enable_player(row);
    enable_environment_ghosts();
    w->ghost_position = 0;
    w->ghost_mode = 2;
    for (int i = 0; i < n; i++)
        player_cpy(i, n + i);
    envObj_cpy();
    for (int i = 0; i < n; i++)
        player_lock_cpy(i, n + i);
    unpause_world();
}

// Goes by each row's ghost_row mark to decide what returns to the simulation. The world is paused
// again only in replay mode 0; in other modes it keeps running.
void remove_ghost()
{
    worldstate_t *w = get_worldstate();
    const int n = get_num_fighters();
    w->ghost_mode = 0;
    w->ghost_position = 0;
    ghost_cache_state = 0;
    last_ghost_cache_frame = 0;
    for (int row = 0; row < 2 * n; row++) {
        if (get_player(row)->ghost_row)
            disable_player(row);
        else
            enable_player(row);
    }
    enable_blood();
    enable_environment();
    disable_environment_ghosts();
    if (get_gamestate()->replay_mode == 0)
        pause_world();
}

void rewind_ghost(int flag)
{
    if (flag)
        ghost_cache_state = 0;
    // Read before remove_ghost sets it to 0; show_again needs it to choose between one ghost and
    // both.
    const int mode = get_worldstate()->ghost_mode;
    if (mode == 0)
        return;
    remove_ghost();
    show_again(mode);
}

void rewind_ghost(int flag, int)
{
    rewind_ghost(flag);
}

// Sets step, length and flags first, then shows, restarts or removes the preview to match. Custom
// rules replace the table's speed and length: a ghostspeed of 50 gives a step of 0.5, so each
// saved frame spans two displayed ones. The turn-frame flag wins over a custom length.
void set_ghost_type(int type)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    if (type < 0 || type >= NUM_GHOST_TYPES)
        return;
    // Offline (game_type 0) the configured rules count, otherwise those of the game in progress.
    const game_rules_t *rules = gs->game_type != 0 ? &game_rules : &cfg_game_rules;
    if (game_is_on() || w->game_over || gs->replay_mode == 1)
        return;

    const ghost_type_t *t = &ghosts[type];
    // Kept to see whether the new settings make the frames saved so far useless.
    const float old_step = w->ghost_step;
    const int old_length = w->ghost_length;
    w->ghost_step = rules->ghostcustom ? rules->ghostspeed / 100.0f : t->speed;
    w->ghost_flags = t->flags;
    if (t->flags & GHOST_FLAG_TURNFRAME)
        w->ghost_length = w->first_turn_frames;
    else if (rules->ghostcustom)
        w->ghost_length = rules->ghostlength;
    else
        w->ghost_length = t->length;

    if (w->ghost_mode != 0) {
        if (world_built()) {
            // Choosing the shown type a second time hides the ghost, if the type has the toggle
            // flag.
            if ((t->flags & GHOST_FLAG_TOGGLE) && type == w->ghost_type) {
                remove_ghost();
            } else {
                if (w->ghost_step != old_step || w->ghost_length != old_length)
                    ghost_cache_state = 0;
                const int mode = w->ghost_mode;
                remove_ghost();
                show_again(mode);
            }
        }
    } else if (gs->selected_player == -1) {
        ghost_player(0);
        if (gs->game_type == 0)
            gs->selected_player = 0;
    } else {
        ghost_player(gs->selected_player);
    }
    // Written last, because the toggle test above compares with the type chosen before.
    w->ghost_type = type;
}

// With no player selected, selects player 0 and shows its ghost. Otherwise mode 1 is switched off,
// and modes 0 and 2 both lead to the selected player's ghost.
void hit_button_ghost()
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    if (w->game_over)
        return;
    if (gs->replay_mode == 0) {
        if (gs->selected_player == -1) {
            gs->selected_player = 0;
            ghost_player(0);
            selected_ghost_mode = 1;
        } else if (w->ghost_mode == 1) {
            remove_ghost();
            selected_ghost_mode = 0;
        } else {
            ghost_player(gs->selected_player);
            selected_ghost_mode = 1;
        }
    }
    // Cleared in every replay mode, even when nothing was shown or removed above.
    ghost_cache_state = 0;
}

// Switches mode 2 on and off. From mode 0 in replay mode 0 the ghosts appear only while the game
// is paused; from mode 1 they replace the single ghost.
void ghost_toggle()
{
    worldstate_t *w = get_worldstate();
    if (w->ghost_mode == 0 && get_gamestate()->replay_mode == 0) {
        if (w->game_paused) {
            ghost_both_player();
            selected_ghost_mode = 2;
        }
    } else if (w->ghost_mode == 2) {
        remove_ghost();
        selected_ghost_mode = 0;
    } else {
        ghost_both_player();
        selected_ghost_mode = 2;
    }
    ghost_cache_state = 0;
}

// Only leaves a mark. The step functions restart the preview when it reaches its end, so a running
// preview is not cut short by each new line.
void enable_realtime_ghost()
{
    get_worldstate()->rt_ghost_dirty = 1;
}

void start_realtime_ghost()
{
    rewind_ghost(1);
}

void step_game_ghost()
{
    worldstate_t *w = get_worldstate();
    // Frame 0 is the copied start state and has to be saved before the first physics step changes
    // it.
    if (w->ghost_position == 0)
        save_ghost_frame(0);

    set_frame_thrust(w->match_frame + (int)w->ghost_position);
    handle_player_events();
    world_damping();

    // Physics moves in whole frames while the position may be fractional. From 0 with step 0.5 the
    // target is 0.5 and count is ceil(0.5) = 1: the world reaches frame 1, but the position is set
    // back to 0.5 at the end.
    const float target = w->ghost_position + w->ghost_step;
    w->ghost_position = truncf(w->ghost_position);
    const int count = (int)ceilf(target - w->ghost_position);
    for (int i = 0; i < count; i++) {
        collide_frame(get_ghost_space());
        dWorldStep(get_world(), stepsize);
        // Contact joints hold for one step; left in the group, they would act again in the next.
        dJointGroupEmpty(get_contactgroup());
        w->ghost_position += 1;
        if (w->ghost_position < w->ghost_length) {
            // Frames saved in an earlier pass are not written again.
            if (w->ghost_position > get_last_ghost_cache_frame())
                save_ghost_frame((int)w->ghost_position);
            // The world has run ahead of the displayed position, so the next display can come from
            // the cache. In the example above, 1 is greater than truncf(0.5) = 0; with step 1.0, 1
            // is not greater than 1 and simulation goes on.
            if (w->ghost_position > truncf(target))
                ghost_cache_state = 1;
        } else if (w->rt_ghost_dirty) {
            rewind_ghost(0);
            w->rt_ghost_dirty = 0;
            // The restarted preview begins at frame 0: setting the old
            // target below would jump it straight to its end.
            return;
        } else {
            ghost_cache_state = 1;
            break;
        }
    }
    w->ghost_position = target;
}

// Playback without physics. With length 100 and step 1, nothing but the position changes until it
// reaches 98; from there a waiting live line restarts the preview, or a position beyond 100 is
// held at 100.
void step_game_ghost_cache()
{
    worldstate_t *w = get_worldstate();
    w->ghost_position += w->ghost_step;
    if (w->ghost_position < w->ghost_length - 2)
        return;
    if (w->rt_ghost_dirty) {
        ghost_cache_state = 0;
        start_realtime_ghost();
        w->rt_ghost_dirty = 0;
    } else if (w->ghost_position > w->ghost_length) {
        // The finished preview rests on its last frame.
        w->ghost_position = (float)w->ghost_length;
    }
}

void ghost_to_buf(int player, char *buffer, int size)
{
    if (!buffer || size < 1)
        return;
    buffer[0] = 0;
    player_t *p = get_player(player);
    if (!p)
        return;
    int len = snprintf(buffer, (size_t)size, "RTGHOST %i;", player);
    // snprintf returns the length the full text would need, so len can pass size; the test then
    // stops writing before size - len goes negative.
    for (int j = 0; j < NUM_JOINTS && len >= 0 && len < size; j++)
        len += snprintf(buffer + len, (size_t)(size - len), "%i ", get_player_mussle(player, j));
    // Entries 2 and 3 take precedence over 0 and 1 when they are not 0. A resulting value of 1 is
    // sent as 1 and anything else as 0.
    const int left = p->grips[2] != 0 ? p->grips[2] : p->grips[0];
    const int right = p->grips[3] != 0 ? p->grips[3] : p->grips[1];
    if (len >= 0 && len < size)
        snprintf(buffer + len, (size_t)(size - len), "%i %i %i\n", left == 1 ? 1 : 0,
                 right == 1 ? 1 : 0, get_worldstate()->match_frame);
}

void buf_to_ghost(int player, const char *text)
{
    // The player index comes from the game server.
    if (player < 0 || player >= MAX_FIGHTERS || !text)
        return;
    int values[23] = {0};
    parse_int(text, 23, values);
    for (int j = 0; j < NUM_JOINTS; j++)
        set_realtime_mussle_state(player, j, values[j]);
    // The line's grip values are translated: 0 becomes 2, any other number becomes 1.
    set_realtime_grip(player, BODY_L_HAND, values[20] == 0 ? 2 : 1);
    set_realtime_grip(player, BODY_R_HAND, values[21] == 0 ? 2 : 1);
    set_realtime_mussle_frame(player, values[22]);
}

// The loop below fills states up to NUM_JOINTS, and the grips are read from index 20, directly
// after the joints.
static_assert(sizeof(ghost_joints_t::states) / sizeof(int) == NUM_JOINTS, "a state per joint");
static ghost_joints_t ghost_joints[MAX_FIGHTERS];

void buf_to_ghost_joints(int player, const char *text)
{
    // The player index comes from the game server.
    if (player < 0 || player >= MAX_FIGHTERS || !text)
        return;
    int values[23] = {0};
    parse_int(text, 23, values);
    ghost_joints_t &g = ghost_joints[player];
    for (int j = 0; j < NUM_JOINTS; j++)
        g.states[j] = values[j];
    g.grips[0] = values[20];
    g.grips[1] = values[21];
    g.frame = values[22];
}

// Points into the table itself, so a later line for the same player changes what the caller sees.
const ghost_joints_t *get_ghost_joints(int player)
{
    return player >= 0 && player < MAX_FIGHTERS ? &ghost_joints[player] : nullptr;
}

// Works only in game type 1 with an own player and a live connection. After a send at tick 1000,
// unforced calls return early until tick 1750.
void net_send_rtghost(bool force)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    if (gs->game_type != 1 || gs->own_player == -1 || !network || !network->is_connected())
        return;
    // Stays 0 when the interval stops the call, and becomes 1 once the call gets past it, even if
    // the rules keep the line from being sent.
    w->rtghost_force = 0;
    if (!force && gs->frame_tick < w->rtghost_tick + 750)
        return;
    w->rtghost_tick = gs->frame_tick;
    if (game_rules.realtimeghost) {
        char line[256];
        ghost_to_buf(gs->own_player, line, sizeof line);
        if (network->send_buf(line) == -1)
            net_error();
    }
    w->rtghost_force = 1;
}
