/*
 * Starts a program with its standard output on a pipe, reads the pipe until the program closes it,
 * then waits for the exit. The parent drops its own write end before reading, as the pipe would
 * otherwise never end. It waits only after reading, as a program blocked on a full pipe would
 * never exit.
 */
#include "foundation/utility/internal/CProgramOutput.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QEL::Util {

namespace {

int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A program ended by a signal gets the code a shell would give it: SIGKILL is 9, so 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

int CProgramOutput::Run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        std::string& output, int& exitCode) {
    output.clear();
    exitCode = -1;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return 0;

    const std::string programText = program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programText.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Both pipe ends are close-on-exec, but the copy made here is not, so the program keeps its
    // output and no other end of the pipe.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, programText.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return 0;
    }

    bool tooLong = false;
    char block[16384];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (output.size() + static_cast<std::size_t>(got) > kMaxOutputBytes) {
            tooLong = true;
            ::kill(pid, SIGKILL);
            break;
        }
        output.append(block, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    // Waited for after a kill as well, so that no zombie is left.
    exitCode = WaitForExit(pid);
    if (tooLong) {
        output.clear();
        return 0;
    }
    return 1;
}

} // namespace QEL::Util
