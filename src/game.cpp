#include "game.h"

#include "struct.h"

// Selection sounds, the body choice and the ghost of the selection come
// with the controls; until then selecting only records the player.
void select_player(int player)
{
    get_gamestate()->selected_player = player;
}
