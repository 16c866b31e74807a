/*
 * Builds a consistent set of rules from raw arguments, replacing bad values instead of refusing
 * them.
 */
#include "detection/legdetect/internal/CLegSettings.h"

namespace QEL::LegDetect {

namespace {

int InRange(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

} // namespace

LegSettings LegSettings::Make(int rate, int sensibility, int singleMinMs, int singleMaxMs, int plmsMinNumber,
                              int plmsMinMs, int plmsMaxMs) {
    const LegSettings d;
    LegSettings s;
    // The rate is taken unchecked; SetParams has already held it to 20 to 5000.
    s.rate = rate;
    s.sensibility = InRange(sensibility, 1, 100, d.sensibility);
    s.singleMinMs = InRange(singleMinMs, 100, 10000, d.singleMinMs);
    s.singleMaxMs = InRange(singleMaxMs, 100, 10000, d.singleMaxMs);
    // Checked after the fallbacks, since these can cross too: a maximum of 300 with an invalid
    // minimum gives 500 above 300, hence 500 and 10000.
    if (s.singleMinMs > s.singleMaxMs) {
        s.singleMinMs = d.singleMinMs;
        s.singleMaxMs = d.singleMaxMs;
    }
    s.plmsMinNumber = InRange(plmsMinNumber, 2, 9, d.plmsMinNumber);
    s.plmsMinMs = InRange(plmsMinMs, 1000, 200000, d.plmsMinMs);
    s.plmsMaxMs = InRange(plmsMaxMs, 1000, 200000, d.plmsMaxMs);
    if (s.plmsMinMs > s.plmsMaxMs) {
        s.plmsMinMs = d.plmsMinMs;
        s.plmsMaxMs = d.plmsMaxMs;
    }
    return s;
}

} // namespace QEL::LegDetect
