/*
 * Answers the curve window's callbacks: edits are accepted as they come, the wheel shifts the
 * visible page, and auto-scroll is told which end of the data to take.
 */
#include "CInteractiveHandler.h"

#include <algorithm>

using QEL::VY7::Curve::CKXContainer;

CInteractiveHandler::CInteractiveHandler(CKXContainer* window, int dataEndMs)
    : m_window(window), m_dataEndMs(dataEndMs) {}

int CInteractiveHandler::EventChange(void*, void*, void*) {
    return 1;
}

int CInteractiveHandler::LabelChange(void*, void*, void*) {
    return 1;
}

void CInteractiveHandler::MouseWheelOnCurve(void*, QPoint, int notches) {
    // One notch pages a quarter of the page, within the night.
    const int span = m_window->GetHAxisSpan();
    // With a 30000 ms span, one notch at 60000 gives 52500. The max keeps the upper bound at 0
    // when the data is shorter than a page, since clamp needs ordered bounds.
    const int start =
        std::clamp(m_window->GetHAxisMin() - notches * span / 4, 0, std::max(m_dataEndMs - span, 0));
    m_window->SetHAxisRange(start, start + span);
    m_window->InvalRect();
}

int CInteractiveHandler::AutoScrollRequireData(void*, int direction, int& positionMs) {
    positionMs = direction > 0 ? m_dataEndMs : 0;
    return 1;
}
