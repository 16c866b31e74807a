// The recorder simulator program against the client: over TCP on 127.0.0.1
// (the simulator connects to our listening port) and over a pseudo-terminal.
// Runs when VY7_RECORDER names the program (the CTest entry sets it).

#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/VY7Messages.h"
#include "comm/devproto/tests/TestLink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare environ; Spawn passes it on so that the simulator
// inherits the test's environment.
extern char** environ;

using namespace QEL::Comm::VY7;
using namespace QEL::Comm::VY7::Test;

namespace {

// A link whose Send writes to a file descriptor.
class CFdLink : public CTestLink {
public:
    // Returns 1 only when the whole frame went out, 0 as soon as a write fails. The loop is needed
    // because write may accept part of the buffer, and a frame cut short would upset the
    // recorder's parsing.
    int Send(const void* data, int length) override {
        CTestLink::Send(data, length);
        const auto* p = static_cast<const std::uint8_t*>(data);
        int at = 0;
        while (at < length) {
            const ssize_t n = write(fd, p + at, static_cast<size_t>(length - at));
            if (n <= 0)
                return 0;
            at += static_cast<int>(n);
        }
        return 1;
    }
    // Set by the test before OnConnected, which already sends. The test also closes it; the link
    // does not own it. With -1 every write fails.
    int fd = -1;
};

// The pointers in argv refer to the strings in args, which live until the call returns. args[0]
// must be a path, since posix_spawn does not search PATH. The caller has to reap the process; -1
// means it was not started.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// exitCode stays -1 until the process has been reaped; 128 stands for an end by signal. gaps
// counts breaks in the counter, not lost frames.
struct Result {
    int eeg = 0;
    int gaps = 0;
    int configs = 0;
    int checkFailures = 0;
    int exitCode = -1;
};

// Reads until the simulator closes the link or the time is up.
Result RunLink(CFdLink& link, pid_t pid) {
    COwnerWindow owner;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    Result result;
    // -1 accepts whatever counter comes first, so a link that joins in mid-stream does not begin
    // with a gap.
    int expected = -1;
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        if (m.message != WM_VY7_EEG_ECG_DATA24)
            return;
        const int counter = reinterpret_cast<const CVY7EEGECGData24*>(m.lParam)->GetCounter();
        if (expected >= 0 && counter != expected)
            ++result.gaps;
        // The counter has 16 bits, so 65535 is followed by 0. Taking the next value from the
        // received one makes a run of lost frames count as one gap.
        expected = (counter + 1) & 0xFFFF;
        ++result.eeg;
    };
    // Starts the request chain, so the descriptor, the window and the callback must all be in
    // place by now.
    link.OnConnected();
    std::vector<std::uint8_t> buffer(4096);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        // The 50 ms limit lets the loop notice the end of the process even when the link is
        // silent.
        pollfd p{link.fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = read(link.fd, buffer.data(), buffer.size());
            // 0 is the end of file on a socket; a pseudo-terminal master reports an error instead
            // once the other side is closed.
            if (n <= 0)
                break;
            link.Feed(buffer.data(), static_cast<int>(n));
            owner.Pump();
        }
        int status = 0;
        // WNOHANG keeps the loop going while the simulator runs. A process can be reaped only
        // once, so exitCode also records that this has happened.
        if (result.exitCode < 0 && waitpid(pid, &status, WNOHANG) == pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            // drain what is left, then stop
            while (poll(&p, 1, 100) > 0) {
                // Bytes written just before the exit can still sit in the socket or terminal
                // buffer; 100 ms without data counts as empty.
                const ssize_t n = read(link.fd, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                link.Feed(buffer.data(), static_cast<int>(n));
            }
            owner.Pump();
            break;
        }
    }
    // Reached when the loop ended by a closed link or by time, before the process was seen to end.
    if (result.exitCode < 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    result.configs = owner.Count(WM_VY7_GET_CHANNEL_CONFIG);
    result.checkFailures = owner.Count(WM_VY7_MSG_CHECK_FAIL);
    return result;
}

const char* Tool() {
    return std::getenv("VY7_RECORDER");
}

// A listening socket on a free loopback port, and the tool's --tcp target for it.
struct CListener {
    CListener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back
        // which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The steps run in order and stop at the first failure, which leaves target empty for the
        // test to check.
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(fd, 2) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~CListener() {
        if (fd >= 0)
            close(fd);
    }
    // Blocks until the recorder connects. A connection made earlier waits in the listen queue, so
    // Spawn may come first.
    int Accept() const { return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }

    int fd = -1;
    std::string target; // empty when the socket could not listen
};

} // namespace

TEST(VY7RecorderTool, StreamsOverTcpWithSplitsAndOneFlippedByte) {
    if (Tool() == nullptr)
        GTEST_SKIP() << "VY7_RECORDER not set";
    const CListener listener;
    ASSERT_FALSE(listener.target.empty());
    const pid_t pid = Spawn(
        {Tool(), "--tcp", listener.target, "--speed", "10", "--duration", "8", "--split", "--flip", "600"});
    ASSERT_GT(pid, 0);
    CFdLink link;
    link.fd = listener.Accept();
    ASSERT_GE(link.fd, 0);
    const Result result = RunLink(link, pid);
    close(link.fd);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.configs, 1);
    EXPECT_EQ(result.checkFailures, 1);
    // 250 frames a second for 8 seconds make 2000; one may be lost to the flipped byte.
    EXPECT_GE(result.eeg, 8 * 250 - 1);
    EXPECT_LE(result.gaps, 1); // the flipped frame may have been an EEG/ECG frame
}

TEST(VY7RecorderTool, StreamsOverAPseudoTerminal) {
    if (Tool() == nullptr)
        GTEST_SKIP() << "VY7_RECORDER not set";
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. grantpt and
    // unlockpt must succeed before the simulator can open the other side.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(master, &tio), 0);
    // Without raw mode the terminal would echo bytes and translate line ends and control
    // characters, which damages binary frames.
    cfmakeraw(&tio);
    ASSERT_EQ(tcsetattr(master, TCSANOW, &tio), 0);
    // Copied into a string, because ptsname returns a static buffer.
    const std::string device = ptsname(master);
    const pid_t pid =
        Spawn({Tool(), "--serial", device, "--speed", "10", "--duration", "4", "--garbage", "5"});
    ASSERT_GT(pid, 0);
    CFdLink link;
    link.fd = master;
    const Result result = RunLink(link, pid);
    close(master);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.configs, 1);
    EXPECT_EQ(result.checkFailures, 0);
    EXPECT_GE(result.eeg, 4 * 250 - 1);
    EXPECT_EQ(result.gaps, 0);
}

TEST(VY7RecorderTool, ReconnectsAfterADropAndStreamsOnTheNewLink) {
    if (Tool() == nullptr)
        GTEST_SKIP() << "VY7_RECORDER not set";
    // Stays open through the whole test, as the same process connects to it twice.
    const CListener listener;
    ASSERT_FALSE(listener.target.empty());
    const pid_t pid = Spawn({Tool(), "--tcp", listener.target, "--speed", "10", "--duration", "4",
                             "--disconnect-at", "1500", "--reconnect-after", "300"});
    ASSERT_GT(pid, 0);

    // The first link: the chain, some data, then the recorder's end of file.
    CFdLink first;
    first.fd = listener.Accept();
    ASSERT_GE(first.fd, 0);
    COwnerWindow owner;
    first.GetNotifier().SetHwnd(owner.Hwnd());
    first.OnConnected();
    std::vector<std::uint8_t> buffer(4096);
    bool closed = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         !closed && std::chrono::steady_clock::now() < end;) {
        pollfd p{first.fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = read(first.fd, buffer.data(), buffer.size());
        // The drop is expected to end this loop, and the process lives on, so it is not reaped
        // here but in RunLink.
        closed = n <= 0;
        if (n > 0)
            first.Feed(buffer.data(), static_cast<int>(n));
        owner.Pump();
    }
    close(first.fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(owner.Count(WM_VY7_GET_CHANNEL_CONFIG), 1);
    EXPECT_GT(owner.Count(WM_VY7_EEG_ECG_DATA24), 0);

    // The second link: read again, and it streams to the end of the duration.
    CFdLink second;
    second.fd = listener.Accept();
    ASSERT_GE(second.fd, 0);
    const Result result = RunLink(second, pid);
    close(second.fd);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.configs, 1);
    // The time without a link does not count as a gap, because RunLink starts afresh with the
    // first counter it sees.
    EXPECT_EQ(result.gaps, 0);
    EXPECT_GT(result.eeg, 0);
}
