#include "comm/devproto/CVY7Client.h"

#include "comm/devproto/CVY7Parser.h"
#include "comm/devproto/internal/CDelayedCall.h"
#include "comm/devproto/internal/CFrameCrc.h"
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

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

CVY7Client::CVY7Client() : retry(std::make_unique<CDelayedCall>()) {}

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
    reassembly.WriteBytes(p, count);
    p += count;
    n -= count;
}

void CVY7Client::OnReceive(QEL::Util::CByteBuf& block) {
    if (block.GetBuffer() == nullptr || block.ReadableBytes() <= 0)
        return;
    const unsigned char* p = block.GetBuffer() + block.GetReaderIndex();
    int n = block.ReadableBytes();
    while (n > 0) {
        const int held = reassembly.GetWriterIndex();
        if (held == 0) {
            FindMsgHead(p, n);
            if (n <= 0)
                return;
            if (TakeWholeFrame(p, n))
                continue;
            Append(p, n, std::min(n, CVY7Message::kHeaderLength));
        } else if (held < 5) {
            const int need = 5 - held;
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
    if (n < CVY7Message::kOverhead || p[0] != kFlag0 || p[1] != kFlag1)
        return false;
    const int contentLength = p[3] | (p[4] << 8);
    const int total = contentLength + CVY7Message::kOverhead;
    if (contentLength > CVY7Message::kMaxContentLength || n < total)
        return false;
    if (CFrameCrc::Compute(p, total - 2) != (p[total - 2] | (p[total - 1] << 8)))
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
    if (n == 1 && p[0] != kFlag0) {
        ++p;
        --n;
    }
}

void CVY7Client::Resynchronise() {
    unsigned char* r = reassembly.GetBuffer();
    const int held = reassembly.GetWriterIndex();
    int i = 1;
    while (i < held - 1 && !(r[i] == kFlag0 && r[i + 1] == kFlag1))
        ++i;
    if (i == held - 1 && r[i] != kFlag0)
        ++i;
    const int keep = held > i ? held - i : 0;
    if (keep > 0)
        std::memmove(r, r + i, static_cast<size_t>(keep));
    reassembly.SetIndex(0, keep);
}

void CVY7Client::HandleFrame(const unsigned char* data, int total) {
    // The parser only reads the frame.
    CVY7Message frame(const_cast<unsigned char*>(data), total);
    frame.SetIndex(0, total);
    parsedFrames.fetch_add(1);
    CVY7Parser parser(*this);
    CVY7Message* answer = parser.Parse(&frame);
    if (answer != nullptr) {
        SendMessage(answer);
        delete answer;
    }
}

void CVY7Client::PickupMessage(const unsigned char*& p, int& n) {
    while (reassembly.GetWriterIndex() >= 5) {
        const unsigned char* r = reassembly.GetBuffer();
        const int contentLength = r[3] | (r[4] << 8);
        if (contentLength > CVY7Message::kMaxContentLength || r[0] != kFlag0 || r[1] != kFlag1) {
            badHeaders.fetch_add(1);
            Resynchronise();
            continue;
        }
        const int total = contentLength + CVY7Message::kOverhead;
        const int missing = total - reassembly.GetWriterIndex();
        if (missing > 0) {
            if (n < missing) {
                Append(p, n, n);
                return;
            }
            Append(p, n, missing);
        }
        r = reassembly.GetBuffer(); // a write may have grown the buffer
        const unsigned short crc = CFrameCrc::Compute(r, total - 2);
        const unsigned short sent = static_cast<unsigned short>(r[total - 2] | (r[total - 1] << 8));
        if (crc != sent) {
            crcFailures.fetch_add(1);
            notifier.OnMsgCheckFail(static_cast<CIVY7Client*>(this));
            Resynchronise();
            continue;
        }
        HandleFrame(reassembly.GetBuffer(), total);
        if (missing >= 0) {
            reassembly.SetIndex(0, 0);
            return;
        }
        unsigned char* w = reassembly.GetBuffer();
        const int rest = reassembly.GetWriterIndex() - total;
        std::memmove(w, w + total, static_cast<size_t>(rest));
        reassembly.SetIndex(0, rest);
    }
}

int CVY7Client::PickupAMessage(const unsigned char*& p, int& n) {
    if (reassembly.GetWriterIndex() == 0) {
        FindMsgHead(p, n);
        if (n <= 0)
            return 0;
    }
    if (reassembly.GetWriterIndex() < 5) {
        const int need = std::min(n, 5 - reassembly.GetWriterIndex());
        Append(p, n, need);
        if (reassembly.GetWriterIndex() < 5)
            return 0;
    }
    const unsigned char* r = reassembly.GetBuffer();
    const int contentLength = r[3] | (r[4] << 8);
    if (contentLength > CVY7Message::kMaxContentLength || r[0] != kFlag0 || r[1] != kFlag1) {
        badHeaders.fetch_add(1);
        Resynchronise();
        return 0;
    }
    const int total = contentLength + CVY7Message::kOverhead;
    if (reassembly.GetWriterIndex() < total) {
        Append(p, n, std::min(n, total - reassembly.GetWriterIndex()));
        if (reassembly.GetWriterIndex() < total)
            return 0;
    }
    r = reassembly.GetBuffer();
    if (CFrameCrc::Compute(r, total - 2) != (r[total - 2] | (r[total - 1] << 8))) {
        crcFailures.fetch_add(1);
        notifier.OnMsgCheckFail(static_cast<CIVY7Client*>(this));
        Resynchronise();
        return 0;
    }
    HandleFrame(reassembly.GetBuffer(), total);
    unsigned char* w = reassembly.GetBuffer();
    const int rest = reassembly.GetWriterIndex() - total;
    if (rest > 0)
        std::memmove(w, w + total, static_cast<size_t>(rest));
    reassembly.SetIndex(0, rest > 0 ? rest : 0);
    return 1;
}

// ---- requests ----

void CVY7Client::SendRequest(std::uint16_t command, const unsigned char* content, int length) {
    if (length < 0 || length > CVY7Message::kMaxContentLength)
        return;
    unsigned char storage[CVY7Message::kMaxFrameLength];
    CVY7Message frame(storage, length + CVY7Message::kOverhead);
    frame.SetStartFlag(CVY7Message::kStartFlag);
    frame.SetCommand(command);
    frame.SetContentLength(static_cast<std::uint16_t>(length));
    frame.SetIndex(0, CVY7Message::kHeaderLength);
    if (length > 0)
        frame.WriteBytes(content, length);
    SendMessage(&frame);
}

void CVY7Client::SendMessage(CVY7Message* message) {
    if (message == nullptr || message->ReadableBytes() < CVY7Message::kHeaderLength)
        return;
    const unsigned short crc = QEL::Util::CCRC::GetCRC1021H(message->GetBuffer() + message->GetReaderIndex(),
                                                            message->ReadableBytes(), 0);
    if (!message->WriteUnsignedShort(crc))
        return;
    Send(message->GetBuffer() + message->GetReaderIndex(), message->ReadableBytes());
}

void CVY7Client::RequestState() {
    SendRequest(0x0140, nullptr, 0);
}
void CVY7Client::RequestModel() {
    SendRequest(0x0111, nullptr, 0);
}
void CVY7Client::RequestChannelConfig() {
    SendRequest(0x0148, nullptr, 0);
}
void CVY7Client::RequestUsage() {
    SendRequest(0x0141, nullptr, 0);
}
void CVY7Client::RequestSN() {
    SendRequest(0x0143, nullptr, 0);
}
void CVY7Client::RequestGUID() {
    SendRequest(0x014B, nullptr, 0);
}
void CVY7Client::RequestSoftwareVersion() {
    SendRequest(0x0112, nullptr, 0);
}
void CVY7Client::RequestFlag() {
    SendRequest(0x014A, nullptr, 0);
}
void CVY7Client::RequestConfig() {
    SendRequest(0x014C, nullptr, 0);
}
void CVY7Client::RequestSetup() {
    SendRequest(0x014D, nullptr, 0);
}
void CVY7Client::RequestKValue() {
    SendRequest(0x014E, nullptr, 0);
}
void CVY7Client::RequestPatientInfo() {
    SendRequest(0x0150, nullptr, 0);
}

void CVY7Client::StartAutoUpload(int a) {
    const unsigned char arg = static_cast<unsigned char>(a);
    SendRequest(0x0343, &arg, a < 1 ? 0 : 1);
}

void CVY7Client::StopAutoUpload(int a) {
    const unsigned char arg = static_cast<unsigned char>(a);
    SendRequest(0x0344, &arg, a < 1 ? 0 : 1);
}

void CVY7Client::SynchronizeTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SetTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void CVY7Client::SetTime(int year, int month, int day, int hour, int minute, int second) {
    const unsigned char content[6] = {static_cast<unsigned char>((year - 2000) & 0xFF),
                                      static_cast<unsigned char>(month),
                                      static_cast<unsigned char>(day),
                                      static_cast<unsigned char>(hour),
                                      static_cast<unsigned char>(minute),
                                      static_cast<unsigned char>(second)};
    SendRequest(0x0240, content, 6);
}

void CVY7Client::BiologicalCalibration(unsigned char item, unsigned char phase) {
    const unsigned char content[2] = {item, phase};
    SendRequest(0x0242, content, 2);
}

void CVY7Client::RegisterPatientInfo(const _PatientInfoB* block) {
    if (block == nullptr)
        return;
    SendRequest(0x0246, block->bytes, _PatientInfoB::kSize);
}

void CVY7Client::RecordData(int on) {
    SendRequest(on != 0 ? 0x0342 : 0x0341, nullptr, 0);
}

void CVY7Client::ImpedanceDetection(int on) {
    if (on != 0)
        SendRequest(0x0345, nullptr, 0);
    else
        StartAutoUpload(1);
}

void CVY7Client::WaveformCalibration(int on) {
    if (on != 0)
        SendRequest(0x0346, nullptr, 0);
    else
        StartAutoUpload(1);
}

void CVY7Client::Heartbeat(const void* /*data*/, int /*length*/) {
    RequestState();
}

// ---- refused upload commands ----

void CVY7Client::SetUploadRetryPolicy(int tries, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> guard(retryMutex);
    uploadTries = std::max(0, tries);
    uploadRetryDelay = std::max(std::chrono::milliseconds(0), delay);
}

void CVY7Client::CancelPendingRetries() {
    if (retry)
        retry->Cancel();
}

void CVY7Client::OnUploadReply(int stop, int accepted) {
    std::lock_guard<std::mutex> guard(retryMutex);
    int& refusals = stop != 0 ? stopRefusals : startRefusals;
    if (accepted != 0) {
        refusals = 0;
        return;
    }
    if (refusals >= uploadTries) {
        QEL_LOG_WARN("recorder keeps refusing the %s upload command; gave up after %d tries",
                     stop != 0 ? "stop" : "start", refusals);
        return;
    }
    ++refusals;
    retry->Schedule(uploadRetryDelay, [this, stop] {
        if (stop != 0)
            StopAutoUpload(1);
        else
            StartAutoUpload(1);
    });
}

// ---- stored values ----

unsigned short* CVY7Client::GetChannelConfig(int& count) {
    count = channelCount.load();
    return count > 0 ? channels.data() : nullptr;
}

void CVY7Client::SetChannelConfig(const unsigned short* ids, int count) {
    if (ids == nullptr || count <= 0)
        return;
    if (static_cast<size_t>(count) > channels.size())
        channels.resize(static_cast<size_t>(count));
    std::copy(ids, ids + count, channels.begin());
    channelCount.store(count);
}

void CVY7Client::SetElectrodeImpedance(const unsigned char* values, int /*count*/) {
    if (values != nullptr)
        std::memcpy(impedance, values, kImpedanceCount);
}

unsigned char* CVY7Client::GetElectrodeImpedance(int& count) {
    count = kImpedanceCount;
    return impedance;
}

std::string CVY7Client::GetSN() {
    std::lock_guard<std::mutex> guard(textMutex);
    return serialNumber;
}

std::string CVY7Client::GetGUID() {
    std::lock_guard<std::mutex> guard(textMutex);
    return guid;
}

std::string CVY7Client::GetSoftwareVersion() {
    std::lock_guard<std::mutex> guard(textMutex);
    return softwareVersion;
}

void CVY7Client::SetSN(const std::string& text) {
    std::lock_guard<std::mutex> guard(textMutex);
    serialNumber = Latin1ToUtf8(text.substr(0, 24));
}

void CVY7Client::SetGUID(const std::string& text) {
    std::lock_guard<std::mutex> guard(textMutex);
    guid = Latin1ToUtf8(text.substr(0, 36));
}

void CVY7Client::SetSoftwareVersion(const std::string& text) {
    std::lock_guard<std::mutex> guard(textMutex);
    softwareVersion = Latin1ToUtf8(text.substr(0, 32));
}

template <typename Block>
static void CopyBlock(std::unique_ptr<Block>& target, const Block* source) {
    if (source == nullptr)
        return;
    if (!target)
        target = std::make_unique<Block>();
    *target = *source;
}

void CVY7Client::SetSetup(const _SysSetup* block) {
    CopyBlock(setup, block);
}
void CVY7Client::SetFlag(const _SysFlag* block) {
    CopyBlock(flag, block);
}
void CVY7Client::SetConfig(const _System_Config* block) {
    CopyBlock(config, block);
}
void CVY7Client::SetPatientInfo(const _PatientInfoB* block) {
    CopyBlock(patient, block);
}

void CVY7Client::SetChannelKValue(const _IndexItemD* block) {
    if (block == nullptr)
        return;
    _IndexItemD applied = *block;
    if (applied.factors[6] < 0.000001f) {
        for (int i = 6; i <= 10; ++i)
            applied.factors[i] = 0.0447f;
    }
    CopyBlock(kValue, &applied);
}

} // namespace QEL::Comm::VY7
