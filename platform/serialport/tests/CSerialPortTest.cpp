/*
 * Exercises the serial port against pseudo-terminals, with the test playing the device on the
 * master side. CCollectingPort gathers what the watch thread reads and lets a test wait for a
 * number of bytes. The cases cover traffic both ways, the line speed, refused and busy devices,
 * stalled and long writes, and closing from inside a callback. The long time limits only bound a
 * failing run, as the waits end once their condition holds.
 */
#include "platform/serialport/CSerialPort.h"
#include "platform/serialport/tests/PtyPair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QEL::SerialPort;
using QEL::SerialPort::Test::PtyPair;
using namespace std::chrono_literals;

namespace {

LineSettings Line230400() {
    LineSettings line;
    line.baudRate = 230400;
    return line;
}

class CCollectingPort : public CSerialPort {
public:
    // Closing in the base destructor would be too late: m_mutex and m_received are gone by then,
    // and a callback could still be using them.
    ~CCollectingPort() override { ClosePort(); }
    // Returns everything received so far, also when the time runs out, so the caller has to check
    // the content.
    std::vector<unsigned char> WaitFor(size_t count, std::chrono::milliseconds within) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived.wait_for(lock, within, [&] { return m_received.size() >= count; });
        return m_received;
    }
    std::atomic<bool> closeInCallback{false};

protected:
    void OnPortData() override {
        unsigned char buffer[512];
        const int n = Read(buffer, sizeof(buffer));
        {
            // The lock covers the insert only, so ClosePort below runs without it and a waiting
            // test can go on.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.insert(m_received.end(), buffer, buffer + n);
        }
        m_arrived.notify_all();
        if (closeInCallback.load())
            ClosePort();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<unsigned char> m_received;
};

} // namespace

TEST(SerialPort, CarriesBytesBothWaysOnAPseudoTerminal) {
    PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    CCollectingPort port;
    ASSERT_EQ(port.Open(pty.slave, Line230400()), 1);
    EXPECT_EQ(port.IsOpen(), 1);

    const std::string in = "from the device";
    ASSERT_EQ(write(pty.master, in.data(), in.size()), static_cast<ssize_t>(in.size()));
    const auto got = port.WaitFor(in.size(), 60s);
    EXPECT_EQ(std::string(got.begin(), got.end()), in);

    const std::string out = "to the device";
    EXPECT_EQ(port.Write(out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
    EXPECT_EQ(pty.Read(out.size(), 60s), out);

    port.ClosePort();
    EXPECT_EQ(port.IsOpen(), 0);
    EXPECT_EQ(port.Write(out.data(), 3), 0);
}

TEST(SerialPort, SetsTheRequestedSpeed) {
    // A pseudo-terminal keeps the speed but not the character format bits, so
    // only the speed can be read back here.
    PtyPair pty;
    CCollectingPort port;
    LineSettings line = Line230400();
    line.parity = PARITY_EVEN;
    line.stopBits = STOPBITS_TWO;
    ASSERT_EQ(port.Open(pty.slave, line), 1);
    termios tio{};
    // On Linux a termios call on the master shows the slave's settings, so the speed can be read
    // without a second open of the slave, which is held exclusively.
    ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B230400));
}

TEST(SerialPort, RefusesWhatItCannotOpen) {
    PtyPair pty;
    struct Case {
        const char* what;
        std::string device;
        LineSettings line;
    };
    LineSettings nineBits = Line230400();
    nineBits.byteSize = 9;
    LineSettings oneAndHalf = Line230400();
    oneAndHalf.stopBits = STOPBITS_ONE_HALF;
    LineSettings oddRate = Line230400();
    oddRate.baudRate = 12345;
    LineSettings badParity = Line230400();
    badParity.parity = 9;
    // The first name is 5 + 122 = 127 characters long, the shortest length that is refused.
    const std::vector<Case> cases = {
        {"name of 127 characters", "/dev/" + std::string(122, 'x'), Line230400()},
        {"missing device", "/dev/ttyNoSuchPort", Line230400()},
        {"not a terminal", "/dev/null", Line230400()},
        {"nine data bits", pty.slave, nineBits},
        {"one and a half stop bits", pty.slave, oneAndHalf},
        {"unknown baud rate", pty.slave, oddRate},
        {"unknown parity", pty.slave, badParity},
    };
    for (const Case& c : cases) {
        CCollectingPort port;
        EXPECT_EQ(port.Open(c.device, c.line), 0) << c.what;
        EXPECT_EQ(port.IsOpen(), 0) << c.what;
    }
    // The refused lines had already claimed the terminal exclusively before their settings were
    // turned down, so for an ordinary user this open also shows that the descriptor was closed
    // again.
    CCollectingPort port;
    EXPECT_EQ(port.Open(pty.slave, Line230400()), 1) << "a refused line leaves the device free";
}

TEST(SerialPort, ABusyPortIsRefused) {
    PtyPair pty;
    // 0: the second open is refused; 1: the port opened twice; 2: the first open failed.
    const auto opens = [&pty] {
        CCollectingPort first;
        if (first.Open(pty.slave, Line230400()) != 1)
            return 2;
        // The first port is still in scope and open here, which is what makes the second open a
        // conflict.
        CCollectingPort second;
        return second.Open(pty.slave, Line230400()) == 0 ? 0 : 1;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(opens(), 0);
        return;
    }
    // Root opens exclusive terminals anyway: run as root, both opens are made
    // by another user, whose terminal it is.
    constexpr uid_t kNobody = 65534;
    // Has to happen before the child gives up root, or it could not open the slave.
    ASSERT_EQ(::chown(pty.slave.c_str(), kNobody, kNobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither returns into the test runner nor runs its exit
    // handlers; its result travels back as the exit status.
    if (child == 0) {
        // Groups and group id go first, because after setuid the process no longer has the right
        // to change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        ::_exit(opens());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened twice, 2: the first open failed, 3: no other user";
}

TEST(SerialPort, AWriteThatMakesNoProgressReportsWhatWentOut) {
    PtyPair pty;
    CCollectingPort port;
    ASSERT_EQ(port.Open(pty.slave, Line230400()), 1);
    // Well below the default of two seconds, to keep the test short.
    port.SetWriteStallTimeout(100ms);
    // Nobody reads the master, so the terminal's queue fills up.
    std::vector<unsigned char> block(1 << 20, 0x5A);
    const int written = port.Write(block.data(), static_cast<int>(block.size()));
    // Some bytes fit into the queue before it fills, so the count must lie strictly between zero
    // and the 1048576 bytes offered.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(block.size()));
}

TEST(SerialPort, ALongWriteCompletesWhileTheFarEndReads) {
    PtyPair pty;
    CCollectingPort port;
    ASSERT_EQ(port.Open(pty.slave, Line230400()), 1);
    std::vector<unsigned char> block(200000);
    // i * 7 alone repeats every 256 bytes; the i / 251 term shifts the pattern, so byte 256 is 1
    // where byte 0 is 0. A lost or doubled stretch then shows up in the comparison.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 7 + i / 251);
    std::string got;
    // Must read while Write runs, since the block is larger than the queue. got is touched here
    // again only after the join.
    std::thread reader([&] { got = pty.Read(block.size(), 60s); });
    EXPECT_EQ(port.Write(block.data(), static_cast<int>(block.size())), static_cast<int>(block.size()));
    reader.join();
    EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.end()), block);
}

TEST(SerialPort, TheWatchThreadMayCloseThePortItself) {
    PtyPair pty;
    CCollectingPort port;
    ASSERT_EQ(port.Open(pty.slave, Line230400()), 1);
    port.closeInCallback = true;
    ASSERT_EQ(write(pty.master, "x", 1), 1);
    port.WaitFor(1, 60s);
    // WaitFor can return before the callback has reached ClosePort, so the closed state has to be
    // waited for separately.
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         port.IsOpen() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(port.IsOpen(), 0);
    ASSERT_EQ(port.Open(pty.slave, Line230400()), 1) << "the port can be opened again";
}
