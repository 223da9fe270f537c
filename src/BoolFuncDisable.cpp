#include "BoolFuncDisable.h"

#include "kv_draw.h"

BoolFunc *BoolFuncs[2] = {nullptr, nullptr};

void BoolFuncDisable::DrawBodyObj(int, float, bool) {}
void BoolFuncDisable::DrawHair(int, float, bool) {}
// Without items a ghost's body part is its plain shape.
void BoolFuncDisable::DrawBodyObjGhost(player_t *, int, int, float *position, float *rotation,
                                       const float *sides, dxGeom *geom)
{
    draw_geom_pos_rot_sides(geom, position, rotation, sides);
}
void BoolFuncDisable::DrawJointObj(int, float, bool) {}
void BoolFuncDisable::DrawReplayJointObj(int, float, bool) {}
