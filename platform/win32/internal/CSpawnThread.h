#pragma once
// A thread that lives as long as the process and starts child processes.
//
// A child's death signal (PR_SET_PDEATHSIG) fires when the *thread* that
// forked it ends, not the process; forking on this thread ties children to
// the life of the process whichever thread asked for them.

#include <functional>
#include <sys/types.h>

namespace QEL::Win32 {

class CSpawnThread {
public:
    // Runs `forkChild` on the spawn thread and returns what it returned.
    static pid_t Run(const std::function<pid_t()>& forkChild);
};

} // namespace QEL::Win32
