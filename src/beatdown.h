// The match step: motors, physics frame, freeze and turn cycle.
#pragma once

// Height (altimeter) and speed (speedometer) records: this frame's holder
// and value, and the match's best so far.
struct ruler_t {
    int body;
    int player;
    double value;
    int best_body;
    int best_player;
    double best_value;
};

extern ruler_t ruler;
extern ruler_t speedrec;
