#pragma once
// Every test program's aid for a wait that timed out: what each thread of a
// process was doing, from gdb (scripts/install-deps), written to standard
// error, so a hang reports itself instead of only its time-out.

#include <sys/types.h>

namespace QEL::Test {

// Prints every thread's stack of process `pid` (this process or another of
// this user) to standard error; false, with a line saying so, when gdb could
// not attach.
bool PrintThreadStacks(pid_t pid);

} // namespace QEL::Test
