#pragma once
// The checks and texts of the channel property pane without a window: which
// label, zoom, limit and filter corner an edit may set, and how numbers show.

#include "suitecommon/suitecommon_export.h"

#include <string>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CChannelPropRules {
public:
    enum class Check { Accept, RefuseWithTip, RefuseWithSecondTip, RefuseSilently };

    static constexpr int kMaxLabelLength = 24;
    static constexpr double kMinZoom = 0.00005;
    static constexpr int kLowestValue = -8388608;
    static constexpr int kHighestValue = 8388607;

    // A positive decimal number as users type it ("2", "0.5", ".25", "1.").
    static bool IsNumberText(const std::string& text);
    // 1 to 24 characters once trimmed; `label` takes the trimmed text.
    static bool CheckLabel(const std::string& text, std::string& label);
    // RefuseWithTip for no number, RefuseSilently for a zoom of 0.00005 or less.
    static Check CheckZoom(const std::string& text, double& zoom);
    // The raw value of a limit: trunc(value / ratio + 0.5).
    static long long RawLimit(double value, double ratio);
    // A lower limit stays at or above the lowest value and below the upper one.
    static bool CheckLowerLimit(long long raw, int upper) { return raw >= kLowestValue && raw < upper; }
    static bool CheckUpperLimit(long long raw, int lower) { return raw <= kHighestValue && raw > lower; }
    // A low-pass corner above the high-pass (or above 0 without one) and at
    // most half the sample rate. RefuseWithTip: no number; RefuseWithSecondTip: out of range.
    static Check CheckLowPass(const std::string& text, double highPass, double sampleRate, double& corner);
    // A high-pass corner above 0 and below the low-pass (or at most half the
    // sample rate without one).
    static Check CheckHighPass(const std::string& text, double lowPass, double sampleRate, double& corner);

    // "%.03lf" as the list shows a corner when built, "%.02lf" after a language switch.
    static std::string CornerText(double corner, int decimals = 3);
    // "%.04lf".
    static std::string ZoomText(double zoom);
    // With `precision` decimals for 1 to 9, else the whole number trunc(value + 0.5).
    static std::string LimitText(double value, int precision);
};

} // namespace QEL::VY7::Common
