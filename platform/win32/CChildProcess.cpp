/*
 * Starts a program by fork and exec, then tracks that one child until its exit status has been
 * collected. A close-on-exec pipe tells Start whether exec worked: the child writes its errno on
 * failure, and end of file means success. IsRunning, Wait, Kill and the destructor all go through
 * Reap, which alone calls waitpid and turns the status into m_exitCode. m_running means "not yet
 * collected", so it can stay true for a child that has already ended.
 */
#include "platform/win32/CChildProcess.h"

#include "platform/win32/internal/CSpawnThread.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace QEL::Win32 {

namespace {

// Async-signal-safe report of a failure in the forked child, then exit.
[[noreturn]] void FailInChild(int errorPipe) {
    // Read before write, which may set errno itself.
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

} // namespace

CChildProcess::~CChildProcess() {
    if (!m_running)
        return;
    if (m_binding == ChildBinding::DiesWithOwner)
        Kill();
    else
        Reap(false);
}

bool CChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingDirectory, ChildBinding binding) {
    // A previous child that has ended is collected here, so the object can be used again.
    if (m_running && !Reap(false)) {
        m_lastError = EBUSY;
        return false;
    }
    if (program.empty()) {
        m_lastError = ENOENT;
        return false;
    }
    // Everything the child needs is prepared here: after fork it may only make
    // async-signal-safe calls.
    std::vector<std::string> argvText;
    argvText.push_back(program.string());
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of argvText, so that vector must not change from here
    // until exec. Program "ls" with argument "-l" gives "ls", "-l", nullptr.
    for (auto& text : argvText)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const std::string programText = program.string();
    const std::string directoryText = workingDirectory.string();

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        m_lastError = errno;
        return false;
    }
    const pid_t ownerPid = ::getpid();
    const std::function<pid_t()> forkChild = [&]() -> pid_t {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        ::close(errorPipe[0]);
        // The kernel ties the death signal to the thread that forked, not to the whole process, so
        // it matters which thread runs this function.
        if (binding == ChildBinding::DiesWithOwner) {
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
                FailInChild(errorPipe[1]);
            if (::getppid() != ownerPid) // the owner died before the signal was armed
                ::_exit(127);
        }
        if (!directoryText.empty() && ::chdir(directoryText.c_str()) != 0)
            FailInChild(errorPipe[1]);
        ::execvp(programText.c_str(), argv.data());
        FailInChild(errorPipe[1]);
    };
    const pid_t pid = CSpawnThread::Run(forkChild);
    ::close(errorPipe[1]);
    if (pid < 0) {
        m_lastError = errno;
        ::close(errorPipe[0]);
        return false;
    }
    int childError = 0;
    ssize_t got;
    // End of file comes only once both write ends are closed: the parent's just above, the child's
    // by exec or exit.
    do {
        got = ::read(errorPipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    m_pid = pid;
    m_running = true;
    m_binding = binding;
    m_exitCode = -1;
    // The failed child is still a process to collect, so the fields are set first for Reap to work
    // on.
    if (got > 0) {
        // The pipe closes on a successful exec; data means exec or chdir failed.
        Reap(true);
        m_running = false;
        m_pid = -1;
        m_lastError = childError;
        return false;
    }
    m_lastError = 0;
    return true;
}

bool CChildProcess::IsRunning() {
    return m_running && !Reap(false);
}

bool CChildProcess::Wait(std::chrono::milliseconds timeout) {
    // The pid outlives the child, so this is true after a collected one and false when none was
    // started or the last start failed.
    if (!m_running)
        return m_pid > 0;
    if (timeout.count() < 0)
        return Reap(true);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    // Polls with pauses of 1, 2, 4, 8, 16 and then 20 ms, the last cut to the time left. A timeout
    // of 0 checks once and returns.
    while (!Reap(false)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}

bool CChildProcess::Kill() {
    if (m_pid <= 0)
        return false;
    // No signal goes to a collected child, since the system may have given its pid to another
    // process.
    if (m_running) {
        ::kill(m_pid, SIGKILL);
        Reap(true);
    }
    return true;
}

bool CChildProcess::Reap(bool block) {
    if (!m_running)
        return true;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    // Only WNOHANG yields 0: the child still runs. A child ended by SIGKILL (9) gets exit code 137
    // below.
    if (result == 0)
        return false;
    m_running = false;
    if (result < 0) // collected elsewhere; the status is lost
        m_exitCode = -1;
    else if (WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_exitCode = 128 + WTERMSIG(status);
    return true;
}

} // namespace QEL::Win32
