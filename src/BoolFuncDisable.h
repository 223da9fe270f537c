// The item-drawing strategy that draws no items.
#pragma once

#include "BoolFunc.h"

// The base class's own methods: no item models, no hair.
class BoolFuncDisable : public BoolFunc
{
};
