/*
 * Links the hypnogram's marker to the signal container through the controller. Both callbacks ask
 * Scrolling first, and while it holds they put the marker back to its previous state instead of
 * acting on the drag.
 */
#include "suitecommon/review/CHisStageHandler.h"

#include "curve/CKXContainer.h"
#include "curve/CKXEvent.h"
#include "suitecommon/review/CHisCurveController.h"

namespace QEL::VY7::Common {

using QEL::VY7::Curve::Element::CKXEvent;

CHisStageHandler::~CHisStageHandler() = default;

bool CHisStageHandler::Scrolling() const {
    return m_controller != nullptr && m_controller->GetContainer() != nullptr &&
           m_controller->GetContainer()->GetAutoScrollState() != 0;
}

int CHisStageHandler::EventChange(void*, void* marker, void* previous) {
    auto* now = static_cast<CKXEvent*>(marker);
    const auto* before = static_cast<const CKXEvent*>(previous);
    if (now == nullptr || m_controller == nullptr)
        return 0;
    if (Scrolling()) {
        // Copies the old state into the marker itself; without a previous state the marker keeps
        // its new position, but no jump follows.
        if (before != nullptr)
            *now = *before;
        return 0;
    }
    // A change that leaves the start alone causes no jump.
    if (before == nullptr || now->GetStart() != before->GetStart())
        m_controller->JumpToTime(now->GetStart());
    return 1;
}

void CHisStageHandler::EventChanging(void* window, void* marker, void* previous) {
    if (Scrolling()) {
        if (marker != nullptr && previous != nullptr)
            *static_cast<CKXEvent*>(marker) = *static_cast<const CKXEvent*>(previous);
        return;
    }
    CKXHandler::EventChanging(window, marker, previous);
}

} // namespace QEL::VY7::Common
