/*
 * Passes each call to the splash window through OnGuiThread, which runs the work in place on the
 * GUI thread or when no application object exists, and otherwise queues it and blocks.
 */
#include "suitecommon/dialogs/CSplashTool.h"

#include "suitecommon/dialogs/CSplashDlg.h"

#include <QCoreApplication>
#include <QThread>

namespace QEL::VY7::Common {

CSplashTool::CSplashTool() {
    Init();
}

CSplashTool::~CSplashTool() {
    Exit();
}

void CSplashTool::OnGuiThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // A blocking queued call to the caller's own thread would deadlock, hence the thread test
    // above.
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

int CSplashTool::Init() {
    if (m_window)
        return 0;
    OnGuiThread([this] { m_window = new CSplashDlg(); });
    return 1;
}

void CSplashTool::SetText(const std::string& text) {
    if (!m_window)
        return;
    const QString copy = QString::fromStdString(text);
    OnGuiThread([this, copy] {
        // Tested again because the window may have been deleted before this runs; the QPointer
        // then reads null.
        if (m_window)
            m_window->SetText(copy);
    });
}

void CSplashTool::SetBkImage(const std::filesystem::path& path) {
    if (!m_window)
        return;
    const QString file = QString::fromStdString(path.string());
    OnGuiThread([this, file] {
        if (m_window)
            m_window->SetBkImage(file);
    });
}

void CSplashTool::Exit() {
    if (!m_window)
        return;
    OnGuiThread([this] {
        delete m_window.data();
        m_window = nullptr;
    });
}

} // namespace QEL::VY7::Common
