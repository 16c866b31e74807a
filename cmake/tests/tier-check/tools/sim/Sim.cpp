/*
 * Gives SimValue its constant 6, used by sim's main and ModelTest.
 */
#include "tools/sim/Sim.h"

int SimValue() {
    return 6;
}
