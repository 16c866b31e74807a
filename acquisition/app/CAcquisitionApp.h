#pragma once
// The acquisition program's start and end: a fixed sequence that prepares the
// folders, the system database, the log, the language, the libraries and the
// connection settings, lets the user accept a recorder in the device list,
// asks for the patient, creates the record folder and its databases and opens
// the main window; and the shut-down that aligns the recording, writes its
// duration and closes the links.
//
// Each step is a method; InitInstance runs them in order and stops at the
// first that fails (a quiet stop shows nothing). Every dialog runs through
// CDialogRunner, so tests script the whole chain off screen.
//
// Hooks for the windows of the program:
// - SetFrameFactory: the main window, made at the frame step with the hub and
//   this object (default: a plain window, CPlainMainWindow). The window that
//   owns the hub (CDeviceHub::SetOwner) calls StorePatient from its
//   OnRecordingCreated, and Messages().ConfirmClose from its close.
// - SetUpdateStep: the online update at start-up (default: "no update").
// - SetDefaultAnalysis: creates the record's default analysis after the frame
//   (default: SuiteCommon's review controller, "Default").

#include "acquisition/app/CAcqLanguage.h"
#include "acquisition/app/CAcqMessages.h"
#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/acquisitionapp_export.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "studystore/entity/Patient.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QMainWindow;

namespace QEL::VY7::Common {
class CAppPath;
}
namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::DAq {

class CDeviceHub;
class CHubLinks;

class ACQUISITIONAPP_EXPORT CAcquisitionApp {
public:
    static constexpr std::uint64_t kMinDiskFreeMB = 1024;
    static constexpr const char* kUpdateProgram = "Update.exe";

    enum class UpdateOutcome { NoUpdate, Started };

    using FrameFactory = std::function<std::unique_ptr<QMainWindow>(CDeviceHub& hub, CAcquisitionApp& app)>;
    using UpdateStep = std::function<UpdateOutcome(CAcquisitionApp& app)>;
    using DefaultAnalysis = std::function<int(QMainWindow& frame, unsigned model)>;

    // What may differ from the installed program (tests, tools).
    struct Options {
        // defaults/ConnSetting.ini lies here; empty: the program folder.
        std::filesystem::path settingsFolder;
        // Battery tables; empty: the program's "Battery" folder.
        std::filesystem::path batteryFolder;
        // The system's language type; -1: from the locale.
        int systemLangType = -1;
        // Take messages of the other programs.
        bool listenToPrograms = true;
        // Show the main window (tests leave it hidden).
        bool showFrame = true;
        // Listen for the recorder on a port the system picks instead of the
        // stored one (tests; the hub's link window tells it, see CHubLinks).
        bool anyRecorderPort = false;
    };

    CAcquisitionApp(VY7::Common::CAppPath& paths, UI::CQtMessageLoop& loop);
    CAcquisitionApp(VY7::Common::CAppPath& paths, UI::CQtMessageLoop& loop, Options options);
    ~CAcquisitionApp();
    CAcquisitionApp(const CAcquisitionApp&) = delete;
    CAcquisitionApp& operator=(const CAcquisitionApp&) = delete;

    // The whole program: the application object, the start-up, the message
    // loop and the shut-down; the exit status. `configure` plugs the windows
    // of the program in before the start-up (SetFrameFactory, SetUpdateStep, ...).
    static int Run(int argc, char** argv, const std::function<void(CAcquisitionApp&)>& configure = {});

    // The start-up; false ends the program without a main window (ExitInstance still runs).
    bool InitInstance();
    // The shut-down; runs once, also after a failed start-up.
    int ExitInstance();

    // The steps, in the order InitInstance runs them.
    bool UseUtf8Locale();
    bool MakeFolders();
    bool InitDao();
    bool InitSystemDatabase();
    void StartLog();
    bool InitLang();
    void InitModules();
    bool ReadConnSettings();
    bool RunUpdateStep();
    void CreateHub();
    bool RunDeviceList();
    void LoadChannels();
    bool RunPatientDialog();
    void FillPatient();
    void SendPatientToRecorder();
    bool CreateRecordFolder();
    bool CreatePersonalDatabase();
    void CreateTitrationDatabase();
    bool ApplyFixedMontage();
    bool CreateFrame();
    void CreateDefaultAnalysis();

    // The recording was created (device start as an OLE date): the patient
    // joins the system and the personal database. 1 when both rows were added.
    int StorePatient(double deviceStart);

    // Starts the outside update program from `directory` with `parameters`
    // and waits for it: 2 after it ended, 1 refused, 0 not started (FATAL
    // "the file DIR/Update.exe not found!" when it is missing).
    unsigned ShellExecuteExOpen(const std::filesystem::path& directory, const std::string& parameters);

    void SetFrameFactory(FrameFactory factory) { m_frameFactory = std::move(factory); }
    void SetUpdateStep(UpdateStep step) { m_updateStep = std::move(step); }
    void SetDefaultAnalysis(DefaultAnalysis create) { m_defaultAnalysis = std::move(create); }
    // Hands the ventilator's peer address to the ventilator link (see CHubLinks).
    void SetVentilatorPeerSetter(std::function<void(const std::string& peer)> setter) {
        m_peerSetter = std::move(setter);
    }

    VY7::Common::CAppPath& Paths() { return m_paths; }
    UI::CQtMessageLoop& Loop() { return m_loop; }
    CDeviceHub* Hub() { return m_hub.get(); }
    QMainWindow* Frame() { return m_frame.get(); }
    CAcqLanguage& Language() { return m_language; }
    CAcqMessages& Messages() { return m_messages; }
    LANGPACK::CQelLangPack& LangPack() { return m_langPack; }
    ConnSettings& Settings() { return m_connSettings; }
    CIConnStore& SettingsStore() { return *m_store; }
    CILinkControl* Links();
    VY7::Entity::Patient& Patient() { return m_patient; }
    // The step that ended the start-up (empty after a full start).
    const std::string& GetStoppedAt() const { return m_stoppedAt; }
    static constexpr const char* kExitRequestStep = "exit request";

    // The close request of another program (code 1) or a stop signal: no
    // exit question; during the start-up its dialogs end and the start-up
    // stops; with the main window, SetFrameExit's hook closes it (it ends a
    // running recording in order first), else the window simply closes.
    void RequestExit();
    void SetFrameExit(std::function<void()> closeFrame) { m_frameExit = std::move(closeFrame); }

private:
    bool Step(const char* name, bool ok);
    void CloseLinks();
    void WriteDuration();

    VY7::Common::CAppPath& m_paths;
    UI::CQtMessageLoop& m_loop;
    Options m_options;
    VY7::Entity::Patient m_patient;
    ConnSettings m_connSettings;
    LANGPACK::CLangPackHelper m_languages;
    LANGPACK::CQelLangPack m_langPack;
    CAcqLanguage m_language;
    CAcqMessages m_messages;
    std::unique_ptr<CIConnStore> m_store;
    std::unique_ptr<CDeviceHub> m_hub;
    std::unique_ptr<CHubLinks> m_links;
    std::unique_ptr<QMainWindow> m_frame;
    FrameFactory m_frameFactory;
    UpdateStep m_updateStep;
    DefaultAnalysis m_defaultAnalysis;
    std::function<void(const std::string&)> m_peerSetter;
    std::function<void()> m_frameExit;
    std::string m_guid;
    std::string m_dataDir;
    std::string m_stoppedAt;
    bool m_logStarted = false;
    bool m_exited = false;
    bool m_exitRequested = false;
};

} // namespace QEL::DAq
