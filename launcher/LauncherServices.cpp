/*
 * Connects the launcher's abstract interfaces to the suite's messages, message boxes and settings,
 * and assembles the program in RunLauncher. CModuleControl reaches the other programs through
 * CProcessCommMessenger and the user through CMessageBoxUser, while messages from other programs
 * come in through CLauncherMessages to the panel. RunLauncher builds its objects in order of
 * dependence: later ones refer to earlier ones, so their reverse destruction matters too.
 */
#include "launcher/LauncherServices.h"

#include "launcher/CChildReaper.h"
#include "launcher/CLauncherDlg.h"
#include "launcher/LauncherText.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/CSingleInstanceLock.h"
#include "studystore/CSystemConfigDao.h"
#include "suitecommon/CStopSignals.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/CVY7ProcessListener.h"
#include "suitecommon/CommonModule.h"

#include <QApplication>

#include <string>

namespace QEL::VY7::Launcher {

namespace fs = std::filesystem;
using QEL::VY7::Common::CVY7ProcessComm;

// The message layer takes plain ints, so the pids are copied into a new vector; its count of
// instances that handled the message is passed on unchanged.
int CProcessCommMessenger::Raise(const std::string& windowClass, const std::vector<pid_t>& pids) {
    return CVY7ProcessComm::RaiseProcess(windowClass, std::vector<int>(pids.begin(), pids.end()));
}

int CProcessCommMessenger::Exit(const std::string& windowClass, const std::vector<pid_t>& pids) {
    return CVY7ProcessComm::EixtProcess(windowClass, std::vector<int>(pids.begin(), pids.end()));
}

// The two arg calls fill the text's markers in turn, first the program's name, then the count. Any
// answer but Yes counts as no, which makes Close leave the copies running.
bool CMessageBoxUser::ConfirmTerminate(const ModuleInfo& module, std::size_t running) {
    const QString text = LauncherText("launcher_close_still_running")
                             .arg(LauncherText(module.nameKey))
                             .arg(static_cast<qulonglong>(running));
    return QEL::UI::CMessageBox::ShowText(m_parent, text.toStdString(), "", QEL::UI::MessageButtons::YesNo,
                                          QEL::UI::MessageIcon::Question) == QEL::UI::MessageAnswer::Yes;
}

void CMessageBoxUser::ReportError(const std::string& text) {
    QEL::UI::CMessageBox::ShowText(m_parent, text, "", QEL::UI::MessageButtons::Ok,
                                   QEL::UI::MessageIcon::Error);
}

int CAppConfigExitStore::LoadMainExitFlag(int& flag) {
    return QEL::VY7::Common::CAppConfig(m_sysDBPath).LoadMainExitFlag(flag);
}

int CAppConfigExitStore::SaveMainExitFlag(int flag) {
    return QEL::VY7::Common::CAppConfig(m_sysDBPath).SaveMainExitFlag(flag);
}

CLauncherMessages::CLauncherMessages(CLauncherDlg& panel, QEL::UI::CQtMessageLoop& loop) {
    const QEL::Win32::HWND hwnd = QEL::UI::CWidgetHandle::Attach(
        &panel, loop,
        [&panel](QEL::Win32::HWND, QEL::Win32::UINT message, QEL::Win32::WPARAM,
                 QEL::Win32::LPARAM lParam) -> QEL::Win32::LRESULT {
            if (message != QEL::Win32::WM_COPYDATA)
                return 0;
            const auto* data = reinterpret_cast<const QEL::Win32::COPYDATASTRUCT*>(lParam);
            std::string payload;
            // The last of the cbData bytes is left out, so 6 gives a 5-byte payload. The test for
            // 0 keeps the subtraction from going below zero.
            if (data->cbData > 0)
                payload.assign(static_cast<const char*>(data->lpData), data->cbData - 1);
            // "Handled" only for what the panel did (a language it has).
            return panel.OnCopyData(static_cast<unsigned>(data->dwData), payload) ? 1 : 0;
        });
    // Attach has to come first, since the listener needs a handle; when it gives null, the one
    // from Of is used.
    m_listener = std::make_unique<QEL::VY7::Common::CVY7ProcessListener>(
        CVY7ProcessComm::kLauncherClass, hwnd != nullptr ? hwnd : QEL::UI::CWidgetHandle::Of(&panel));
}

CLauncherMessages::~CLauncherMessages() {
    m_listener->Stop();
}

int CLauncherMessages::Start() {
    return m_listener->Start();
}

namespace {

// The log, temporary, download, record-data and protocol folders; the
// temporary folder is emptied and kept.
bool CreateFolders(const QEL::VY7::Common::CAppPath& path) {
    bool ok = true;
    for (const fs::path& folder : {path.GetLogDir(), path.GetTmpDir(), path.GetDownloadDir(),
                                   path.GetDefaultRecordDataDir(), path.GetProtocolDir()}) {
        std::error_code error;
        fs::create_directories(folder, error);
        // One failing folder makes the result false, but the loop still goes on to create the
        // others.
        ok = ok && fs::is_directory(folder, error);
    }
    // Errors from here on do not change the result: leftovers in the temporary folder do not keep
    // the Launcher from starting.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path.GetTmpDir(), error))
        fs::remove_all(entry.path(), error);
    return ok;
}

// The stored language, else the system's, else the first of the list.
const QEL::LANGPACK::LangProp* ChooseLanguage(const QEL::LANGPACK::CLangPackHelper& languages,
                                              const fs::path& sysDBPath) {
    std::string stored;
    QEL::VY7::DAL::CSystemConfigDao(sysDBPath).GetDefaultLanguage(stored);
    // A stored name that matches no loaded language falls through to the system's language.
    if (const auto* byName = languages.GetLangByName(stored))
        return byName;
    if (const auto* bySystem =
            languages.GetLangByOrder(QEL::LANGPACK::CQelLangPack::GetSystemDefaultLangType()))
        return bySystem;
    // Null here means that no language was loaded at all; RunLauncher then ends with 1.
    return languages.GetAllLang().empty() ? nullptr : languages.GetAllLang().front();
}

} // namespace

int RunLauncher(int argc, char** argv) {
    QApplication app(argc, argv);
    QEL::Win32::CSingleInstanceLock lock("VY7-Launcher.QEL");
    // Taken before CreateFolders, which empties the temporary folder: a second Launcher must not
    // delete files the first one may be using.
    if (!lock.Acquire())
        return 0; // another Launcher runs: end at once, silently

    QEL::VY7::Common::CAppPath path;
    if (!CreateFolders(path))
        return 1;
    if (QEL::VY7::Common::CInitDatabase::InitSysDB(path.GetSysDBPath()) != 1 ||
        !fs::is_directory(path.GetLanguageDir()))
        return 1;
    QEL::LANGPACK::CLangPackHelper languages;
    languages.LoadAllLang(path.GetLanguageDir());
    QEL::LANGPACK::CQelLangPack lang;
    const auto* language = ChooseLanguage(languages, path.GetSysDBPath());
    if (language == nullptr || lang.LoadFile(language->m_filePath) != 1)
        return 1;
    QEL::VY7::Common::InitCommonModule(&lang, &path);

    QEL::UI::CQtMessageLoop loop;
    CProcessCommMessenger messenger;
    CMessageBoxUser user;
    CAppConfigExitStore store(path.GetSysDBPath());
    CModuleControl control(path.GetAppDir(), messenger, user);
    // Without this the panel would neither repaint nor react while Close waits, up to 10 s for the
    // request alone.
    control.SetPump([] { QCoreApplication::processEvents(); });
    const CChildReaper reaper(control);
    // Hiding the panel must not end the program; the Closed signal connected below does that.
    app.setQuitOnLastWindowClosed(false);
    CLauncherDlg panel(control, store);
    user.SetParent(&panel);
    panel.SetLanguages(&lang, &languages);
    QObject::connect(&panel, &CLauncherDlg::Closed, &app, &QCoreApplication::quit);
    // Declared after the panel, so it is destroyed first and its listener stops while the panel
    // still exists.
    CLauncherMessages messages(panel, loop);
    if (messages.Start() != 1)
        QEL_LOG_WARN("Launcher: no language messages from the other programs");
    // A stop signal closes the panel as its own close does.
    const QEL::VY7::Common::CStopSignals stop([&panel] { panel.close(); });
    panel.show();
    const int code = app.exec();
    // The common module was given pointers to lang and path, which are locals here, so it is reset
    // before they are destroyed.
    QEL::VY7::Common::InitCommonModule(nullptr, nullptr);
    return code;
}

} // namespace QEL::VY7::Launcher
