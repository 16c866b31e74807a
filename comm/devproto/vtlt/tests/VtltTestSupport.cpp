/*
 * Lets the ventilator tests run client and simulator against each other, with or without a
 * network. CTestSettings and TestDevice give the two sides matching keys and the same challenge;
 * CVtltTestLink keeps what the client sends, and Exchange carries frames to and fro. COwner
 * collects window messages, but only while a test pumps its loop, so the waits pump in short
 * slices until their state or deadline is reached.
 */
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"

#include "comm/devproto/vtlt/CQelRealtime.h"
#include "comm/devproto/vtlt/CVtltSettings.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/TcpMessages.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>

namespace QEL::Comm::Vtlt::Test {

using namespace QEL::Win32;

std::string TestKeyPath(const char* name) {
    return std::string(SUITE_SOURCE_DIR) + "/comm/devproto/vtlt/tests/keys/" + name;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CTestSettings::CTestSettings() {
    // The settings are process-wide, so whatever an earlier test left is cleared first.
    CVtltSettings::Reset();
    CVtltSettings::SetPublicKeyFile(TestKeyPath("test-public.pem"));
    CVtltSettings::SetChallenge(std::make_shared<CTestChallenge>());
}

CTestSettings::~CTestSettings() {
    CVtltSettings::Reset();
}

// Copies the bytes, one entry per call, so the caller may reuse its buffer.
int CVtltTestLink::Send(const void* data, int length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_sent.emplace_back(bytes, bytes + length);
    return 1;
}

void CVtltTestLink::Feed(const std::uint8_t* data, int length) {
    QEL::Util::CByteBuf view(const_cast<std::uint8_t*>(data), length);
    view.SetIndex(0, length);
    OnReceive(view);
}

void CVtltTestLink::Feed(const Bytes& bytes) {
    Feed(bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<Bytes> CVtltTestLink::SentFrames() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_sent;
}

// Joins the frames not yet taken and moves m_taken past them: after frames of 10 and 6 bytes the
// first call returns 16 bytes, the next none. SentFrames still shows them all.
Bytes CVtltTestLink::TakeSent() {
    std::lock_guard<std::mutex> guard(m_mutex);
    Bytes out;
    for (; m_taken < m_sent.size(); ++m_taken)
        out.insert(out.end(), m_sent[m_taken].begin(), m_sent[m_taken].end());
    return out;
}

COwner::COwner() {
    m_hwnd = CreateWindowHandle(m_loop, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Records are stored too, though released below, so the lParam of a stored
        // WM_VTLT_GET_REALTIME must not be followed later.
        m_messages.push_back(MSG{h, m, w, l});
        if (m == WM_VTLT_GET_REALTIME) {
            if (onRecord)
                onRecord(m_messages.back());
            reinterpret_cast<CQelRealtime*>(l)->Release();
        }
        return 0;
    });
}

COwner::~COwner() {
    // Records still queued reach the handler and are released before the window goes.
    m_loop.PumpAll();
    DestroyWindow(m_hwnd);
}

int COwner::WaitFor(UINT message, int count, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (Count(message) < count && std::chrono::steady_clock::now() < end)
        m_loop.PumpFor(std::chrono::milliseconds(5));
    return Count(message);
}

// The state is asked repeatedly, and once more after the deadline, so it must have no side
// effects.
bool COwner::PumpUntil(const std::function<bool()>& state, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!state() && std::chrono::steady_clock::now() < end)
        m_loop.PumpFor(std::chrono::milliseconds(5));
    return state();
}

int COwner::Count(UINT message) const {
    int n = 0;
    for (const MSG& m : m_messages)
        n += m.message == message ? 1 : 0;
    return n;
}

std::vector<MSG> COwner::Messages(UINT message) const {
    std::vector<MSG> out;
    for (const MSG& m : m_messages) {
        if (m.message == message)
            out.push_back(m);
    }
    return out;
}

std::vector<UINT> COwner::Order() const {
    std::vector<UINT> out;
    for (const MSG& m : m_messages)
        out.push_back(m.message);
    return out;
}

// Serves each stored close, even beyond count. The messages stay stored, so a second call for the
// same owner would release the same clients again.
void ReleaseClosedLinks(COwner& owner, int count) {
    owner.WaitFor(QEL::Comm::Tcp::WM_TCP_CONN_CLOSE, count, std::chrono::seconds(60));
    for (const MSG& m : owner.Messages(QEL::Comm::Tcp::WM_TCP_CONN_CLOSE)) {
        if (m.lParam != 0)
            reinterpret_cast<QEL::Comm::Tcp::CTcpClient*>(m.lParam)->Release();
    }
}

std::string Describe(const QEL::Tools::VentilatorSim::CVentilatorSession& session) {
    std::string text = "session done " + std::to_string(session.IsDone() ? 1 : 0) + ", connections " +
                       std::to_string(session.GetConnections()) + ", authenticated " +
                       std::to_string(session.IsAuthenticated() ? 1 : 0) + ", records sent " +
                       std::to_string(session.GetRealtimeSent()) + ", commands received:";
    for (const QEL::Tools::VentilatorSim::Received& r : session.GetReceived()) {
        char command[32];
        std::snprintf(command, sizeof(command), " 0x%04X/%d", r.command, r.codec);
        text += command;
    }
    return text;
}

QEL::Tools::VentilatorSim::SimConfig TestDevice() {
    QEL::Tools::VentilatorSim::SimConfig config;
    config.privateKeyPem = ReadText(TestKeyPath("test-private.pem"));
    config.challenge = std::make_shared<CTestChallenge>();
    return config;
}

void Exchange(CVtltTestLink& link, QEL::Tools::VentilatorSim::CVentilatorSimulator& sim, COwner* owner) {
    // A request and its answer pass in one round, and what the client sends in return goes out in
    // the next. The cap ends an exchange that never falls quiet, without reporting it.
    for (int round = 0; round < 1000; ++round) {
        const Bytes request = link.TakeSent();
        if (!request.empty())
            sim.OnReceive(request.data(), request.size());
        std::deque<Bytes> frames;
        sim.TakeFrames(frames);
        for (const Bytes& frame : frames)
            link.Feed(frame);
        if (owner != nullptr)
            owner->Pump();
        if (request.empty() && frames.empty())
            return;
    }
}

} // namespace QEL::Comm::Vtlt::Test
