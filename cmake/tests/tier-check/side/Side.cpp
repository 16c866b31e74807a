/*
 * Defines SideValue as a constant 2, needing only its header.
 */
#include "side/Side.h"

int SideValue() {
    return 2;
}
