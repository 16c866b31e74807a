#pragma once
// One child process started from a program path and an argument vector.
//
// Arguments reach the program exactly as given: no shell runs, nothing is
// split, quoted or expanded. A program name without a "/" is looked up in
// PATH. A child bound to its owner (the default) is killed when this object
// is destroyed and, by the kernel, when the owning process dies.

#include "platform/win32/win32_export.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace QEL::Win32 {

enum class ChildBinding { DiesWithOwner, Detached };

class WIN32_EXPORT CChildProcess {
public:
    CChildProcess() = default;
    // Kills a bound child that still runs; collects a child that has ended.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts `program` with `arguments` (argv[1] onwards) in `workingDirectory`
    // (empty: the current one). False when a child of this object still runs
    // or the program cannot be started (LastError gives the errno).
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workingDirectory = {},
               ChildBinding binding = ChildBinding::DiesWithOwner);

    bool IsRunning();

    // Waits until the child has ended or `timeout` has passed (negative: no
    // limit). True when it has ended (also when it had before the call).
    bool Wait(std::chrono::milliseconds timeout);

    // Ends the child at once (SIGKILL) and collects it. False when no child
    // was started.
    bool Kill();

    // The exit status once ended; 128 + signal number when a signal ended it;
    // -1 while it runs or when none was started.
    int ExitCode() const { return m_exitCode; }

    pid_t Pid() const { return m_pid; }
    int LastError() const { return m_lastError; }

private:
    // Collects the child when it has ended; true then.
    bool Reap(bool block);

    pid_t m_pid = -1;
    bool m_running = false;
    int m_exitCode = -1;
    int m_lastError = 0;
    ChildBinding m_binding = ChildBinding::DiesWithOwner;
};

} // namespace QEL::Win32
