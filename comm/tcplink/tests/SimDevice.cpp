/*
 * Plays a recorder session on its own thread and checks the EEG/ECG records that reach the owner.
 * The session must exist before the thread that runs it starts, and stopping asks it to end before
 * joining the thread. The checker is fed one window message at a time and carries the counter
 * value it expects next.
 */
#include "comm/tcplink/tests/SimDevice.h"

#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/VY7Messages.h"

#include <unistd.h>

namespace QEL::Comm::Test {

using namespace QEL::Tools::Vy7Sim;

CSimDevice::CSimDevice(int fd, double speed, std::uint64_t streamMs) {
    SimConfig config;
    config.maxStreamMs = streamMs;
    SessionConfig session;
    session.speed = speed;
    // The session closes what it opens: it gets its own descriptor of the link.
    m_session =
        std::make_unique<CRecorderSession>(config, FaultConfig{}, session, [fd, opened = false]() mutable {
            // The link can be opened once; a later open gets -1, the usual sign of failure.
            if (opened)
                return -1;
            opened = true;
            return dup(fd);
        });
    m_thread = std::thread([this] { m_session->Run(); });
}

CSimDevice::~CSimDevice() {
    Stop();
}

void CSimDevice::Stop() {
    m_session->Stop();
    if (m_thread.joinable())
        m_thread.join();
}

void CEegCounter::operator()(const QEL::Win32::MSG& message) {
    if (message.message != QEL::Comm::VY7::WM_VY7_EEG_ECG_DATA24)
        return;
    const int counter =
        reinterpret_cast<const QEL::Comm::VY7::CVY7EEGECGData24*>(message.lParam)->GetCounter();
    // The initial -1 lets the first record set the base without counting as a gap. The mask wraps
    // the 16-bit counter: after 65535 the next expected value is 0.
    if (expected >= 0 && counter != expected)
        ++gaps;
    expected = (counter + 1) & 0xFFFF;
    ++records;
}

} // namespace QEL::Comm::Test
