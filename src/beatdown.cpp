#include "beatdown.h"

// The physics step that fills these arrives with the turn cycle.
ruler_t ruler;
ruler_t speedrec;

// The turn cycle arrives with the match step: until then no frame is
// simulated and the world stays as the new game built it.
void step_game(int pause)
{
    (void)pause;
}
void check_unfreeze() {}
void check_freeze() {}
void set_turn_timeout() {}
