#pragma once
// Random integers in a range (cipher key characters, challenge numbers).
// Not for security-critical secrets beyond what the device protocols ask.
// Safe to call from several threads at once.

#include "foundation/utility/utility_export.h"

namespace QEL::Util {

class UTILITY_EXPORT CRandom {
public:
    CRandom();
    ~CRandom();

    // A value from low up to but excluding high (low when high == low); the
    // width is taken without 32-bit overflow, so the whole int range works.
    int GetRandom(int low, int high);
};

} // namespace QEL::Util
