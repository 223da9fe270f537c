// A player's simulated hair.
#pragma once

// One point of a strand: its state, and the copy of it that the shader
// renderer took when it last built the strand's tube.
struct HairPoint {
    float pos[3];
    float vel[3];
    float drawn_pos[3];
    float drawn_vel[3];
};

struct VECTOR;
struct MATRIX;

class Hair
{
  public:
    Hair();
    ~Hair();
    void startup(int player, int mode, int value);
    void reset();
    void step(bool flag);
    // Replay-cache playback puts the points and the head centre back.
    void setHairPosition(int point, float x, float y, float z);
    void setHeadCenter(float x, float y, float z);
    // The head's rotation, position and radius; false when there is no hair.
    bool getHeadTrans(MATRIX &rotation, VECTOR &position, float &radius);
    HairPoint *getHairPoints();
    int getResX();
    int getResY();
};

// Resets the hair of every player of the match.
void player_refresh_hair();
