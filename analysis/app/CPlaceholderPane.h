#pragma once
// A pane of the review window that is not built yet: a plain, labelled
// widget with its pane id that records the window messages it receives,
// so the frame and its commands work before the real pane exists.

#include "analysis/app/analysisapp_export.h"
#include "platform/win32/Win32Types.h"

#include <QWidget>

#include <filesystem>

#include <vector>

namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::App {

class ANALYSISAPP_EXPORT CPlaceholderPane : public QWidget {
    Q_OBJECT
public:
    struct Received {
        Win32::UINT message;
        Win32::WPARAM wParam;
        Win32::LPARAM lParam;
    };

    CPlaceholderPane(Win32::UINT paneId, UI::CQtMessageLoop& loop, QWidget* parent = nullptr);
    ~CPlaceholderPane() override;

    Win32::UINT GetPaneId() const { return m_paneId; }
    Win32::HWND Handle() const { return m_handle; }
    const std::vector<Received>& Messages() const { return m_messages; }

private:
    Win32::UINT m_paneId;
    Win32::HWND m_handle = nullptr;
    std::vector<Received> m_messages;
};

// Every pane of the review window is made here: the real pane once its
// library exists, until then a placeholder of that id.
ANALYSISAPP_EXPORT QWidget* CreatePane(Win32::UINT paneId, UI::CQtMessageLoop& loop, QWidget* parent);
// The panes of a review window over its open study: the trend pane and the
// channel property pane are real (sending to `view`, the trend pictures
// under `tmpDir`), the others placeholders.
ANALYSISAPP_EXPORT QWidget* CreatePane(Win32::UINT paneId, UI::CQtMessageLoop& loop, QWidget* parent,
                                       AnalysisContext& context, Win32::HWND view,
                                       const std::filesystem::path& tmpDir);

} // namespace QEL::VY7::Analysis::App
