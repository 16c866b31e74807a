/*
 * Exits with 0 when ModelValue equals SimValue, else with 1.
 */
#include "model/Model.h"
#include "tools/sim/Sim.h"

int main() {
    return ModelValue() == SimValue() ? 0 : 1;
}
