/*
 * Clears the show flag before CBlankDialog::ShowWindow reads it back, so a show request leaves
 * m_visible unchanged while showWindow is 0.
 */
#include "foundation/uitoolkit/CHiddenDialog.h"

namespace QEL::Util::UI {

CHiddenDialog::CHiddenDialog(QEL::Win32::CIMessageLoop& loop) : CBlankDialog(loop) {}

CHiddenDialog::~CHiddenDialog() = default;

void CHiddenDialog::OnWindowPosChanging(WINDOWPOS* pos) {
    if (showWindow == 0 && pos != nullptr)
        pos->flags &= ~SWP_SHOWWINDOW;
    CBlankDialog::OnWindowPosChanging(pos);
}

} // namespace QEL::Util::UI
