#pragma once
// Reached only through Model.cpp: an upward include two steps down.

#include "view/View.h"

inline int DetailValue() {
    return 3;
}
