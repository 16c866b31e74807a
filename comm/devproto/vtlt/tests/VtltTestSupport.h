#pragma once
// Test doubles of a ventilator link: a client whose Send keeps the frames it
// would write and whose Feed hands bytes to OnReceive, an owner window on a
// hand-pumped message loop, and settings with the test key pair and a test
// challenge transformation.

#include "comm/devproto/vtlt/CIVtltChallenge.h"
#include "comm/devproto/vtlt/CVtltClient.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "tools/src/ventilator/CVentilatorSession.h"
#include "tools/src/ventilator/CVentilatorSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QEL::Comm::Vtlt::Test {

using Bytes = std::vector<std::uint8_t>;

std::string TestKeyPath(const char* name); // "test-private.pem", "test-public.pem"
std::string ReadText(const std::string& path);

// Two numbers in, two out: simple enough to check by hand.
class CTestChallenge : public CIVtltChallenge {
public:
    std::pair<std::uint32_t, std::uint32_t> Answer(std::uint32_t a, std::uint32_t b) const override {
        return {a + 1, b ^ 0xFFFFFFFFu};
    }
};

// Points the process-wide settings at the test key and challenge; restores them.
class CTestSettings {
public:
    CTestSettings();
    ~CTestSettings();
};

class CVtltTestLink : public CVtltClient {
public:
    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void* data, int length) override;
    void Close() override {}

    void Feed(const Bytes& bytes);
    void Feed(const std::uint8_t* data, int length);
    std::vector<Bytes> SentFrames() const;
    Bytes TakeSent();

    using CVtltClient::GetClipher;

private:
    mutable std::mutex m_mutex;
    std::vector<Bytes> m_sent;
    std::size_t m_taken = 0;
};

class COwner {
public:
    COwner();
    ~COwner();
    COwner(const COwner&) = delete;
    COwner& operator=(const COwner&) = delete;

    QEL::Win32::HWND Hwnd() const { return m_hwnd; }
    void Pump() { m_loop.PumpAll(); }
    void PumpFor(std::chrono::milliseconds duration) { m_loop.PumpFor(duration); }
    int WaitFor(QEL::Win32::UINT message, int count, std::chrono::milliseconds within);
    // Pumps until `state` holds or the time is up; whether it holds.
    bool PumpUntil(const std::function<bool()>& state, std::chrono::milliseconds within);
    int Count(QEL::Win32::UINT message) const;
    std::vector<QEL::Win32::MSG> Messages(QEL::Win32::UINT message) const;
    // Message numbers in arrival order.
    std::vector<QEL::Win32::UINT> Order() const;
    // Realtime records are shown here before their release.
    std::function<void(const QEL::Win32::MSG&)> onRecord;

private:
    QEL::Win32::CQueueMessageLoop m_loop;
    QEL::Win32::HWND m_hwnd = nullptr;
    std::vector<QEL::Win32::MSG> m_messages;
};

// Waits until `count` TCP links were reported closed, then releases each
// client the owner was handed (the owner's part after WM_TCP_CONN_CLOSE).
void ReleaseClosedLinks(COwner& owner, int count);

// What a simulator's session did, for the message of a wait that ended
// without its state: done, connections, records sent, commands received.
std::string Describe(const QEL::Tools::VentilatorSim::CVentilatorSession& session);

// The simulator's configuration with the test key and challenge.
QEL::Tools::VentilatorSim::SimConfig TestDevice();

// Passes frames between a client and a simulator until both are quiet.
void Exchange(CVtltTestLink& link, QEL::Tools::VentilatorSim::CVentilatorSimulator& sim,
              COwner* owner = nullptr);

} // namespace QEL::Comm::Vtlt::Test
