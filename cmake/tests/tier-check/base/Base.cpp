/*
 * Supplies the 1 that ModelValue adds to DetailValue's 3.
 */
#include "base/Base.h"
#include "model/Model.h"

int BaseValue() {
    return 1;
}
