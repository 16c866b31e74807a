/*
 * Starts and ends the review program and turns a chosen case and analysis into a review window.
 * InitInstance builds things in the order they depend on each other and returns at the first fatal
 * problem, leaving what already exists to ExitInstance, which the destructor also calls.
 * OnOpenStudy asks the user through dialogs and OpenStudy takes the choice from its caller. Both
 * work through a CCaseList and a CAnalysisChoice on the shared m_context, and both end in
 * StudyChosen. The small overrides at the end are the outlets handed to the main frame for a
 * language change.
 */
#include "analysis/app/CAnalysisApp.h"

#include "analysis/app/CMainFrame.h"
#include "analysis/app/CStudyDialogs.h"
#include "analysis/shell/CAnalysisChoice.h"
#include "analysis/shell/CAnalysisNameCheck.h"
#include "analysis/shell/CCaseDeletion.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CStartupLanguage.h"
#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "foundation/utility/CNoFollowFile.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/CSingleInstanceLock.h"
#include "reportkit/ReportModule.h"
#include "studystore/CSystemConfigDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/CVY7ProcessListener.h"
#include "suitecommon/CommonModule.h"

#include <QApplication>
#include <QMdiArea>
#include <QStandardPaths>

#include <clocale>
#include <cstdio>
#include <system_error>

namespace QEL::VY7::Analysis::App {

namespace fs = std::filesystem;

CAnalysisApp::CAnalysisApp(Common::CAppPath appPath, std::string lockName)
    : m_appPath(std::move(appPath)), m_lockName(std::move(lockName)) {
    InstallWindowHooks(m_hooks, m_appPath, m_langPack);
}

CAnalysisApp::~CAnalysisApp() {
    // A caller may already have run ExitInstance, or InitInstance may have stopped half-way, so
    // each step there has to bear a second run and members that were never built.
    ExitInstance();
}

int CAnalysisApp::RepairNotch(const fs::path& sysDb) {
    DAL::CSystemConfigDao config(sysDb);
    // A value that is neither 50 nor 60 leads to the repair, so a read that leaves this -1 in
    // place ends as 50 too. A stored 60 is returned without a write, while a stored 0 is
    // overwritten with 50.
    int notch = -1;
    config.GetDefaultNotchFre(notch);
    if (notch != 50 && notch != 60) {
        config.SetDefaultNotchFre(50);
        notch = 50;
    }
    return notch;
}

CAnalysisApp::Start CAnalysisApp::InitInstance(std::string& error) {
    // Taken before any folder or database is touched, so a second instance leaves without emptying
    // the temporary folder the first one is using.
    m_lock = std::make_unique<Win32::CSingleInstanceLock>(m_lockName);
    if (!m_lock->Acquire())
        return Start::SecondInstance;
    // Numbers in files and databases are always written with a point.
    std::setlocale(LC_ALL, "");
    // Must follow the LC_ALL call, which sets the numeric category as well. In the other order a
    // German locale would write 0.5 as 0,5.
    std::setlocale(LC_NUMERIC, "C");

    // The folders come before the database and the log, and the first one that fails ends the
    // start with its path in the error.
    for (const fs::path& folder : {m_appPath.GetLogDir(), m_appPath.GetTmpDir(), m_appPath.GetDownloadDir(),
                                   m_appPath.GetDefaultRecordDataDir(), m_appPath.GetProtocolDir()}) {
        if (!Util::CPathHelper::CreateDeepDirectory(folder)) {
            error = "the folder " + folder.string() + " cannot be created";
            return Start::Failed;
        }
    }
    // Emptied without following a link another user may have put on the way.
    std::string why;
    if (!Util::CNoFollowFile::EmptyFolder(m_appPath.GetTmpDir(), why))
        QEL_LOG_WARN("The temporary folder cannot be emptied: %s", why.c_str());

    if (Common::CInitDatabase::InitSysDB(m_appPath.GetSysDBPath()) != 1) {
        error = "the system database " + m_appPath.GetSysDBPath().string() + " cannot be created or upgraded";
        // A FIFO, link or second name in its or a companion's place is named.
        if (const std::string why = Kompex::SQLiteDatabase::WhyNotPlainFiles(m_appPath.GetSysDBPath());
            !why.empty())
            error += ": " + why;
        return Start::Failed;
    }
    const fs::path languageDir = m_appPath.GetLanguageDir();
    std::error_code code;
    // The overload with an error code does not throw, so a path that cannot be examined is
    // reported as missing too.
    if (!fs::is_directory(languageDir, code)) {
        error = "the language folder " + languageDir.string() + " is missing";
        return Start::Failed;
    }
    // The result is kept so that ExitInstance shuts down only a log that was started. A false
    // result does not stop the program.
    m_logStarted = Log::CQelLog::SetupProgram(Log::ProgramLog::Analysis, m_appPath.GetLogDir());
    std::string stored;
    DAL::CSystemConfigDao(m_appPath.GetSysDBPath()).GetDefaultLanguage(stored);
    if (!CStartupLanguage::InitLang(m_context, m_langPack, languageDir, stored,
                                    LANGPACK::CQelLangPack::GetSystemDefaultLangType())) {
        // An empty language list means no file was found; otherwise files were found but loading
        // failed.
        error = m_context.m_langHelper.GetAllLang().empty()
                    ? "No language file found in " + languageDir.string()
                    : "the language file of " + languageDir.string() + " does not load";
        return Start::Failed;
    }
    // Publishes the address of a member, which ExitInstance withdraws before this object goes
    // away.
    LANGPACK::CQelLangPack::SetCurrent(&m_langPack);
    m_context.m_strNotchFrequency = std::to_string(RepairNotch(m_appPath.GetSysDBPath()));
    QEL_LOG_INFO("Analysis start");
    // What a case deletion that stopped (killed, crashed) left is finished or
    // put back; the case list tells the user what cannot be.
    CCaseDeletion::FinishStopped(m_appPath.GetSysDBPath());

    if (m_hooks.initDownloadModule)
        m_hooks.initDownloadModule(&m_langPack, &m_appPath);
    Report::InitReportModule(&m_langPack, &m_appPath);
    Common::InitCommonModule(&m_langPack, &m_appPath);
    m_context.m_db.OpenSystemDb(m_appPath.GetSysDBPath());

    m_loop = std::make_unique<UI::CQtMessageLoop>();
    // CILanguageOutlets is a private base, so the conversion is only allowed inside this class.
    // make_unique could not do it from a plain *this.
    CILanguageOutlets& outlets = *this;
    // The frame is given the loop by reference, so the loop is built first, and ExitInstance
    // destroys the two in the opposite order.
    m_mainFrame = std::make_unique<CMainFrame>(m_context, m_langPack, *m_loop, outlets, m_hooks);
    m_sink = std::make_unique<CMessageBoxSink>(m_langPack, m_mainFrame.get());
    m_mainFrame->SetOpenStudyHandler([this] { OnOpenStudy(); });
    // The layout lives in the user's configuration folder, not in the data root.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Qt returns an empty string when it can determine no such folder; then no layout file is set.
    if (!config.isEmpty())
        m_mainFrame->SetLayoutFile(fs::path(config.toStdString()) / "Kestrov" / "Analysis-layout.ini");
    m_mainFrame->RestoreLayout();
    // Comes last because it needs the handle of the finished frame. If it does not start, the
    // program still runs, only without those messages.
    m_listener = std::make_unique<Common::CVY7ProcessListener>(Common::CVY7ProcessComm::kAnalysisClass,
                                                               m_mainFrame->Handle());
    if (!m_listener->Start())
        QEL_LOG_WARN("the language messages of the other programs cannot be received");
    return Start::Run;
}

bool CAnalysisApp::OnOpenStudy() {
    CCaseList cases(m_appPath, *m_sink, m_langPack);
    CCaseSelectionDlg caseDialog(cases, m_mainFrame.get());
    // Accepting the dialog is not enough: without a chosen case there is nothing to dereference
    // below.
    if (caseDialog.exec() != QDialog::Accepted || cases.GetChosen() == nullptr)
        return false;
    CAnalysisChoice choice(m_context, m_appPath, *m_sink, m_langPack, *cases.GetChosen());
    if (!choice.Init())
        return false;
    COpenAnalysisDlg analysisDialog(
        choice,
        [this]() -> std::optional<std::string> {
            // Runs only when the analysis dialog asks for a name. An empty optional tells it that
            // the user gave none.
            CNewAnalysisNameDlg nameDialog(*m_sink, m_context.m_strPatientFolder, m_mainFrame.get());
            if (nameDialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return nameDialog.GetName();
        },
        m_mainFrame.get());
    if (analysisDialog.exec() != QDialog::Accepted)
        return false;
    return StudyChosen();
}

// Every path that returns false fills `error` first; on success it is left as it was.
bool CAnalysisApp::OpenStudy(const std::string& guid, const std::string& name, std::string& error) {
    CCaseList cases(m_appPath, *m_sink, m_langPack);
    if (!cases.Load()) {
        error = "the cases cannot be read";
        return false;
    }
    const int row = cases.FindRow(guid);
    for (const CCaseList::LeftOutCase& left : cases.LeftOut()) {
        // Tested before the row is used, so that the specific reason wins over the general message
        // further down.
        if (left.guid == guid) {
            error = "the case " + guid + " is not listed: " + left.why;
            return false;
        }
    }
    // A negative row never reaches Choose. It counts as NoSelection and ends in the "not listed"
    // message.
    const CCaseList::ChooseResult chosen = row < 0 ? CCaseList::ChooseResult::NoSelection : cases.Choose(row);
    if (chosen != CCaseList::ChooseResult::Chosen) {
        error = chosen == CCaseList::ChooseResult::BeingRecorded ? "the case " + guid + " is being recorded"
                : chosen == CCaseList::ChooseResult::DatabaseRefused
                    ? "the case " + guid + " is not opened: " + cases.GetDatabaseProblem()
                    : "the case " + guid + " is not listed or its files are missing";
        return false;
    }
    CAnalysisChoice choice(m_context, m_appPath, *m_sink, m_langPack, *cases.GetChosen());
    if (!choice.Init()) {
        error = choice.GetDatabaseProblem().empty()
                    ? "the analyses of the case cannot be read"
                    : "the case " + guid + " is not opened: " + choice.GetDatabaseProblem();
        return false;
    }
    const int analysis = choice.FindAnalysis(name);
    if (analysis >= 0)
        choice.ClickAnalysisList(analysis);
    else
        choice.ClickNewAnalysisList(true);
    // Stands in for the name dialog of OnOpenStudy. The name handed on is the one the check
    // returns, not the raw argument, and a refusal goes to the sink and yields no name.
    const CAnalysisChoice::OkResult result = choice.Ok([&]() -> std::optional<std::string> {
        const CAnalysisNameCheck::Result check =
            CAnalysisNameCheck::Check(name, m_context.m_strPatientFolder);
        if (check.refusal) {
            m_sink->Ask(*check.refusal);
            return std::nullopt;
        }
        return check.name;
    });
    if (result == CAnalysisChoice::OkResult::Stay) {
        error = "the analysis " + name + " was not opened";
        if (!choice.GetDatabaseProblem().empty())
            error += ": " + choice.GetDatabaseProblem();
        return false;
    }
    return StudyChosen();
}

bool CAnalysisApp::StudyChosen() {
    // Works on the times of the study the choice has just put into the context, so it runs before
    // the child frame is created.
    m_context.SplitOpenedStudyTimes();
    // The study's ribbon is built once; later studies open beside the first.
    if (m_mainFrame->MdiArea()->subWindowList().isEmpty())
        m_mainFrame->StudyOpened();
    m_mainFrame->CreateChildFrame();
    return true;
}

void CAnalysisApp::StoreDefault(const std::string& name) {
    // InitInstance reads this setting back at the next start through GetDefaultLanguage.
    DAL::CSystemConfigDao(m_appPath.GetSysDBPath()).SetDefaultLanguage(name);
}

void CAnalysisApp::SendToOtherPrograms(const std::string& name) {
    Common::CVY7ProcessComm::ChangeAcquisitionLanguage(name);
    Common::CVY7ProcessComm::ChangeStudyDeskLanguage(name);
    Common::CVY7ProcessComm::ChangeLauncherLanguage(name);
}

void CAnalysisApp::RefreshWindows() {
    Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
}

void CAnalysisApp::ExitInstance() {
    if (m_listener) {
        // Stopped before the frame goes, because the listener was given the frame's handle.
        m_listener->Stop();
        m_listener.reset();
    }
    m_mainFrame.reset();
    m_sink.reset();
    m_loop.reset();
    // Cleared only while it still points to this object's pack, so a pack set by someone else
    // stays current.
    if (LANGPACK::CQelLangPack::Current() == &m_langPack)
        LANGPACK::CQelLangPack::SetCurrent(nullptr);
    // Follows the frame's destruction, since the frame was built on a reference to this context.
    m_context.ReleaseAtExit();
    if (m_logStarted) {
        QEL_LOG_INFO("*******************Application Quit**************************");
        Log::CQelLog::Shutdown();
        m_logStarted = false;
    }
    // Released last, so that no new instance gets the lock while this one is still closing its
    // context and log. The pointer is null when InitInstance never ran.
    if (m_lock)
        m_lock->Release();
}

} // namespace QEL::VY7::Analysis::App
