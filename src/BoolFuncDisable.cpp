/*
 * Defines the strategy table and the base methods, whose empty bodies let the scene drawing call
 * them without asking whether items are on.
 */
#include "BoolFuncDisable.h"

#include "kv_draw.h"

// Null until filled, so no entry may be called before that.
BoolFunc *BoolFuncs[2] = {nullptr, nullptr};

void BoolFunc::DrawBodyObj(int, float, bool) {}
void BoolFunc::DrawHair(int, float, bool) {}
// Without items a ghost's body part is its plain shape.
void BoolFunc::DrawBodyObjGhost(player_t *, int, int, float *position, float *rotation,
                                const float *sides, dxGeom *geom)
{
    draw_geom_pos_rot_sides(geom, position, rotation, sides);
}
void BoolFunc::DrawJointObj(int, float, bool) {}
void BoolFunc::DrawReplayJointObj(int, float, bool) {}
