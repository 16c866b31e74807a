#pragma once
// Starts and drives the splash window from any thread. The window lives on
// the GUI thread (Qt windows cannot live elsewhere); calls from another
// thread are handed to the GUI thread and wait until they are done, so that
// thread must not be blocked on the caller meanwhile. Use the tool from one
// thread at a time.
//
// The window exists from construction, hidden until the first picture that
// loads; Exit (and the destructor) close it; a second Exit does nothing.

#include "suitecommon/suitecommon_export.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>

namespace QEL::VY7::Common {

class CSplashDlg;

class SUITECOMMON_EXPORT CSplashTool {
public:
    CSplashTool();
    ~CSplashTool();
    CSplashTool(const CSplashTool&) = delete;
    CSplashTool& operator=(const CSplashTool&) = delete;

    void SetText(const std::string& text);
    void SetBkImage(const std::filesystem::path& path);
    void Exit();

    // The window (null after Exit), for pictures and tests on the GUI thread.
    CSplashDlg* GetWindow() const { return m_window; }

protected:
    // Creates the window when there is none: 1; 0 when it exists already.
    int Init();

private:
    // Runs `work` on the GUI thread and waits for it.
    static void OnGuiThread(const std::function<void()>& work);

    QPointer<CSplashDlg> m_window;
};

} // namespace QEL::VY7::Common
