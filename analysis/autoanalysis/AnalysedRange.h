#pragma once
// The analysed range of an automatic analysis, in device ms of the
// recording: the user's epoch range, lights off to lights on, or the third
// stored second to the last one; the stage check of the passes that need
// scored epochs; and the one conversion from a detector's offset to a
// stored time.

#include "analysis/autoanalysis/autoanalysis_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <optional>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}
namespace QEL::VY7::Analysis {
class CStudyDatabase;
}

namespace QEL::VY7::Analysis::Auto {

// [start, end) in device ms.
struct AnalysedRange {
    int start = 0;
    int end = 0;
    bool operator==(const AnalysedRange&) const = default;
};

// Stored times are on the review axis (device ms - 2000). Detectors count
// their offsets from the first sample they were fed.
constexpr int StoredStartTime(int firstSampleDeviceMs, int offsetMs) {
    return firstSampleDeviceMs - 2000 + offsetMs;
}
constexpr int DeviceTimeOf(int storedStartTime) {
    return storedStartTime + 2000;
}
constexpr int FrameIndexOf(int storedStartTime) {
    return storedStartTime / 30000 + 1;
}

// The third stored second to the last one; empty with fewer than three.
AUTOANALYSIS_EXPORT AnalysedRange DefaultRange(const int* deviceTimes, int count);
// The range settings applied to the default: exactly one IniParametersTable
// row, marker 1 for the user's epochs, else the first lights-off and
// lights-on markers' epochs. The end is only ever lowered.
AUTOANALYSIS_EXPORT AnalysedRange RangeFromSettings(const AnalysedRange& defaultRange,
                                                    const std::vector<AnalysisRangeRow>& rows,
                                                    std::optional<int> lightsOffMs,
                                                    std::optional<int> lightsOnMs);
// Reads both from the recording and the open analysis database.
AUTOANALYSIS_EXPORT AnalysedRange ReadAnalysedRange(Buffer::CKXBuffer& recording, CStudyDatabase& db);

// Device ms of the first stored second at or after `ms` (`ms` when none):
// where the samples fed from `ms` on begin.
AUTOANALYSIS_EXPORT int FirstSampleAt(Buffer::CKXBuffer& recording, int ms);

// Passes that need scored stages: the epochs I + 1 ... J of the range
// (I = (start - 2000) / 30000, J = (end - 2000) / 30000) must all have a
// stage row.
AUTOANALYSIS_EXPORT bool StagesScored(CStudyDatabase& db, const AnalysedRange& range);

} // namespace QEL::VY7::Analysis::Auto
