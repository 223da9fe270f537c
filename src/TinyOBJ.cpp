#include <cstring>

#include "TinyOBJ.h"

TinyOBJ::TinyOBJ()
{
    memset(checksum, 0, sizeof checksum);
}

void TinyOBJ::Clear()
{
    std::vector<tinyobj::shape_t>().swap(shapes);
}

void TinyOBJ::ClearChecksum()
{
    memset(checksum, 0, sizeof checksum);
}

void TinyOBJ::Copy(TinyOBJ *other)
{
    Clear();
    ClearChecksum();
    shapes = other->shapes;
    memcpy(checksum, other->checksum, 32);
    checksum[32] = 0;
}
