#pragma once
// Sending side of the inter-program messages: tells every running instance
// of another program of the suite to switch language or to drop its exit
// confirmation. Each instance listens with a CVY7ProcessListener under its
// main window's class name.
//
// Every operation waits until each instance has handled the message (or a
// time-out passes) and returns how many instances acted on it (an instance
// that ignores a code, or a language it does not have, is not counted). A program
// that is not running is no error (0). Called on the UI thread. Listeners of
// the sending process itself get the message directly, as SendMessage
// delivers it: a program never waits on itself.

#include "suitecommon/suitecommon_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CVY7ProcessComm {
public:
    static constexpr const char* kAcquisitionClass = "QEL_VY7_ACQUISITION";
    static constexpr const char* kAnalysisClass = "QEL_VY7_ANALYSIS";
    static constexpr const char* kStudyDeskClass = "QEL_VY7_STUDYDESK";
    static constexpr const char* kLauncherClass = "QEL_VY7_LAUNCHER";

    static constexpr unsigned PROCESS_COMM_EXIT = 1;
    static constexpr unsigned PROCESS_COMM_CHANGE_LANGUAGE = 2;
    // Show the main window (also from hidden or the tray) and bring it to the front.
    static constexpr unsigned PROCESS_COMM_RAISE = 3;

    // `language` is a UTF-8 name of 1 to 259 characters; a longer, empty or
    // malformed name is not sent (0).
    static int ChangeAcquisitionLanguage(const std::string& language);
    static int ChangeAnalysisLanguage(const std::string& language);
    static int ChangeStudyDeskLanguage(const std::string& language);
    static int ChangeLauncherLanguage(const std::string& language);

    static int EixtAcquisition();
    static int EixtAnalysis();
    static int EixtStudyDesk();
    // Acquisition, analysis and data manager, in this order; not the launcher.
    static int EixtAll();

    // Any window class (letters, digits and "_").
    static int ChangeLanguage(const std::string& windowClass, const std::string& language);
    static int EixtProcess(const std::string& windowClass);
    static int RaiseProcess(const std::string& windowClass);
    // Only to the instances that run in one of these processes (the kernel's
    // word for the listening process, not the socket's name).
    static int RaiseProcess(const std::string& windowClass, const std::vector<int>& pids);
    static int EixtProcess(const std::string& windowClass, const std::vector<int>& pids);

private:
    static int SendToAll(const std::string& windowClass, unsigned code, const std::string& payload,
                         const std::vector<int>* onlyPids = nullptr);
};

} // namespace QEL::VY7::Common
