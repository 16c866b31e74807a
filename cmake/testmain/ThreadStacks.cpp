#include "cmake/testmain/ThreadStacks.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace QEL::Test {

bool PrintThreadStacks(pid_t pid) {
    std::fflush(stderr);
    // Where the kernel lets only a parent trace, a process may still let its
    // own stacks be read by the gdb it starts.
    if (pid == ::getpid())
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // gdb ends with 0 also when it could not attach: its stacks are looked for.
    const std::string command =
        "gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt' 2>/dev/null";
    bool stacks = false;
    if (FILE* gdb = ::popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, gdb) != nullptr) {
            std::fputs(line, stderr);
            stacks = stacks || std::string(line).starts_with("Thread ");
        }
        ::pclose(gdb);
    }
    if (!stacks)
        std::fprintf(stderr, "(no stacks of process %d: gdb could not attach)\n", static_cast<int>(pid));
    std::fflush(stderr);
    return stacks;
}

} // namespace QEL::Test
