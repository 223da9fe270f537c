#include "BoolFuncEnable.h"

// Items come with the player customisation; until then none are drawn.
void BoolFuncEnable::DrawBodyObj(int, float, bool) {}
void BoolFuncEnable::DrawHair(int, float, bool) {}
void BoolFuncEnable::DrawBodyObjGhost(player_t *, int, int, float *, float *, const float *,
                                      dxGeom *)
{
}
void BoolFuncEnable::DrawJointObj(int, float, bool) {}
void BoolFuncEnable::DrawReplayJointObj(int, float, bool) {}
