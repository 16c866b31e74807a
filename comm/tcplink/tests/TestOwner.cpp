/*
 * Runs a window procedure that stores each message and returns 0, so tests can later count or copy
 * what arrived. Messages are dispatched only while the test pumps the loop, and the handler, the
 * store and the queries share one list without a lock, so all belong on one thread.
 */
#include "comm/tcplink/tests/TestOwner.h"

#include "foundation/utility/CReferenceCounted.h"

namespace QEL::Comm::Test {

using namespace QEL::Win32;

namespace {
bool IsRecord(UINT message) {
    return message >= 6228 && message <= 6232;
}
} // namespace

CTestOwner::CTestOwner() {
    m_hwnd = CreateWindowHandle(m_loop, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        m_messages.push_back(MSG{h, m, w, l});
        if (IsRecord(m)) {
            if (onRecord)
                onRecord(m_messages.back());
            // The stored copy keeps its lParam, which must not be followed after this for a record
            // message.
            reinterpret_cast<QEL::Util::CReferenceCounted*>(l)->Release();
        }
        return 0;
    });
}

CTestOwner::~CTestOwner() {
    // Records still queued reach the handler and are released before the window goes.
    m_loop.PumpAll();
    DestroyWindow(m_hwnd);
}

int CTestOwner::WaitFor(UINT message, int count, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (Count(message) < count && std::chrono::steady_clock::now() < end)
        m_loop.PumpFor(std::chrono::milliseconds(5));
    return Count(message);
}

void CTestOwner::PumpFor(std::chrono::milliseconds duration) {
    m_loop.PumpFor(duration);
}

int CTestOwner::Count(UINT message) const {
    int n = 0;
    for (const MSG& m : m_messages)
        n += m.message == message ? 1 : 0;
    return n;
}

std::vector<MSG> CTestOwner::Messages(UINT message) const {
    std::vector<MSG> out;
    for (const MSG& m : m_messages) {
        if (m.message == message)
            out.push_back(m);
    }
    return out;
}

} // namespace QEL::Comm::Test
