// The start-up and shut-down sequence, scripted off screen: every dialog
// answered by the test, a simulated J8 Pro recorder on loopback, the
// databases read back with sqlite3.

#include "AppFixture.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/app/CDeviceListDlg.h"
#include "acquisition/app/CPlainMainWindow.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/testing/LogCapture.h"
#include "studystore/CSystemConfigDao.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/dialogs/CPatientInfoDlg.h"

#include <QMainWindow>

#include <fstream>
#include <sstream>

using namespace AcqAppTest;
using QEL::DAq::CAcquisitionApp;

namespace {

// The tests run InitInstance with a handler that answers the dialogs from inside it, then look at
// where the start-up stopped and what it left in the data folder, the databases and the log. These
// helpers do the looking from outside the application, so they see what really reached the disk.
class StartupTest : public AppFixture {
protected:
    std::string Sql(const fs::path& db, const std::string& statement) {
        // The statement goes inside double quotes for the shell, so it may use single quotes for
        // SQL strings but must not contain double quotes itself. Error output is joined to the
        // result, so a failing query shows up in the comparison as its message.
        std::string text = AcqAppTest::Shell("sqlite3 '" + db.string() + "' \"" + statement + "\" 2>&1");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
    // Every entry of the data folder (the record folders the start-up made).
    std::vector<fs::path> DataEntries() const {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(DataDir()))
            entries.push_back(entry.path());
        return entries;
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream in(Root() / "docs" / "Kestrov Files" / "Log" / "Acquisition.log");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(StartupTest, CancellingTheDeviceListEndsBeforeAnyRecordAndTheLinksClose) {
    PrepareSystemDatabase();
    CAcquisitionApp& app = MakeApp();
    std::uint16_t port = 0;
    AnswerDialogs([&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog), nullptr);
        // The handler runs while InitInstance waits for the dialog, so the loop is pumped here
        // until the link has its port. The number is kept for the checks after the dialog is gone.
        PumpUntil([&] { return RecorderPort() != 0; }, kLong);
        port = RecorderPort();
        return int{QDialog::Rejected};
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetStoppedAt(), "device list");
    ASSERT_NE(port, 0) << "the device list listens for the recorder";
    // Cancelling doesn't close the link by itself: it still listens after InitInstance has
    // returned, and ExitInstance below is what ends it.
    EXPECT_TRUE(IsListening(port)) << ListeningSockets();
    EXPECT_TRUE(DataEntries().empty());
    EXPECT_TRUE(app.Paths().GetUsrDataDir().empty());
    app.ExitInstance();
    EXPECT_FALSE(IsListening(port)) << ListeningSockets();

    // One start line and the exit line last.
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    int starts = 0;
    for (const auto& line : lines)
        starts += line.find("Application start") != std::string::npos ? 1 : 0;
    EXPECT_EQ(starts, 1);
    EXPECT_NE(lines.back().find("Application exit"), std::string::npos) << lines.back();
}

TEST_F(StartupTest, AStoredLanguageThatIsGoneFallsBackToTheSystemsThenTheFirst) {
    struct Case {
        int systemType;
        int expectedOrder;
    };
    // The stored Klingon is not a listed language in either round. System type 4 leads to the
    // language of order 4; type 9 finds none, so the first one, order 1, is taken.
    for (const Case c : {Case{4, 4}, Case{9, 1}}) {
        PrepareSystemDatabase();
        ASSERT_EQ(QEL::VY7::DAL::CSystemConfigDao(Paths().GetSysDBPath(), SettingsFolder())
                      .SetDefaultLanguage("Klingon"),
                  1);
        auto options = TestOptions();
        options.systemLangType = c.systemType;
        CAcquisitionApp& app = MakeApp(options);
        // Refusing the device list is enough here, because the language is settled before the
        // first dialog.
        AnswerDialogs([](QDialog&) { return int{QDialog::Rejected}; });
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.Language().GetCurrentOrder(), c.expectedOrder) << "system type " << c.systemType;
        app.ExitInstance();
    }
}

TEST_F(StartupTest, CancellingThePatientWritesNothingToDisk) {
    PrepareSystemDatabase();
    CAcquisitionApp& app = MakeApp();
    const std::string serial = "J8P-CANCEL";
    AnswerDialogs([&](QDialog& dialog) {
        if (dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog) != nullptr)
            return AcceptFirstDevice(dialog, serial);
        // A dialog other than the device list is refused; the stop at "patient" below shows which
        // one it was.
        return int{QDialog::Rejected};
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetStoppedAt(), "patient");
    EXPECT_EQ(app.Hub()->GetModelCode(), 0x60004u);
    EXPECT_NE(app.Hub()->GetChannelInfo(0x0A02), nullptr) << "the model's channels were loaded";
    EXPECT_TRUE(DataEntries().empty());
    EXPECT_EQ(Sql(Paths().GetSysDBPath(), "SELECT COUNT(*) FROM PatientBasicInfo;"), "0");
}

TEST_F(StartupTest, ARecorderLeavingDuringThePatientDialogEndsQuietlyAtTheMontage) {
    PrepareSystemDatabase();
    CAcquisitionApp& app = MakeApp();
    const std::string serial = "J8P-LEAVES";
    AnswerDialogs([&](QDialog& dialog) {
        if (dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog) != nullptr)
            return AcceptFirstDevice(dialog, serial);
        // The recorder goes while the patient dialog is open, and the handler waits until the hub
        // has dropped the model code to 0. Only then is the patient accepted, so the next step is
        // sure to find no recorder.
        m_recorder.reset();
        EXPECT_TRUE(PumpUntil([&] { return app.Hub()->GetModelCode() == 0; }, kLong));
        return AcceptPatient(dialog, DataDir());
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetStoppedAt(), "montage");
    EXPECT_EQ(app.Frame(), nullptr);
    // Unlike a cancelled patient dialog, an accepted one has already led to the folder and its
    // PersonalDB when the montage step stops.
    const auto entries = DataEntries();
    ASSERT_EQ(entries.size(), 1u) << "the record folder exists by then";
    EXPECT_TRUE(fs::exists(entries.front() / "PersonalDB"));
    EXPECT_TRUE(m_messages.empty()) << "a quiet stop shows nothing";
}

TEST_F(StartupTest, AnUpdateThatStartedEndsTheStartUpBeforeAnyDevice) {
    PrepareSystemDatabase();
    CAcquisitionApp& app = MakeApp();
    int asked = 0;
    // The replaced step reports a started update without running one, and InitInstance stops
    // before it has created a hub.
    app.SetUpdateStep([&](CAcquisitionApp&) {
        ++asked;
        return CAcquisitionApp::UpdateOutcome::Started;
    });
    // This handler is a trap: a dialog fails the test, but it is still answered so that the run
    // can end.
    AnswerDialogs([](QDialog&) {
        ADD_FAILURE() << "no dialog after a started update";
        return int{QDialog::Rejected};
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(app.GetStoppedAt(), "update");
    EXPECT_EQ(app.Hub(), nullptr);
}

TEST_F(StartupTest, OkCreatesTheRecordAndAnExitBeforeTheFirstSecondStoresNoPatient) {
    PrepareSystemDatabase();
    auto options = TestOptions();
    // Needed for the language message further down, which comes in over the suite's channel.
    options.listenToPrograms = true;
    CAcquisitionApp& app = MakeApp(options);
    QEL::DAq::CDeviceHub* frameHub = nullptr;
    app.SetFrameFactory(
        [&](QEL::DAq::CDeviceHub& hub, CAcquisitionApp& owner) -> std::unique_ptr<QMainWindow> {
            frameHub = &hub;
            return std::make_unique<QEL::DAq::CPlainMainWindow>(hub, owner);
        });
    const std::string serial = "J8P-EARLY";
    // The recorder never starts its upload, so no second can arrive before
    // the exit however slow the machine is.
    AnswerDialogs([&](QDialog& dialog) {
        if (dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog) != nullptr)
            return AcceptFirstDevice(dialog, serial, 1000000);
        return AcceptPatient(dialog, DataDir());
    });
    ASSERT_TRUE(app.InitInstance()) << app.GetStoppedAt();
    ASSERT_NE(app.Frame(), nullptr);
    EXPECT_EQ(frameHub, app.Hub()) << "the frame step is the factory's";
    const std::string guid = app.Patient().GUID;
    // An empty GUID would make the record path the data folder itself, so the test stops here if
    // the length is wrong.
    ASSERT_EQ(guid.size(), 38u);
    const fs::path record = DataDir() / guid;
    EXPECT_EQ(app.Paths().GetUsrDataDir(), record);
    EXPECT_TRUE(fs::is_regular_file(record / "PersonalDB"));
    EXPECT_TRUE(fs::is_regular_file(record / "Default" / "SingleAnalysis")) << "the default analysis";
    EXPECT_EQ(app.Patient().DeviceNumber, "J8P-EARLY");
    EXPECT_EQ(app.Patient().DataSource, 1);
    EXPECT_EQ(app.Patient().FilePath, DataDir().string());

    // Another program of the suite switches the language of the running program.
    auto sent = std::async(std::launch::async, [] {
        return QEL::VY7::Common::CVY7ProcessComm::ChangeAcquisitionLanguage("Testish");
    });
    // This thread runs the application's loop and has to go on pumping for the message to be
    // answered.
    while (sent.wait_for(0ms) != std::future_status::ready)
        Pump(5ms);
    EXPECT_EQ(sent.get(), 1);
    EXPECT_EQ(app.Language().GetCurrentOrder(), 4);
    EXPECT_EQ(app.LangPack()["vy7_ok"], "Gut");
    app.ExitInstance();
    // PersonalDB exists, but both databases get the patient only when the recording is created,
    // and no second arrived to create it.
    EXPECT_EQ(Sql(Paths().GetSysDBPath(), "SELECT COUNT(*) FROM PatientBasicInfo;"), "0");
    EXPECT_EQ(Sql(record / "PersonalDB", "SELECT COUNT(*) FROM PatientBasicInfo;"), "0");
    EXPECT_FALSE(fs::exists(record / "PC_RawData" / "Signal.time"));
}

TEST_F(StartupTest, ANormalExitAlignsTheRecordingAndWritesItsDuration) {
    PrepareSystemDatabase();
    CAcquisitionApp& app = MakeApp();
    const std::string serial = "J8P-NIGHT";
    AnswerDialogs([&](QDialog& dialog) {
        if (dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog) != nullptr)
            return AcceptFirstDevice(dialog, serial);
        return AcceptPatient(dialog, DataDir());
    });
    ASSERT_TRUE(app.InitInstance()) << app.GetStoppedAt();
    const std::string guid = app.Patient().GUID;
    auto& listener = app.Hub()->GetListener();
    // The samples of a second come after its status packet: the last indexed
    // second is not whole yet when the program stops.
    ASSERT_TRUE(PumpUntil([&] { return listener.GetCounters().seconds >= 5; }, kLong))
        << "state " << listener.GetRecordState();
    // The patient joined both databases when the recording was created.
    const fs::path record = DataDir() / guid;
    const std::string where = "FROM PatientBasicInfo WHERE GUID='" + guid + "';";
    EXPECT_EQ(Sql(Paths().GetSysDBPath(), "SELECT COUNT(*) " + where), "1");
    EXPECT_EQ(Sql(record / "PersonalDB", "SELECT COUNT(*) " + where), "1");
    app.ExitInstance();
    const std::string system = Sql(Paths().GetSysDBPath(), "SELECT Duration " + where);
    const std::string personal = Sql(record / "PersonalDB", "SELECT Duration " + where);
    EXPECT_EQ(system, personal);
    // Stored as "HH:MM:SS".
    int hours = -1, minutes = -1, seconds = -1;
    // Fewer than three numbers, as with an empty duration or an error text from sqlite3, stops the
    // test here and prints the text.
    ASSERT_EQ(std::sscanf(system.c_str(), "%d:%d:%d", &hours, &minutes, &seconds), 3) << system;
    const int duration = hours * 3600 + minutes * 60 + seconds;
    // From the first stored second to the last after the alignment: the time
    // file holds one 8-byte record per second behind its 512-byte head.
    const auto records = static_cast<int>((fs::file_size(record / "PC_RawData" / "Signal.time") - 512) / 8);
    EXPECT_GE(records, 3);
    // The span is one second less than the number of records: a file of 552 bytes holds (552 -
    // 512) / 8 = 5 records and goes with 00:00:04, which is 4.
    EXPECT_EQ(duration, records - 1);
}

// A link another user put where the patient's record folder goes is left
// as it is, with nothing behind it touched; the user is told, and the night
// and its patient take a new folder beside it.
TEST_F(StartupTest, ALinkInTheRecordFoldersPlaceIsLeftAndTheNightGoesBesideIt) {
    PrepareSystemDatabase();
    CAcquisitionApp& app = MakeApp();
    const fs::path behind = Root() / "behind";
    fs::create_directories(behind);
    // This file is the marker for the check at the end: it must still be there, and be the only
    // entry behind the link.
    std::ofstream(behind / "Recording.lock") << "";
    std::string planted;
    AnswerDialogs([&](QDialog& dialog) {
        if (dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog) != nullptr)
            return AcceptFirstDevice(dialog, "J8P-LINKED");
        // The GUID is read once the dialog is filled in, and the link is placed before the handler
        // returns, so it is there when InitInstance goes on to make the record folder.
        const int answer = AcceptPatient(dialog, DataDir());
        planted = dynamic_cast<QEL::VY7::Common::CPatientInfoDlg&>(dialog).GetGUID();
        fs::create_directory_symlink(behind, DataDir() / planted);
        return answer;
    });
    ASSERT_TRUE(app.InitInstance()) << app.GetStoppedAt();
    const std::string guid = app.Patient().GUID;
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_NE(guid, planted);
    const fs::path record = DataDir() / guid;
    EXPECT_EQ(app.Paths().GetUsrDataDir(), record);
    ASSERT_TRUE(PumpUntil([&] { return app.Hub()->GetListener().GetCounters().seconds >= 2; }, kLong));
    EXPECT_TRUE(fs::is_regular_file(record / "PC_RawData" / "Signal.time"));
    EXPECT_EQ(Sql(Paths().GetSysDBPath(), "SELECT COUNT(*) FROM PatientBasicInfo WHERE GUID='" + guid + "';"),
              "1");
    app.ExitInstance();
    // is_symlink looks at the link itself and does not follow it, so a real folder put in its
    // place would fail.
    EXPECT_TRUE(fs::is_symlink(DataDir() / planted));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(behind))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Recording.lock"}) << "nothing behind the link made or removed";
    // One message in the whole run: it names both the link and the folder used in its place.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].text.find(planted + " is a symbolic link"), std::string::npos)
        << m_messages[0].text;
    EXPECT_NE(m_messages[0].text.find(record.string()), std::string::npos) << m_messages[0].text;
}

TEST_F(StartupTest, TheUpdateProgramGetsItsParameterAsOneArgumentAndAMissingOneIsLogged) {
    CAcquisitionApp& app = MakeApp();
    const fs::path folder = Root() / "update";
    fs::create_directories(folder);
    LogCapture log;
    EXPECT_EQ(app.ShellExecuteExOpen(folder, "{A}"), 0u);
    EXPECT_NE(log.Dump().find("Update.exe not found!"), std::string::npos) << log.Dump();

    const fs::path program = folder / "Update.exe";
    // This script plays the update program: it writes the number of its arguments, then each
    // argument, with a bar after each one.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n";
    fs::permissions(program, fs::perms::owner_all);
    // The spaces and the semicolon would split the parameter or start a second command if a shell
    // read it. Passed on whole, it gives "1|{6F1C} ; rm -rf x|".
    const std::string parameter = "{6F1C} ; rm -rf x";
    EXPECT_EQ(app.ShellExecuteExOpen(folder, parameter), 2u);
    // The file is read straight after the call, so this relies on the program having finished by
    // the time ShellExecuteExOpen returns.
    std::ifstream in(folder / "args");
    std::string args;
    std::getline(in, args);
    EXPECT_EQ(args, "1|" + parameter + "|") << "one argument, no shell";
}

} // namespace
