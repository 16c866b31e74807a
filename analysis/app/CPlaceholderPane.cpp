#include "analysis/app/CPlaceholderPane.h"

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

} // namespace QEL::VY7::Analysis::App
