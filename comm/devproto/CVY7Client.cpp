/*
 * Turns the received byte stream into checked frames and builds the frames that go out. OnReceive
 * takes a block of any size: a frame lying whole in it goes straight to HandleFrame, while a cut
 * or damaged one is collected in m_reassembly, which keeps its bytes between calls. HandleFrame
 * runs the parser, which reaches back through the host interface, and sends any answer it returns.
 * Requests pass through SendRequest to SendMessage, which adds the CRC and calls the transport's
 * Send. Refused upload commands are repeated through m_retry, with the counts under m_retryMutex.
 */
#include "comm/devproto/CVY7Client.h"

#include "comm/devproto/CVY7Parser.h"
#include "comm/devproto/VY7Commands.h"
#include "comm/devproto/internal/CDelayedCall.h"
#include "foundation/utility/CCRC.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace QEL::Comm::VY7 {

using namespace QEL::VY7::Device;

namespace {

constexpr unsigned char kFlag0 = 0xA5;
constexpr unsigned char kFlag1 = 0x5A;
// Start flag and the content length: enough to judge a candidate frame.
constexpr int kLengthKnown = 5;

// The CRC covers the start flag, header and content, so all of the frame but its last two bytes.
unsigned short FrameCrc(const unsigned char* frame, int total) {
    return QEL::Util::CCRC::GetCRC1021H(frame, total - 2, 0);
}

// The CRC travels low byte first: final bytes 34 12 read as 0x1234.
unsigned short SentCrc(const unsigned char* frame, int total) {
    return static_cast<unsigned short>(frame[total - 2] | (frame[total - 1] << 8));
}

// The frame counters have one writer, the receiving thread: a plain store
// keeps them readable from any thread without a locked add per frame.
void Bump(std::atomic<std::uint32_t>& counter) {
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

} // namespace

// CDelayedCall is only declared in the header, so the constructor and destructor must stand here,
// where the type is complete.
CVY7Client::CVY7Client() : m_retry(std::make_unique<CDelayedCall>()) {}

// A scheduled retry holds this object's pointer, so it is cancelled before the members go.
CVY7Client::~CVY7Client() {
    CancelPendingRetries();
}

void CVY7Client::OnConnected() {
    StopAutoUpload(1);
    SynchronizeTime();
}

void CVY7Client::OnClosed() {}

// ---- reassembly ----

void CVY7Client::Append(const unsigned char*& p, int& n, int count) {
    // The buffer never needs more than one frame; a refused write would only
    // happen past the 64 MiB ceiling.
    m_reassembly.WriteBytes(p, count);
    p += count;
    n -= count;
}

// Each round either consumes bytes or returns. What m_reassembly holds picks the step: nothing
// means search for a start flag, under five bytes means complete the length field first, and more
// means go on with the frame. The block's own reader index is not moved.
void CVY7Client::OnReceive(QEL::Util::CByteBuf& block) {
    if (block.GetBuffer() == nullptr || block.ReadableBytes() <= 0)
        return;
    const unsigned char* p = block.GetBuffer() + block.GetReaderIndex();
    int n = block.ReadableBytes();
    while (n > 0) {
        const int held = m_reassembly.GetWriterIndex();
        if (held == 0) {
            FindMsgHead(p, n);
            if (n <= 0)
                return;
            if (TakeWholeFrame(p, n))
                continue;
            Append(p, n, std::min(n, CVY7Message::kHeaderLength));
        } else if (held < kLengthKnown) {
            const int need = kLengthKnown - held;
            // With 2 bytes held, 3 are needed; a block of 3 or fewer is stored whole and the next
            // call goes on from there.
            if (n <= need) {
                Append(p, n, n);
                return;
            }
            Append(p, n, need);
        }
        PickupMessage(p, n);
    }
}

// A frame that lies whole in the block is handed over from there, without the
// copy into the reassembly buffer; anything else takes the general path.
bool CVY7Client::TakeWholeFrame(const unsigned char*& p, int& n) {
    // The size test comes first, as it makes the header bytes read below certain to exist.
    if (n < CVY7Message::kOverhead || p[0] != kFlag0 || p[1] != kFlag1)
        return false;
    const int contentLength = p[3] | (p[4] << 8);
    const int total = contentLength + CVY7Message::kOverhead;
    if (contentLength > CVY7Message::kMaxContentLength || n < total)
        return false;
    // A mismatch is not counted here: p and n are unchanged, so the general path reads the same
    // bytes again and counts and reports the failure once.
    if (FrameCrc(p, total) != SentCrc(p, total))
        return false;
    const unsigned char* frame = p;
    p += total;
    n -= total;
    HandleFrame(frame, total);
    return true;
}

void CVY7Client::FindMsgHead(const unsigned char*& p, int& n) {
    while (n > 1 && !(p[0] == kFlag0 && p[1] == kFlag1)) {
        ++p;
        --n;
    }
    // A lone last 0xA5 may be the first half of a flag cut by the block's end, so it stays. For
    // example, 00 A5 leaves A5, while 00 11 leaves nothing.
    if (n == 1 && p[0] != kFlag0) {
        ++p;
        --n;
    }
}

// Drops the rejected start and moves the next possible flag to the front of the buffer. The search
// begins at index 1, so each call removes at least one byte and the loop in PickupMessage must
// end. Fewer than five bytes may remain; OnReceive then tops them up.
void CVY7Client::Resynchronise() {
    unsigned char* r = m_reassembly.GetBuffer();
    const int held = m_reassembly.GetWriterIndex();
    int i = 1;
    while (i < held - 1 && !(r[i] == kFlag0 && r[i + 1] == kFlag1))
        ++i;
    if (i == held - 1 && r[i] != kFlag0)
        ++i;
    const int keep = held > i ? held - i : 0;
    if (keep > 0)
        std::memmove(r, r + i, static_cast<size_t>(keep));
    m_reassembly.SetIndex(0, keep);
}

void CVY7Client::HandleFrame(const unsigned char* data, int total) {
    // The parser only reads the frame.
    CVY7Message frame(const_cast<unsigned char*>(data), total);
    // Makes all bytes of the frame readable for the parser.
    frame.SetIndex(0, total);
    Bump(m_parsedFrames);
    CVY7Parser parser(*this);
    CVY7Message* answer = parser.Parse(&frame);
    // The answer belongs to this method once Parse returns it, so it is deleted after sending.
    if (answer != nullptr) {
        SendMessage(answer);
        delete answer;
    }
}

void CVY7Client::PickupMessage(const unsigned char*& p, int& n) {
    while (m_reassembly.GetWriterIndex() >= kLengthKnown) {
        const unsigned char* r = m_reassembly.GetBuffer();
        const int contentLength = r[3] | (r[4] << 8);
        // The length is judged before waiting for the content, so a damaged length field over the
        // limit does not make the link collect bytes for a frame that never ends.
        if (contentLength > CVY7Message::kMaxContentLength || r[0] != kFlag0 || r[1] != kFlag1) {
            Bump(m_badHeaders);
            Resynchronise();
            continue;
        }
        const int total = contentLength + CVY7Message::kOverhead;
        const int missing = total - m_reassembly.GetWriterIndex();
        if (missing > 0) {
            // The block ends inside this frame; the stored part waits for the next block.
            if (n < missing) {
                Append(p, n, n);
                return;
            }
            Append(p, n, missing);
        }
        r = m_reassembly.GetBuffer(); // a write may have grown the buffer
        if (FrameCrc(r, total) != SentCrc(r, total)) {
            Bump(m_crcFailures);
            // Reported before the search goes on, because a damaged length may have swallowed good
            // frames that Resynchronise can still find in the held bytes.
            m_notifier.OnMsgCheckFail(static_cast<CIVY7Client*>(this));
            Resynchronise();
            continue;
        }
        HandleFrame(m_reassembly.GetBuffer(), total);
        // Zero or more missing bytes means the buffer held exactly this frame. A negative value
        // arises after a resynchronisation, when the kept bytes reach past the frame; those move
        // to the front and the loop judges them next.
        if (missing >= 0) {
            m_reassembly.SetIndex(0, 0);
            return;
        }
        unsigned char* w = m_reassembly.GetBuffer();
        const int rest = m_reassembly.GetWriterIndex() - total;
        std::memmove(w, w + total, static_cast<size_t>(rest));
        m_reassembly.SetIndex(0, rest);
    }
}

// ---- requests ----

void CVY7Client::SendRequest(std::uint16_t command, const unsigned char* content, int length) {
    // A length outside the range sends nothing and tells the caller nothing.
    if (length < 0 || length > CVY7Message::kMaxContentLength)
        return;
    unsigned char storage[CVY7Message::kMaxFrameLength];
    CVY7Message frame(storage, length + CVY7Message::kOverhead);
    frame.SetStartFlag(CVY7Message::kStartFlag);
    frame.SetCommand(command);
    frame.SetContentLength(static_cast<std::uint16_t>(length));
    // The setters write at fixed places, so the write position is put behind the header by hand;
    // content and CRC are then appended there.
    frame.SetIndex(0, CVY7Message::kHeaderLength);
    if (length > 0)
        frame.WriteBytes(content, length);
    // The frame lies on this stack, so Send must be done with the bytes when it returns.
    SendMessage(&frame);
}

// An argument of 1 gives one content byte 01, and 0 or less gives empty content. Only the low
// eight bits are sent.
void CVY7Client::Request(std::uint16_t command, int argument) {
    const unsigned char content = static_cast<unsigned char>(argument);
    SendRequest(command, &content, argument < 1 ? 0 : 1);
}

// Changes the message by appending the CRC, so pass each message once; a second call would
// checksum the first CRC as content.
void CVY7Client::SendMessage(CVY7Message* message) {
    if (message == nullptr || message->ReadableBytes() < CVY7Message::kHeaderLength)
        return;
    const unsigned short crc = QEL::Util::CCRC::GetCRC1021H(message->GetBuffer() + message->GetReaderIndex(),
                                                            message->ReadableBytes(), 0);
    if (!message->WriteUnsignedShort(crc))
        return;
    // The buffer is fetched again because the write above may have grown it.
    Send(message->GetBuffer() + message->GetReaderIndex(), message->ReadableBytes());
}

void CVY7Client::RequestState() {
    Request(kCmdGetState, 0);
}
void CVY7Client::RequestModel() {
    Request(kCmdGetModel, 0);
}
void CVY7Client::RequestChannelConfig() {
    Request(kCmdGetChannelConfig, 0);
}
void CVY7Client::RequestUsage() {
    Request(kCmdGetUsage, 0);
}
void CVY7Client::RequestSN() {
    Request(kCmdGetSN, 0);
}
void CVY7Client::RequestGUID() {
    Request(kCmdGetGUID, 0);
}
void CVY7Client::RequestSoftwareVersion() {
    Request(kCmdGetSoftwareVersion, 0);
}
void CVY7Client::RequestFlag() {
    Request(kCmdGetFlag, 0);
}
void CVY7Client::RequestConfig() {
    Request(kCmdGetConfig, 0);
}
void CVY7Client::RequestSetup() {
    Request(kCmdGetSetup, 0);
}
void CVY7Client::RequestKValue() {
    Request(kCmdGetChannelKValue, 0);
}
void CVY7Client::RequestPatientInfo() {
    Request(kCmdGetPatient, 0);
}

void CVY7Client::StartAutoUpload(int a) {
    Request(kCmdStartAutoUpload, a);
}

void CVY7Client::StopAutoUpload(int a) {
    Request(kCmdStopAutoUpload, a);
}

void CVY7Client::SynchronizeTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, while SetTime takes calendar values.
    SetTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void CVY7Client::SetTime(int year, int month, int day, int hour, int minute, int second) {
    // The year is sent as one byte counted from 2000, so 2024 becomes 24.
    const unsigned char content[6] = {static_cast<unsigned char>((year - 2000) & 0xFF),
                                      static_cast<unsigned char>(month),
                                      static_cast<unsigned char>(day),
                                      static_cast<unsigned char>(hour),
                                      static_cast<unsigned char>(minute),
                                      static_cast<unsigned char>(second)};
    SendRequest(kCmdSetTime, content, 6);
}

void CVY7Client::BiologicalCalibration(unsigned char item, unsigned char phase) {
    const unsigned char content[2] = {item, phase};
    SendRequest(kCmdBiologicalCalibration, content, 2);
}

void CVY7Client::RegisterPatientInfo(const _PatientInfoB* block) {
    if (block == nullptr)
        return;
    SendRequest(kCmdSetPatient, block->bytes, _PatientInfoB::kSize);
}

void CVY7Client::RecordData(int on) {
    Request(on != 0 ? kCmdStartRecordData : kCmdStopRecordData, 0);
}

void CVY7Client::ImpedanceDetection(int on) {
    // Switching off sends the start upload command, not a stop command of its own;
    // WaveformCalibration does the same.
    if (on != 0)
        Request(kCmdImpedanceDetection, 0);
    else
        StartAutoUpload(1);
}

void CVY7Client::WaveformCalibration(int on) {
    if (on != 0)
        Request(kCmdWaveformCalibration, 0);
    else
        StartAutoUpload(1);
}

void CVY7Client::Heartbeat(const void* /*data*/, int /*length*/) {
    RequestState();
}

void CVY7Client::CountIgnoredFrame() {
    Bump(m_ignoredFrames);
}

void CVY7Client::SetElectrodeImpedance(const unsigned char* values, int /*count*/) {
    m_info.SetElectrodeImpedance(values);
}

// ---- refused upload commands ----

void CVY7Client::SetUploadRetryPolicy(int tries, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> guard(m_retryMutex);
    // Zero tries means the first refusal is logged and not repeated; negative values count as
    // zero.
    m_uploadTries = std::max(0, tries);
    m_uploadRetryDelay = std::max(std::chrono::milliseconds(0), delay);
}

void CVY7Client::CancelPendingRetries() {
    if (m_retry)
        m_retry->Cancel();
}

// Start and stop have separate refusal counts, and an accepted reply clears only its own. With the
// default of 5 tries, refusals one to five each schedule a repeat and the sixth is logged. The
// count then stays at 5, so further refusals are only logged until one command is accepted.
void CVY7Client::OnUploadReply(int stop, int accepted) {
    std::lock_guard<std::mutex> guard(m_retryMutex);
    int& refusals = stop != 0 ? m_stopRefusals : m_startRefusals;
    if (accepted != 0) {
        refusals = 0;
        return;
    }
    if (refusals >= m_uploadTries) {
        QEL_LOG_WARN("recorder keeps refusing the %s upload command; gave up after %d tries",
                     stop != 0 ? "stop" : "start", refusals);
        return;
    }
    ++refusals;
    m_retry->Schedule(m_uploadRetryDelay, [this, stop] {
        if (stop != 0)
            StopAutoUpload(1);
        else
            StartAutoUpload(1);
    });
}

} // namespace QEL::Comm::VY7
