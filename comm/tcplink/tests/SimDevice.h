#pragma once
// The recorder simulator's protocol code driven on a file descriptor (a
// socket or the master side of a pseudo-terminal) on its own thread, at a
// speed-up of real time, and a checker of the EEG/ECG records that reach the
// owner window.

#include "platform/win32/Win32Types.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace QEL::Comm::Test {

class CSimDevice {
public:
    // Streams `streamMs` of data at `speed` times real time once the PC's
    // connect chain started the upload; keeps answering until Stop.
    CSimDevice(int fd, double speed, std::uint64_t streamMs);
    ~CSimDevice();
    CSimDevice(const CSimDevice&) = delete;
    CSimDevice& operator=(const CSimDevice&) = delete;

    void Stop();
    bool IsStreamDone() const { return done.load(); }
    std::uint64_t EegFramesSent() const { return eegSent.load(); }

private:
    void Run(int fd, double speed, std::uint64_t streamMs);

    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> eegSent{0};
    std::thread thread;
};

// Counts 24-bit EEG/ECG records and counter gaps.
struct CEegCounter {
    void operator()(const QEL::Win32::MSG& message);
    std::uint64_t records = 0;
    int gaps = 0;
    int expected = -1;
};

} // namespace QEL::Comm::Test
