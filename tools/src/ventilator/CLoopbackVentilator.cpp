/*
 * Runs a ventilator session on a thread of its own and gives it a function that dials the loopback
 * port. Dialling goes on until a socket is obtained, the time runs out or the destructor sets
 * m_stopping.
 */
#include "tools/src/ventilator/CLoopbackVentilator.h"

#include <chrono>
#include <string>

namespace QEL::Tools::VentilatorSim {

namespace {

// A loaded machine may be slow to take the connection: tried this long.
constexpr std::chrono::seconds kConnectFor{60};
constexpr std::chrono::milliseconds kConnectPause{5};

} // namespace

CLoopbackVentilator::CLoopbackVentilator(std::uint16_t port, SimConfig sim, FaultConfig faults,
                                         SessionConfig session, std::shared_future<void> gate)
    : m_session(std::move(sim), faults, session, [this, port, gate] {
          // A default future isn't valid and means no gate. The wait comes before the deadline is
          // worked out, so the 60 seconds count from the opening.
          if (gate.valid())
              gate.wait();
          const std::string target = "127.0.0.1:" + std::to_string(port);
          const auto end = std::chrono::steady_clock::now() + kConnectFor;
          while (!m_stopping.load() && std::chrono::steady_clock::now() < end) {
              const int fd = CVentilatorSession::ConnectTcp(target);
              if (fd >= 0)
                  return fd;
              std::this_thread::sleep_for(kConnectPause);
          }
          return -1;
      }) {
    // Started in the body, when all members the thread uses exist.
    m_thread = std::thread([this] { m_session.Run(); });
}

CLoopbackVentilator::~CLoopbackVentilator() {
    // Set first to end the dialling loop. The join comes last, before any member is destroyed.
    m_stopping.store(true);
    m_session.Stop();
    m_thread.join();
}

int CLoopbackVentilator::Count(std::uint16_t command) const {
    int n = 0;
    for (const auto& r : m_session.GetReceived())
        n += r.command == command ? 1 : 0;
    return n;
}

} // namespace QEL::Tools::VentilatorSim
