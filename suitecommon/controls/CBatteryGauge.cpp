/*
 * Turns a battery's kind and its two times into the text, colours and sizes of a gauge; SetTimes
 * stores the values and the getters compute from them at each call.
 */
#include "suitecommon/controls/CBatteryGauge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace QEL::VY7::Control {

// Values are stored unclamped; GetFillWidth does the limiting.
bool CBatteryGauge::SetTimes(double maxHours, double remainingHours) {
    const bool changed = maxHours != m_maxHours || remainingHours != m_remainingHours;
    m_maxHours = maxHours;
    m_remainingHours = remainingHours;
    return changed;
}

const char* CBatteryGauge::GetKindTextKey() const {
    switch (m_kind) {
        case 0:
            return "common_battery_type_alkaline";
        case 1:
            return "common_battery_type_nimh";
        default:
            return "common_battery_type_unknown";
    }
}

std::string CBatteryGauge::GetRemainingText() const {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, m_remainingHours, std::chars_format::fixed, 1);
    // A number too long for the buffer gives "-". Rounding affects the text only: 5.96 reads
    // "6.0h" but is still yellow.
    return result.ec == std::errc() ? std::string(text, result.ptr) + "h" : std::string("-");
}

int CBatteryGauge::GetFillWidth() const {
    if (!(m_maxHours > 0.0))
        return 0;
    // With 7.5 of 10 hours this is 37.5, returned as 37.
    const double width = kGaugeWidth * m_remainingHours / m_maxHours;
    if (!(width > 0.0)) // also NaN
        return 0;
    // Limited before the cast, because converting an out-of-range double to int is undefined.
    return std::min(kGaugeWidth, static_cast<int>(std::min(width, static_cast<double>(kGaugeWidth))));
}

QColor CBatteryGauge::GetLightColor() const {
    return IsGreen() ? QColor(0, 255, 0) : QColor(255, 255, 0);
}

QColor CBatteryGauge::GetDarkColor() const {
    return IsGreen() ? QColor(0, 128, 0) : QColor(128, 128, 0);
}

QRect CBatteryGauge::GaugeRect(const QRect& pane, int textWidth) {
    const int middle = pane.top() + pane.height() / 2;
    return QRect(pane.left() + textWidth + kTextGap, middle - kAboveMiddle, kGaugeWidth,
                 kAboveMiddle + kBelowMiddle);
}

} // namespace QEL::VY7::Control
