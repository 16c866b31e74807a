// The rq-recorder program against the RQ clients over a pseudo-terminal: the
// program opens the slave side, the client talks on the master side. Runs
// when RQ_RECORDER names the program (the CTest entry sets it).

#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/devproto/rq/tests/RQTestLink.h"
#include "tools/src/rq-recorder/CRqMemoryImage.h"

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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

using namespace QEL::Comm;
using namespace QEL::Comm::RQ::Test;
using namespace QEL::Tools::RqSim;

namespace {

// Null when the variable is not set. Each test checks this first, since the result is later turned
// into a std::string, which must not be given null.
const char* Tool() {
    return std::getenv("RQ_RECORDER");
}

// A link whose Send writes to a descriptor (a pseudo-terminal's master side, a socket).
template <class X>
class CFdLink : public CRQTestLink<X> {
public:
    // Hands the frame to the test link as well, then writes it out. One write may take only part
    // of the frame, so the loop goes on from where it stopped. Returns 1 once everything is
    // written, and 0 as soon as a write fails or takes nothing.
    int Send(const void* data, int length) override {
        CRQTestLink<X>::Send(data, length);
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
    // Reads and hands on what arrives until `done` or the time is up.
    bool RunUntil(const std::function<bool()>& done, COwnerWindow& owner, std::chrono::seconds within) {
        // The steady clock is not moved by changes of the system time, so the limit holds.
        const auto end = std::chrono::steady_clock::now() + within;
        std::uint8_t buffer[4096];
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Waits at most 20 ms, so that the time limit is checked and messages are pumped even
            // while the tool sends nothing.
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN) != 0) {
                const ssize_t n = read(fd, buffer, sizeof(buffer));
                if (n > 0)
                    this->Feed(Bytes(buffer, buffer + n));
            }
            // Many conditions count messages, and those posted by Feed are counted only after
            // pumping. This must come before `done` is asked again.
            owner.Pump();
        }
        return true;
    }
    // Not owned: the link never closes it. The test sets it before connecting and closes it
    // through Finish.
    int fd = -1;
};

// The slave's name is filled in only when opening, granting and unlocking have worked, so an empty
// name tells the tests that there is no terminal.
struct Pty {
    Pty() {
        // O_NOCTTY keeps it from becoming the test's controlling terminal. O_CLOEXEC keeps the
        // master out of the spawned tool, which would otherwise hold it open itself and never see
        // it close.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            termios tio{};
            tcgetattr(master, &tio);
            // Raw mode turns off echo, line editing and newline translation, any of which would
            // alter or repeat the binary frames.
            cfmakeraw(&tio);
            tcsetattr(master, TCSANOW, &tio);
            // ptsname returns a buffer that its next call may overwrite, so the name is copied.
            slave = ptsname(master);
        }
    }
    ~Pty() {
        if (master >= 0)
            close(master);
    }
    // Set back to -1 by a test once Finish has closed it, so that the destructor does not close
    // the number a second time.
    int master = -1;
    std::string slave;
};

// Starts the tool with its standard output in `out`.
pid_t Spawn(std::vector<std::string> args, const std::string& out) {
    // The pointers lead into `args`, which is taken by value and so stays alive and writable until
    // the tool is started.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The argument list must end with a null pointer; its length is passed nowhere else.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as descriptor 1, so the test's own output is untouched. An old file of
    // that name is emptied.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn returns an error number and not -1, so anything but 0 is a failure. It does not
    // search PATH: the tool must be named by a path.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Closing has to come before waiting, or both sides would wait for each other. The caller must not
// use the descriptor afterwards.
int Finish(pid_t pid, int master) {
    close(master); // the tool sees the link close and ends
    int status = 0;
    waitpid(pid, &status, 0);
    // A tool ended by a signal gives -1, which cannot be mistaken for an exit code of 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until the tool has opened its side.
void AwaitSlave(int master) {
    // Up to 200 polls of at most 10 ms, so about two seconds at the longest. Running out is not
    // reported; the test then goes on and meets its own time limit.
    for (int i = 0; i < 200; ++i) {
        pollfd p{master, POLLOUT, 0};
        if (poll(&p, 1, 10) > 0 && (p.revents & POLLHUP) == 0)
            return;
    }
}

// A listening socket on 127.0.0.1 for the tool to connect to.
struct Listener {
    // The port is left at 0, so the system picks a free one and getsockname tells which. `target`
    // stays empty if a step fails. Listening starts here, before the tool is spawned, so its
    // connection can wait in the queue until Accept.
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(fd, 1) == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~Listener() {
        if (fd >= 0)
            close(fd);
    }
    // Gives up after 10 seconds with -1, so a tool that never connects fails the test and does not
    // hang it.
    int Accept() const {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 10000) > 0 ? accept4(fd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    }
    int fd = -1;
    std::string target;
};

} // namespace

TEST(RQRecorderTool, AnRQ600RecorderOverTcp) {
    if (Tool() == nullptr)
        GTEST_SKIP() << "RQ_RECORDER not set";
    const Listener listener;
    ASSERT_FALSE(listener.target.empty());
    const std::string out =
        std::filesystem::temp_directory_path() / ("rq600-tcp-" + std::to_string(getpid()));
    // Replies are counted from 0: the flag is reply 0, so fault 1 hits the patient sector.
    const pid_t pid =
        Spawn({Tool(), "--model", "rq600", "--tcp", listener.target, "--wrong-check", "1"}, out);
    ASSERT_GT(pid, 0);
    const int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    COwnerWindow owner;
    CFdLink<RQ600::CRQ600Client> link;
    link.fd = fd;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    link.OnConnected();
    // The patient reply fails its check: the chain waits there.
    EXPECT_TRUE(link.RunUntil([&] { return owner.Count(RQ600::WM_RQ600_MSG_CHECK_FAIL) == 1; }, owner,
                              std::chrono::seconds(120)));
    EXPECT_NE(link.GetFlag(), nullptr);
    EXPECT_EQ(link.GetPatientInfo(), nullptr);
    // Closes the accepted connection; the tool is expected to treat that as a normal end.
    EXPECT_EQ(Finish(pid, fd), 0);
    std::filesystem::remove(out);
}

TEST(RQRecorderTool, AnRQ600RecorderWithGarbageOverAPseudoTerminal) {
    if (Tool() == nullptr)
        GTEST_SKIP() << "RQ_RECORDER not set";
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    const std::string out =
        std::filesystem::temp_directory_path() / ("rq600-tool-" + std::to_string(getpid()));
    const pid_t pid = Spawn({Tool(), "--model", "rq600", "--serial", pty.slave, "--garbage", "4"}, out);
    ASSERT_GT(pid, 0);
    AwaitSlave(pty.master);
    COwnerWindow owner;
    CFdLink<RQ600::CRQ600Client> link;
    link.fd = pty.master;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    link.OnConnected();
    int count = 0;
    // The condition also fills `count`, so the value checked below belongs to the call that found
    // the index.
    EXPECT_TRUE(
        link.RunUntil([&] { return link.GetIndex(count) != nullptr; }, owner, std::chrono::seconds(120)));
    EXPECT_EQ(count, 3);
    link.DownloadDetailed(5);
    int length = 0;
    // One message for each of the five sectors read.
    EXPECT_TRUE(link.RunUntil([&] { return owner.Count(RQ600::WM_RQ600_GET_DETAILED) == 5; }, owner,
                              std::chrono::seconds(120)));
    const unsigned char* data = link.GetDetailed(length);
    const RqImage image = MakeRq600Image(DefaultRq600Records());
    // Serial 5: 12 bytes/s for 200 s from 16384 behind a 48-byte head, sectors 32 to 36.
    ASSERT_NE(data, nullptr);
    // The client keeps whole sectors: 5 * 512 - 48 = 2512 bytes, of which the record itself takes
    // 12 * 200 = 2400.
    EXPECT_EQ(Bytes(data, data + length), image.Read(16384 + 48, 5 * 512 - 48));
    EXPECT_EQ(Finish(pid, pty.master), 0);
    // Finish has closed it. The number may be in use again for something else by the time the
    // destructor runs.
    pty.master = -1;
    // Read only after the tool has ended, when its output is complete.
    const std::string printed = ReadFile(out);
    std::filesystem::remove(out);
    EXPECT_NE(printed.find("received 0x0106: A5 01 02 00 06 FC 01 AB 55"), std::string::npos) << printed;
}

TEST(RQRecorderTool, AnRQ1000RecorderWithOverLongTextsOverAPseudoTerminal) {
    if (Tool() == nullptr)
        GTEST_SKIP() << "RQ_RECORDER not set";
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    const std::string out =
        std::filesystem::temp_directory_path() / ("rq1000-tool-" + std::to_string(getpid()));
    const pid_t pid = Spawn(
        {Tool(), "--model", "rq1000", "--serial", pty.slave, "--password", "TOOLPASS77", "--long-text"}, out);
    ASSERT_GT(pid, 0);
    AwaitSlave(pty.master);
    COwnerWindow owner;
    CFdLink<RQ1000::CRQ1000Client> link;
    link.fd = pty.master;
    // Must equal the tool's --password and be set before connecting, since the password opens the
    // chain.
    link.SetPassword("TOOLPASS77");
    link.GetNotifier().SetHwnd(owner.Hwnd());
    link.OnConnected();
    EXPECT_TRUE(link.RunUntil(
        [&] {
            // The block can be there before its message has been pumped, so the count is awaited
            // too. Otherwise the loop could stop one round early.
            return link.GetPatientInfo() != nullptr && link.GetState() == 6 &&
                   owner.Count(RQ1000::WM_RQ1000_GET_PATIENT_INFO) == 1;
        },
        owner, std::chrono::seconds(120)));
    // The long serial number is cut to 127 characters, which leaves room for the terminator in
    // 128.
    EXPECT_EQ(std::wstring(link.GetSN()), std::wstring(127, L'S'));
    link.DownloadData();
    // Thirteen blocks of data and the end block.
    EXPECT_TRUE(link.RunUntil([&] { return owner.Count(RQ1000::WM_RQ1000_GET_DATA) == 14; }, owner,
                              std::chrono::seconds(120)));
    int length = 0;
    const unsigned char* data = link.GetData(length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, data + length), MakeRq1000Image({}).Read(0x1000, 1300));
    EXPECT_EQ(Finish(pid, pty.master), 0);
    pty.master = -1;
    std::filesystem::remove(out);
}
