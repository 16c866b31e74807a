#pragma once
// The Launcher's ties to the rest of the suite: the inter-program messages,
// the user's message boxes and the exit flag in the shared settings.

#include "launcher/CExitFlag.h"
#include "launcher/CModuleControl.h"
#include "launcher/launcherpanel_export.h"

#include <filesystem>
#include <memory>

class QWidget;

namespace QEL::UI {
class CQtMessageLoop;
}
namespace QEL::VY7::Common {
class CVY7ProcessListener;
}

namespace QEL::VY7::Launcher {

class CLauncherDlg;

class LAUNCHERPANEL_EXPORT CProcessCommMessenger : public CIModuleMessenger {
public:
    int Raise(const std::string& windowClass, const std::vector<pid_t>& pids) override;
    int Exit(const std::string& windowClass, const std::vector<pid_t>& pids) override;
};

// Asks through the suite's message boxes (a test answers through their hook).
class LAUNCHERPANEL_EXPORT CMessageBoxUser : public CIModuleUser {
public:
    explicit CMessageBoxUser(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    bool ConfirmTerminate(const ModuleInfo& module, std::size_t running) override;
    void ReportError(const std::string& text) override;

private:
    QWidget* m_parent;
};

class LAUNCHERPANEL_EXPORT CAppConfigExitStore : public CIExitFlagStore {
public:
    explicit CAppConfigExitStore(std::filesystem::path sysDBPath) : m_sysDBPath(std::move(sysDBPath)) {}
    int LoadMainExitFlag(int& flag) override;
    int SaveMainExitFlag(int flag) override;

private:
    std::filesystem::path m_sysDBPath;
};

// The panel's ear for the other programs: a window handle on the message
// loop and a listener under "QEL_VY7_LAUNCHER" whose messages reach
// CLauncherDlg::OnCopyData.
class LAUNCHERPANEL_EXPORT CLauncherMessages {
public:
    CLauncherMessages(CLauncherDlg& panel, QEL::UI::CQtMessageLoop& loop);
    ~CLauncherMessages();
    CLauncherMessages(const CLauncherMessages&) = delete;
    CLauncherMessages& operator=(const CLauncherMessages&) = delete;
    // 1 when the listener runs.
    int Start();

private:
    std::unique_ptr<QEL::VY7::Common::CVY7ProcessListener> m_listener;
};

// The Launcher program: single instance, folders, system database, language,
// the panel; returns the exit code.
LAUNCHERPANEL_EXPORT int RunLauncher(int argc, char** argv);

} // namespace QEL::VY7::Launcher
