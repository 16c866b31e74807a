#pragma once
// The acquisition program's set-up in a scratch folder: the folders of a
// CAppPath, the language folder with English and a second language
// ("Testish", order 4), the default settings beside the program, a private
// runtime folder for the inter-program channel, a Qt message loop, message
// boxes and dialogs answered by the test; and a simulated recorder on
// loopback.

#include "ProgramHome.h"

#include "acquisition/app/CAcquisitionApp.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "suitecommon/CAppPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

class QDialog;

namespace QEL::Tools::Vy7Sim {
class CRecorderSession;
}

namespace AcqAppTest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a test waits for a state a loaded machine reaches late; only a
// test that hangs meets it.
inline constexpr std::chrono::seconds kLong{120};

// True while this test program listens on `port` (another program may be
// given the port once it is closed here).
bool IsListening(std::uint16_t port);
// `ss -ltn` (the listening TCP sockets) as text.
std::string ListeningSockets();
// A shell command's standard output.
std::string Shell(const std::string& command);

// A J8 Pro recorder simulator on its own thread, connecting to 127.0.0.1:port.
// `refusedStarts` start-upload commands are refused (a recorder that never
// streams keeps a test free of the race with its first second).
class CSimRecorder {
public:
    CSimRecorder(std::uint16_t port, const std::string& serial, int refusedStarts = 0);
    ~CSimRecorder();
    bool Ended() const;

private:
    std::unique_ptr<QEL::Tools::Vy7Sim::CRecorderSession> m_session;
    std::future<int> m_run;
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const fs::path& Root() const { return m_root; }
    QEL::VY7::Common::CAppPath& Paths() { return *m_paths; }
    QEL::UI::CQtMessageLoop& Loop() { return *m_loop; }
    fs::path SettingsFolder() const { return m_root / "bin"; }
    fs::path DataDir() const { return m_root / "data"; }
    QEL::DAq::CAcquisitionApp::Options TestOptions() const;
    // A new program object on the fixture's folders.
    QEL::DAq::CAcquisitionApp& MakeApp(QEL::DAq::CAcquisitionApp::Options options);
    QEL::DAq::CAcquisitionApp& MakeApp() { return MakeApp(TestOptions()); }
    // A system database whose connection settings listen for the recorder on
    // 127.0.0.1, titration off. TestOptions' program listens on a port the
    // system picks, whatever port is stored (RecorderPort tells it).
    void PrepareSystemDatabase();
    // Registers the folders and the English texts (tests without a start-up).
    void RegisterModules();

    void Pump(std::chrono::milliseconds span);
    // Pumps until `done`; `within` only ends a test that hangs (kLong).
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within);

    // Every dialog of the start-up goes to `answer` in turn (by object name).
    void AnswerDialogs(std::function<int(QDialog&)> answer);
    // The patient dialog filled with a name and the fixture's data folder, OK pressed.
    static int AcceptPatient(QDialog& dialog, const fs::path& dataDir);
    // The port the program made last listens on for the recorder; 0 while it
    // does not listen.
    std::uint16_t RecorderPort();
    // The device list: once the program listens for the recorder a simulated
    // recorder with `serial` connects there (kept in m_recorder); waits for
    // its row, selects it and presses OK.
    int AcceptFirstDevice(QDialog& dialog, const std::string& serial, int refusedStarts = 0);
    std::vector<std::string> MessageKeys() const;

    std::unique_ptr<CSimRecorder> m_recorder;
    std::vector<QEL::UI::MessageBoxRequest> m_messages;
    QEL::UI::MessageAnswer m_answer = QEL::UI::MessageAnswer::Ok;

private:
    fs::path m_root;
    fs::path m_runtime;
    std::string m_oldRuntime;
    bool m_hadRuntime = false;
    std::unique_ptr<QEL::VY7::Common::CAppPath> m_paths;
    std::unique_ptr<QEL::UI::CQtMessageLoop> m_loop;
    std::unique_ptr<QEL::DAq::CAcquisitionApp> m_app;
};

} // namespace AcqAppTest
