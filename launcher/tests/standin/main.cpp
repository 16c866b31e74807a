// A stand-in for the suite's programs in the Launcher's tests (not shipped):
// copied under the name Acquisition, Analysis or StudyDesk, it listens under
// that program's class, shows a window, answers a raise request by showing
// and raising it, and ends on the exit request after an optional delay.
//
// Environment: LAUNCHER_STANDIN_LOG folder for "<pid> ready|raise|exit"
// lines in <name>.log; LAUNCHER_STANDIN_EXIT_DELAY_MS; LAUNCHER_STANDIN_IGNORE_EXIT=1.

#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CWidgetHandle.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/CVY7ProcessListener.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using QEL::VY7::Common::CVY7ProcessComm;

// Set at the start of main, before any Log call, because Log builds the file name from it.
std::string g_name;

// Opens, appends one line and closes the file on each call, so a test can read the line while this
// process still runs. With the name Analysis and pid 4242, Log("ready") adds "4242 ready" to
// Analysis.log. Nothing is written when the folder variable is unset, and the folder is not
// created here.
void Log(const char* what) {
    const char* folder = std::getenv("LAUNCHER_STANDIN_LOG");
    if (folder == nullptr)
        return;
    std::ofstream(std::filesystem::path(folder) / (g_name + ".log"), std::ios::app)
        << ::getpid() << ' ' << what << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    // Only the last path component counts: "/tmp/t/Analysis" gives "Analysis". An extension would
    // stay in the name and make the lookup below fail with exit code 2.
    g_name = std::filesystem::path(argv[0]).filename().string();
    const std::map<std::string, const char*> classes = {{"Acquisition", CVY7ProcessComm::kAcquisitionClass},
                                                        {"Analysis", CVY7ProcessComm::kAnalysisClass},
                                                        {"StudyDesk", CVY7ProcessComm::kStudyDeskClass}};
    const auto found = classes.find(g_name);
    if (found == classes.end())
        return 2;
    const char* delayText = std::getenv("LAUNCHER_STANDIN_EXIT_DELAY_MS");
    // atoi gives 0 for text that does not start with a number, which means the same as no delay.
    const int delay = delayText != nullptr ? std::atoi(delayText) : 0;
    const char* ignoreText = std::getenv("LAUNCHER_STANDIN_IGNORE_EXIT");
    // Only the exact text "1" turns this on; "true" or "01" does not.
    const bool ignoreExit = ignoreText != nullptr && std::string(ignoreText) == "1";

    QApplication app(argc, argv);
    QEL::UI::CQtMessageLoop loop;
    QLabel window(QString::fromStdString(g_name));
    window.resize(320, 200);
    const QEL::Win32::HWND hwnd =
        QEL::UI::CWidgetHandle::Attach(&window, loop,
                                       [&](QEL::Win32::HWND, QEL::Win32::UINT message, QEL::Win32::WPARAM,
                                           QEL::Win32::LPARAM lParam) -> QEL::Win32::LRESULT {
                                           // lParam points to a COPYDATASTRUCT only for this
                                           // message, so the test has to come before the cast.
                                           if (message != QEL::Win32::WM_COPYDATA)
                                               return 0;
                                           const auto* data =
                                               reinterpret_cast<const QEL::Win32::COPYDATASTRUCT*>(lParam);
                                           if (data->dwData == CVY7ProcessComm::PROCESS_COMM_RAISE) {
                                               Log("raise");
                                               window.showNormal();
                                               window.raise();
                                               window.activateWindow();
                                               return 1;
                                           }
                                           if (data->dwData == CVY7ProcessComm::PROCESS_COMM_EXIT) {
                                               Log("exit");
                                               // The request is logged before this test, so the log
                                               // shows that it arrived even when it is refused with
                                               // 0.
                                               if (ignoreExit)
                                                   return 0;
                                               // A timer rather than a wait here: the handler
                                               // answers 1 at once and the event loop keeps running
                                               // until the quit. With a delay of 500 the sender has
                                               // its answer about half a second before the loop
                                               // ends.
                                               QTimer::singleShot(delay, &app, &QCoreApplication::quit);
                                               return 1;
                                           }
                                           return 0;
                                       });
    QEL::VY7::Common::CVY7ProcessListener listener(found->second, hwnd);
    // Leaves with exit code 3 before the window is shown or "ready" is logged.
    if (listener.Start() != 1)
        return 3;
    window.show();
    // Written only after the listener has started, so whoever waits for this line does not send a
    // request too early.
    Log("ready");
    const int code = app.exec();
    // Stops listening while the window behind hwnd still exists; the locals are destroyed after
    // this.
    listener.Stop();
    return code;
}
