/*
 * Drives the recorder dialogue as a state machine fed by received bytes. OnReceive collects them
 * in m_assembly, PickupMessage cuts out checked frames, and the parser hands each one to
 * OnGetReply, which picks the handler by m_state alone. A handler stores the content, posts a
 * notification where there is one, and sends the next request, so each reply pulls the next one.
 * Requests pass through SendFrame and SendMessage to the transport's Send. DownloadData and
 * RegisterPatientInfo are started by the owner and take over m_state, so they belong after the
 * opening chain.
 */
#include "comm/devproto/rq/CRQ1000Client.h"

#include "foundation/utility/CPathHelper.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/PrivateProfile.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace QEL::Comm::RQ1000 {

using QEL::RQ1000::Device::PatientInfo;

namespace {

constexpr int kLengthKnown = 2; // start and length byte
constexpr unsigned char kEndByteA = 0xFF;
constexpr unsigned char kEndByteB = 0x7F;

// Each byte is widened before the shift, since a byte promoted to int and shifted by 24 could run
// into the sign bit. The bytes 00 00 01 C0 give 448.
std::uint32_t BigEndian32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Space and DEL are refused, and bytes from 0x80 up fail whether char is signed or not.
bool IsValidPassword(const std::string& password) {
    return password.size() == static_cast<size_t>(CRQ1000Client::kPasswordLength) &&
           std::all_of(password.begin(), password.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

} // namespace

CRQ1000Client::CRQ1000Client() {
    SetPassword(ReadPasswordSetting(DefaultSettingsFile()));
}

CRQ1000Client::~CRQ1000Client() = default;

std::filesystem::path CRQ1000Client::DefaultSettingsFile() {
    std::filesystem::path folder;
    QEL::Util::CPathHelper::GetAppPath(folder);
    return folder / "defaults" / "ConnSetting.ini";
}

std::string CRQ1000Client::ReadPasswordSetting(const std::filesystem::path& file) {
    return QEL::Win32::GetPrivateProfileString("rq1000", "password", "", file);
}

void CRQ1000Client::SetPassword(const std::string& password) {
    if (!password.empty() && !IsValidPassword(password))
        QEL_LOG_ERROR("RQ1000: the access password setting is not 10 ASCII characters; ignored");
    // m_password is therefore either empty or exactly 10 characters long, which lets RequestPass
    // send a fixed length after checking HasPassword only.
    m_password = IsValidPassword(password) ? password : std::string();
}

void CRQ1000Client::OnConnected() {
    if (!HasPassword()) {
        QEL_LOG_ERROR("RQ1000: no access password set ([rq1000] password in %s); not connecting",
                      DefaultSettingsFile().string().c_str());
        Close();
        return;
    }
    // The state is set before the request goes out: the reply arrives on the port's own thread.
    m_state = kStatePassword;
    RequestPass();
}

// Nothing is cleared on closing, so the texts, the patient block and the downloaded data stay
// readable through the getters.
void CRQ1000Client::OnClosed() {}

// ---- reassembly ----

void CRQ1000Client::OnReceive(QEL::Util::CByteBuf& block) {
    if (block.GetBuffer() == nullptr || block.ReadableBytes() <= 0)
        return;
    const unsigned char* p = block.GetBuffer() + block.GetReaderIndex();
    int n = block.ReadableBytes();
    while (n > 0) {
        if (m_held == 0) {
            // Bytes before a start flag are skipped only while no frame is begun; inside a frame
            // 0xA5 is an ordinary value.
            while (n > 0 && *p != CRQ1000Message::kStartFlag) {
                ++p;
                --n;
            }
            if (n == 0)
                return;
        }
        // Take only what the frame being assembled still needs.
        int need = kLengthKnown - m_held;
        // PickupMessage leaves either fewer than two bytes or an incomplete frame, so the need is
        // above 0 here and the loop advances. With length byte 0x04 the content is 1 byte and the
        // frame 5, so 3 more are needed after the first two. Taking no more than that also keeps
        // m_held within the 259 bytes of m_assembly.
        if (need <= 0)
            need = CRQ1000Message::ContentLength(m_assembly[1]) + CRQ1000Message::kOverhead - m_held;
        const int take = std::min(need, n);
        std::memcpy(m_assembly.data() + m_held, p, static_cast<size_t>(take));
        m_held += take;
        p += take;
        n -= take;
        PickupMessage();
    }
}

void CRQ1000Client::Resynchronise() {
    // The search starts at 1, so the rejected first byte is dropped in any case and PickupMessage
    // cannot loop on it. From A5 10 A5 05 the last two bytes are kept as the start of a new frame.
    int i = 1;
    while (i < m_held && m_assembly[static_cast<size_t>(i)] != CRQ1000Message::kStartFlag)
        ++i;
    const int keep = m_held - i;
    if (keep > 0)
        std::memmove(m_assembly.data(), m_assembly.data() + i, static_cast<size_t>(keep));
    m_held = std::max(keep, 0);
}

void CRQ1000Client::PickupMessage() {
    while (m_held >= kLengthKnown) {
        if (m_assembly[0] != CRQ1000Message::kStartFlag) {
            Resynchronise();
            continue;
        }
        const int contentLength = CRQ1000Message::ContentLength(m_assembly[1]);
        const int total = contentLength + CRQ1000Message::kOverhead;
        if (m_held < total)
            return;
        if (m_assembly[static_cast<size_t>(total - 1)] !=
            CRQ1000Message::CheckByte(m_assembly.data(), contentLength)) {
            m_notifier.OnMsgCheckFail(Face());
            // Only the start byte is given up, not the whole presumed frame: it may have been a
            // data byte, with the real frame beginning among the bytes already held.
            Resynchronise();
            continue;
        }
        unsigned char frameBytes[CRQ1000Message::kMaxFrameLength];
        // The frame is copied out and removed from m_assembly before it is parsed, so the assembly
        // already stands at the next frame while the handler sends its request.
        std::memcpy(frameBytes, m_assembly.data(), static_cast<size_t>(total));
        const int rest = m_held - total;
        if (rest > 0)
            std::memmove(m_assembly.data(), m_assembly.data() + total, static_cast<size_t>(rest));
        m_held = rest;
        CRQ1000Message frame(frameBytes, total);
        // OnGetReply reads the total frame length back from the writer index.
        frame.SetIndex(0, total);
        CRQ1000Parser(*this).Parse(&frame);
    }
}

// ---- replies ----

void CRQ1000Client::OnGetReply(CRQ1000Message& frame) {
    const int total = frame.GetWriterIndex();
    const int n = frame.GetContentLength();
    const unsigned char* content = frame.GetBuffer() + CRQ1000Message::kHeaderLength;
    switch (m_state) {
        // A frame that arrives before OnConnected has set a state starts the password step.
        case kStateNew:
            if (HasPassword()) {
                m_state = kStatePassword;
                RequestPass();
            }
            break;
        case kStatePassword:
            // Eight bytes in total means four of content. A frame of another length is ignored and
            // the state goes on waiting.
            if (total != kPasswordReplyLength)
                return;
            SyncTime();
            m_state = kStateHead;
            RequestHead();
            break;
        case kStateHead:
            HeadReply(content, n, total);
            break;
        case kStateSN:
            // The first content byte is not part of the text. Empty content gives an empty string.
            StoreText(m_sn, n > 0 ? content + 1 : content, std::max(n - 1, 0), "serial number");
            m_notifier.OnGetSN(Face());
            m_state = kStateVersion;
            RequestVersion();
            break;
        case kStateVersion:
            StoreText(m_version, content, n, "version");
            // The count starts again at 0, so a repeated chain reads the patient block from its
            // beginning.
            m_patientRead = 0;
            m_patientDone = false;
            m_state = kStatePatient;
            RequestPatientInfo();
            break;
        case kStatePatient:
            PatientReply(content, n);
            break;
        case kStateData:
            DataReply(content, n);
            break;
        default:
            break;
    }
}

void CRQ1000Client::HeadReply(const unsigned char* content, int n, int total) {
    // The clock frame went out just before the head request; an answer to it of any length but 36
    // would be passed over here without leaving the state.
    if (total != kHeadReplyLength)
        return;
    std::memcpy(m_head.data(), content, static_cast<size_t>(std::min(n, kHeadLength)));
    if (m_head[0] == 0xFF) {
        m_patientAddress = kDefaultPatientAddress;
        m_notifier.OnNoData(Face());
    } else {
        // The value is signed: bytes 00 80 give 128, while anything from 80 00 up turns negative
        // and is treated by RequestPatientInfo as no usable size.
        m_blockSize = static_cast<std::int16_t>((m_head[4] << 8) | m_head[5]);
        m_patientAddress = BigEndian32(m_head.data() + 6);
        m_dataAddress = BigEndian32(m_head.data() + 10);
    }
    m_state = kStateSN;
    RequestSN();
}

void CRQ1000Client::StoreText(std::array<wchar_t, kTextLength>& text, const unsigned char* bytes, int n,
                              const char* what) {
    if (n >= kTextLength)
        QEL_LOG_WARN("RQ1000: %s reply of %d characters cut to %d", what, n, kTextLength - 1);
    // One place is kept for the terminator, so a reply of 200 characters leaves 127. Each byte
    // becomes one wide character without any decoding.
    const int kept = std::min(n, kTextLength - 1);
    for (int i = 0; i < kept; ++i)
        text[static_cast<size_t>(i)] = static_cast<wchar_t>(bytes[i]);
    text[static_cast<size_t>(kept)] = L'\0';
}

void CRQ1000Client::PatientReply(const unsigned char* content, int n) {
    if (m_patientDone)
        return;
    // The block is allocated once and later reads overwrite it in place, so a pointer from
    // GetPatientInfo stays valid as long as the client.
    if (!m_patient)
        m_patient = std::make_unique<PatientInfo>();
    // Reading stops at 448 bytes, but the last reply may run past that. With 440 bytes read, a
    // reply of 255 would end at 695, so only the 204 bytes still free in the block are copied.
    const int room = PatientInfo::kSize - m_patientRead;
    if (n > room)
        QEL_LOG_WARN("RQ1000: patient reply of %d bytes at %d cut to the %d-byte block", n, m_patientRead,
                     PatientInfo::kSize);
    const int kept = std::min(n, room);
    if (kept > 0)
        std::memcpy(m_patient->bytes + m_patientRead, content, static_cast<size_t>(kept));
    // The count grows by what arrived, not by what was asked for, so after a short reply the next
    // request continues at the first missing byte.
    m_patientRead += kept;
    if (m_patientRead >= kPatientReadLength) {
        m_patientDone = true;
        m_notifier.OnGetPatientInfo(Face());
        return;
    }
    if (n == 0) {
        // A read the recorder answers with nothing would be asked again forever.
        QEL_LOG_WARN("RQ1000: empty patient reply after %d bytes; patient reading stopped", m_patientRead);
        return;
    }
    RequestPatientInfo();
}

void CRQ1000Client::DataReply(const unsigned char* content, int n) {
    if (m_dataDone)
        return;
    // An empty reply also counts as the end, because any_of is false for an empty range.
    const bool data =
        std::any_of(content, content + n, [](unsigned char b) { return b != kEndByteA && b != kEndByteB; });
    if (!data) {
        m_dataDone = true;
        // The end block is announced with its length and the end bit but is not stored, so GetData
        // returns only the blocks before it.
        m_notifier.OnGetData(Face(), static_cast<unsigned>(n) | kEndBlockBit);
        return;
    }
    m_notifier.OnGetData(Face(), static_cast<unsigned>(n));
    // n is above 0 here, since an empty reply has already ended the download, so a result of 0 is
    // taken as a full buffer.
    if (m_data.WriteBytes(content, n) == 0) {
        QEL_LOG_ERROR("RQ1000: no room for more recorded data (%d bytes held); download stopped",
                      m_data.GetWriterIndex());
        m_dataDone = true;
        return;
    }
    m_dataOffset += static_cast<std::uint32_t>(n);
    RequestData();
}

// ---- getters ----

const unsigned char* CRQ1000Client::GetData(int& length) {
    length = m_data.GetWriterIndex();
    return length > 0 ? m_data.GetBuffer() : nullptr;
}

// ---- requests ----

void CRQ1000Client::SendFrame(unsigned char command, const unsigned char* content, int length) {
    // The limit keeps the frame within the 259 bytes of storage.
    if (length < 0 || length > CRQ1000Message::kMaxContentLength)
        return;
    unsigned char storage[CRQ1000Message::kMaxFrameLength];
    CRQ1000Message frame(storage, length + CRQ1000Message::kOverhead);
    frame.SetStartFlag(CRQ1000Message::kStartFlag);
    frame.SetContentLength(length);
    frame.SetCommand(command);
    if (length > 0)
        std::memcpy(storage + CRQ1000Message::kHeaderLength, content, static_cast<size_t>(length));
    // The writer index must cover the whole frame before SendMessage, which drops a message
    // shorter than its length byte says. The check byte is still unset at this point and is filled
    // in there.
    frame.SetIndex(0, length + CRQ1000Message::kOverhead);
    SendMessage(&frame);
}

void CRQ1000Client::SendMessage(CRQ1000Message* message) {
    if (message == nullptr || message->GetWriterIndex() < CRQ1000Message::kOverhead)
        return;
    const int n = message->GetContentLength();
    if (message->GetWriterIndex() < n + CRQ1000Message::kOverhead)
        return;
    message->SetByte(n + 3, CRQ1000Message::CheckByte(message->GetBuffer(), n));
    Send(message->GetBuffer(), n + CRQ1000Message::kOverhead);
}

void CRQ1000Client::ReadMemory(std::uint32_t address, unsigned char count) {
    // The address goes out high byte first, followed by the count. Reading 128 bytes from address
    // 64 sends A5 08 06 00 00 00 40 80 32.
    const unsigned char content[5] = {
        static_cast<unsigned char>(address >> 24), static_cast<unsigned char>(address >> 16),
        static_cast<unsigned char>(address >> 8), static_cast<unsigned char>(address), count};
    SendFrame(kCmdRead, content, 5);
}

void CRQ1000Client::RequestPass() {
    if (!HasPassword()) {
        QEL_LOG_ERROR("RQ1000: no access password set; nothing sent");
        return;
    }
    SendFrame(kCmdPassword, reinterpret_cast<const unsigned char*>(m_password.data()), kPasswordLength);
}

void CRQ1000Client::RequestHead() {
    ReadMemory(0, kHeadLength);
}

void CRQ1000Client::RequestSN() {
    const unsigned char one = 1;
    SendFrame(kCmdSN, &one, 1);
}

void CRQ1000Client::RequestVersion() {
    const unsigned char one = 1;
    SendFrame(kCmdVersion, &one, 1);
}

void CRQ1000Client::RequestPatientInfo() {
    const int remaining = kPatientReadLength - m_patientRead;
    if (remaining <= 0)
        return;
    // With a block size of 128 the 448 bytes are asked for as 128, 128, 128 and 64; without a
    // usable size as 255 and 193.
    int count = std::min(m_blockSize, remaining);
    // A head without a usable block size (no recording, or 0 or negative)
    // still lets the block be read, in pieces of at most 255 bytes.
    if (count <= 0)
        count = std::min(CRQ1000Message::kMaxContentLength, remaining);
    ReadMemory(m_patientAddress + static_cast<std::uint32_t>(m_patientRead),
               static_cast<unsigned char>(count));
}

void CRQ1000Client::RequestData() {
    // The sum is formed in 64 bits so that passing the 32-bit range shows up instead of wrapping
    // to a low address.
    const std::uint64_t address = static_cast<std::uint64_t>(m_dataAddress) + m_dataOffset;
    if (address > 0xFFFFFFFFull) {
        QEL_LOG_ERROR("RQ1000: data reaches past the 32-bit address range; download stopped");
        m_dataDone = true;
        return;
    }
    ReadMemory(static_cast<std::uint32_t>(address), static_cast<unsigned char>(m_blockSize & 0xFF));
}

void CRQ1000Client::DownloadData() {
    // Offset, buffer and done flag are reset and the state is set before the request, because its
    // reply is judged by them. The start address and block size come from the last memory head
    // that held a recording.
    m_dataOffset = 0;
    m_data.SetIndex(0, 0);
    m_dataDone = false;
    m_state = kStateData;
    RequestData();
}

void CRQ1000Client::RegisterPatientInfo(const PatientInfo* block) {
    if (block == nullptr)
        return;
    if (!m_patientToWrite)
        m_patientToWrite = std::make_unique<PatientInfo>();
    // The block is copied first, so the caller's memory is not needed after the return.
    std::memcpy(m_patientToWrite->bytes, block->bytes, kPatientWriteLength);
    // OnGetReply ignores frames in this state, so the pieces go out one after another without
    // waiting for replies. The notification below means that all were passed on for sending, not
    // that the recorder confirmed them.
    m_state = kStatePatientWritten;
    m_writeOffset = 0;
    while (m_writeOffset < kPatientWriteLength)
        RegisterPatientInfo();
    m_notifier.OnRegisterPatientInfo(Face());
}

void CRQ1000Client::RegisterPatientInfo() {
    if (!m_patientToWrite || m_writeOffset >= kPatientWriteLength)
        return;
    // The 374 bytes make five pieces of 64 and a last one of 54, which goes to address 384.
    const int count = std::min(kPatientWriteLength - m_writeOffset, kPatientWritePiece);
    const std::uint32_t address = kDefaultPatientAddress + static_cast<std::uint32_t>(m_writeOffset);
    unsigned char content[5 + kPatientWritePiece];
    content[0] = static_cast<unsigned char>(address >> 24);
    content[1] = static_cast<unsigned char>(address >> 16);
    content[2] = static_cast<unsigned char>(address >> 8);
    content[3] = static_cast<unsigned char>(address);
    content[4] = static_cast<unsigned char>(count);
    std::memcpy(content + 5, m_patientToWrite->bytes + m_writeOffset, static_cast<size_t>(count));
    SendFrame(kCmdWrite, content, 5 + count);
    m_writeOffset += count;
}

void CRQ1000Client::SyncTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, while SetTime takes the calendar values.
    SetTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void CRQ1000Client::SetTime(int year, int month, int day, int hour, int minute, int second) {
    // Adding 68 and keeping the low byte equals the year minus 1980, modulo 256: 2024 gives 2092,
    // whose low byte is 44.
    const unsigned char content[6] = {static_cast<unsigned char>((year + 68) & 0xFF),
                                      static_cast<unsigned char>(month),
                                      static_cast<unsigned char>(day),
                                      static_cast<unsigned char>(hour),
                                      static_cast<unsigned char>(minute),
                                      static_cast<unsigned char>(second)};
    SendFrame(kCmdSetTime, content, 6);
}

} // namespace QEL::Comm::RQ1000
