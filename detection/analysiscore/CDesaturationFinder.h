#pragma once
// Oxygen desaturations in a per-second SpO2 series (CSpo2Series: NaN for
// gaps). A desaturation is a fall of at least `dropPercent` below the
// pre-event baseline, lasting `minSeconds` to `maxSeconds`. It runs from the
// start of the fall (the last value at the baseline; whole-percent values
// hide the first tenths of a slow fall, so the start is placed where the
// line through the falling values meets the baseline, at most 10 s before
// that value) to the end of the recovery: the first value after the nadir
// that is back within 1 % of the baseline, or the highest value of a
// recovery that stops rising (no new high for 10 s, or a fall of 2 % from
// it); a new desaturation from there needs a fresh fall of 2 % (or of
// `dropPercent` when smaller).
//
// Baseline: the median of the good values of the 120 s before the fall that
// lie outside earlier desaturations (reached further back, up to 10 min, when
// fewer than 10 such values are there). A desaturation that would contain a
// gap is dropped; one longer than `maxSeconds` is followed to its end and
// skipped whole, and a fall without recovery for 10 min more is taken as a
// new level that the baseline then follows.
//
// Times are seconds from the first value; value i stands for second i.

#include "detection/analysiscore/analysiscore_export.h"

#include <vector>

namespace QEL::AnalysisCore {

struct DesaturationRules {
    double dropPercent = 4.0;
    double minSeconds = 5.0;
    double maxSeconds = 180.0;
};

struct Desaturation {
    double start = 0.0;
    double end = 0.0;
    double nadir = 0.0;
    double baseline = 0.0;
    // Whole percent: the baseline at the start, the nadir, the value at the end.
    int initial = 0;
    int lowest = 0;
    int last = 0;
    // False for a fall deep enough whose recovery the series has not reached yet.
    bool complete = true;

    double Duration() const { return end - start; }
    double Drop() const { return baseline - lowest; }
};

class ANALYSISCORE_EXPORT CDesaturationFinder {
public:
    static constexpr int kBaselineSeconds = 120;

    explicit CDesaturationFinder(const DesaturationRules& rules);

    const DesaturationRules& Rules() const { return m_rules; }

    // Desaturations in time order. With `withOpen`, a last one still falling
    // or recovering at the end of the series is added with complete = false
    // (its end is the last value).
    std::vector<Desaturation> Find(const std::vector<float>& values, bool withOpen) const;

private:
    DesaturationRules m_rules;
};

} // namespace QEL::AnalysisCore
