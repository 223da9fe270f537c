// The item-drawing strategy that draws no items.
#pragma once

#include "BoolFunc.h"

class BoolFuncDisable : public BoolFunc
{
  public:
    void DrawBodyObj(int player, float alpha, bool shadow) override;
    void DrawHair(int player, float alpha, bool shadow) override;
    void DrawBodyObjGhost(player_t *player, int ghost, int body, float *position, float *rotation,
                          const float *sides, dxGeom *geom) override;
    void DrawJointObj(int player, float alpha, bool shadow) override;
    void DrawReplayJointObj(int player, float alpha, bool shadow) override;
};
