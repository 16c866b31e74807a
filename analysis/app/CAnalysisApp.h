#pragma once
// The review program as a whole: start-up (one instance per user, folders,
// system database, log, language, notch default, the suite libraries), the
// main frame, the study choice through the three dialogs, and the end.

#include "analysis/app/CLanguageSwitch.h"
#include "analysis/app/WindowHooks.h"
#include "analysis/app/analysisapp_export.h"
#include "analysis/shell/AnalysisContext.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/CAppPath.h"

#include <memory>
#include <optional>
#include <string>

namespace QEL::Win32 {
class CSingleInstanceLock;
}

namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::VY7::Common {
class CVY7ProcessListener;
}

namespace QEL::VY7::Analysis::App {

class CMainFrame;
class CMessageBoxSink;

class ANALYSISAPP_EXPORT CAnalysisApp : private CILanguageOutlets {
public:
    enum class Start {
        Run,            // the main frame is up
        SecondInstance, // another instance runs: end silently with status 0
        Failed,         // `error` says why
    };

    // The lock name is the suite's; tests and tools may pass their own. The
    // window slots are filled by InstallWindowHooks.
    explicit CAnalysisApp(Common::CAppPath appPath, std::string lockName = "VY7-Analysis.QEL");
    ~CAnalysisApp() override;
    CAnalysisApp(const CAnalysisApp&) = delete;
    CAnalysisApp& operator=(const CAnalysisApp&) = delete;

    // Needs a QApplication. On Run the main frame exists (not shown yet).
    Start InitInstance(std::string& error);

    // The open-study command: the case, analysis and name dialogs, then the
    // review window. False when the user cancelled (the frame stays empty).
    bool OnOpenStudy();
    // The same choice made by the caller: the case of `guid` and the
    // analysis `name` (opened when it exists, else created).
    bool OpenStudy(const std::string& guid, const std::string& name, std::string& error);

    void ExitInstance();

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    AnalysisContext& Context() { return m_context; }
    Common::CAppPath& AppPath() { return m_appPath; }
    LANGPACK::CQelLangPack& LangPack() { return m_langPack; }
    UI::CQtMessageLoop& Loop() { return *m_loop; }
    // The windows of other libraries; the main frame keeps a reference, so
    // changes reach it at any time.
    WindowHooks& Hooks() { return m_hooks; }

    // The stored notch as the program starts with it: 50 or 60, anything
    // else stored as 50.
    static int RepairNotch(const std::filesystem::path& sysDb);

private:
    bool StudyChosen();
    void StoreDefault(const std::string& name) override;
    void SendToOtherPrograms(const std::string& name) override;
    void RefreshWindows() override;

    Common::CAppPath m_appPath;
    std::string m_lockName;
    WindowHooks m_hooks;
    std::unique_ptr<Win32::CSingleInstanceLock> m_lock;
    LANGPACK::CQelLangPack m_langPack;
    AnalysisContext m_context;
    std::unique_ptr<UI::CQtMessageLoop> m_loop;
    std::unique_ptr<CMessageBoxSink> m_sink;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<Common::CVY7ProcessListener> m_listener;
    bool m_logStarted = false;
};

} // namespace QEL::VY7::Analysis::App
