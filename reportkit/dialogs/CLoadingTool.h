#pragma once
// Shows the report's progress window while an export runs on the GUI thread.
// Construction returns when the window is shown; SetText shows the text
// before it returns and lets the GUI thread paint (user input stays
// blocked), so the text and the animation move on between the export's
// steps. Exit closes the window; a second Exit, and SetText after Exit, do
// nothing. The destructor exits, so no way out of an export leaves the
// window behind. Calls from another thread are handed to the GUI thread and
// wait there.

#include "reportkit/dialogs/CLoadingDlg.h"
#include "reportkit/reportkit_export.h"

#include <QPointer>

#include <string>

namespace QEL::VY7::Report {

class REPORTKIT_EXPORT CLoadingTool {
public:
    CLoadingTool();
    ~CLoadingTool();
    // One window, one owner: a copy would close the window of the original.
    CLoadingTool(const CLoadingTool&) = delete;
    CLoadingTool& operator=(const CLoadingTool&) = delete;

    // Shows a window when none is held: 1; 0 when one is held already.
    int Init();
    void SetText(const std::string& text);
    void Exit();

    // The window (null when none is held), for pictures and tests.
    CLoadingDlg* GetWindow() const { return m_window; }

private:
    QPointer<CLoadingDlg> m_window;
};

} // namespace QEL::VY7::Report
