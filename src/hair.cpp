#include "hair.h"

// No hair is simulated yet: a figure has none.
Hair::Hair() {}
Hair::~Hair() {}
void Hair::startup(int player, int mode, int value)
{
    (void)player;
    (void)mode;
    (void)value;
}
void Hair::reset() {}
void Hair::step(bool flag)
{
    (void)flag;
}
void Hair::setHairPosition(int point, float x, float y, float z)
{
    (void)point;
    (void)x;
    (void)y;
    (void)z;
}
void Hair::setHeadCenter(float x, float y, float z)
{
    (void)x;
    (void)y;
    (void)z;
}

void player_refresh_hair() {}

// No hair is simulated yet: there is no head transform and no strand.
bool Hair::getHeadTrans(MATRIX &, VECTOR &, float &)
{
    return false;
}
HairPoint *Hair::getHairPoints()
{
    return nullptr;
}
int Hair::getResX()
{
    return 0;
}
int Hair::getResY()
{
    return 0;
}
