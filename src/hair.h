// A player's simulated hair.
#pragma once

class Hair {
public:
    Hair();
    ~Hair();
    void startup(int player, int mode, int value);
    void reset();
    void step(bool flag);
};

// Resets the hair of every player of the match.
void player_refresh_hair();
