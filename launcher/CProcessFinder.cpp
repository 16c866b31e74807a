/*
 * Finds, checks and signals processes by reading the proc folder afresh on each call. Find walks
 * the numeric folders and IsOurs looks at one pid; both make the program path canonical and leave
 * the decision to Matches. SignalIfOurs puts IsOurs between opening a pidfd and sending.
 */
#include "launcher/CProcessFinder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace QEL::VY7::Launcher {

namespace fs = std::filesystem;

namespace {

fs::path g_procRoot = "/proc";

// The exe links hold resolved paths, so a program reached through a symbolic link would never
// compare equal unresolved.
fs::path Canonical(const fs::path& program) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(program, error), error);
    return error ? program : resolved;
}

std::optional<uid_t> RealUid(const fs::path& processDir) {
    std::ifstream status(processDir / "status");
    std::string line;
    while (std::getline(status, line)) {
        // The line lists the real, effective, saved and file system ids; stoul stops after the
        // first, so "Uid: 1000 0 0 0" gives 1000.
        if (line.rfind("Uid:", 0) == 0) {
            try {
                return static_cast<uid_t>(std::stoul(line.substr(4)));
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

bool Matches(const fs::path& processDir, const fs::path& program, uid_t uid) {
    std::error_code error;
    const fs::path exe = fs::read_symlink(processDir / "exe", error);
    if (error || exe != program)
        return false; // gone, a zombie, another file, or a replaced one (" (deleted)")
    const std::optional<uid_t> owner = RealUid(processDir);
    return owner && *owner == uid;
}

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    // The same errno as from a kernel without the call, so SignalIfOurs needs one fallback for
    // both.
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

void CProcessFinder::SetProcRoot(const fs::path& root) {
    g_procRoot = root;
}

std::vector<pid_t> CProcessFinder::Find(const fs::path& program, uid_t uid, std::string* error) {
    std::vector<pid_t> pids;
    const fs::path target = Canonical(program);
    std::error_code listError;
    fs::directory_iterator entries(g_procRoot, listError);
    if (listError) {
        if (error != nullptr)
            *error = listError.message();
        return pids;
    }
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are processes; "self" and "meminfo" are skipped, and stol below
        // sees nothing but digits.
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (Matches(entry.path(), target, uid))
            pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    std::sort(pids.begin(), pids.end());
    // Callers such as Open take a non-empty text as failure, so success wipes whatever a reused
    // string held.
    if (error != nullptr)
        error->clear();
    return pids;
}

bool CProcessFinder::IsOurs(pid_t pid, const fs::path& program, uid_t uid) {
    return pid > 0 && Matches(g_procRoot / std::to_string(pid), Canonical(program), uid);
}

int CProcessFinder::OpenEndDescriptor(pid_t pid) {
    return pid > 0 ? PidfdOpen(pid) : -1;
}

bool CProcessFinder::SignalIfOurs(pid_t pid, int signal, const fs::path& program, uid_t uid) {
    const int pidfd = PidfdOpen(pid);
    // Only ENOSYS leads to a plain kill; another failure, such as a process already gone, returns
    // false with nothing sent.
    if (pidfd < 0) {
        // Without pidfds the check and the signal are as close as they get.
        return errno == ENOSYS && IsOurs(pid, program, uid) && ::kill(pid, signal) == 0;
    }
    bool sent = false;
    // The pidfd pins the process: if /proc still shows ours now, the signal
    // cannot reach a newcomer with the same pid.
    if (IsOurs(pid, program, uid)) {
#ifdef SYS_pidfd_send_signal
        sent = ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#else
        sent = ::kill(pid, signal) == 0;
#endif
    }
    ::close(pidfd);
    return sent;
}

} // namespace QEL::VY7::Launcher
