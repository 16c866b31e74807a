/*
 * Starts the program step by step and gives up with status 1 at the first step that fails. The
 * order matters: the instance lock comes before the folders are touched, the folders before the
 * database and the log, and the language before the modules and the frame that use it. Failures go
 * to stderr until the log runs and to the log after that. The paths, the language pack and the
 * language list are statics of Run, because the modules and the frame are handed their addresses.
 */
#include "studydesk/CStudyDeskApp.h"

#include "foundation/utility/CPathHelper.h"
#include "montageeditor/ProtocolModule.h"
#include "platform/download/DownloadModule.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/CSingleInstanceLock.h"
#include "studydesk/CCardRecordHost.h"
#include "studydesk/CMainFrame.h"
#include "studystore/CSystemConfigDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CStopSignals.h"
#include "suitecommon/CommonModule.h"

#include <QApplication>

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace QEL::VY7::StudyDesk {

// The system's language type is looked up as a language order: when the stored name finds nothing,
// type 2 picks the language of order 2. The pointer comes from the helper, so the caller does not
// own it.
const LANGPACK::LangProp* CStudyDeskApp::ChooseLanguage(const LANGPACK::CLangPackHelper& languages,
                                                        std::string_view storedName, int systemLangType) {
    if (const LANGPACK::LangProp* stored = languages.GetLangByName(storedName)) {
        return stored;
    }
    if (const LANGPACK::LangProp* system = languages.GetLangByOrder(systemLangType)) {
        return system;
    }
    const auto& all = languages.GetAllLang();
    return all.empty() ? nullptr : all.front();
}

fs::path CStudyDeskApp::SettingsFile() {
    fs::path base;
    // Zero means no config folder was found; the empty path then makes Run skip creating the
    // folder, and the frame keeps no window state.
    if (QEL::Util::CPathHelper::GetConfigPath(base) == 0)
        return {};
    return base / "kestrov" / "StudyDesk.ini";
}

namespace {

bool MakeFolders(const Common::CAppPath& paths) {
    for (const fs::path* folder : {&paths.GetLogDir(), &paths.GetTmpDir(), &paths.GetDownloadDir(),
                                   &paths.GetDefaultRecordDataDir(), &paths.GetProtocolDir()}) {
        std::error_code error;
        fs::create_directories(*folder, error);
        // The folder itself is checked, not the result of create_directories, which is also false
        // when the folder was already there.
        if (!fs::is_directory(*folder, error)) {
            std::fprintf(stderr, "StudyDesk: cannot make %s\n", folder->string().c_str());
            return false;
        }
    }
    // The temporary folder starts empty.
    std::error_code error;
    // A folder that cannot be opened gives no loop rounds, and an entry that cannot be removed
    // stays without stopping the start.
    for (const fs::directory_entry& entry : fs::directory_iterator(paths.GetTmpDir(), error)) {
        std::error_code inner;
        fs::remove_all(entry.path(), inner);
    }
    return true;
}

} // namespace

int CStudyDeskApp::Run(int argc, char** argv) {
    // A second instance ends quietly.
    Win32::CSingleInstanceLock instance(kInstanceLock);
    // Must come before MakeFolders, which would otherwise empty the temporary folder of the
    // instance already running.
    if (!instance.Acquire()) {
        return 0;
    }
    QApplication application(argc, argv);
    static Common::CAppPath paths;
    if (!MakeFolders(paths)) {
        return 1;
    }
    if (Common::CInitDatabase::InitSysDB(paths.GetSysDBPath()) == 0) {
        std::fprintf(stderr, "StudyDesk: the system database cannot be made\n");
        return 1;
    }
    std::error_code error;
    if (!fs::is_directory(paths.GetLanguageDir(), error)) {
        std::fprintf(stderr, "StudyDesk: no language folder %s\n", paths.GetLanguageDir().string().c_str());
        return 1;
    }
    if (!Log::CQelLog::SetupProgram(Log::ProgramLog::StudyDesk, paths.GetLogDir())) {
        std::fprintf(stderr, "StudyDesk: the log does not start\n");
        return 1;
    }
    static LANGPACK::CQelLangPack langPack;
    static LANGPACK::CLangPackHelper languages;
    languages.LoadAllLang(paths.GetLanguageDir());
    std::string stored;
    DAL::CSystemConfigDao(paths.GetSysDBPath()).GetDefaultLanguage(stored);
    const LANGPACK::LangProp* lang =
        ChooseLanguage(languages, stored, LANGPACK::CQelLangPack::GetSystemDefaultLangType());
    if (lang == nullptr) {
        QEL_LOG_FATAL("No language file found");
        return 1;
    }
    if (langPack.LoadFile(lang->m_filePath) == 0) {
        QEL_LOG_FATAL("the language file %s does not load", lang->m_filePath.string().c_str());
        return 1;
    }
    // Set before the frame exists, since callers of LANGPACK::Tr name only a key and no pack.
    LANGPACK::CQelLangPack::SetCurrent(&langPack);
    QEL_LOG_INFO("StudyDesk start");
    Download::InitDownloadModule(&langPack, &paths);
    Montage::InitProtocolModule(&langPack, &paths);
    Common::InitCommonModule(&langPack, &paths);
    // A downloaded card record becomes a record folder, registered as an import.
    Download::SetDownloadHost(
        std::make_shared<CCardRecordHost>(paths.GetDefaultRecordDataDir(), paths.GetSysDBPath()));

    int status = 0;
    {
        // The block ends before the host is cleared and the log shut down. Its objects go in
        // reverse order: first the stop handler, whose function refers to the frame, then the
        // frame, which refers to the loop.
        UI::CQtMessageLoop loop;
        DeskContext context;
        context.langPack = &langPack;
        context.languages = &languages;
        context.languageOrder = lang->m_nOrder;
        context.sysDB = paths.GetSysDBPath();
        context.recordDataDir = paths.GetDefaultRecordDataDir();
        context.downloadDir = paths.GetDownloadDir();
        context.settingsFile = SettingsFile();
        if (!context.settingsFile.empty()) {
            fs::create_directories(context.settingsFile.parent_path(), error);
        }
        CMainFrame frame(loop, context);
        // A stop signal ends the program as the close request does.
        const Common::CStopSignals stop([&frame] { frame.CloseWithoutAsking(); });
        frame.showMaximized();
        status = application.exec();
    }
    Download::SetDownloadHost(nullptr);
    QEL_LOG_INFO("StudyDesk exit");
    Log::CQelLog::Shutdown();
    return status;
}

} // namespace QEL::VY7::StudyDesk
