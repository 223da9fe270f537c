// A player's simulated hair: sixteen strands of ten points that start on
// the head and swing as damped spring chains, fall, lie on the floor and
// slide off the head, or stand rigid, rebuilt from the head pose each step.
#pragma once

#include "noncopyable.h"

// One point of a strand: its state, and the copy of it that the shader
// renderer took when it last built the strand's tube.
struct HairPoint {
    float pos[3];
    float vel[3]; // displacement per step
    float drawn_pos[3];
    float drawn_vel[3];
};

struct VECTOR;
struct MATRIX;
struct custom_hair_t;

class Hair : private NonCopyable
{
  public:
    enum { POINTS = 512, RES_X = 10, RES_Y = 16 };

    Hair();
    ~Hair();

    // Mode 0 changes nothing; otherwise places every strand on the
    // player's head, loads the hair texture and settles the strands.
    void startup(int player, int mode, int startup_arg);
    // Repeats the last startup (nothing while the hair never started).
    void reset();
    // One step of every enabled strand; settle is startup's larger step.
    void step(bool settle);
    void stepHair(bool settle, int strand);
    // The given player's head: rotation in column order (first column the
    // head's x axis in the world), the head body's position and radius.
    // False, with nothing written, when the player has no head.
    bool getHeadTrans(int player, MATRIX *rotation, VECTOR *centre, float &radius);
    HairPoint *getHairPoints();
    int getResX();
    int getResY();
    // Replay-cache playback puts the points and the head centre back.
    void setHairPosition(int index, float x, float y, float z);
    void setHeadCenter(float x, float y, float z);

    int player = 0;
    float head_center[3] = {0.0f, 0.0f, 0.0f};
    float head_radius = 0.0f;
    HairPoint *points;
    int mode = 0; // 0: never started, steps do nothing
    int startup_arg = 0;
    int res_x = RES_X;
    int res_y = RES_Y;

  private:
    // The head frame: axes X, Y, Z in the world; false without a head.
    bool headFrame(float X[3], float Y[3], float Z[3], float centre[3], float &radius);
    void rebuildRigid(int strand, const custom_hair_t &slot);
};

// Resets the hair of every player of the match.
void player_refresh_hair();
