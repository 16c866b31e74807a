#pragma once
// Finds the processes of one program file in /proc. A process counts only
// when its executable's full path (/proc/<pid>/exe) is exactly that file and
// it runs under the given user: a program of the same name elsewhere, or
// another user's, is never one of ours.

#include "launcher/launchercore_export.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace QEL::VY7::Launcher {

class LAUNCHERCORE_EXPORT CProcessFinder {
public:
    // The processes of `program` (made absolute and canonical) under `uid`,
    // in ascending pid order; nothing when /proc cannot be read, with the
    // system's reason in `error`.
    static std::vector<pid_t> Find(const std::filesystem::path& program, uid_t uid,
                                   std::string* error = nullptr);
    static bool IsOurs(pid_t pid, const std::filesystem::path& program, uid_t uid);

    // Sends `signal` to `pid` only while it is still ours; the check and the
    // signal go through one pidfd, so a reused pid is never hit.
    static bool SignalIfOurs(pid_t pid, int signal, const std::filesystem::path& program, uid_t uid);

    // A descriptor that becomes readable when `pid` has ended (a pidfd; the
    // caller closes it); -1 without pidfds or when `pid` is gone.
    static int OpenEndDescriptor(pid_t pid);

    // The proc folder (tests point it elsewhere only to make it fail).
    static void SetProcRoot(const std::filesystem::path& root);
};

} // namespace QEL::VY7::Launcher
