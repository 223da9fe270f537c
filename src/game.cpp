#include "game.h"

#include "struct.h"

// Selection sounds, the body choice and the ghost of the selection come
// with the controls; until then selecting only records the player.
void select_player(int player)
{
    get_gamestate()->selected_player = player;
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
