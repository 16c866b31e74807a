/*
 * Passes the id and time of a label changed on the curve to the page that listens to it, as a
 * window message.
 */
#include "analysis/autoanalysis/sheets/CSTAnalysisKXHandler.h"

#include "analysis/autoanalysis/sheets/RulePageWindows.h"

#include "curve/CKXContainer.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/WindowFunctions.h"

#include <QWidget>

#include <cstdint>

namespace QEL::VY7::Analysis::Auto::Sheets {

int CSTAnalysisKXHandler::LabelChange(void* window, void* label, void*) {
    auto* container = static_cast<Curve::CKXContainer*>(window);
    const auto* moved = static_cast<const Curve::CKXContainer::CKXLabel*>(label);
    if (container == nullptr || moved == nullptr)
        return 1;
    // The page registered itself as listener with SetListenerWnd; a listener without a window
    // handle gets no message.
    const auto* listener = qobject_cast<const QWidget*>(container->GetListenerWnd());
    const Win32::HWND page = UI::CWidgetHandle::Of(listener);
    // The time is widened as a signed number first, so a negative time survives the unsigned
    // WPARAM and the page can cast it back.
    if (page != nullptr)
        Win32::SendMessage(page, UWM_ST_POINT_MOVED,
                           static_cast<Win32::WPARAM>(static_cast<std::intptr_t>(moved->GetTime())),
                           static_cast<Win32::LPARAM>(moved->GetID()));
    return 1;
}

} // namespace QEL::VY7::Analysis::Auto::Sheets
