/*
 * Creates a pseudo-terminal, sets it to raw mode and closes the master when it goes out of scope.
 * Read collects bytes from the master until a count or a time limit is reached.
 */
#pragma once
// A pseudo-terminal pair for serial tests: the test plays the device on the
// master side and the link opens the slave device.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace QEL::SerialPort::Test {

struct PtyPair {
    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // slave stays empty if a step fails, which a test can check for.
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
        termios tio{};
        tcgetattr(master, &tio);
        // Raw mode turns off echo and newline translation, which would otherwise alter the bytes
        // under test.
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
    }
    ~PtyPair() {
        if (master >= 0)
            close(master);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    std::string Read(size_t count, std::chrono::milliseconds within) const {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + within;
        while (out.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            // Short waits of 10 ms let the loop check the time limit regularly; on timeout the
            // partial text is returned.
            if (poll(&p, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof(buffer));
                if (n <= 0)
                    break;
                out.append(buffer, static_cast<size_t>(n));
            }
        }
        return out;
    }

    int master = -1;
    std::string slave;
};

} // namespace QEL::SerialPort::Test
