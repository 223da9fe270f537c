#include "ghost.h"

#include "kv_game.h"
#include "struct.h"

// The ghost preview arrives with its own module; until then the preview
// is entered and left (the world runs while it is shown and is paused
// again when it is removed) but nothing is copied or simulated ahead.
int ghost_cache_state = 0;
int selected_ghost_mode = 1;

void set_ghost_type(int type)
{
    (void)type;
}

void remove_ghost()
{
    worldstate_t *w = get_worldstate();
    w->ghost_mode = 0;
    w->ghost_position = 0;
    ghost_cache_state = 0;
    if (get_gamestate()->replay_mode == 0)
        pause_game();
}

void ghost_toggle() {}

void hit_button_ghost() {}

static int show_ghost(int mode)
{
    player_t *p = get_player(0);
    if (!p->body_ids[0])
        return 1;
    worldstate_t *w = get_worldstate();
    w->ghost_position = 0;
    w->ghost_mode = mode;
    un_pause_game();
    return 0;
}

int ghost_player(int player)
{
    (void)player;
    return show_ghost(1);
}

void ghost_both_player()
{
    ghost_cache_state = 0;
    show_ghost(2);
}

void rewind_ghost(int flag)
{
    if (flag)
        ghost_cache_state = 0;
}

// No game server is joined yet, so there is no one to send the line to.
void net_send_rtghost(bool force)
{
    (void)force;
}
