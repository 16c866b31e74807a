#pragma once
// Test doubles for the RQ clients: a link whose Send records the frames it
// would write and whose Feed hands bytes to OnReceive, and an exchange that
// passes requests and replies between a link and a simulated recorder.
// The owner window is the VY7 tests' queue-backed COwnerWindow.

#include "comm/devproto/tests/TestLink.h"
#include "tools/src/rq-recorder/CRqSimulator.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace QEL::Comm::RQ::Test {

using Bytes = std::vector<std::uint8_t>;
using QEL::Comm::VY7::Test::COwnerWindow;

template <class X>
class CRQTestLink : public X {
public:
    COMM_TYPE GetCommType() override { return COMM_TYPE_SERIAL; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return m_closes == 0 ? 1 : 0; }
    int Send(const void* data, int length) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_sent.emplace_back(bytes, bytes + length);
        return 1;
    }
    void Close() override { ++m_closes; }

    void Feed(const Bytes& bytes) {
        Bytes copy = bytes; // the link hands out a view of its own buffer
        QEL::Util::CByteBuf view(copy.data(), static_cast<int>(copy.size()));
        view.SetIndex(0, static_cast<int>(copy.size()));
        this->OnReceive(view);
    }
    // Frames sent since the last call.
    std::vector<Bytes> TakeSent() {
        std::vector<Bytes> out(m_sent.begin() + static_cast<std::ptrdiff_t>(m_taken), m_sent.end());
        m_taken = m_sent.size();
        return out;
    }
    const std::vector<Bytes>& Sent() const { return m_sent; }
    int Closes() const { return m_closes; }

private:
    std::vector<Bytes> m_sent;
    std::size_t m_taken = 0;
    int m_closes = 0;
};

// Passes frames both ways until both sides are quiet.
template <class Link>
void Exchange(Link& link, QEL::Tools::RqSim::CRqSimulator& sim, COwnerWindow* owner = nullptr) {
    for (int round = 0; round < 10000; ++round) {
        const std::vector<Bytes> requests = link.TakeSent();
        for (const Bytes& request : requests)
            sim.OnReceive(request.data(), static_cast<int>(request.size()));
        std::deque<Bytes> replies;
        sim.TakeFrames(replies);
        for (const Bytes& reply : replies)
            link.Feed(reply);
        if (owner != nullptr)
            owner->Pump();
        if (requests.empty() && replies.empty())
            return;
    }
}

} // namespace QEL::Comm::RQ::Test
