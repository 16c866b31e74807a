/*
 * Takes the acquisition from process start to exit. Run creates the Qt application and calls
 * InitInstance, which works through named steps in a fixed order: folders and databases, language,
 * connection settings, device list, patient, record folder, montage and main window. The steps
 * hand results on through members, above all the hub, the patient with its GUID and the paths.
 * Step keeps the name of the step that ended the start, and Run turns it into the exit status.
 * RequestExit may come during the start-up or later; ExitInstance closes the links, then the night
 * record, then frees the window and the hub.
 */
#include "acquisition/app/CAcquisitionApp.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/CFixedMontage.h"
#include "acquisition/CNightFolder.h"
#include "acquisition/CNightRecord.h"
#include "acquisition/app/CDeviceListDlg.h"
#include "acquisition/app/CDialogRunner.h"
#include "acquisition/app/CHubLinks.h"
#include "acquisition/app/CPlainMainWindow.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "foundation/utility/COleDate.h"
#include "montageeditor/ProtocolModule.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/CChildProcess.h"
#include "studystore/CBaseDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/CSystemConfigDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CStopSignals.h"
#include "suitecommon/CTransPatientInfo.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/ProgramWindow.h"
#include "suitecommon/dialogs/CPatientInfoDlg.h"
#include "suitecommon/review/CHisCurveController.h"
#include "titration/CQelVtlt.h"

#include <QApplication>
#include <QMainWindow>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <langinfo.h>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace QEL::DAq {

using VY7::Common::CAppPath;
using VY7::Common::CInitDatabase;

namespace {

// Model codes that ApplyFixedMontage accepts, both ends included; the distance from the first is
// the montage index, 0 to 3.
constexpr unsigned kFirstJ8 = 0x60001;
constexpr unsigned kLastJ8 = 0x60004;

} // namespace

CAcquisitionApp::CAcquisitionApp(CAppPath& paths, UI::CQtMessageLoop& loop)
    : CAcquisitionApp(paths, loop, Options{}) {}

CAcquisitionApp::CAcquisitionApp(CAppPath& paths, UI::CQtMessageLoop& loop, Options options)
    : m_paths(paths), m_loop(loop), m_options(std::move(options)), m_language(m_langPack, m_languages),
      m_messages(m_language) {
    m_store = std::make_unique<CConnSettingStore>(m_paths.GetSysDBPath(), m_options.settingsFolder);
}

CAcquisitionApp::~CAcquisitionApp() {
    ExitInstance();
}

CILinkControl* CAcquisitionApp::Links() {
    return m_links.get();
}

// The step itself has already run when this is called, so a close request made during it takes
// effect once it returns. Closing during the patient dialog makes that dialog end as on Cancel,
// and the name kept is kExitRequestStep instead of patient.
bool CAcquisitionApp::Step(const char* name, bool ok) {
    // A close request during the start-up ends it at the step it reached.
    if (m_exitRequested) {
        ok = false;
        name = kExitRequestStep;
    }
    if (!ok && m_stoppedAt.empty())
        m_stoppedAt = name;
    return ok;
}

void CAcquisitionApp::RequestExit() {
    QEL_LOG_INFO("the program closes on request");
    // Set before the dialogs end, so the step that returns next is already seen as ended by
    // request.
    m_exitRequested = true;
    m_messages.ClearConfirmOnExit();
    // A dialog of the start-up or of the main window ends as on Cancel.
    VY7::Common::EndModalDialogs();
    // Before there is a frame, Step ends the start-up instead.
    if (!m_frame)
        return;
    // Read before closing, since a closed window would look like one that was hidden all along.
    const bool shown = m_frame->isVisible();
    if (m_frameExit)
        m_frameExit();
    else
        m_frame->close();
    // A hidden window's close ends no event loop.
    if (!shown)
        QCoreApplication::exit(0);
}

bool CAcquisitionApp::InitInstance() {
    m_stoppedAt.clear();
    if (!Step("locale", UseUtf8Locale()) || !Step("folders", MakeFolders()))
        return false;
    if (!Step("dao", InitDao()))
        return false;
    if (!Step("system database", InitSystemDatabase()))
        return false;
    // Comes after the folders, as the log file lies in one of them. A log that does not start does
    // not stop the program.
    StartLog();
    if (!Step("language", InitLang()))
        return false;
    QEL_LOG_INFO("Application start");
    // From here the other programs reach the acquisition, also in its
    // start-up dialogs (the raise request only once the main window is up).
    m_messages.SetExitRequest([this] { RequestExit(); });
    m_messages.SetRaise([this] {
        // Before the frame exists the open modal dialog is raised; with neither, the sender hears
        // that nothing was done.
        QWidget* window = m_frame ? m_frame.get() : QApplication::activeModalWidget();
        if (window == nullptr)
            return false;
        VY7::Common::RaiseProgramWindow(window);
        return true;
    });
    if (m_options.listenToPrograms)
        m_messages.StartListening(m_loop);
    InitModules();
    if (!Step("connection settings", ReadConnSettings()) || !Step("update", RunUpdateStep()))
        return false;
    CreateHub();
    if (!Step("device list", RunDeviceList()))
        return false;
    LoadChannels();
    if (!Step("patient", RunPatientDialog()))
        return false;
    FillPatient();
    SendPatientToRecorder();
    if (!Step("record folder", CreateRecordFolder()) || !Step("personal database", CreatePersonalDatabase()))
        return false;
    CreateTitrationDatabase();
    if (!Step("montage", ApplyFixedMontage()) || !Step("frame", CreateFrame()))
        return false;
    CreateDefaultAnalysis();
    return true;
}

bool CAcquisitionApp::InitDao() {
    return VY7::DAL::CBaseDao::GloblaInit() == 1;
}

bool CAcquisitionApp::UseUtf8Locale() {
    // Texts are UTF-8 everywhere; numbers stay in the "C" form.
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        return true;
    // The second spelling is tried when the first is not known. The result is true either way, so
    // this step does not fail by itself.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        std::setlocale(LC_CTYPE, "C.utf8");
    return true;
}

bool CAcquisitionApp::MakeFolders() {
    bool ok = true;
    // All five folders are tried even after one fails. create_directories returns false for a
    // folder that was already there, hence the separate check.
    for (const fs::path* folder : {&m_paths.GetLogDir(), &m_paths.GetTmpDir(), &m_paths.GetDownloadDir(),
                                   &m_paths.GetDefaultRecordDataDir(), &m_paths.GetProtocolDir()}) {
        std::error_code error;
        fs::create_directories(*folder, error);
        ok = fs::is_directory(*folder, error) && ok;
    }
    // The temporary folder is emptied at each start; an entry that cannot be removed does not
    // change the result.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_paths.GetTmpDir(), error)) {
        std::error_code inner;
        fs::remove_all(entry.path(), inner);
    }
    return ok;
}

bool CAcquisitionApp::InitSystemDatabase() {
    if (CInitDatabase::InitSysDB(m_paths.GetSysDBPath()) == 0)
        return false;
    std::error_code error;
    // A missing language folder fails this step, before InitLang looks for files in it.
    return fs::is_directory(m_paths.GetLanguageDir(), error);
}

void CAcquisitionApp::StartLog() {
    m_logStarted = CAcqLanguage::StartLog(m_paths.GetLogDir());
}

bool CAcquisitionApp::InitLang() {
    std::string stored;
    VY7::DAL::CSystemConfigDao(m_paths.GetSysDBPath(), m_options.settingsFolder).GetDefaultLanguage(stored);
    const int system = m_options.systemLangType >= 0 ? m_options.systemLangType
                                                     : LANGPACK::CQelLangPack::GetSystemDefaultLangType();
    if (!m_language.InitLang(m_paths.GetLanguageDir(), stored, system))
        return false;
    // Made current only once loaded. ExitInstance takes it back, because the pack is a member and
    // ends with this object.
    LANGPACK::CQelLangPack::SetCurrent(&m_langPack);
    return true;
}

void CAcquisitionApp::InitModules() {
    VY7::Montage::InitProtocolModule(&m_langPack, &m_paths);
    VY7::Common::InitCommonModule(&m_langPack, &m_paths);
    Titration::InitTitrationModule(&m_langPack, &m_paths);
}

bool CAcquisitionApp::ReadConnSettings() {
    // The defaults are read only when the stored settings do not load, and the start ends only
    // when both fail.
    if (m_store->Load(m_connSettings) == 1 || m_store->LoadDefaults(m_connSettings) == 1)
        return true;
    QEL_LOG_ERROR("GetConnSetting Error");
    return false;
}

bool CAcquisitionApp::RunUpdateStep() {
    if (!m_updateStep) {
        QEL_LOG_INFO("no update");
        return true;
    }
    // An update that started replaces the program: this start ends quietly.
    return m_updateStep(*this) == UpdateOutcome::NoUpdate;
}

// The hub comes first because the links are built on it; ExitInstance frees them in the opposite
// order. Both must exist before the device list opens.
void CAcquisitionApp::CreateHub() {
    m_hub = std::make_unique<CDeviceHub>(m_loop, m_options.batteryFolder);
    m_links = std::make_unique<CHubLinks>(*m_hub);
    m_links->SetAnyRecorderPort(m_options.anyRecorderPort);
    if (m_peerSetter)
        m_links->SetPeerSetter(m_peerSetter);
}

bool CAcquisitionApp::RunDeviceList() {
    CDeviceListDlg dialog(*m_hub, ConnSettingsAccess{&m_connSettings, m_links.get(), m_store.get()});
    return CDialogRunner::Exec(dialog) == QDialog::Accepted;
}

void CAcquisitionApp::LoadChannels() {
    m_hub->LoadAllChannel(m_hub->GetModelCode());
    m_hub->UpdateChannelKValue(m_hub->GetWnd().GetActiveKValue());
}

bool CAcquisitionApp::RunPatientDialog() {
    VY7::Common::CPatientInfoDlg dialog(0);
    dialog.SetMinDiskFreeSpace(kMinDiskFreeMB);
    if (CDialogRunner::Exec(dialog) != QDialog::Accepted)
        return false;
    m_patient = dialog.GetPatient();
    m_guid = dialog.GetGUID();
    m_dataDir = dialog.GetDataDir();
    // Both parts make up the record folder's path, so an accepted dialog that leaves either one
    // empty ends the start too.
    return !m_guid.empty() && !m_dataDir.empty();
}

void CAcquisitionApp::FillPatient() {
    m_patient.GUID = m_guid;
    m_patient.FilePath = m_dataDir;
    m_patient.DataSource = 1;
    Comm::VY7::CIVY7Client* client = m_hub->GetWnd().GetActiveClient();
    // The recorder may have gone while the dialog was open; the number is then left empty.
    m_patient.DeviceNumber = client != nullptr ? client->GetSN() : std::string();
    const char* model = GetDeviceName(m_hub->GetModelCode());
    m_patient.DeviceModel = model != nullptr ? model : "";
}

// Called a second time when CreateRecordFolder changes the GUID. A patient that does not convert
// into the block is not sent, and the start goes on.
void CAcquisitionApp::SendPatientToRecorder() {
    VY7::Device::_PatientInfoB block{};
    if (VY7::Common::CTransPatientInfo().TransPatientInfo(m_patient, block) == 0)
        return;
    // The recorder keeps the night's patient, and with it the record's GUID.
    m_hub->GetWnd().RegisterPatient(block);
}

// Data folder D and GUID A give D/A. On Beside, folder names another place, say D/B: the GUID
// becomes B in both members, the paths move to D/B and the patient is sent again, so that folder,
// record and recorder agree on the night.
bool CAcquisitionApp::CreateRecordFolder() {
    fs::path folder = fs::path(m_patient.FilePath) / m_patient.GUID;
    m_paths.SetUsrDataDir(folder);
    std::string told, why;
    // Its PC_RawData is made when the recording starts.
    switch (CNightFolder::Enter(folder, {}, told, why)) {
        case CNightFolder::Result::Entered:
            return true;
        case CNightFolder::Result::Beside:
            // What another user put in the night's place stays as it is; the
            // night, and the patient the recorder holds, take the new folder.
            QEL_LOG_WARN("%s", told.c_str());
            UI::CMessageBox::ShowText(nullptr, told, "", UI::MessageButtons::Ok, UI::MessageIcon::Warning);
            m_guid = m_patient.GUID = folder.filename().string();
            m_paths.SetUsrDataDir(folder);
            SendPatientToRecorder();
            return true;
        case CNightFolder::Result::Failed:
            break;
    }
    QEL_LOG_ERROR("The record folder cannot be made: %s", why.c_str());
    return false;
}

bool CAcquisitionApp::CreatePersonalDatabase() {
    return CInitDatabase::InitPersonalDB(m_paths.GetUsrDBPath(), m_hub->GetModelCode()) == 1;
}

void CAcquisitionApp::CreateTitrationDatabase() {
    if (IsVtlt(m_hub->GetVtltCode()))
        CInitDatabase::InitTitrationDB(m_paths.GetVtltDBPath());
}

bool CAcquisitionApp::ApplyFixedMontage() {
    // A recorder that left while the patient was typed has reset the code.
    const unsigned model = m_hub->GetModelCode();
    // Checked before the subtraction, because a code below the first would wrap round to a huge
    // unsigned value. Code 0x60003 gives index 2, and the hub's channels are then filtered by the
    // ids of that montage.
    if (model < kFirstJ8 || model > kLastJ8)
        return false;
    std::vector<std::uint32_t> ids;
    GetFixedMontage(static_cast<int>(model - kFirstJ8), ids);
    m_hub->FilterChannelByProtocol(ids.data(), static_cast<int>(ids.size()));
    return true;
}

bool CAcquisitionApp::CreateFrame() {
    if (m_frameFactory)
        m_frame = m_frameFactory(*m_hub, *this);
    else
        m_frame = std::make_unique<CPlainMainWindow>(*m_hub, *this);
    // The window that owns the hub's calls also sets the frame-ready flag.
    if (!m_frame)
        return false;
    // A language change redraws the frame once, after every window took its
    // texts (unless the frame brought its own refresh).
    if (!m_language.HasRefresh()) {
        QMainWindow* frame = m_frame.get();
        // Holds a bare pointer to the frame, so ExitInstance must clear this refresh before it
        // destroys the frame.
        m_language.SetRefresh([frame] {
            frame->setUpdatesEnabled(false);
            Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
            frame->setUpdatesEnabled(true);
        });
    }
    if (m_options.showFrame)
        m_frame->showMaximized();
    return true;
}

// Needs the frame, which an injected function receives by reference. A failure is only logged and
// does not undo the start.
void CAcquisitionApp::CreateDefaultAnalysis() {
    const unsigned model = m_hub->GetModelCode();
    int created = 0;
    if (m_defaultAnalysis)
        created = m_defaultAnalysis(*m_frame, model);
    else
        created = VY7::Common::CHisCurveController().CreateDefaultAnalysis(model);
    if (created == 0)
        QEL_LOG_ERROR("the default analysis of the record was not created");
}

// Opens the night's record with the patient gathered during the start-up. WriteDuration closes it
// later through a second CNightRecord, so the two calls depend on the same hub, paths and
// m_patient.
int CAcquisitionApp::StorePatient(double deviceStart) {
    return CNightRecord(*m_hub, m_paths).Open(m_patient, deviceStart);
}

void CAcquisitionApp::CloseLinks() {
    // Off before the links close: a closed serial link must not start the search again.
    m_connSettings.conn.J8SerialEnabled = false;
    m_connSettings.conn.TitrationEnabled = false;
    m_connSettings.conn.CameraEnabled = false;
    m_hub->SetSerialEnabled(false);
    m_hub->StopSerialDiscovery();
    m_hub->GetWnd().Close();
    m_hub->GetVtlt().Close();
    // What the links sent before they closed reaches the window and is handed
    // back (records, connections); nothing new arrives now.
    for (int i = 0; i < 20; ++i) {
        // Each of the twenty rounds handles events for up to about 10 ms and then sleeps 5 ms, so
        // the whole wait is at least 100 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CAcquisitionApp::WriteDuration() {
    CNightRecord(*m_hub, m_paths).Close(m_patient);
}

int CAcquisitionApp::ExitInstance() {
    if (m_exited)
        return 0;
    // Set first, so that the destructor, or a call made while events are handled below, does not
    // tear down twice.
    m_exited = true;
    m_messages.StopListening();
    if (m_hub) {
        // The links close before the alignment, so no second arrives after it.
        CloseLinks();
        WriteDuration();
    }
    if (m_frame) {
        // The refresh points to the frame and the hub may have it as its owner; both ties are cut
        // before the frame goes.
        m_language.SetRefresh({});
        if (m_hub && m_hub->GetOwner() != nullptr)
            m_hub->SetOwner(nullptr);
        m_frame.reset();
    }
    m_links.reset();
    m_hub.reset();
    QCoreApplication::processEvents();
    VY7::DAL::CBaseDao::RealeseTls();
    VY7::DAL::CBaseDao::GloblaFree();
    // The log closes after the teardown above, so that messages from it can still be written.
    if (m_logStarted) {
        QEL_LOG_INFO("Application exit");
        Log::CQelLog::Shutdown();
        m_logStarted = false;
    }
    if (LANGPACK::CQelLangPack::Current() == &m_langPack)
        LANGPACK::CQelLangPack::SetCurrent(nullptr);
    return 0;
}

// Returns 0 when the program is missing or does not start, 1 when starting it is refused for lack
// of permission, and 2 once it was started and Wait has returned. The 2 says nothing about the
// program's own exit code.
unsigned CAcquisitionApp::ShellExecuteExOpen(const fs::path& directory, const std::string& parameters) {
    const fs::path program = directory / kUpdateProgram;
    std::error_code error;
    if (!fs::is_regular_file(program, error)) {
        QEL_LOG_FATAL("the file %s/%s not found!", directory.string().c_str(), kUpdateProgram);
        return 0;
    }
    // The parameter goes as one argument, never through a shell.
    Win32::CChildProcess process;
    if (!process.Start(program, {parameters}, directory)) {
        if (process.LastError() == EACCES || process.LastError() == EPERM)
            return 1;
        return 0;
    }
    process.Wait(std::chrono::milliseconds(-1));
    return 2;
}

int CAcquisitionApp::Run(int argc, char** argv, const std::function<void(CAcquisitionApp&)>& configure) {
    QApplication application(argc, argv);
    static CAppPath paths;
    UI::CQtMessageLoop loop;
    int status = 1;
    {
        // The inner block destroys app before the message loop and the Qt application it works
        // with.
        CAcquisitionApp app(paths, loop);
        if (configure)
            configure(app);
        // SIGTERM or SIGINT end the program as the close request does, so the
        // recording is stopped, the night aligned and its duration written.
        const VY7::Common::CStopSignals stop([&app] { app.RequestExit(); });
        if (app.InitInstance()) {
            status = application.exec();
        } else {
            // The user's own cancel (or a recorder gone) is a normal end.
            const std::string& step = app.GetStoppedAt();
            // A cancelled device list or patient dialog, a model without a fixed montage, a
            // started update and a close request give 0; other steps, such as language or frame,
            // give 1.
            status = step == "device list" || step == "patient" || step == "montage" || step == "update" ||
                             step == kExitRequestStep
                         ? 0
                         : 1;
        }
        app.ExitInstance();
    }
    return status;
}

} // namespace QEL::DAq
