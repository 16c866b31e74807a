#pragma once
// The texts the review list panes show for a time, a duration and an event's
// detail, shared by the panes and the Events.txt export so both say the same.
//
// Epochs count 30-second steps from the review offset, from 1; clock times are
// the recording start plus the whole seconds of a time.

#include "suitecommon/suitecommon_export.h"

#include <string>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CListTexts {
public:
    static constexpr int kEpochMs = 30000;

    // ((timeMs - reviewOffset) / 1000) / 30 + 1, each division truncating.
    static int EpochOf(int timeMs, int reviewOffset);
    // "%H:%M:%S" of the OLE date `recordingStart` plus timeMs / 1000 whole
    // seconds; empty when the start is no valid date.
    static std::string ClockText(double recordingStart, int timeMs);
    // "m:ss.t" below an hour, "h:mm:ss.t" from an hour on (tenths truncated).
    static std::string DurationText(int durationMs);
    // The SpO2 summary of a detail "initial|lowest|third" ("Initial SpO2: 96,
    // Lowest SpO2: 88, Desaturation: 8"), the same titles with dashes for
    // "-|-|-" (any case), empty for anything else.
    static std::string DetailText(const std::string& detail);
};

} // namespace QEL::VY7::Common
