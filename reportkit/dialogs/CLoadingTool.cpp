#include "reportkit/dialogs/CLoadingTool.h"

#include "reportkit/dialogs/CLoadingDlg.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>

namespace QEL::VY7::Report {

namespace {

// Runs `work` on the GUI thread and waits for it.
void OnGuiThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

// Lets the GUI thread paint and run its timers; the user's clicks and keys
// wait until the export is over.
void LetPaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

CLoadingTool::CLoadingTool() {
    Init();
}

CLoadingTool::~CLoadingTool() {
    Exit();
}

int CLoadingTool::Init() {
    if (m_window)
        return 0;
    OnGuiThread([this] {
        m_window = new CLoadingDlg();
        m_window->show();
        LetPaint();
    });
    return 1;
}

void CLoadingTool::SetText(const std::string& text) {
    if (!m_window)
        return;
    const QString copy = QString::fromStdString(text);
    OnGuiThread([this, copy] {
        if (!m_window)
            return;
        m_window->SetText(copy);
        LetPaint();
    });
}

void CLoadingTool::Exit() {
    if (!m_window)
        return;
    OnGuiThread([this] {
        delete m_window.data();
        m_window = nullptr;
    });
}

} // namespace QEL::VY7::Report
