// Item-drawing strategies: one draws a player's items, the other nothing;
// the scene drawing picks one by an index of 0 or 1. The base class is
// the strategy that draws nothing (a ghost's body part as its plain
// shape); the one that draws items overrides every method.
#pragma once

struct dxGeom;
struct player_t;

class BoolFunc
{
  public:
    virtual ~BoolFunc() {}
    virtual void DrawBodyObj(int player, float alpha, bool shadow);
    virtual void DrawHair(int player, float alpha, bool shadow);
    virtual void DrawBodyObjGhost(player_t *player, int ghost, int body, float *position,
                                  float *rotation, const float *sides, dxGeom *geom);
    virtual void DrawJointObj(int player, float alpha, bool shadow);
    virtual void DrawReplayJointObj(int player, float alpha, bool shadow);
};

// [0] a BoolFuncDisable, [1] a BoolFuncEnable; made and freed by main.
extern BoolFunc *BoolFuncs[2];
