/*
 * Stands in for the transport and the owner window of a VY7 client, so its dialogue can run
 * without a device. Exchange takes the frames the client has written, gives them to the recorder
 * simulator, feeds the answers back and pumps the window. The list of sent frames is behind a
 * mutex because retries are sent from a worker thread. Records travel to the window as pointers in
 * lParam, and the window gives up the reference that came with each.
 */
#include "comm/devproto/tests/TestLink.h"

#include "comm/devproto/CVY7EEGECGData.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "tools/src/vy7-recorder/CSimFrameCodec.h"

#include <deque>

namespace QEL::Comm::VY7::Test {

using namespace QEL::Win32;

CTestLink::~CTestLink() {
    // A pending retry calls Send, which uses the mutex and the list of this class, so retries must
    // end before those members are destroyed.
    CancelPendingRetries();
}

int CTestLink::Send(const void* data, int length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> guard(m_mutex);
    // One entry per call keeps the frame borders that SentCommands relies on.
    m_sent.emplace_back(bytes, bytes + length);
    return 1;
}

void CTestLink::Feed(const std::uint8_t* data, int length) {
    QEL::Util::CByteBuf view(const_cast<std::uint8_t*>(data), length);
    view.SetIndex(0, length);
    OnReceive(view);
}

void CTestLink::Feed(const Bytes& bytes) {
    Feed(bytes.data(), static_cast<int>(bytes.size()));
}

Bytes CTestLink::TakeSent() {
    std::lock_guard<std::mutex> guard(m_mutex);
    Bytes out;
    // Only the m_taken mark moves; the frames stay in the list, so SentFrames still returns the
    // full history.
    for (; m_taken < m_sent.size(); ++m_taken)
        out.insert(out.end(), m_sent[m_taken].begin(), m_sent[m_taken].end());
    return out;
}

std::vector<Bytes> CTestLink::SentFrames() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_sent;
}

std::vector<std::uint16_t> CTestLink::SentCommands() const {
    std::vector<std::uint16_t> commands;
    for (const Bytes& frame : SentFrames()) {
        // The command is split over bytes 2 and 5: 0x03 and 0x44 give 0x0344. Shorter entries are
        // skipped, so the positions here can differ from those in SentFrames.
        if (frame.size() >= 6)
            commands.push_back(static_cast<std::uint16_t>((frame[2] << 8) | frame[5]));
    }
    return commands;
}

COwnerWindow::COwnerWindow() {
    m_hwnd = CreateWindowHandle(m_loop, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        MSG message{h, m, w, l};
        m_messages.push_back(message);
        if (IsRecordMessage(m)) {
            // A callback that wants to keep the record must take its own reference, since the
            // release follows at once. The message stored above still holds the pointer, which
            // must not be followed later.
            if (onRecord)
                onRecord(message);
            ReleaseRecord(message);
        }
        return 0;
    });
}

COwnerWindow::~COwnerWindow() {
    // A queued record gives up its reference only in the handler, so the queue is emptied before
    // the window goes.
    Pump();
    DestroyWindow(m_hwnd);
}

void COwnerWindow::Pump() {
    m_loop.PumpAll();
}

int COwnerWindow::Count(UINT message) const {
    int count = 0;
    for (const MSG& m : m_messages)
        count += m.message == message ? 1 : 0;
    return count;
}

std::vector<MSG> COwnerWindow::Messages(UINT message) const {
    std::vector<MSG> out;
    for (const MSG& m : m_messages) {
        if (m.message == message)
            out.push_back(m);
    }
    return out;
}

void COwnerWindow::ReleaseRecord(const MSG& message) {
    // lParam is a bare integer, so the compiler cannot check these casts: each number must match
    // the type posted under it, and the cases must cover the range in IsRecordMessage.
    switch (message.message) {
        case 6228:
            reinterpret_cast<CVY7EEGECGData16*>(message.lParam)->Release();
            break;
        case 6229:
            reinterpret_cast<CVY7EEGECGData24*>(message.lParam)->Release();
            break;
        case 6230:
            reinterpret_cast<CVY7OtherData*>(message.lParam)->Release();
            break;
        case 6231:
            reinterpret_cast<CVY7OtherData1Hz*>(message.lParam)->Release();
            break;
        case 6232:
            reinterpret_cast<CVY7OtherData50Hz*>(message.lParam)->Release();
            break;
        default:
            break;
    }
}

Bytes Frame(std::uint16_t command, const Bytes& content) {
    return QEL::Tools::Vy7Sim::CSimFrameCodec::Build(command, content);
}

void Exchange(CTestLink& link, QEL::Tools::Vy7Sim::CRecorderSimulator& sim, COwnerWindow* owner) {
    for (int round = 0; round < 1000; ++round) {
        const Bytes request = link.TakeSent();
        if (!request.empty())
            sim.OnReceive(request.data(), static_cast<int>(request.size()));
        std::deque<Bytes> frames;
        sim.TakeFrames(frames);
        for (const Bytes& frame : frames)
            link.Feed(frame);
        // Pumped before the quiet check, so messages from the last round are dispatched too.
        if (owner != nullptr)
            owner->Pump();
        // Both sides must be idle: the simulator can have frames without a request, and a frame
        // just fed can make the client send in the next round.
        if (request.empty() && frames.empty())
            return;
    }
}

} // namespace QEL::Comm::VY7::Test
