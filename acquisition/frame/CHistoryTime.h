#pragma once
// The arithmetic of the history category's page, clock and offset fields:
// what a typed clock or offset value means as a position in the review, and
// the texts the fields show for a page. Times are OLE dates (days) for the
// clock and ms from the recording start for positions.

#include "acquisition/frame/acquisitionframe_export.h"

#include <string>

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CHistoryTime {
public:
    enum Unit { Hour = 0, Minute = 1, Second = 2 };

    struct Fields {
        std::string page;
        std::string clock[3];
        std::string offset[3];
    };

    // Only decimal digits (and not empty); the value, capped against overflow.
    static bool IsDigits(const std::string& text, long long& value);
    // Days rounded to whole seconds, half a second away from zero.
    static long long RoundSeconds(double days);

    // The date a typed clock value asks for, from the page start t: 24 at
    // hour 23 (60 at minute or second 59) is one unit on, 0 at 0 one unit
    // back, otherwise the unit replaced. false: not a number, above the
    // limit, t not positive, or no valid time.
    static bool ClockTarget(double t, Unit unit, const std::string& text, double& target);

    // The position (ms) a typed offset value asks for, from the page's offset
    // (days from the review start) and the review minimum; false when the text
    // is refused or the offset is negative. The caller jumps only below the
    // review maximum.
    static bool OffsetTarget(double offsetDays, int reviewMin, Unit unit, const std::string& text,
                             int& target);

    // The texts of the page edit, the clock and the offset edits.
    static Fields MakeFields(int epoch, double actual, double offsetDays);
};

} // namespace QEL::DAq::Frame
