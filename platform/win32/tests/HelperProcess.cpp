#include "platform/win32/tests/HelperProcess.h"

#include "platform/win32/CChildProcess.h"
#include "platform/win32/CSharedMemory.h"
#include "platform/win32/CSingleInstanceLock.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace QEL::Win32::TestHelper {
namespace {

std::vector<std::string> CommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        const auto end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// owner <file>: starts a bound /bin/sleep, writes its pid to <file> and dies
// by SIGKILL, so no destructor of ours runs.
[[noreturn]] void RunOwner(const std::string& pidFile) {
    static CChildProcess child; // never destroyed: the owner is killed first
    if (!child.Start("/bin/sleep", {"30"}))
        ::_exit(2);
    {
        std::ofstream out(pidFile);
        out << child.Pid();
    }
    ::raise(SIGKILL);
    ::_exit(3);
}

// lock <name>: exit 0 when the lock could be taken, 1 when not.
[[noreturn]] void RunLock(const std::string& name) {
    CSingleInstanceLock lock(name);
    ::_exit(lock.Acquire() ? 0 : 1);
}

// shm <name>: expects "ping" at the start of the object and answers "pong".
[[noreturn]] void RunSharedMemory(const std::string& name) {
    CSharedMemory memory;
    if (!memory.Open(name) || memory.Size() < 4 || std::memcmp(memory.Data(), "ping", 4) != 0)
        ::_exit(1);
    std::memcpy(memory.Data(), "pong", 4);
    memory.Close();
    ::_exit(0);
}

[[maybe_unused]] const bool kHelperRan = [] {
    const auto args = CommandLine();
    if (args.size() < 4 || args[1] != kFlag)
        return false;
    if (args[2] == "owner")
        RunOwner(args[3]);
    if (args[2] == "lock")
        RunLock(args[3]);
    if (args[2] == "shm")
        RunSharedMemory(args[3]);
    ::_exit(4);
}();

} // namespace
} // namespace QEL::Win32::TestHelper
