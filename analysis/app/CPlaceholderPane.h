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

namespace QEL::Win32 {
class CIMessageHandler;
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
// The panes of a review window over its open study (`parent` is the pane's
// dock inside the review window): the trend pane (its pictures under
// `tmpDir`), the channel property pane, the event list, the video pane, the
// technician markers and the HRV list; another id gives a placeholder.
ANALYSISAPP_EXPORT QWidget* CreatePane(Win32::UINT paneId, UI::CQtMessageLoop& loop, QWidget* parent,
                                       AnalysisContext& context, Win32::HWND view,
                                       const std::filesystem::path& tmpDir);
// Gives `widget` the window handle whose messages go to `handler`.
ANALYSISAPP_EXPORT void AttachPaneHandle(QWidget* widget, Win32::CIMessageHandler* handler,
                                         UI::CQtMessageLoop& loop);

} // namespace QEL::VY7::Analysis::App
