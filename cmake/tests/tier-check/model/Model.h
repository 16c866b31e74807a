#pragma once
// The public header reaches a header of a target Model does not link.

#include "side/Side.h"

int ModelValue();
