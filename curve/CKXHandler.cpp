/*
 * Supplies what happens when a host leaves a callback alone. Notifications do nothing and requests
 * to accept a change answer 0, while removing a curve answers 1. The zoom, straightedge, callipers
 * and magnifier defaults do real work: they cast the void pointers straight to CKXCurve, so a
 * caller must pass exactly that type or null.
 */
#include "curve/CKXHandler.h"

#include "curve/CKXCurve.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace QEL::VY7::Curve {

namespace {
// The span of a signed 24-bit number, which is what a packed point value can hold; zooming out
// stops at these ends.
constexpr std::int64_t kValueMin = -8388608;
constexpr std::int64_t kValueMax = 8388607;
} // namespace

CKXHandler::~CKXHandler() = default;

int CKXHandler::RemoveCurve(void*, int) {
    return 1;
}
void CKXHandler::MoveCurve(unsigned, unsigned) {}
void CKXHandler::SelectCurve(void*) {}
void CKXHandler::SelectEvent(void*, void*) {}
void CKXHandler::SelectLabel(void*) {}
void CKXHandler::RefreshLineChange(void*, int, int) {}
void CKXHandler::MouseWheelOnCurve(void*, QPoint, int) {}
int CKXHandler::EventChange(void*, void*, void*) {
    return 0;
}
void CKXHandler::EventChanging(void*, void*, void*) {}
int CKXHandler::LabelChange(void*, void*, void*) {
    return 0;
}
int CKXHandler::AddTag(void*, int, int, int, int) {
    return 0;
}

void CKXHandler::PreZoomCurve(void* curve, int notches, QPoint point, int vMin, int vMax, int& newMin,
                              int& newMax) {
    const std::int64_t min = vMin;
    const std::int64_t max = vMax;
    const std::int64_t range = max - min;
    // About a tenth of the range per notch. Adding 10 before dividing keeps the step at 1 or more
    // even for a tiny range: range 300 with 2 notches gives 2 * 31 = 62.
    const std::int64_t step = std::llabs(notches) * ((range + 10) / 10);
    newMin = vMin;
    newMax = vMax;
    int top = 0;
    int bottom = 0;
    if (curve) {
        const CKXRect* title = static_cast<CKXCurve*>(curve)->GetTitleRect();
        top = title->top;
        bottom = title->bottom;
    }
    const int centre = (top + bottom) / 2;
    const int band = (bottom - top) / 6;
    // The middle third of the title zooms both ends: a height of 60 gives a band of 10 pixels
    // either side of the centre. With no curve, centre and band are 0, so just y = 0 counts as the
    // middle.
    if (std::abs(centre - point.y()) <= band) {
        if (notches > 0) {
            if (step < range / 2) {
                newMin = static_cast<int>(min + step);
                // Here the step would make the ends meet or cross. An odd range still leaves a gap
                // of 1 (0 to 5 becomes 2 to 3); an even one leaves none, so the last branch forces
                // it.
                newMax = static_cast<int>(max - step);
            } else if ((max - range / 2) - (min + range / 2) >= 1) {
                newMin = static_cast<int>(min + range / 2);
                newMax = static_cast<int>(max - range / 2);
            } else {
                newMin = static_cast<int>(min + range / 2);
                newMax = static_cast<int>(min + range / 2 + 1);
            }
        } else {
            newMax = static_cast<int>(std::min(max + step, kValueMax));
            newMin = static_cast<int>(std::max(min - step, kValueMin));
        }
    } else if (point.y() < centre) {
        // Above the centre the upper end alone moves, and it stays at least 1 over the lower end;
        // below the centre the roles are swapped.
        if (notches > 0)
            newMax = static_cast<int>(max - step > min ? max - step : min + 1);
        else
            newMax = static_cast<int>(std::min(max + step, kValueMax));
    } else {
        if (notches > 0)
            newMin = static_cast<int>(min + step < max ? min + step : max - 1);
        else
            newMin = static_cast<int>(std::max(min - step, kValueMin));
    }
}

void CKXHandler::ZoomCurve(void*, int, int, int, int) {}
void CKXHandler::ToolTip(void*, int, void*, QPoint, QPoint&, std::string&) {}
void CKXHandler::ContextMenuOnCurve(void*, QPoint, int) {}
void CKXHandler::ContextMenuOnEvent(void*, void*, QPoint) {}
void CKXHandler::ContextMenuOnLabel(void*, void*, QPoint) {}
void CKXHandler::ContextMenuOnTag(void*, void*, QPoint) {}
void CKXHandler::AutoScroll(void*, int, int) {}
void CKXHandler::AutoScrollStop(void*, int, int) {}
int CKXHandler::AutoScrollRequireData(void*, int, int&) {
    return 0;
}
void CKXHandler::RefreshLineReachEnd(void*) {}

void CKXHandler::StraightedgeHeight(void* curve, int& height) {
    if (!curve)
        return;
    auto* c = static_cast<CKXCurve*>(curve);
    height = c->GetVAxisTitleMax() - c->GetVAxisTitleMin();
}

void CKXHandler::Callipers(void* curve, int startTime, int startValue, int currentTime, int currentValue,
                           std::string& text) {
    const std::string title = curve ? static_cast<CKXCurve*>(curve)->GetMainTitleText() : std::string();
    // Differences are formed in 64 bits so that extreme inputs cannot overflow.
    const long long dt = static_cast<long long>(currentTime) - startTime;
    const long long dv = static_cast<long long>(currentValue) - startValue;
    text = title + " h:" + std::to_string(dt) + ", v:" + std::to_string(dv);
}

void CKXHandler::Magnifier(void* sourceCurve, void* magnifierCurve, int fromTime, int toTime) {
    if (!sourceCurve || !magnifierCurve)
        return;
    static_cast<CKXCurve*>(magnifierCurve)->CopyPoints(static_cast<CKXCurve*>(sourceCurve), fromTime, toTime);
}

} // namespace QEL::VY7::Curve
