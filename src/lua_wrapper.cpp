#include "lua_wrapper.h"

// The scripting host arrives with the scripting subsystem; until then no
// script registers a hook, so every hook answers 0.
int DIRodAvoruvo::match_begin_callback()
{
    return 0;
}

int DIRodAvoruvo::leave_game_callback()
{
    return 0;
}

int DIRodAvoruvo::enter_frame_callback()
{
    return 0;
}

int DIRodAvoruvo::end_game_callback(int end_type)
{
    (void)end_type;
    return 0;
}

int DIRodAvoruvo::enter_freeze_callback()
{
    return 0;
}

int DIRodAvoruvo::exit_freeze_callback()
{
    return 0;
}

int DIRodAvoruvo::trigger_callback(int player1, int player2, int index1, int index2)
{
    (void)player1;
    (void)player2;
    (void)index1;
    (void)index2;
    return 0;
}

DIRodAvoruvo *get_lua_wrapper()
{
    // A host with no scripts, so that callers need not test for none.
    static DIRodAvoruvo host;
    return &host;
}
