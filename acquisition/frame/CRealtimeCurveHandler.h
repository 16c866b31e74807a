#pragma once
// The live curve window's callbacks: curve properties, vertical zoom by the
// channel set's ranges, value and event tooltips, the curve menu, and the
// sweep's wrap-around as the clock of the flush cycle (one recording file to
// the disk per wrap, at most one per 10 s).

#include "acquisition/frame/CFlushCycle.h"
#include "acquisition/frame/acquisitionframe_export.h"
#include "curve/CKXHandler.h"

#include <functional>

class CVY7Channel;

namespace QEL::VY7::Common {
class CCurveController;
} // namespace QEL::VY7::Common
class CChannelPropBar;

namespace QEL::VY7::Curve {
class CKXCurve;
}

namespace QEL::DAq {
class CDeviceHub;
}

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CRealtimeCurveHandler : public QEL::VY7::Curve::CKXHandler {
public:
    static constexpr double kMinZoom = 0.00005;

    CRealtimeCurveHandler(QEL::VY7::Common::CCurveController* controller, CDeviceHub* hub);

    void SetPropertyBar(::CChannelPropBar* bar) { m_properties = bar; }
    // Shows a popup menu of (id, text) entries at a point; the view's menu by default.
    using MenuFn =
        std::function<void(const std::vector<std::pair<unsigned, std::string>>& entries, QPoint at)>;
    void SetMenuFn(MenuFn fn) { m_menu = std::move(fn); }

    int RemoveCurve(void* curve, int remove) override;
    void SelectCurve(void* curve) override;
    int EventChange(void* curve, void* event, void* previous) override;
    void PreZoomCurve(void* curve, int notches, QPoint point, int vMin, int vMax, int& newMin,
                      int& newMax) override;
    void ZoomCurve(void* curve, int newMin, int newMax, int oldMin, int oldMax) override;
    void ToolTip(void* subject, int kind, void* curve, QPoint point, QPoint& tipPosition,
                 std::string& text) override;
    void ContextMenuOnCurve(void* curve, QPoint point, int flags) override;
    void ContextMenuOnEvent(void* curve, void* event, QPoint point) override;
    void ContextMenuOnLabel(void*, void*, QPoint) override {}
    void ContextMenuOnTag(void*, void*, QPoint) override {}
    void RefreshLineReachEnd(void* window) override;

    QEL::VY7::Curve::CKXCurve* GetContextCurve() const { return m_contextCurve; }
    const CFlushCycle& GetFlushCycle() const { return m_flush; }

    // A curve's zoom halved (notches <= 0) or doubled; true with the new range
    // when the zoom stays above 0.00005 and the channel set gives a range.
    static bool ZoomChannel(const CVY7Channel& channels, void* curve, int notches, int& newMin, int& newMax);
    // '<', '>' and '&' of a name as they are shown in a tooltip.
    static std::string Escaped(const std::string& text);
    static std::string CurveTip(const std::string& timeText, const std::string& valueText,
                                const std::string& title);
    static std::string EventTip(int start, int end, const std::string& name);

private:
    QEL::VY7::Curve::CKXCurve* m_contextCurve = nullptr;
    QEL::VY7::Common::CCurveController* m_controller;
    CDeviceHub* m_hub;
    ::CChannelPropBar* m_properties = nullptr;
    CFlushCycle m_flush;
    MenuFn m_menu;
};

} // namespace QEL::DAq::Frame
