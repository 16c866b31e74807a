#pragma once
// The value rows of the channel property pane, on platform/ui's property
// items: the label (free text), the zoom (options or a typed number, four
// decimals), a value limit (shown with the curve's precision) and the two
// filter corners (the recommended corner or "close", or a typed number, with
// the bounds 0 and half the sample rate and the other filter's corner).

#include "platform/ui/CPropertyItem.h"
#include "suitecommon/suitecommon_export.h"

#include <string>

namespace QEL::VY7::Control {

class SUITECOMMON_EXPORT CChannelLabelProp : public QEL::UI::CPropertyItem {
public:
    CChannelLabelProp(const std::string& nameKey, const std::string& descriptionKey, const std::string& label,
                      std::uintptr_t data);
};

class SUITECOMMON_EXPORT CChannelZoomProp : public QEL::UI::CPropertyItem {
public:
    CChannelZoomProp(const std::string& nameKey, const std::string& descriptionKey, double zoom,
                     std::uintptr_t data);
    void SetZoom(double zoom);
};

class SUITECOMMON_EXPORT CChannelLimitProp : public QEL::UI::CPropertyItem {
public:
    CChannelLimitProp(const std::string& nameKey, const std::string& descriptionKey, double value,
                      int precision, std::uintptr_t data);
    void SetLimit(double value);
    int GetPrecision() const { return m_precision; }

private:
    int m_precision;
};

class SUITECOMMON_EXPORT CFilterCornerProp : public QEL::UI::CPropertyItem {
public:
    static constexpr const char* kClose = "vy7_close";

    // `corner` below 0 shows "close"; `recommended` above 0 is offered.
    CFilterCornerProp(const std::string& nameKey, const std::string& descriptionKey, double corner,
                      double recommended, double upperBound, const double* otherCorner, std::uintptr_t data);
    bool IsClosed() const { return GetText() == kClose; }
    void SetCorner(double corner, int decimals = 3);
    // The options again: the recommended corner with `decimals` and "close".
    void SetOptions(int decimals);
    double GetLowerBound() const { return 0.0; }
    double GetUpperBound() const { return m_upperBound; }
    const double* GetOtherCorner() const { return m_otherCorner; }

private:
    double m_recommended;
    double m_upperBound;
    const double* m_otherCorner;
};

class SUITECOMMON_EXPORT CLowPassFilterProp : public CFilterCornerProp {
public:
    using CFilterCornerProp::CFilterCornerProp;
};

class SUITECOMMON_EXPORT CHighPassFilterProp : public CFilterCornerProp {
public:
    using CFilterCornerProp::CFilterCornerProp;
};

} // namespace QEL::VY7::Control
