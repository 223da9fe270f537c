#include "beatdown.h"

// The physics step that fills these arrives with the turn cycle.
ruler_t ruler;
ruler_t speedrec;
