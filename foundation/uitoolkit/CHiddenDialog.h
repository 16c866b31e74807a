#pragma once
// A CBlankDialog that never becomes visible: the base of the suite's helper
// windows that only receive messages (posted and sent messages, timers).
// Create it modeless: InitDialog(0, "", nullptr, kHiddenDialogStyle, nullptr).

#include "foundation/uitoolkit/CBlankDialog.h"
#include "foundation/uitoolkit/uitoolkit_export.h"

namespace QEL::Util::UI {

class UITOOLKIT_EXPORT CHiddenDialog : public CBlankDialog {
public:
    explicit CHiddenDialog(QEL::Win32::CIMessageLoop& loop);
    ~CHiddenDialog() override;

protected:
    // Drops every request to show the window while showWindow is 0.
    void OnWindowPosChanging(WINDOWPOS* pos) override;

    // The state keeps the names the interface gives it.
    int showWindow = 0; // NOLINT(readability-identifier-naming)
};

} // namespace QEL::Util::UI
