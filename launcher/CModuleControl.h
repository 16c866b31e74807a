#pragma once
// What "open", "close" and "exit all" do to the suite's programs, without a
// window. A program is the file of its name in the Launcher's folder; its
// processes are the ones CProcessFinder calls ours.
//
// Open never starts a second copy: a running program is asked to show and
// raise itself. Close asks every running copy to close (the inter-program
// exit request), waits a bounded time when a copy took the request (not at
// all when none did), and only for copies still running asks the user
// whether to end them; only on yes are they terminated (SIGTERM, then
// SIGKILL after a grace period).

#include "launcher/CModuleTable.h"
#include "launcher/launchercore_export.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace QEL::Win32 {
class CChildProcess;
}

namespace QEL::VY7::Launcher {

// The inter-program messages to the instances of a program that run in the
// given processes; each returns how many instances handled the message.
class CIModuleMessenger {
public:
    virtual ~CIModuleMessenger() = default;
    virtual int Raise(const std::string& windowClass, const std::vector<pid_t>& pids) = 0;
    virtual int Exit(const std::string& windowClass, const std::vector<pid_t>& pids) = 0;
};

// What the user is asked and told.
class CIModuleUser {
public:
    virtual ~CIModuleUser() = default;
    // Copies of `module` still run after the exit request: end them?
    virtual bool ConfirmTerminate(const ModuleInfo& module, std::size_t running) = 0;
    virtual void ReportError(const std::string& text) = 0;
};

enum class OpenResult { Raised, Started, Failed };

class LAUNCHERCORE_EXPORT CModuleControl {
public:
    static constexpr std::chrono::milliseconds kCloseWait{10000};
    static constexpr std::chrono::milliseconds kTerminateGrace{2000};

    CModuleControl(std::filesystem::path programDir, CIModuleMessenger& messenger, CIModuleUser& user);
    ~CModuleControl();
    CModuleControl(const CModuleControl&) = delete;
    CModuleControl& operator=(const CModuleControl&) = delete;

    std::filesystem::path ProgramPath(const ModuleInfo& module) const;
    // The program file exists as a regular, executable file.
    bool Exists(const ModuleInfo& module) const;
    std::vector<pid_t> Running(const ModuleInfo& module, std::string* error = nullptr);

    OpenResult Open(const ModuleInfo& module);
    // Returns how many copies still run afterwards.
    std::size_t Close(const ModuleInfo& module);
    // Closes the three programs in table order.
    void CloseAll();

    void SetCloseWait(std::chrono::milliseconds wait) { m_closeWait = wait; }
    void SetTerminateGrace(std::chrono::milliseconds grace) { m_grace = grace; }
    // Called while waiting, so the host's message loop keeps running.
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }
    // Told of each program started from here: a descriptor that becomes
    // readable when it ends, which the host now owns. The host watches it
    // and calls ReapStarted then, so no ended program stays a zombie.
    void SetEndWatch(std::function<void(int endDescriptor)> watch) { m_endWatch = std::move(watch); }
    // Collects the programs started from here that have ended; the log says
    // how each ended.
    void ReapStarted();

private:
    // Waits until none of `pids` is ours any more or `limit` passed; the
    // ones still running.
    std::vector<pid_t> WaitGone(const ModuleInfo& module, std::vector<pid_t> pids,
                                std::chrono::milliseconds limit);

    std::filesystem::path m_programDir;
    CIModuleMessenger& m_messenger;
    CIModuleUser& m_user;
    uid_t m_uid;
    std::chrono::milliseconds m_closeWait = kCloseWait;
    std::chrono::milliseconds m_grace = kTerminateGrace;
    std::function<void()> m_pump;
    std::function<void(int)> m_endWatch;
    // Programs started from here (with their file names), collected once they end.
    struct Started {
        const char* file;
        std::unique_ptr<QEL::Win32::CChildProcess> process;
    };
    std::vector<Started> m_started;
};

} // namespace QEL::VY7::Launcher
