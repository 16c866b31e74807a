/*
 * Opens and closes the suite's programs by looking at the live process list on each request
 * instead of keeping its own idea of what runs. Running collects ended children and then asks
 * CProcessFinder for pids; Open and Close both start from it and give up when the listing fails.
 * Close passes a shrinking pid list through WaitGone after each stage: request, SIGTERM, SIGKILL.
 * What m_started remembers serves to collect and log ended children, not to decide what runs.
 */
#include "launcher/CModuleControl.h"

#include "launcher/CProcessFinder.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CChildProcess.h"

#include <csignal>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace QEL::VY7::Launcher {

namespace fs = std::filesystem;
using QEL::Win32::CChildProcess;

// The messenger and the user are kept as references and must outlive this object. The real user id
// is taken to match the real id CProcessFinder reads from a process.
CModuleControl::CModuleControl(fs::path programDir, CIModuleMessenger& messenger, CIModuleUser& user)
    : m_programDir(std::move(programDir)), m_messenger(messenger), m_user(user), m_uid(::getuid()) {}

// Defined here because the header only forward-declares CChildProcess, and destroying the
// unique_ptrs in m_started needs the complete type.
CModuleControl::~CModuleControl() = default;

fs::path CModuleControl::ProgramPath(const ModuleInfo& module) const {
    return m_programDir / module.file;
}

bool CModuleControl::Exists(const ModuleInfo& module) const {
    const fs::path path = ProgramPath(module);
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

void CModuleControl::ReapStarted() {
    std::erase_if(m_started, [](const Started& started) {
        if (started.process->IsRunning())
            return false;
        // Status and pid are read now, because returning true lets erase_if destroy the record.
        const int code = started.process->ExitCode();
        if (code == 0)
            QEL_LOG_INFO("Launcher: %s (pid %d) ended", started.file,
                         static_cast<int>(started.process->Pid()));
        else
            QEL_LOG_WARN("Launcher: %s (pid %d) ended with status %d", started.file,
                         static_cast<int>(started.process->Pid()), code);
        return true;
    });
}

std::vector<pid_t> CModuleControl::Running(const ModuleInfo& module, std::string* error) {
    ReapStarted();
    return CProcessFinder::Find(ProgramPath(module), m_uid, error);
}

OpenResult CModuleControl::Open(const ModuleInfo& module) {
    std::string error;
    const std::vector<pid_t> running = Running(module, &error);
    // An empty list alone could also mean that the listing failed, and starting then might make a
    // second copy.
    if (!error.empty()) {
        m_user.ReportError("create snap error: " + error);
        return OpenResult::Failed;
    }
    if (!running.empty()) {
        // Never a second copy, even when the running one does not answer.
        if (m_messenger.Raise(module.windowClass, running) == 0)
            QEL_LOG_WARN("Launcher: %s runs (pid %d) but did not answer the raise request", module.file,
                         static_cast<int>(running.front()));
        return OpenResult::Raised;
    }
    auto child = std::make_unique<CChildProcess>();
    if (!child->Start(ProgramPath(module), {}, {}, QEL::Win32::ChildBinding::Detached)) {
        const std::string reason = std::strerror(child->LastError());
        QEL_LOG_ERROR("Launcher: cannot start %s: %s", ProgramPath(module).c_str(), reason.c_str());
        m_user.ReportError("CreateProcess failed: " + reason);
        return OpenResult::Failed;
    }
    QEL_LOG_INFO("Launcher: started %s (pid %d)", module.file, static_cast<int>(child->Pid()));
    if (m_endWatch) {
        // Not yet collected, the child keeps its pid: the descriptor is its own.
        const int end = CProcessFinder::OpenEndDescriptor(child->Pid());
        if (end >= 0)
            m_endWatch(end);
        else
            QEL_LOG_WARN("Launcher: %s (pid %d) is collected only at the next open or close", module.file,
                         static_cast<int>(child->Pid()));
    }
    // The move comes last because the lines above still use child. The record keeps the file
    // pointer, not a copy; the module table's names are string literals and outlive it.
    m_started.push_back({module.file, std::move(child)});
    return OpenResult::Started;
}

std::vector<pid_t> CModuleControl::WaitGone(const ModuleInfo& module, std::vector<pid_t> pids,
                                            std::chrono::milliseconds limit) {
    // The deadline is tested after a check, so a limit of 0 still drops the ended pids once and
    // returns without pumping or sleeping. Copies started meanwhile are not added.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        ReapStarted();
        std::erase_if(pids,
                      [&](pid_t pid) { return !CProcessFinder::IsOurs(pid, ProgramPath(module), m_uid); });
        if (pids.empty() || std::chrono::steady_clock::now() >= deadline)
            return pids;
        if (m_pump)
            m_pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::size_t CModuleControl::Close(const ModuleInfo& module) {
    std::string error;
    std::vector<pid_t> running = Running(module, &error);
    if (!error.empty()) {
        m_user.ReportError("create snap error: " + error);
        return 0;
    }
    if (running.empty())
        return 0;
    // Only our copies are asked: a program of the same name elsewhere is not ours.
    // Each copy answers whether it took the request; when none did there is
    // nothing to wait for.
    const int asked = m_messenger.Exit(module.windowClass, running);
    QEL_LOG_INFO("Launcher: %d of %zu running %s took the close request", asked, running.size(), module.file);
    // One yes is enough for the full wait: with 2 running and 1 asked, both are watched for up to
    // m_closeWait, 10 s by default.
    running = WaitGone(module, std::move(running), asked > 0 ? m_closeWait : std::chrono::milliseconds(0));
    if (running.empty())
        return 0;
    if (!m_user.ConfirmTerminate(module, running.size())) {
        QEL_LOG_INFO("Launcher: %zu %s left running on the user's word", running.size(), module.file);
        return running.size();
    }
    // The question may have stood open for long, so each signal checks again that the pid is still
    // ours.
    for (pid_t pid : running)
        CProcessFinder::SignalIfOurs(pid, SIGTERM, ProgramPath(module), m_uid);
    running = WaitGone(module, std::move(running), m_grace);
    for (pid_t pid : running) {
        QEL_LOG_WARN("Launcher: %s (pid %d) ignored SIGTERM; killing it", module.file, static_cast<int>(pid));
        CProcessFinder::SignalIfOurs(pid, SIGKILL, ProgramPath(module), m_uid);
    }
    return WaitGone(module, std::move(running), m_grace).size();
}

// Each Close, with its waits and its question, ends before the next begins, and a no for one
// program does not stop the loop.
void CModuleControl::CloseAll() {
    for (const ModuleInfo& module : Modules())
        Close(module);
}

} // namespace QEL::VY7::Launcher
