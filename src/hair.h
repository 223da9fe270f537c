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
