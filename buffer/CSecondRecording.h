#pragma once
// A second recording of a study (the ventilator's) on the study's recording:
// the two meet on the computers' clock, in whole seconds, less the second
// recording's time offset (its time-file head's, in ms). The review, the
// acquisition's history, the trends and the respiration pass draw and read
// it by Map; an export of it alone dates it by Place.

#include "buffer/buffer_export.h"

namespace QEL::VY7::Buffer {

class CKXBuffer;

class BUFFER_EXPORT CSecondRecording {
public:
    struct Span {
        int from = 0; // device range of the second recording that falls in [from, to)
        int to = 0;
        int startMs = 0; // where the second's `from` lies on the recording's device time line
    };
    // Where the second recording lies on `recording`'s device time line over
    // [from, to). False when nothing of it lies there, or a recording keeps
    // no local times.
    static bool Map(const CKXBuffer& recording, const CKXBuffer& second, int from, int to, Span& span);
    // Where the second recording's device time `secondMs` (ms from its device
    // start) lies on `recording`'s device time line, as Map places its first
    // stored second. False when the two do not meet.
    static bool Place(const CKXBuffer& recording, const CKXBuffer& second, int secondMs, int& placeMs);
};

} // namespace QEL::VY7::Buffer
