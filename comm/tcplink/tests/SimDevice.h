#pragma once
// The recorder simulator played on a file descriptor (a socket or the master
// side of a pseudo-terminal) on its own thread, at a speed-up of real time,
// and a checker of the EEG/ECG records that reach the owner window.

#include "platform/win32/Win32Types.h"
#include "tools/src/vy7-recorder/CRecorderSession.h"

#include <cstdint>
#include <memory>
#include <thread>

namespace QEL::Comm::Test {

class CSimDevice {
public:
    // Streams `streamMs` of data at `speed` times real time once the PC's
    // connect chain started the upload. The descriptor stays the caller's.
    CSimDevice(int fd, double speed, std::uint64_t streamMs);
    ~CSimDevice();
    CSimDevice(const CSimDevice&) = delete;
    CSimDevice& operator=(const CSimDevice&) = delete;

    void Stop();
    bool IsStreamDone() const { return m_session->IsStreamDone(); }
    std::uint64_t EegFramesSent() const { return m_session->GetEegFramesSent(); }

private:
    std::unique_ptr<QEL::Tools::Vy7Sim::CRecorderSession> m_session;
    std::thread m_thread;
};

// Counts 24-bit EEG/ECG records and counter gaps.
struct CEegCounter {
    void operator()(const QEL::Win32::MSG& message);
    std::uint64_t records = 0;
    int gaps = 0;
    int expected = -1;
};

} // namespace QEL::Comm::Test
