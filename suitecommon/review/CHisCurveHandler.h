#pragma once
// What the review does when the user acts on the signal container's curves:
// selections and drawn, moved or resized events and markers reach the
// analysis database and the controller's change box; the context menus offer
// sub-types and markers; tooltips, rulers, callipers and the magnifier show
// the channel's values. A drawn or changed event is kept only when the
// analysis rules allow its duration and the database took it. UI thread only.

#include "curve/CKXHandler.h"
#include "platform/win32/Win32Types.h"
#include "suitecommon/review/CReviewMenu.h"
#include "suitecommon/suitecommon_export.h"

#include <map>
#include <memory>
#include <string>

namespace QEL::VY7::Curve {
class CKXCurve;
namespace Element {
class CKXEvent;
class CKXLabel;
class CKXTag;
} // namespace Element
} // namespace QEL::VY7::Curve

namespace QEL::VY7::Common {

class CHisCurveController;
class CHisMagnifierHandler;

class SUITECOMMON_EXPORT CHisCurveHandler : public QEL::VY7::Curve::CKXHandler {
public:
    using CKXCurve = QEL::VY7::Curve::CKXCurve;
    using CKXEvent = QEL::VY7::Curve::Element::CKXEvent;
    using CKXLabel = QEL::VY7::Curve::Element::CKXLabel;
    using CKXTag = QEL::VY7::Curve::Element::CKXTag;

    static constexpr int kMaxEventMs = 300000;
    static constexpr int kSpO2Channel = 21;
    static constexpr Win32::UINT WM_COMMAND = 0x0111;

    explicit CHisCurveHandler(CHisCurveController* controller);
    ~CHisCurveHandler() override;
    CHisCurveHandler(const CHisCurveHandler&) = delete;
    CHisCurveHandler& operator=(const CHisCurveHandler&) = delete;

    CKXCurve* GetCurve() const { return m_curve; }
    CKXEvent* GetEvent() const { return m_event; }
    CKXLabel* GetLabel() const { return m_label; }
    CKXTag* GetTag() const { return m_tag; }
    int GetLabelTime() const { return m_labelTime; }
    CHisMagnifierHandler* GetMagnifierHandler() const { return m_magnifierHandler; }

    void SelectEvent(void* curve, void* event) override;
    void SelectLabel(void* label) override;
    int EventChange(void* curve, void* event, void* previous) override;
    int LabelChange(void* window, void* label, void* previous) override;
    void ZoomCurve(void* curve, int newMin, int newMax, int oldMin, int oldMax) override;
    void ToolTip(void* subject, int kind, void* curve, QPoint point, QPoint& tipPosition,
                 std::string& text) override;
    void ContextMenuOnCurve(void* curve, QPoint point, int flags) override;
    void ContextMenuOnEvent(void* curve, void* event, QPoint point) override;
    void ContextMenuOnLabel(void* window, void* label, QPoint point) override;
    void AutoScroll(void* window, int newMin, int newMax) override;
    void StraightedgeHeight(void* curve, int& height) override;
    void Callipers(void* curve, int startTime, int startValue, int currentTime, int currentValue,
                   std::string& text) override;
    void Magnifier(void* sourceCurve, void* magnifierCurve, int fromTime, int toTime) override;

    // 1 when the rules allow an event of this element type to last this long.
    int CheckEventDur(unsigned type, int durationMs);
    // Initial, lowest and last saturation of the recording in [start, end)
    // widened to whole seconds; 0 without samples or with one above 100.
    int DetectSpO2Reduce(int start, int end, int& initial, int& lowest, int& last);
    // "Initial SpO2: 97, ..." of an event's stored Detail.
    std::string GetSpO2Detail(int id);

    // The menu built for the last context-menu callback (tools and tests).
    const ReviewMenu& GetLastMenu() const { return m_lastMenu; }
    // Chosen commands go to this window as WM_COMMAND; without one, straight
    // to the controller's menu slots.
    void SetCommandWindow(Win32::HWND window) { m_commandWindow = window; }
    // Routes a menu command to the controller as a host would.
    void RouteCommand(unsigned command);

    // Shared by the magnifier handler.
    static void SetScaleText(CHisCurveController* controller, CKXCurve* curve);
    static std::string CalliperText(CHisCurveController* controller, CKXCurve* curve, int startTime,
                                    int startValue, int currentTime, int currentValue);

protected:
    // Shows the menu; the chosen command or 0. Tests answer instead.
    virtual unsigned ShowMenu(const ReviewMenu& menu, QPoint screenPoint);

private:
    void OpenMenu(ReviewMenu menu, QPoint point);
    void MoveToMainCurve(int drawnCode, int mainCode, unsigned id);
    int MarkerTypeOf(int subType);

    CKXCurve* m_curve = nullptr;
    CKXEvent* m_event = nullptr;
    CKXLabel* m_label = nullptr;
    CKXTag* m_tag = nullptr;
    int m_labelTime = 0;
    CHisCurveController* m_controller = nullptr;
    CHisMagnifierHandler* m_magnifierHandler = nullptr;
    std::map<int, int> m_markerTypes;
    ReviewMenu m_lastMenu;
    Win32::HWND m_commandWindow = nullptr;
    // Expires with the handler, so a queued move never runs after it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace QEL::VY7::Common
