#pragma once
// Test doubles of a transport: a VY7 client whose Send records the frames it
// would write and whose Feed hands bytes to OnReceive, and an owner window on
// a hand-pumped message loop that keeps every message it gets.

#include "comm/devproto/CVY7Client.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace QEL::Comm::VY7::Test {

using Bytes = std::vector<std::uint8_t>;

class CTestLink : public CVY7Client {
public:
    ~CTestLink() override;

    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void* data, int length) override;
    void Close() override {}

    void Feed(const Bytes& bytes);
    void Feed(const std::uint8_t* data, int length);
    Bytes TakeSent();
    std::vector<Bytes> SentFrames() const;
    // Commands of the frames sent so far.
    std::vector<std::uint16_t> SentCommands() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Bytes> m_sent;
    size_t m_taken = 0;
};

class COwnerWindow {
public:
    COwnerWindow();
    ~COwnerWindow();

    QEL::Win32::HWND Hwnd() const { return m_hwnd; }
    // Dispatches what is queued; records are released unless kept.
    void Pump();
    int Count(QEL::Win32::UINT message) const;
    std::vector<QEL::Win32::MSG> Messages(QEL::Win32::UINT message) const;
    const std::vector<QEL::Win32::MSG>& All() const { return m_messages; }
    void Clear() { m_messages.clear(); }
    // Records are handed to this callback (before release) while it is set.
    std::function<void(const QEL::Win32::MSG&)> onRecord;

    static bool IsRecordMessage(QEL::Win32::UINT message) { return message >= 6228 && message <= 6232; }
    static void ReleaseRecord(const QEL::Win32::MSG& message);

private:
    QEL::Win32::CQueueMessageLoop m_loop;
    QEL::Win32::HWND m_hwnd = nullptr;
    std::vector<QEL::Win32::MSG> m_messages;
};

// A frame built by the simulator's independent encoder.
Bytes Frame(std::uint16_t command, const Bytes& content);

// Passes requests and replies between a client and a simulator until both are quiet.
void Exchange(CTestLink& link, QEL::Tools::Vy7Sim::CRecorderSimulator& sim, COwnerWindow* owner = nullptr);

} // namespace QEL::Comm::VY7::Test
