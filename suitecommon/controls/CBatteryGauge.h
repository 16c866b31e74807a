#pragma once
// What the status-bar battery gauge shows, without a window: the battery
// kind's text key, the remaining hours as "%.1fh", the colour pair (green
// above 6.0 hours, else yellow) and the filled width of the 50-pixel gauge.
//
// Before the first SetTimes the gauge shows a maximum of 10.0 and 0.0
// remaining. The filled width is 50 x remaining / maximum, cut toward zero
// and held to 0..50; it is 0 when the maximum is not above 0.

#include "suitecommon/suitecommon_export.h"

#include <QColor>
#include <QRect>

#include <string>

namespace QEL::VY7::Control {

class SUITECOMMON_EXPORT CBatteryGauge {
public:
    static constexpr int kGaugeWidth = 50;
    static constexpr int kTextGap = 10;      // from the kind's text to the gauge
    static constexpr int kAboveMiddle = 8;   // the gauge's top above the pane's middle line
    static constexpr int kBelowMiddle = 9;   // its bottom below it
    static constexpr int kTerminalWidth = 5; // the battery's terminal right of the gauge
    static constexpr int kTerminalInset = 5; // from the gauge's top and bottom
    static constexpr int kExtraWidth = 72;   // pane width beyond the kind's text
    static constexpr double kGreenAbove = 6.0;

    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }
    // Stores both times; true when one of them changed.
    bool SetTimes(double maxHours, double remainingHours);
    double GetMaxTime() const { return m_maxHours; }
    double GetRemainingTime() const { return m_remainingHours; }

    const char* GetKindTextKey() const;
    std::string GetRemainingText() const;
    int GetFillWidth() const;
    bool IsGreen() const { return m_remainingHours > kGreenAbove; }
    QColor GetLightColor() const;
    QColor GetDarkColor() const;

    // The gauge rectangle in a pane whose kind text is `textWidth` wide.
    static QRect GaugeRect(const QRect& pane, int textWidth);

private:
    int m_kind = 0;
    double m_maxHours = 10.0;
    double m_remainingHours = 0.0;
};

} // namespace QEL::VY7::Control
