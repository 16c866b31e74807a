// The live recording loop at real time: CPU that acq-headless spends per
// second while vy7-recorder streams a J8 Pro night at 1x, against a plain TCP
// receiver that writes the same stream to a file, both in the same run and
// under the same load; and acq-headless's share of a core while nothing is
// connected. CPU (and the times the threads went to sleep, each one a wake)
// is read from /proc over a window of real time after the night started.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono;

// A child whose standard error comes back through `errorPipe` (or goes nowhere).
pid_t Spawn(const std::vector<std::string>& args, int* errorPipe) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int fds[2] = {-1, -1};
    if (errorPipe != nullptr && pipe(fds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0)
        close(fds[1]);
    if (errorPipe != nullptr)
        *errorPipe = fds[0];
    return pid;
}

// Reads the child's standard error until a line holds `text` (or it ends);
// `after`, when given, takes what followed `text` up to the line's end.
bool WaitFor(int fd, const std::string& text, std::string* after = nullptr) {
    std::string seen;
    char chunk[512];
    ssize_t n = 0;
    while ((n = read(fd, chunk, sizeof(chunk))) > 0) {
        seen.append(chunk, static_cast<std::size_t>(n));
        const std::size_t at = seen.find(text);
        if (at == std::string::npos)
            continue;
        const std::size_t end = seen.find('\n', at);
        if (after == nullptr)
            return true;
        if (end != std::string::npos) {
            *after = seen.substr(at + text.size(), end - at - text.size());
            return true;
        }
    }
    return false;
}

// User and system CPU of a process so far, in milliseconds.
double CpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0.0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Times the threads of a process went to sleep so far (voluntary context
// switches): the wakes its receive path costs.
long long Sleeps(pid_t pid) {
    long long sleeps = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                sleeps += std::stoll(line.substr(line.find(':') + 1));
    }
    return sleeps;
}

void End(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// The plain reference: accept one connection and write what comes to a file.
// It listens before it is forked, on a port the system picks (in `port`).
pid_t PlainReceiver(int& port, const std::string& file) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0)
            close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    const pid_t pid = fork();
    if (pid != 0) {
        close(listener);
        return pid;
    }
    const int peer = accept(listener, nullptr, nullptr);
    const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char block[65536];
    ssize_t n = 0;
    while ((n = read(peer, block, sizeof(block))) > 0)
        if (write(out, block, static_cast<std::size_t>(n)) != n)
            break;
    _exit(0);
}

void BM_LiveLoopAtRealTime(benchmark::State& state) {
    const int window = static_cast<int>(state.range(0));
    char folder[] = "/tmp/live-loop-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string dir = folder;
    const std::string stream = std::to_string(window + 20);
    for (auto _ : state) {
        // acq-headless idle, then recording a night at 1x, on the port it says it took.
        int acqErrors = -1;
        const pid_t acq = Spawn({ACQ_HEADLESS, "--out", dir + "/root", "--model", "j8pro", "--recorder-port",
                                 "0", "--idle-exit", "60000", "--start-timeout", "600000"},
                                &acqErrors);
        std::string told;
        if (acq <= 0 || !WaitFor(acqErrors, "listening on recorder port ", &told) ||
            std::atoi(told.c_str()) <= 0) {
            End(acq);
            state.SkipWithError("acq-headless did not listen");
            break;
        }
        const int port = std::atoi(told.c_str());
        const double idleStart = CpuMs(acq);
        std::this_thread::sleep_for(seconds(window));
        const double idleMs = CpuMs(acq) - idleStart;

        const pid_t recorder = Spawn({VY7_RECORDER, "--model", "j8pro", "--speed", "1", "--duration", stream,
                                      "--tcp", "127.0.0.1:" + std::to_string(port)},
                                     nullptr);
        // The reference hears the same recorder, streaming at once.
        int plainPort = 0;
        const pid_t plain = PlainReceiver(plainPort, dir + "/plain.bin");
        if (plain <= 0) {
            End(recorder);
            End(acq);
            close(acqErrors);
            state.SkipWithError("no plain receiver");
            break;
        }
        const pid_t plainRecorder =
            Spawn({VY7_RECORDER, "--model", "j8pro", "--speed", "1", "--duration", stream, "--streaming",
                   "--tcp", "127.0.0.1:" + std::to_string(plainPort)},
                  nullptr);
        if (!WaitFor(acqErrors, "recording started")) {
            End(recorder);
            End(plainRecorder);
            End(plain);
            End(acq);
            state.SkipWithError("no night started");
            break;
        }
        std::this_thread::sleep_for(seconds(2)); // past the start of the night
        const double acqStart = CpuMs(acq);
        const double plainStart = CpuMs(plain);
        const long long acqSleeps = Sleeps(acq);
        const long long plainSleeps = Sleeps(plain);
        const auto begun = steady_clock::now();
        std::this_thread::sleep_for(seconds(window));
        const double elapsed = duration<double>(steady_clock::now() - begun).count();
        const double acqMs = CpuMs(acq) - acqStart;
        const double plainMs = CpuMs(plain) - plainStart;
        const double acqWakes = static_cast<double>(Sleeps(acq) - acqSleeps) / elapsed;
        const double plainWakes = static_cast<double>(Sleeps(plain) - plainSleeps) / elapsed;
        End(recorder);
        End(plainRecorder);
        End(plain);
        End(acq);
        close(acqErrors);
        state.SetIterationTime(elapsed);
        state.counters["acq_cpu_ms_per_s"] = acqMs / elapsed;
        state.counters["plain_cpu_ms_per_s"] = plainMs / elapsed;
        state.counters["ratio"] = plainMs > 0.0 ? acqMs / plainMs : 0.0;
        state.counters["idle_core_percent"] = idleMs / (window * 1000.0) * 100.0;
        state.counters["acq_wakes_per_s"] = acqWakes;
        state.counters["plain_wakes_per_s"] = plainWakes;
        std::printf(
            "live loop at 1x: acq-headless %.1f ms CPU per s, plain receiver %.1f ms per s, ratio %.2f "
            "(wakes per s: %.0f against %.0f); idle %.2f %% of a core\n",
            acqMs / elapsed, plainMs / elapsed, plainMs > 0.0 ? acqMs / plainMs : 0.0, acqWakes, plainWakes,
            idleMs / (window * 1000.0) * 100.0);
    }
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}

BENCHMARK(BM_LiveLoopAtRealTime)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
