/*
 * Makes the panes of the review window by id and ties each to a window handle, so that a message
 * sent to the handle reaches the pane's object. The CreatePane that takes a study context builds
 * the real pane, names it and hands it to AttachPaneHandle, which forwards messages to the pane's
 * WndProc. For an id without a real pane it falls back to the other CreatePane, whose widget
 * attaches its own handle in its constructor and records the messages.
 */
#include "analysis/app/CPlaceholderPane.h"

#include "analysis/app/AppCommands.h"
#include "analysis/app/FrameLinks.h"
#include "analysis/panes/CPropertiesWnd.h"
#include "analysis/panes/CTrendWnd.h"
#include "analysis/panes/ReviewPanes.h"

#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/WindowFunctions.h"

#include <QLabel>
#include <QVBoxLayout>

namespace QEL::VY7::Analysis::App {

CPlaceholderPane::CPlaceholderPane(Win32::UINT paneId, UI::CQtMessageLoop& loop, QWidget* parent)
    : QWidget(parent), m_paneId(paneId) {
    setObjectName(QStringLiteral("pane-%1").arg(paneId));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("(%1)").arg(paneId), this);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    layout->addWidget(label);
    m_handle = UI::CWidgetHandle::Attach(this, loop,
                                         [this](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                                Win32::LPARAM lParam) -> Win32::LRESULT {
                                             // Kept in arrival order and answered with 0; the
                                             // message goes no further.
                                             m_messages.push_back({message, wParam, lParam});
                                             return 0;
                                         });
}

// The handle goes first, while the message list still lives.
CPlaceholderPane::~CPlaceholderPane() {
    Win32::DestroyWindow(m_handle);
}

QWidget* CreatePane(Win32::UINT paneId, UI::CQtMessageLoop& loop, QWidget* parent) {
    return new CPlaceholderPane(paneId, loop, parent);
}

QWidget* CreatePane(Win32::UINT paneId, UI::CQtMessageLoop& loop, QWidget* parent, AnalysisContext& context,
                    Win32::HWND view, const std::filesystem::path& tmpDir) {
    Panes::PaneLinks links = ChildPaneLinks(parent, view);
    QWidget* widget = nullptr;
    // For the trend and property panes, widget and handler point to one object through two base
    // classes: one to return, one to receive the messages.
    Win32::CIMessageHandler* handler = nullptr;
    if (paneId == PANE_TREND) {
        Panes::TrendSenders senders{links.toTrendPane, links.toView, links.toNavigator, links.toVideo};
        auto* trend = new Panes::CTrendWnd(context, tmpDir, std::move(senders), {}, parent);
        widget = trend;
        handler = trend;
    } else if (paneId == PANE_PROPERTIES) {
        auto* properties = new Panes::CPropertiesWnd(context, links.toView, {}, parent);
        widget = properties;
        handler = properties;
    } else {
        const Panes::ReviewPane pane = Panes::CreateReviewPane(paneId, context, std::move(links), parent);
        // The placeholder has already named itself and attached its handle, so it is returned
        // here, before the steps below would do both a second time.
        if (pane.widget == nullptr)
            return CreatePane(paneId, loop, parent);
        widget = pane.widget;
        handler = pane.handler;
    }
    widget->setObjectName(QStringLiteral("pane-%1").arg(paneId));
    AttachPaneHandle(widget, handler, loop);
    return widget;
}

// The handler is kept as a bare pointer and not owned, so it has to live as long as the widget.
void AttachPaneHandle(QWidget* widget, Win32::CIMessageHandler* handler, UI::CQtMessageLoop& loop) {
    // The handle dies with the widget, so messages find the pane by it. Its
    // WM_DESTROY arrives when only the QWidget part is left: not passed on.
    UI::CWidgetHandle::Attach(widget, loop,
                              [handler](Win32::HWND hwnd, Win32::UINT message, Win32::WPARAM wParam,
                                        Win32::LPARAM lParam) -> Win32::LRESULT {
                                  return message == Win32::WM_DESTROY
                                             ? 0
                                             : handler->WndProc(hwnd, message, wParam, lParam);
                              });
}

} // namespace QEL::VY7::Analysis::App
