#include "game.h"

#include "beatdown.h"
#include "struct.h"

// Selection sounds, the body choice and the ghost of the selection come
// with the controls; until then selecting only records the player.
void select_player(int player)
{
    get_gamestate()->selected_player = player;
}

bool players_accept_input(bool no_joint_needed, bool ignore_joint_status)
{
    gamestate_t *gs = get_gamestate();
    worldstate_t *w = get_worldstate();
    bool online = gs->game_type == 1;
    if (gs->replay_mode != 0)
        return false;
    int joint = gs->selected_joint;
    bool have_joint = joint >= 0 && joint < NUM_JOINTS;
    if (!have_joint && !no_joint_needed)
        return false;
    // The selection comes from picking and scripts: only a fighter of the
    // match has a row to edit.
    int player = gs->selected_player;
    if (player < 0 || player >= w->num_players || player >= MAX_FIGHTERS)
        return false;
    if (online && gs->own_player == -1)
        return false;
    if (game_is_on() || w->game_over)
        return false;
    player_t *p = get_player(player);
    if (have_joint && p->joint_info[joint].status != 0 && !ignore_joint_status)
        return false;
    if (online && !have_opponent())
        return false;
    return p->dq == 0;
}

// The game buttons arrive with the controls; until then pressing them
// changes nothing.
void hit_button_pause(int flag)
{
    (void)flag;
}

// Keys and clicks do nothing in the match until the controls arrive; a new
// game from the button keeps the world the start-up built.
int command(int key, int scancode, int modifiers, int down)
{
    (void)key;
    (void)scancode;
    (void)modifiers;
    (void)down;
    return 0;
}

void mouse(int type, int button, int x, int y)
{
    (void)type;
    (void)button;
    (void)x;
    (void)y;
}

void mousewheel(int x, int y)
{
    (void)x;
    (void)y;
}

void pick(int modifiers, int state, double *ray_start, double *ray_end, int x, int y)
{
    (void)modifiers;
    (void)state;
    (void)ray_start;
    (void)ray_end;
    (void)x;
    (void)y;
}

void mouse_drag(int state, int x, int y)
{
    (void)state;
    (void)x;
    (void)y;
}

void mouse_move(int x, int y)
{
    (void)x;
    (void)y;
}

void mouse_pick(int modifiers, int state, double *ray_start, double *ray_end, int x, int y)
{
    (void)modifiers;
    (void)state;
    (void)ray_start;
    (void)ray_end;
    (void)x;
    (void)y;
}

int client_command(worldstate_t *ws, int key, int scancode, int modifiers, int down)
{
    (void)ws;
    (void)key;
    (void)scancode;
    (void)modifiers;
    (void)down;
    return 0;
}

void hit_button_newgame() {}
