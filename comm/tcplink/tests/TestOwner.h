#pragma once
// An owner window for transport tests: a hand-pumped message loop that keeps
// every message; pooled VY7 records are shown to onRecord, then released.

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <chrono>
#include <functional>
#include <vector>

namespace QEL::Comm::Test {

class CTestOwner {
public:
    CTestOwner();
    ~CTestOwner();
    CTestOwner(const CTestOwner&) = delete;
    CTestOwner& operator=(const CTestOwner&) = delete;

    QEL::Win32::HWND Hwnd() const { return m_hwnd; }
    // Pumps until `count` messages of this number arrived or the time is up;
    // returns how many arrived.
    int WaitFor(QEL::Win32::UINT message, int count, std::chrono::milliseconds within);
    void PumpFor(std::chrono::milliseconds duration);
    int Count(QEL::Win32::UINT message) const;
    std::vector<QEL::Win32::MSG> Messages(QEL::Win32::UINT message) const;

    std::function<void(const QEL::Win32::MSG&)> onRecord;

private:
    QEL::Win32::CQueueMessageLoop m_loop;
    QEL::Win32::HWND m_hwnd = nullptr;
    std::vector<QEL::Win32::MSG> m_messages;
};

} // namespace QEL::Comm::Test
