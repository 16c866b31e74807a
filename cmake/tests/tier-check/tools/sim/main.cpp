/*
 * Ends with SimValue's 6 as the exit code, hence nonzero.
 */
#include "tools/sim/Sim.h"

int main() {
    return SimValue();
}
