// The item-drawing strategy that draws a player's item models and hair.
#pragma once

#include "BoolFunc.h"

// How one item model of a player is drawn this frame: the model slot, the
// colour and opacity handed to dsSetColorAlpha, for joints the sphere
// radius and whether the highlight colour goes back to white.
struct ItemLook {
    int slot = -1;
    float colour[3] = {0, 0, 0};
    float alpha = 0;
    float radius = 0;
    bool reset_highlight = false;
};

// false: body part `part` (0..20) of player `player` draws no item model.
bool body_item_look(int player, int part, float alpha, ItemLook &out);
// false: joint `joint` (0..19) draws no item model. replay: the replay
// drawing, which ignores "jointobjopacity".
bool joint_item_look(int player, int joint, float alpha, bool replay, ItemLook &out);

class BoolFuncEnable : public BoolFunc
{
  public:
    void DrawBodyObj(int player, float alpha, bool shadow) override;
    void DrawHair(int player, float alpha, bool shadow) override;
    void DrawBodyObjGhost(player_t *player, int ghost, int body, float *position, float *rotation,
                          const float *sides, dxGeom *geom) override;
    void DrawJointObj(int player, float alpha, bool shadow) override;
    void DrawReplayJointObj(int player, float alpha, bool shadow) override;
};
