/*
 * Passes ModelValue's result through unchanged, so ViewValue is 4.
 */
#include "view/View.h"
#include "model/Model.h"

int ViewValue() {
    return ModelValue();
}
