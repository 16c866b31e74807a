#pragma once
// What the ECG object's tests share.

#include "detection/ecgdetect/EcgDetect.h"

namespace QEL::EcgDetect::Test {

// The rules as the analysis gives them by default.
inline ArrhythmiaRuleInput DefaultRules() {
    return ArrhythmiaRuleInput{90, 40, 3000, 3, 120, 100, 10000};
}

} // namespace QEL::EcgDetect::Test
