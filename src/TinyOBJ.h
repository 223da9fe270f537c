// One parsed OBJ model and the MD5 checksum of the file it came from.
#pragma once

#include <vector>

#include <tiny_obj_loader.h>

class TinyOBJ
{
  public:
    TinyOBJ();

    void Clear();
    void ClearChecksum();
    void Copy(TinyOBJ *other);

    std::vector<tinyobj::shape_t> shapes;
    char checksum[33];
};
