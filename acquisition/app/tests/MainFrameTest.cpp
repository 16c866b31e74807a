// The program's real windows behind the scripted start-up: the main window
// comes up on the simulated recorder, owns the hub, serves its commands from
// the program (language menu, exit question, patient storing) and closes
// cleanly.

#include "AppFixture.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/app/CAboutDlg.h"
#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/CDeviceInfoDlg.h"
#include "acquisition/app/CDeviceListDlg.h"
#include "acquisition/app/ProgramWindows.h"
#include "acquisition/bars/CTitrationRibbon.h"
#include "acquisition/bars/CTitrationRibbonLogic.h"
#include "acquisition/bars/CVideoBar.h"
#include "acquisition/frame/CMainFrame.h"
#include "acquisition/frame/FrameIds.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonCategory.h"
#include "platform/ui/CRibbonPanel.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/dialogs/CPatientInfoDlg.h"
#include "titration/CQelVtlt.h"
#include "tools/src/ventilator/CLoopbackVentilator.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <set>
#include <thread>

using namespace AcqAppTest;
using QEL::DAq::CAcquisitionApp;
using QEL::DAq::Frame::CMainFrame;

namespace {

class MainFrameTest : public AppFixture {
protected:
    // The program started as far as its main window, on the simulated recorder `serial`.
    CMainFrame* StartOnRecorder(CAcquisitionApp& app, const std::string& serial) {
        QEL::DAq::PlugInProgramWindows(app, {.startupUpdate = false});
        AnswerDialogs([this, serial](QDialog& dialog) {
            if (dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog) != nullptr)
                return AcceptFirstDevice(dialog, serial);
            return AcceptPatient(dialog, DataDir());
        });
        if (!app.InitInstance()) {
            ADD_FAILURE() << app.GetStoppedAt();
            return nullptr;
        }
        return dynamic_cast<CMainFrame*>(app.Frame());
    }
    std::string Sql(const fs::path& db, const std::string& statement) {
        std::string text = Shell("sqlite3 '" + db.string() + "' \"" + statement + "\" 2>&1");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
};

TEST_F(MainFrameTest, TheRealFrameComesUpServesItsCommandsAndClosesCleanly) {
    PrepareSystemDatabase();
    // The camera and the update server are not there: their port refuses.
    const QEL::Comm::Test::CRefusingPort absent;
    ASSERT_NE(absent.Port(), 0);
    {
        // The camera switched on, with no camera stack on this system.
        QEL::DAq::CConnSettingStore store(Paths().GetSysDBPath(), SettingsFolder());
        QEL::DAq::ConnSettings settings;
        ASSERT_EQ(store.Load(settings), 1);
        settings.conn.CameraEnabled = true;
        settings.conn.CameraIP = "127.0.0.1";
        settings.conn.CameraPort = absent.Port();
        ASSERT_EQ(store.Save(settings), 1);
    }
    // The start-up's update step asks a server that is not there: no update.
    const std::string server = "https://127.0.0.1:" + std::to_string(absent.Port());
    ASSERT_EQ(QEL::VY7::Common::CAppConfig(Paths().GetSysDBPath()).SaveUpdateServerUrl(server), 1);
    CAcquisitionApp& app = MakeApp();
    QEL::DAq::PlugInProgramWindows(app);
    std::vector<std::string> dialogs;
    AnswerDialogs([&](QDialog& dialog) {
        dialogs.push_back(dialog.metaObject()->className());
        if (dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog) != nullptr)
            return AcceptFirstDevice(dialog, "J8P-FRAME");
        if (dynamic_cast<QEL::DAq::CDeviceInfoDlg*>(&dialog) != nullptr)
            return int{QDialog::Accepted};
        if (app.Frame() == nullptr)
            return AcceptPatient(dialog, DataDir());
        // The patient edited from the running window.
        auto* patient = dynamic_cast<QEL::VY7::Common::CPatientInfoDlg*>(&dialog);
        if (patient == nullptr)
            return int{QDialog::Rejected};
        qobject_cast<QLineEdit*>(patient->GetFieldControl(QEL::VY7::Common::PatientField::Name))
            ->setText(QStringLiteral("Ada Day"));
        QTest::mouseClick(patient->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        return patient->result();
    });
    ASSERT_TRUE(app.InitInstance()) << app.GetStoppedAt();
    auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
    ASSERT_NE(frame, nullptr) << "the frame step made the real main window";
    EXPECT_EQ(frame->objectName().toStdString(), CMainFrame::kWindowClass);
    EXPECT_EQ(app.Hub()->GetOwner(), static_cast<QEL::DAq::CIAcquisitionOwner*>(frame));
    EXPECT_TRUE(m_messages.empty()) << "no update offered, no message";
    EXPECT_EQ(Paths().GetUpdateServerUrl(), server) << "the stored update server was asked";

    // The video pane from the connection settings: no camera stack here, so
    // the failed start is shown in the pane and nothing records.
    auto* video = dynamic_cast<QEL::DAq::Bars::CVideoBar*>(frame->GetVideoBar());
    ASSERT_NE(video, nullptr) << "the camera switch brings the video pane";
    EXPECT_FALSE(video->IsRecording());
    EXPECT_FALSE(video->GetFailureText().isEmpty());

    // The recording is created through the frame: the program stores the patient.
    const std::string guid = app.Patient().GUID;
    const fs::path record = DataDir() / guid;
    ASSERT_TRUE(PumpUntil([&] { return app.Hub()->GetListener().GetCounters().seconds >= 3; }, kLong));
    const std::string where = "FROM PatientBasicInfo WHERE GUID='" + guid + "';";
    EXPECT_EQ(Sql(Paths().GetSysDBPath(), "SELECT COUNT(*) " + where), "1");
    EXPECT_EQ(Sql(record / "PersonalDB", "SELECT COUNT(*) " + where), "1");

    // The frame's commands reach the program's dialogs and language.
    dialogs.clear();
    EXPECT_TRUE(frame->ExecuteCommand(QEL::DAq::Frame::ID_DEVICE_INFO));
    EXPECT_EQ(dialogs, std::vector<std::string>{"QEL::DAq::CDeviceInfoDlg"});
    dialogs.clear();
    EXPECT_TRUE(frame->ExecuteCommand(QEL::DAq::Frame::ID_ABOUT));
    EXPECT_EQ(dialogs, std::vector<std::string>{"QEL::DAq::CAboutDlg"});
    {
        QEL::DAq::CAboutDlg about(frame);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Acquisition"));
        EXPECT_EQ(about.VersionLine(), QStringLiteral("Acquisition Version 1.0"));
        EXPECT_TRUE(about.LinkButton()->isEnabled());
        // Nothing but a web address goes to the desktop.
        QEL::DAq::CAboutDlg local(frame, QStringLiteral("file:///etc/passwd"));
        EXPECT_FALSE(local.LinkButton()->isEnabled());
    }
    EXPECT_TRUE(frame->ExecuteCommand(QEL::DAq::Frame::ID_LANGUAGE_FIRST + 4));
    EXPECT_EQ(app.Language().GetCurrentOrder(), 4);
    EXPECT_EQ(app.LangPack()["vy7_ok"], "Gut");

    // The patient edited in the window keeps the record's key; both rows follow.
    EXPECT_TRUE(frame->ExecuteCommand(QEL::DAq::Frame::ID_PATIENT));
    EXPECT_EQ(app.Patient().Name, "Ada Day");
    EXPECT_EQ(app.Patient().GUID, guid);
    EXPECT_EQ(Sql(Paths().GetSysDBPath(), "SELECT Name " + where), "Ada Day");
    EXPECT_EQ(Sql(record / "PersonalDB", "SELECT Name " + where), "Ada Day");

    // One exit question, the program's: Cancel keeps the window.
    frame->show();
    m_answer = QEL::UI::MessageAnswer::Cancel;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"Wirklich beenden?"});
    // What a confirmed record stop does to the exit question: the program's
    // flag goes, the close asks nothing.
    frame->ClearConfirmOnExit();
    EXPECT_EQ(app.Messages().GetConfirmOnExit(), 0);
    m_messages.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(m_messages.empty());

    app.ExitInstance();
    EXPECT_EQ(app.Frame(), nullptr);
    const std::string duration = Sql(Paths().GetSysDBPath(), "SELECT Duration " + where);
    EXPECT_EQ(duration.size(), 8u) << duration;
    EXPECT_EQ(duration, Sql(record / "PersonalDB", "SELECT Duration " + where));
}

// The record button against the recorder simulator: the recorder switches to
// recording and says so, the button follows it; the stop is asked once and
// the night ends as the program's exit ends it.
TEST_F(MainFrameTest, TheRecordButtonFollowsTheRecordersStateAndAConfirmedStopEndsTheNight) {
    PrepareSystemDatabase();
    CAcquisitionApp& app = MakeApp();
    CMainFrame* frame = StartOnRecorder(app, "J8P-RECORD");
    ASSERT_NE(frame, nullptr);
    auto* record = frame->GetRibbon().FindByID(QEL::DAq::Frame::ID_RECORD);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetCaptionKey(), "daq_ribbon_button_record_start");
    ASSERT_TRUE(PumpUntil([&] { return app.Hub()->GetListener().GetCounters().seconds >= 3; }, kLong));

    EXPECT_TRUE(frame->ExecuteCommand(QEL::DAq::Frame::ID_RECORD));
    ASSERT_TRUE(PumpUntil([&] { return record->GetCaptionKey() == "daq_ribbon_button_record_stop"; }, kLong))
        << "the recorder's new state reached the button";
    EXPECT_EQ(record->GetCaption(), "Stop Recording");
    EXPECT_EQ(frame->GetRecorderState(), 3);
    EXPECT_TRUE(m_messages.empty()) << "the start asks nothing";

    frame->show();
    m_answer = QEL::UI::MessageAnswer::Ok;
    EXPECT_TRUE(frame->ExecuteCommand(QEL::DAq::Frame::ID_RECORD));
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"Recording is in progress. Stop recording and exit?"});
    EXPECT_FALSE(frame->isVisible()) << "closed without a second question";
    auto* client = app.Hub()->GetWnd().GetActiveClient();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return client->GetState() == 2; }, kLong))
        << "the recorder stopped recording";

    const std::string guid = app.Patient().GUID;
    app.ExitInstance();
    const std::string where = "FROM PatientBasicInfo WHERE GUID='" + guid + "';";
    const std::string duration = Sql(Paths().GetSysDBPath(), "SELECT Duration " + where);
    EXPECT_EQ(duration.size(), 8u) << duration;
    EXPECT_EQ(duration, Sql(DataDir() / guid / "PersonalDB", "SELECT Duration " + where));
}

// A ventilator simulator on its own thread, connecting to 127.0.0.1:port at ten times real time.
std::unique_ptr<QEL::Tools::VentilatorSim::CLoopbackVentilator> SimVentilator(std::uint16_t port) {
    QEL::Tools::VentilatorSim::SessionConfig session;
    session.speed = 10;
    return std::make_unique<QEL::Tools::VentilatorSim::CLoopbackVentilator>(
        port, QEL::Comm::Vtlt::Test::TestDevice(), QEL::Tools::VentilatorSim::FaultConfig{}, session);
}

TEST_F(MainFrameTest, TheTitrationCategoryComesWithTheVentilatorShowsItsModeAndGoesWithIt) {
    const QEL::Comm::Vtlt::Test::CTestSettings keys;
    PrepareSystemDatabase();
    {
        QEL::DAq::CConnSettingStore store(Paths().GetSysDBPath(), SettingsFolder());
        QEL::DAq::ConnSettings settings;
        ASSERT_EQ(store.Load(settings), 1);
        settings.conn.TitrationEnabled = true;
        settings.conn.TitrationPort = 0; // the program's ventilator link takes a port the system picks
        ASSERT_EQ(store.Save(settings), 1);
    }
    CAcquisitionApp& app = MakeApp();
    CMainFrame* frame = StartOnRecorder(app, "J8P-TITRATE");
    ASSERT_NE(frame, nullptr);
    const auto category = [&] {
        return frame->GetRibbon().FindCategoryByTag(QEL::DAq::Bars::CTitrationRibbon::kCategoryTag);
    };
    EXPECT_EQ(category(), nullptr) << "no ventilator yet";

    const int ventilatorPort = app.Hub()->GetVtlt().GetListenPort();
    ASSERT_NE(ventilatorPort, 0) << "the ventilator link listens";
    auto ventilator = SimVentilator(static_cast<std::uint16_t>(ventilatorPort));
    ASSERT_TRUE(PumpUntil([&] { return category() != nullptr; }, kLong))
        << "the category with the ventilator";
    EXPECT_EQ(frame->GetRibbon().GetCategoryIndex(category()),
              QEL::DAq::Bars::CTitrationRibbon::kTabPosition);

    // The ventilator takes another mode (sent as the parameter dialog sends it):
    // its answer leaves the settings panel with exactly that mode's fields.
    QEL::Titration::CQelVtlt& vtlt = app.Hub()->GetVtlt();
    namespace TitrationId = QEL::DAq::Bars::TitrationId;
    const auto fields = [&] {
        std::set<QEL::Win32::UINT> ids;
        const QEL::UI::CRibbonPanel* settings = category()->GetPanel(1);
        for (int i = 0; settings != nullptr && i < settings->GetCount(); ++i) {
            const QEL::Win32::UINT id = settings->GetElement(i)->GetID();
            if (id >= TitrationId::kParameterFirst && id <= TitrationId::kParameterLast)
                ids.insert(id);
        }
        return ids;
    };
    const auto fieldsOf = [&](int mode) {
        const QEL::DAq::Bars::CTitrationRibbonLogic logic(vtlt);
        std::set<QEL::Win32::UINT> ids;
        for (int index : logic.VisibleParameters(mode)) {
            const auto element = logic.Describe(static_cast<unsigned>(index < 0 ? 99 : index));
            if (element.kind != QEL::DAq::Bars::TitrationElementKind::None)
                ids.insert(element.id);
        }
        return ids;
    };
    ASSERT_EQ(vtlt.GetCurrentMode(), 0) << "the simulator starts in CPAP";
    ASSERT_EQ(fields(), fieldsOf(0));
    ASSERT_NE(fieldsOf(4), fieldsOf(0));
    vtlt.ChangeMode(4);
    vtlt.UpdateSetup();
    QEL::UI::CRibbonElement* modeS = frame->GetRibbon().FindByID(TitrationId::kModeS);
    ASSERT_NE(modeS, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] {
            frame->GetRibbon().UpdateCommands();
            return modeS->IsRadio();
        },
        kLong))
        << "the ventilator's answer reached the ribbon";
    EXPECT_EQ(fields(), fieldsOf(4)) << "S's fields, none of CPAP's left";

    // The ventilator leaves: the category goes, and the frame closes cleanly after.
    ventilator.reset();
    EXPECT_TRUE(PumpUntil([&] { return category() == nullptr; }, kLong)) << "the category goes with it";
    // Another program's code 1: the window closes without the question.
    frame->show();
    app.Messages().OnCopyData(QEL::DAq::CAcqMessages::kExit, "");
    m_messages.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(m_messages.empty());
    app.ExitInstance();
}

} // namespace
