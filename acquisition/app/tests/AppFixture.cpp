/*
 * Gives each test a scratch installation of the program, a simulated recorder on a second thread,
 * and helpers that answer the start-up dialogs. SetUp lays out the folders, redirects the runtime
 * folder and catches message boxes; a test then makes the application and installs a dialog
 * answer. The recorder connects to the port the application's hub listens on, so the application
 * has to be listening first. Qt events are handled on the test's thread, which is why waiting goes
 * through Pump or PumpUntil. TearDown releases things in order of dependence.
 */
#include "AppFixture.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/CDeviceListDlg.h"
#include "acquisition/app/CDialogRunner.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "studystore/CBaseDao.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/dialogs/CPatientInfoDlg.h"
#include "tools/src/vy7-recorder/CRecorderSession.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace AcqAppTest {

using namespace QEL::Tools::Vy7Sim;

bool IsListening(std::uint16_t port) {
    return ListeningPorts(::getpid()).count(port) != 0;
}

// If the shell cannot be started the result is empty, as for a command that prints nothing. The
// exit status is discarded.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    std::size_t n = 0;
    // The buffer is not null-terminated, so exactly the n bytes read are appended; a count of 0
    // ends the loop.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string ListeningSockets() {
    // Error output is merged in, so a failing ss shows its message in the text.
    return Shell("ss -ltn 2>&1");
}

CSimRecorder::CSimRecorder(std::uint16_t port, const std::string& serial, int refusedStarts) {
    SimConfig sim;
    sim.serialNumber = serial;
    sim.refuseStartUpload = refusedStarts;
    // 120000 ms is two minutes.
    sim.maxStreamMs = 120000;
    // The J8 Pro's electrode pairs, as its fixed montage records them.
    const std::uint16_t pairs[] = {0x0A02, 0x0902, 0x0302, 0x0702, 0x0502, 0x0401, 0x0801, 0x0601,
                                   0x0C0B, 0x1902, 0x1B01, 0x1718, 0x0F10, 0x0D0E, 0x1312, 0x1112};
    // Fills the first 16 channels; any beyond them keep their defaults.
    std::copy(std::begin(pairs), std::end(pairs), sim.channels.begin());
    SessionConfig session;
    session.speed = 1.0;
    const std::string target = "127.0.0.1:" + std::to_string(port);
    m_session = std::make_unique<CRecorderSession>(sim, FaultConfig{}, session,
                                                   [target] { return CRecorderSession::ConnectTcp(target); });
    // The async policy starts the thread at once. A deferred task would run only when waited for,
    // and Ended would never report true. The session must be complete before this line, as the
    // thread uses it immediately.
    m_run = std::async(std::launch::async, [this] { return m_session->Run(); });
}

CSimRecorder::~CSimRecorder() {
    // Stop comes first, or the wait would last until the run ended by itself. The wait also keeps
    // the session alive until the thread has finished with it, and unlike get() it does not
    // rethrow an exception from Run.
    m_session->Stop();
    m_run.wait();
}

bool CSimRecorder::Ended() const {
    // A wait of zero only asks for the state and does not block.
    return m_run.wait_for(0s) == std::future_status::ready;
}

void AppFixture::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name keep parallel runs and successive tests out of each other's
    // folders.
    m_root = fs::path(::testing::TempDir()) / ("acq-app-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "bin" / "lang");
    fs::create_directories(m_root / "bin" / "defaults");
    fs::create_directories(DataDir());
    // Socket paths must stay short: the runtime folder lies outside the root.
    m_runtime = fs::path("/tmp") / ("acq-rt-" + std::to_string(::getpid()));
    // This name has no test name in it, so the tests of one process reuse the folder and it must
    // be emptied first.
    fs::remove_all(m_runtime);
    fs::create_directories(m_runtime);
    ::chmod(m_runtime.c_str(), 0700);
    const fs::path source(SUITE_SOURCE_DIR);
    // copy_file fails if the target exists, which is one reason the root was removed above.
    fs::copy_file(source / "resources" / "lang" / "English.lang", m_root / "bin" / "lang" / "English.lang");
    fs::copy_file(source / "resources" / "defaults" / "ConnSetting.ini",
                  m_root / "bin" / "defaults" / "ConnSetting.ini");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(m_root / "bin" / "lang" / "Testish.lang")
        << "@name=Testish\n@display=Testish (test)\n@order=4\n@caption=Testish suite\n"
        << "vy7_ok=Gut\nvy7_cancel=Nein\ndaq_devicelist_title=Geraete\ndaq_confirm_exit=Wirklich beenden?\n";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The flag tells an unset variable from an empty one. The value is copied because setenv may
    // invalidate the pointer from getenv.
    m_hadRuntime = runtime != nullptr;
    m_oldRuntime = runtime != nullptr ? runtime : "";
    ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    m_paths = std::make_unique<QEL::VY7::Common::CAppPath>(m_root / "bin", "Acquisition", m_root / "appdata",
                                                           m_root / "docs", true);
    m_loop = std::make_unique<QEL::UI::CQtMessageLoop>();
    // The hook captures the fixture, so TearDown must remove it. It reads m_answer at each box,
    // which lets a test change the answer on the way.
    QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
        m_messages.push_back(request);
        return m_answer;
    });
}

void AppFixture::TearDown() {
    // The recorder's thread ends before the application it talks to, and the application goes
    // before the loop it holds.
    m_recorder.reset();
    m_app.reset();
    QEL::DAq::CDialogRunner::SetAnswerHook(nullptr);
    QEL::UI::CMessageBox::SetAnswerHook(nullptr);
    QCoreApplication::processEvents();
    m_loop.reset();
    // RegisterModules hands out a pointer to m_paths; it is withdrawn here, before the fixture's
    // members are destroyed.
    QEL::VY7::Common::InitCommonModule(nullptr, nullptr);
    if (QEL::LANGPACK::CQelLangPack::Current() != nullptr)
        QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
    if (m_hadRuntime)
        ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code error;
    fs::remove_all(m_root, error);
    fs::remove_all(m_runtime, error);
}

QEL::DAq::CAcquisitionApp::Options AppFixture::TestOptions() const {
    QEL::DAq::CAcquisitionApp::Options options;
    options.settingsFolder = SettingsFolder();
    options.batteryFolder = fs::path(SUITE_SOURCE_DIR) / "resources" / "Battery";
    options.systemLangType = 1;
    options.listenToPrograms = false;
    options.showFrame = false;
    options.anyRecorderPort = true;
    return options;
}

QEL::DAq::CAcquisitionApp& AppFixture::MakeApp(QEL::DAq::CAcquisitionApp::Options options) {
    // The old application is destroyed first; the assignment alone would build the new one while
    // the old one still existed.
    m_app.reset();
    m_app = std::make_unique<QEL::DAq::CAcquisitionApp>(*m_paths, *m_loop, std::move(options));
    return *m_app;
}

void AppFixture::PrepareSystemDatabase() {
    fs::create_directories(m_paths->GetSysDBPath().parent_path());
    // A failed ASSERT leaves only this function; the calling test goes on unless it checks for the
    // failure.
    ASSERT_EQ(QEL::VY7::Common::CInitDatabase::InitSysDB(m_paths->GetSysDBPath()), 1);
    QEL::DAq::CConnSettingStore store(m_paths->GetSysDBPath(), SettingsFolder());
    QEL::DAq::ConnSettings settings;
    ASSERT_EQ(store.LoadDefaults(settings), 1);
    settings.conn.TitrationEnabled = false;
    settings.listenAddress = "127.0.0.1";
    ASSERT_EQ(store.Save(settings), 1);
}

void AppFixture::RegisterModules() {
    // Static, so the texts are loaded once per process and the registered pointer outlives each
    // fixture. A failed load is remembered and fails every later call.
    static QEL::LANGPACK::CQelLangPack english;
    static const bool loaded =
        english.LoadFile(fs::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang") == 1;
    ASSERT_TRUE(loaded);
    QEL::LANGPACK::CQelLangPack::SetCurrent(&english);
    QEL::VY7::Common::InitCommonModule(&english, m_paths.get());
}

void AppFixture::Pump(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from using a full core while other threads work.
        std::this_thread::sleep_for(2ms);
    }
}

bool AppFixture::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(2ms);
    }
    // The condition is asked once more, so a state reached in the last pass still counts. It is
    // called repeatedly and should have no side effects.
    return done();
}

void AppFixture::AnswerDialogs(std::function<int(QDialog&)> answer) {
    QEL::DAq::CDialogRunner::SetAnswerHook(std::move(answer));
}

int AppFixture::AcceptPatient(QDialog& dialog, const fs::path& dataDir) {
    auto* patient = dynamic_cast<QEL::VY7::Common::CPatientInfoDlg*>(&dialog);
    if (patient == nullptr)
        return QDialog::Rejected;
    patient->SetDataDir(dataDir.string());
    patient->SetFreeSpaceReader([](const fs::path&, std::uint64_t& bytes) {
        // 4096 shifted left by 20 bits is 4294967296 bytes, or 4 GiB, which needs the 64-bit type.
        // The fixed figure makes the test independent of the machine's disk.
        bytes = std::uint64_t{4096} << 20;
        return 1;
    });
    auto* name = qobject_cast<QLineEdit*>(patient->GetFieldControl(QEL::VY7::Common::PatientField::Name));
    if (name == nullptr)
        return QDialog::Rejected;
    name->setText(QStringLiteral("Ada Night"));
    // A real click takes the dialog's own path for OK, so the result returned is the one the
    // dialog set.
    QTest::mouseClick(patient->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    return patient->result();
}

std::uint16_t AppFixture::RecorderPort() {
    return m_app != nullptr && m_app->Hub() != nullptr ? m_app->Hub()->GetWnd().GetListenPort() : 0;
}

int AppFixture::AcceptFirstDevice(QDialog& dialog, const std::string& serial, int refusedStarts) {
    auto* list = dynamic_cast<QEL::DAq::CDeviceListDlg*>(&dialog);
    // The port is awaited before the recorder is created, because the recorder is given it as its
    // target; a dialog of another type is rejected without waiting.
    if (list == nullptr || !PumpUntil([&] { return RecorderPort() != 0; }, kLong))
        return QDialog::Rejected;
    m_recorder = std::make_unique<CSimRecorder>(RecorderPort(), serial, refusedStarts);
    if (!PumpUntil([&] { return list->Grid().GetRowCount() > 0; }, kLong))
        return QDialog::Rejected;
    list->Grid().SetCurrentRow(0);
    QTest::mouseClick(list->OkButton(), Qt::LeftButton);
    return list->result();
}

std::vector<std::string> AppFixture::MessageKeys() const {
    std::vector<std::string> texts;
    for (const auto& message : m_messages)
        texts.push_back(message.text);
    return texts;
}

} // namespace AcqAppTest
