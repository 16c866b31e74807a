/*
 * Registers the steps with which the application builds its main window and, if wanted, asks for
 * an update at start-up. The window factory creates a link object, makes it the hub's owner and
 * then builds the window, which takes the hub over and passes on what it does not handle. Menu and
 * ribbon actions arrive through the callbacks in FrameOptions and end in the link or in the
 * application. Those callbacks share ownership of the link but hold the application by reference,
 * so the application must outlive the window.
 */
#include "acquisition/app/ProgramWindows.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/app/CAcquisitionApp.h"
#include "acquisition/app/CAboutDlg.h"
#include "acquisition/app/CBatteryTypeDlg.h"
#include "acquisition/app/CDeviceInfoDlg.h"
#include "acquisition/app/CDialogRunner.h"
#include "acquisition/bars/CTitrationRibbon.h"
#include "acquisition/bars/CVideoBar.h"
#include "acquisition/frame/CAcquisitionView.h"
#include "acquisition/frame/CCaptionDlg.h"
#include "acquisition/frame/CMainFrame.h"
#include "acquisition/update/COnlineUpdateDlg.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/LangProp.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/dialogs/CPatientInfoDlg.h"

#include <QMainWindow>

#include <memory>

namespace QEL::DAq {

namespace {

using Frame::CMainFrame;
using Frame::FrameOptions;

// The update server stored for the suite (an https URL), else the built-in one.
Update::UpdateSettings UpdateSettingsOf(CAcquisitionApp& app) {
    // The second call runs only if a URL was loaded (result 1), so a missing entry passes without
    // a warning. A refused URL is logged and nothing more; settings are returned in either case.
    std::string url;
    if (VY7::Common::CAppConfig(app.Paths().GetSysDBPath()).LoadUpdateServerUrl(url) == 1 &&
        app.Paths().SetUpdateServerUrl(url) != 1)
        QEL_LOG_WARN("the stored update server is not an https address; the built-in one is asked");
    return Update::DefaultUpdateSettings();
}

// The program's side of the hub's calls, behind the main window: the window
// handles its own part and hands the rest on to this object.
class CFrameLink : public CIAcquisitionOwner {
public:
    // Both references are used until the end, the hub even in the destructor, so application and
    // hub must outlive the link.
    CFrameLink(CAcquisitionApp& app, CDeviceHub& hub) : m_app(app), m_hub(hub) {}
    ~CFrameLink() override {
        // The category leaves the ribbon while the window still stands.
        m_titration.reset();
        m_updateDlg.reset();
        // Once the window has taken the hub over, the owner is another object and must stay
        // registered. Only if the link is still the owner is it removed, so that the hub does not
        // keep a pointer to a dead object.
        if (m_hub.GetOwner() == this)
            m_hub.SetOwner(nullptr);
    }
    // The hub knows this object by its address, so it is shared through a shared_ptr and never
    // copied.
    CFrameLink(const CFrameLink&) = delete;
    CFrameLink& operator=(const CFrameLink&) = delete;

    // The link has to exist before the window, so the window is handed in afterwards. Until then
    // m_frame is null and an alarm box gets no parent.
    void SetFrame(CMainFrame* frame) { m_frame = frame; }

    void OnRecordAlarm(const std::string& text) override {
        UI::CMessageBox::ShowText(m_frame, text, "", UI::MessageButtons::Ok, UI::MessageIcon::Error);
    }
    void OnRecordingCreated(double deviceStart) override {
        // Any result but 1 is only logged; the recording is not stopped from here.
        if (m_app.StorePatient(deviceStart) != 1)
            QEL_LOG_ERROR("the patient of the recording was not stored");
    }
    // From here to OnVentilatorLeft the link has nothing to add, and the empty bodies just
    // complete the interface. The titration category comes and goes through AddTitration and
    // RemoveTitration instead.
    void UpdateRecordButton() override {}
    void ShowBatteryTime(double, double) override {}
    void OnElectrodeImpedance(const unsigned char*, int) override {}
    void OnVentilatorArrived() override {}
    void OnVentilatorLeft() override {}
    void ShowTitrationMode(int mode) override {
        // Without a category the mode is dropped, not kept for a category added later.
        if (m_titration)
            m_titration->ShowVentilatorMode(mode);
    }
    void SyncTherapyButton() override {
        if (m_titration)
            m_titration->SyncTherapyButton();
    }

    UI::CRibbonCategory* AddTitration(UI::CRibbonBar& ribbon, CMainFrame& frame) {
        // A repeated call returns the existing category, so the ribbon does not get a second one.
        // If creation fails, m_titration stays empty, null is returned and the next call tries
        // again.
        if (m_titration)
            return m_titration->GetCategory();
        Bars::TitrationRibbonHooks hooks;
        hooks.panelParent = &frame;
        m_titration = Bars::AddTitrationCategory(ribbon, m_hub.GetVtlt(), std::move(hooks));
        return m_titration ? m_titration->GetCategory() : nullptr;
    }
    void RemoveTitration() { m_titration.reset(); }

    void ShowOnlineUpdate(CMainFrame& frame) {
        // The dialog's pointer is a member, so the dialog can outlive this call; it is destroyed
        // with the link at the latest. The settings are read again on each call.
        Update::ShowOnlineUpdate(m_updateDlg, &frame, UpdateSettingsOf(m_app));
    }

    void EditPatient(CMainFrame& frame) {
        // This is a reference to the application's own record. Leaving the dialog without
        // accepting returns before this function assigns anything to it.
        VY7::Entity::Patient& patient = m_app.Patient();
        VY7::Common::CPatientInfoDlg dialog(VY7::Common::CPatientInfoDlg::kModeEdit, &patient, &frame);
        if (CDialogRunner::Exec(dialog) != QDialog::Accepted)
            return;
        // The record's key and folder stay those of the running night.
        VY7::Entity::Patient edited = dialog.GetPatient();
        // The dialog's record replaces the whole patient below, so these seven fields are first
        // copied back from the running one. A new field of Patient that the dialog must not change
        // needs a line here too.
        edited.Index = patient.Index;
        edited.GUID = patient.GUID;
        edited.FilePath = patient.FilePath;
        edited.DeviceNumber = patient.DeviceNumber;
        edited.DataSource = patient.DataSource;
        edited.StartTime = patient.StartTime;
        edited.DownloadTime = patient.DownloadTime;
        // This writes into the application's record and has to come before the caption and the
        // database updates, which read from it.
        patient = edited;
        frame.GetView().GetCaption().SetPatientText(patient.Name);
        // Before the recording exists the rows are not there yet; StorePatient adds them later.
        for (const auto& db : {m_app.Paths().GetSysDBPath(), m_app.Paths().GetUsrDBPath()})
            if (!db.empty())
                VY7::DAL::CPatientDao(db).UpdatePatient(patient);
    }

private:
    CAcquisitionApp& m_app;
    CDeviceHub& m_hub;
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<Bars::CTitrationRibbon> m_titration;
    std::unique_ptr<Update::COnlineUpdateDlg> m_updateDlg;
};

// The callbacks that need the link each hold a shared_ptr to it, which keeps it alive as long as
// the options or copies of them exist. None captures the window; it comes in as an argument.
FrameOptions MakeFrameOptions(CAcquisitionApp& app, const std::shared_ptr<CFrameLink>& link) {
    FrameOptions options;
    options.patient = &app.Patient();
    options.loop = &app.Loop();

    // Read once, when the options are built, whereas makeVideoBar reads the settings each time it
    // is called.
    options.cameraEnabled = app.Settings().conn.CameraEnabled;
    options.makeVideoBar = [&app](QWidget* parent) -> QWidget* {
        const VY7::Entity::ConnSetting& s = app.Settings().conn;
        Bars::VideoBarSettings video;
        video.cameraEnabled = s.CameraEnabled;
        video.address = s.CameraIP;
        // Ports outside 1 to 65535 become 0. Without the check the cast would keep only the low 16
        // bits: 70000 would turn into 4464, a valid but wrong port.
        video.port = s.CameraPort > 0 && s.CameraPort <= 65535 ? static_cast<std::uint16_t>(s.CameraPort) : 0;
        video.user = s.CameraUsername;
        video.password = s.CameraPassword;
        video.patientName = app.Patient().Name;
        video.recordFolder = app.Paths().GetUsrDataDir();
        // The pane is returned as a plain pointer; its Qt parent deletes it.
        return new Bars::CVideoBar(video, parent);
    };
    options.addTitration = [link](UI::CRibbonBar& ribbon, CMainFrame& frame) {
        return link->AddTitration(ribbon, frame);
    };
    options.removeTitration = [link](CMainFrame&) { link->RemoveTitration(); };

    options.onPatient = [link](CMainFrame& frame) { link->EditPatient(frame); };
    options.onDeviceInfo = [&app](CMainFrame& frame) {
        // The hub is fetched when the command runs, not when the options are built, and must exist
        // by then because it is dereferenced unchecked.
        CDeviceInfoDlg dialog(*app.Hub(), &frame);
        CDialogRunner::Exec(dialog);
    };
    options.onBatteryType = [&app](CMainFrame& frame) {
        CBatteryTypeDlg dialog(*app.Hub(), &frame);
        CDialogRunner::Exec(dialog);
    };
    options.onOnlineUpdate = [link](CMainFrame& frame) { link->ShowOnlineUpdate(frame); };
    options.onAbout = [](CMainFrame& frame) {
        CAboutDlg dialog(&frame);
        CDialogRunner::Exec(dialog);
    };

    // Each entry pairs a language's order number with its display text; the order is what
    // onLanguage gets back.
    for (const LANGPACK::LangProp* lang : app.Language().Languages().GetAllLang())
        options.languages.emplace_back(lang->m_nOrder, lang->m_strDisplay);
    options.currentLanguage = app.Language().GetCurrentOrder();
    // currentLanguage is a snapshot from the building of the options; this callback gives the
    // value after later switches.
    options.getCurrentLanguage = [&app] { return app.Language().GetCurrentOrder(); };
    options.onLanguage = [&app](CMainFrame&, int order) {
        // SwitchFromMenu expects a menu id, so the order is added to the first id: order 4 becomes
        // kFirstMenuId + 4.
        app.Language().SwitchFromMenu(CAcqLanguage::kFirstMenuId + order);
    };

    options.confirmClose = [&app](CMainFrame& frame) { return app.Messages().ConfirmClose(&frame); };
    options.clearConfirmOnExit = [&app] { app.Messages().ClearConfirmOnExit(); };
    return options;
}

} // namespace

// Nothing is created here, only callbacks are stored, so this must run before the start-up reaches
// those steps.
void PlugInProgramWindows(CAcquisitionApp& app, ProgramWindowsOptions options) {
    app.SetFrameFactory([](CDeviceHub& hub, CAcquisitionApp& owner) -> std::unique_ptr<QMainWindow> {
        auto link = std::make_shared<CFrameLink>(owner, hub);
        // The window takes the hub over and hands the rest on to the link.
        hub.SetOwner(link.get());
        std::unique_ptr<CMainFrame> frame = CMainFrame::Make(hub, MakeFrameOptions(owner, link));
        // On this path the last reference to the link goes with the return, and its destructor
        // removes it from the hub if it is still the owner.
        if (!frame) {
            QEL_LOG_ERROR("no main window for the recorder model %u", hub.GetModelCode());
            return nullptr;
        }
        link->SetFrame(frame.get());
        // The close request stops a running recording before the window closes.
        CMainFrame* made = frame.get();
        // Ownership of the window leaves with the return below, so the exit step keeps a plain
        // pointer, valid only while the window lives.
        owner.SetFrameExit([made] { made->CloseOnRequest(); });
        return frame;
    });
    if (options.startupUpdate) {
        // An update that ran replaces the program: this start ends.
        app.SetUpdateStep([](CAcquisitionApp& owner) {
            // Every outcome other than Updated counts as NoUpdate.
            const auto outcome = Update::RunStartupUpdateStep(nullptr, UpdateSettingsOf(owner));
            return outcome == Update::StartupUpdate::Updated ? CAcquisitionApp::UpdateOutcome::Started
                                                             : CAcquisitionApp::UpdateOutcome::NoUpdate;
        });
    }
}

} // namespace QEL::DAq
