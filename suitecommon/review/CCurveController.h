#pragma once
// Binds one channel set to one curve container and builds one curve per
// channel of the current protocol (curve id = position in the protocol). Base
// of the review controller; the acquisition program derives its live view
// from it. Also the two tables hosts read directly: the 17 time bases a user
// may pick (CurveSpan) and the wave numbers of the ventilator curves (VtltBID).
//
// Nothing is owned: the container's user data is the controller, every
// curve's user data is the ChannelInfo* of its channel, so the channel set
// must outlive the curves. A container holds at most 64 curves; further
// protocol channels are logged and left out. UI thread only.

#include "curve/CKXColor.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <string>

class CVY7Channel;

namespace QEL::VY7::Curve {
class CKXContainer;
class CKXCurve;
} // namespace QEL::VY7::Curve

namespace QEL::VY7::Entity {
struct ChannelInfo;
}

namespace QEL::VY7::Common {

struct CurveTimeSpan {
    int Milliseconds;
    const char* TextKey;
};

class SUITECOMMON_EXPORT CCurveController {
public:
    using COLORREF = QEL::VY7::Curve::COLORREF;
    using CKXContainer = QEL::VY7::Curve::CKXContainer;
    using CKXCurve = QEL::VY7::Curve::CKXCurve;
    using ChannelInfo = QEL::VY7::Entity::ChannelInfo;

    static constexpr int kCurveSpanCount = 17;
    static const CurveTimeSpan CurveSpan[kCurveSpanCount];
    // Ventilator pressure, flow, leak.
    static const std::uint32_t VtltBID[3];
    // The title column colour of every curve built here.
    static constexpr COLORREF kTitleColor = 15784129;
    // Channel codes with a curve of their own kind.
    static constexpr int kCpap = 16;
    static constexpr int kSpO2 = 21;
    static constexpr int kPulseRate = 31;
    static constexpr int kPosition = 19;
    static constexpr int kVtltPressure = 67;
    static constexpr int kVtltFlow = 65;
    static constexpr int kVtltLeak = 66;

    CCurveController();
    virtual ~CCurveController();
    CCurveController(const CCurveController&) = delete;
    CCurveController& operator=(const CCurveController&) = delete;

    // Builds the curves of the protocol; always 1.
    virtual int InitCurve(CKXContainer* container, CVY7Channel* channel);
    // Shows the three ventilator curves (creating them the first time) or hides them.
    virtual void AddVtlt();
    virtual void DelVtlt();
    virtual int GetCurveSpan();
    // Changes the page width; the current span changes nothing.
    virtual void SetCurveSpan(int milliseconds);
    // Language-dependent element names and level texts, after a language switch.
    virtual void UpdateElementAttr();
    virtual void OnViewFilterChange(CKXCurve* curve, const double* lowPass, const double* highPass, int notch,
                                    int mains);
    virtual void OnDispalyChange();

    // The first curve in display order whose channel has this wave number; null when none.
    CKXCurve* GetCurveByDataID(int waveNumber) const;
    // Point-buffer sizes of one curve for a span; outputs untouched without such a curve.
    void GetMaxAndDelPoint(unsigned curveId, int spanMs, int& maxPoints, int& delPoints) const;
    CVY7Channel* GetVY7Channel() const { return m_channel; }
    CKXContainer* GetContainer() const { return m_container; }

    // The caption key of a span of the table; null for any other span.
    static const char* SpanTextKey(int milliseconds);
    // The channel of a curve (its user data); null for none.
    static ChannelInfo* ChannelOf(const CKXCurve* curve);

protected:
    // Title, colours, range and user data shared by every built curve.
    void DecorateCurve(CKXCurve* curve, ChannelInfo* info, COLORREF titleColour) const;
    // Reserves and sets the point buffers of a new curve for its span.
    void SizeNewCurve(CKXCurve* curve) const;
    // The level texts of the body-position curve.
    static void SetPositionLevels(CKXCurve* curve);

    CVY7Channel* m_channel = nullptr;
    CKXContainer* m_container = nullptr;
};

} // namespace QEL::VY7::Common
