/*
 * Adds BaseValue's 1 to DetailValue's 3, so ModelValue yields 4.
 */
#include "model/Model.h"
#include "model/internal/Detail.h"
#include "base/Base.h"
#include "model/model_export.h"

int ModelValue() {
    return BaseValue() + DetailValue();
}
