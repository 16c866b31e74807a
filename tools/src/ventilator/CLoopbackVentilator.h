#pragma once
// The simulator as a test's ventilator on loopback: a session on its own
// thread that connects to 127.0.0.1:port (tried again until the port takes
// it; after `gate` opens, when one is given), stopped and joined when
// destroyed.

#include "tools/src/ventilator/CVentilatorSession.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <thread>

namespace QEL::Tools::VentilatorSim {

class CLoopbackVentilator {
public:
    CLoopbackVentilator(std::uint16_t port, SimConfig sim, FaultConfig faults = {},
                        SessionConfig session = {}, std::shared_future<void> gate = {});
    ~CLoopbackVentilator();
    CLoopbackVentilator(const CLoopbackVentilator&) = delete;
    CLoopbackVentilator& operator=(const CLoopbackVentilator&) = delete;

    CVentilatorSession& Session() { return m_session; }
    // How many commands of this number the PC sent.
    int Count(std::uint16_t command) const;

private:
    std::atomic<bool> m_stopping{false};
    CVentilatorSession m_session;
    std::thread m_thread;
};

} // namespace QEL::Tools::VentilatorSim
