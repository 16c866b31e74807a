/*
 * Turns the transport's byte stream into whole RQ600 frames and lets the accepted frames drive the
 * next requests. OnReceive fills m_assembly, PickupMessage checks a frame and passes a copy
 * through CRQ600Parser to OnGetReply, and the handlers picked by m_state store content, post
 * messages and send what is due next through SendFrame and SendMessage. Replies are sorted by
 * m_state and placed by m_currentSector, so both must be right before a request goes out. The
 * index must be complete before DownloadDetailed can find a record, because it searches the
 * compacted m_index.
 */
#include "comm/devproto/rq/CRQ600Client.h"

#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace QEL::Comm::RQ600 {

using QEL::RQ1000::Device::PatientInfo;
using QEL::RQ600::Device::_SysFlag;
using QEL::RQ600::Device::_UserRecordIndex;

namespace {

constexpr int kLengthKnown = 4; // start, command high and the length field
// ReadSector sends a sector number as two bytes, so a larger one would lose its upper bits and
// read another sector.
constexpr std::uint32_t kMaxSector = 0xFFFF;

} // namespace

CRQ600Client::CRQ600Client() {
    ClearIndex();
}

void CRQ600Client::ClearIndex() {
    // 0xFF is neither of the two in-use marks, so a cleared entry counts as free, and so does an
    // entry that a short index reply never reaches.
    for (_UserRecordIndex& entry : m_index)
        std::memset(entry.bytes, 0xFF, sizeof(entry.bytes));
}

CRQ600Client::~CRQ600Client() = default;

void CRQ600Client::OnConnected() {
    m_state = kStateFlag;
    RequestFlag();
}

void CRQ600Client::OnClosed() {}

// ---- reassembly ----

void CRQ600Client::OnReceive(QEL::Util::CByteBuf& block) {
    if (block.GetBuffer() == nullptr || block.ReadableBytes() <= 0)
        return;
    const unsigned char* p = block.GetBuffer() + block.GetReaderIndex();
    int n = block.ReadableBytes();
    while (n > 0) {
        if (m_held == 0) {
            // Between frames, bytes ahead of a start flag are dropped, and m_held stays 0 until
            // one is found.
            while (n > 0 && *p != CRQ600Message::kStartFlag) {
                ++p;
                --n;
            }
            if (n == 0)
                return;
        }
        // Take only what the frame being assembled still needs, so the
        // assembly never holds more than one frame.
        int need = kLengthKnown - m_held;
        // With four bytes held the length is known: N = 512 makes 519 bytes in all, so 515 are
        // still needed. PickupMessage has already thrown out a wrong start or an N above 1023 and
        // leaves less than a whole frame, so need stays above 0 and the copy stays inside
        // m_assembly.
        if (need <= 0) {
            const int total = (m_assembly[2] | (m_assembly[3] << 8)) + CRQ600Message::kOverhead;
            need = total - m_held;
        }
        const int take = std::min(need, n);
        std::memcpy(m_assembly.data() + m_held, p, static_cast<size_t>(take));
        m_held += take;
        p += take;
        n -= take;
        PickupMessage();
    }
}

void CRQ600Client::Resynchronise() {
    // Starts at 1 to give up the start byte that proved false. What follows is kept from the next
    // 0xA5 on, since a real frame may begin inside the rejected bytes.
    int i = 1;
    while (i < m_held && m_assembly[static_cast<size_t>(i)] != CRQ600Message::kStartFlag)
        ++i;
    const int keep = m_held - i;
    if (keep > 0)
        std::memmove(m_assembly.data(), m_assembly.data() + i, static_cast<size_t>(keep));
    m_held = std::max(keep, 0);
}

void CRQ600Client::PickupMessage() {
    // Loops because the held bytes can contain a further, shorter frame once Resynchronise has
    // moved them up. Each pass that does not return removes at least one byte, so the loop ends.
    while (m_held >= kLengthKnown) {
        const int contentLength = m_assembly[2] | (m_assembly[3] << 8);
        if (m_assembly[0] != CRQ600Message::kStartFlag || contentLength > CRQ600Message::kMaxContentLength) {
            Resynchronise();
            continue;
        }
        const int total = contentLength + CRQ600Message::kOverhead;
        if (m_held < total)
            return;
        const bool endOk = m_assembly[static_cast<size_t>(total - 1)] == CRQ600Message::kEndFlag;
        const bool checkOk = m_assembly[static_cast<size_t>(total - 2)] ==
                             CRQ600Message::CheckByte(m_assembly.data(), contentLength);
        if (!endOk || !checkOk) {
            // Only a frame whose end byte is in place is reported as a check failure; without it
            // the bytes may not have been a frame at all, and the search goes on silently.
            if (endOk)
                m_notifier.OnMsgCheckFail(Face());
            Resynchronise();
            continue;
        }
        // The handler may chain requests; it works on its own copy of the frame.
        unsigned char frameBytes[CRQ600Message::kMaxFrameLength];
        std::memcpy(frameBytes, m_assembly.data(), static_cast<size_t>(total));
        // Bytes remain behind the frame only after a resynchronisation, as OnReceive takes no more
        // than the frame at hand needs.
        const int rest = m_held - total;
        if (rest > 0)
            std::memmove(m_assembly.data(), m_assembly.data() + total, static_cast<size_t>(rest));
        m_held = rest;
        CRQ600Message frame(frameBytes, total);
        frame.SetIndex(0, total);
        CRQ600Parser(*this).Parse(&frame);
    }
}

// ---- replies ----

void CRQ600Client::OnGetReply(CRQ600Message& frame) {
    const int total = frame.GetWriterIndex();
    const int n = frame.GetContentLength();
    const unsigned char* content = frame.GetBuffer() + CRQ600Message::kHeaderLength;
    // A frame that comes in kStateNew matches no case and is dropped.
    switch (m_state) {
        case kStateFlag:
            FlagReply(content, n, total);
            break;
        case kStatePatient:
            PatientReply(content, n);
            break;
        case kStatePatientWritten:
            m_notifier.OnRegisterPatientInfo(Face());
            break;
        case kStateIndex:
            IndexReply(content, n);
            break;
        case kStateDetailed:
            DetailedReply(content, n);
            break;
        default:
            break;
    }
}

void CRQ600Client::FlagReply(const unsigned char* content, int n, int total) {
    // Only 143 bytes (136 of flag block and 7 of overhead) move the chain on; after any other
    // length the state stays kStateFlag and the next frame is tried.
    if (total != kFlagFrameLength)
        return;
    if (!m_flag)
        m_flag = std::make_unique<_SysFlag>();
    std::memcpy(m_flag->bytes, content, static_cast<size_t>(std::min(n, _SysFlag::kSize)));
    m_notifier.OnGetFlag(Face());
    // The state changes before the request goes out, so that the answer cannot land in the flag
    // handler again.
    m_state = kStatePatient;
    RequestPatientInfo();
}

void CRQ600Client::PatientReply(const unsigned char* content, int n) {
    if (n > PatientInfo::kSize)
        QEL_LOG_WARN("RQ600: patient reply of %d bytes cut to %d", n, PatientInfo::kSize);
    // A new zeroed block replaces the old one, so a short reply leaves zeros and not bytes of an
    // earlier patient. A pointer from GetPatientInfo is valid only until this replacement.
    auto block = std::make_unique<PatientInfo>();
    std::memcpy(block->bytes, content, static_cast<size_t>(std::min(n, PatientInfo::kSize)));
    m_patient = std::move(block);
    m_notifier.OnGetPatientInfo(Face());
    m_state = kStateIndex;
    RequestIndex();
}

void CRQ600Client::IndexReply(const unsigned char* content, int n) {
    // m_currentSector still holds 591 after the last sector, so it is m_indexDone that keeps a
    // further reply from being stored over the sorted index.
    if (m_indexDone || m_currentSector < kFirstIndexSector || m_currentSector > kLastIndexSector)
        return;
    if (n > kSectorSize)
        QEL_LOG_WARN("RQ600: index sector %u reply of %d bytes cut to %d", m_currentSector, n, kSectorSize);
    constexpr int kPerSector = kSectorSize / _UserRecordIndex::kSize;
    // A sector holds 16 entries of 32 bytes: sector 577 fills entries 16 to 31, sector 591 entries
    // 240 to 255.
    const int first = static_cast<int>(m_currentSector - kFirstIndexSector) * kPerSector;
    const int used = std::min(n, kSectorSize);
    for (int at = 0; at < used; at += _UserRecordIndex::kSize) {
        _UserRecordIndex& entry = m_index[static_cast<size_t>(first + at / _UserRecordIndex::kSize)];
        // A reply that ends inside an entry copies just the bytes it has; the rest of the entry
        // keeps the 0xFF from ClearIndex.
        std::memcpy(entry.bytes, content + at,
                    static_cast<size_t>(std::min(_UserRecordIndex::kSize, used - at)));
    }
    if (m_currentSector != kLastIndexSector) {
        RequestNextIndexSector();
        return;
    }
    FinishIndex();
}

void CRQ600Client::FinishIndex() {
    int kept = 0;
    // Closes the gaps in place. kept never passes i, so no entry is overwritten before it has been
    // looked at.
    for (int i = 0; i < kIndexEntries; ++i) {
        if (!m_index[static_cast<size_t>(i)].InUse())
            continue;
        if (i != kept)
            m_index[static_cast<size_t>(kept)] = m_index[static_cast<size_t>(i)];
        ++kept;
    }
    for (int i = kept; i < kIndexEntries; ++i)
        std::memset(m_index[static_cast<size_t>(i)].bytes, 0xFF, _UserRecordIndex::kSize);
    // Sorts only the used front part. Equal serials keep the recorder's order, and
    // DownloadDetailed takes the first of them.
    std::stable_sort(
        m_index.begin(), m_index.begin() + kept,
        [](const _UserRecordIndex& a, const _UserRecordIndex& b) { return a.Serial() < b.Serial(); });
    m_indexCount = kept;
    m_indexDone = true;
    m_notifier.OnGetIndex(Face());
}

void CRQ600Client::DetailedReply(const unsigned char* content, int n) {
    if (m_detailedDone || m_currentRecord < 0)
        return;
    const _UserRecordIndex& entry = m_index[static_cast<size_t>(m_currentRecord)];
    // Bytes of the sector in front of the samples: the record's position in
    // its first sector and its head, which may reach into the next sector.
    const std::uint64_t samplesStart =
        static_cast<std::uint64_t>(entry.Address()) + static_cast<std::uint64_t>(entry.HeadLength());
    const std::uint64_t sectorStart = static_cast<std::uint64_t>(m_currentSector) * kSectorSize;
    // A record at address 1500 with a 32-byte head has its samples from 1532 on. Its first sector,
    // 2, starts at 1024, so 508 bytes are skipped and 4 stored; sector 3 starts at 1536 and is
    // stored whole. The limit of 512 covers a head that runs past the sector's end.
    const int skip = samplesStart <= sectorStart
                         ? 0
                         : static_cast<int>(std::min<std::uint64_t>(samplesStart - sectorStart, kSectorSize));
    int used = n;
    if (n > kSectorSize) {
        QEL_LOG_WARN("RQ600: data sector %u reply of %d bytes cut to %d", m_currentSector, n, kSectorSize);
        used = kSectorSize;
    }
    bool stored = true;
    if (used > skip)
        stored = m_detailed.WriteBytes(content + skip, used - skip) != 0;
    // Fills a short reply up with 0xFF so that later samples keep their place: with skip 26 and
    // 300 bytes received, 274 are stored and 212 filled, which makes the same 486 as a full
    // sector.
    const int pad = kSectorSize - std::max(used, skip);
    if (stored && pad > 0) {
        unsigned char fill[kSectorSize];
        std::memset(fill, 0xFF, sizeof(fill));
        stored = m_detailed.WriteBytes(fill, pad) != 0;
    }
    if (!stored) {
        QEL_LOG_ERROR("RQ600: no room for more detailed data (%d bytes held); download stopped",
                      m_detailed.GetWriterIndex());
        m_detailedDone = true;
        return;
    }
    if (m_currentSector >= m_lastSector) {
        m_detailedDone = true;
        // n is at most 1023, so bit 16 is free for the last-sector mark. The owner is given the
        // received length, before any cut.
        m_notifier.OnGetDetailed(Face(), static_cast<unsigned>(n) | kLastSectorBit);
        return;
    }
    m_notifier.OnGetDetailed(Face(), static_cast<unsigned>(n));
    RequestNextDetailedSector();
}

// ---- getters and setters ----

const _UserRecordIndex* CRQ600Client::GetIndex(int& count) {
    // The count is 0 from RequestIndex until FinishIndex, so a half-read index is not handed out.
    count = m_indexCount;
    return m_indexCount > 0 ? m_index.data() : nullptr;
}

const unsigned char* CRQ600Client::GetDetailed(int& length) {
    length = m_detailed.GetWriterIndex();
    return length > 0 ? m_detailed.GetBuffer() : nullptr;
}

int CRQ600Client::GetDataSizePerSecond(const _UserRecordIndex& entry) {
    // Only the low byte counts. Flags of 0x34 give 12 + 8 + 8 = 28 bytes for each second, and
    // flags of 0 give 4.
    const unsigned flags = entry.ChannelFlags() & 0xFF;
    int size = (flags & 0x04) != 0 ? 12 : 4;
    if ((flags & 0x10) != 0)
        size += 8;
    if ((flags & 0x20) != 0)
        size += 8;
    return size;
}

void CRQ600Client::SetFlag(const _SysFlag* block) {
    // Changes the client's own copy only; nothing is sent to the recorder.
    if (block == nullptr)
        return;
    if (!m_flag)
        m_flag = std::make_unique<_SysFlag>();
    *m_flag = *block;
}

void CRQ600Client::SetPatientInfo(const PatientInfo* block) {
    if (block == nullptr)
        return;
    if (!m_patient)
        m_patient = std::make_unique<PatientInfo>();
    *m_patient = *block;
}

// ---- requests ----

void CRQ600Client::SendFrame(std::uint16_t command, const unsigned char* content, int length) {
    if (length < 0 || length > CRQ600Message::kMaxContentLength)
        return;
    unsigned char storage[CRQ600Message::kMaxFrameLength];
    CRQ600Message frame(storage, length + CRQ600Message::kOverhead);
    frame.SetStartFlag(CRQ600Message::kStartFlag);
    frame.SetCommand(command);
    frame.SetContentLength(static_cast<std::uint16_t>(length));
    if (length > 0)
        std::memcpy(storage + CRQ600Message::kHeaderLength, content, static_cast<size_t>(length));
    // Has to follow SetContentLength, because the end byte's position is worked out from the
    // length field.
    frame.SetEndFlag(CRQ600Message::kEndFlag);
    // SendMessage refuses a frame whose writer index falls short of its length.
    frame.SetIndex(0, length + CRQ600Message::kOverhead);
    SendMessage(&frame);
}

void CRQ600Client::SendMessage(CRQ600Message* message) {
    // Makes sure a whole header is there before the length field is read; the next test then holds
    // that length against the bytes present.
    if (message == nullptr || message->GetWriterIndex() < CRQ600Message::kOverhead)
        return;
    const int n = message->GetContentLength();
    if (n > CRQ600Message::kMaxContentLength || message->GetWriterIndex() < n + CRQ600Message::kOverhead)
        return;
    message->SetByte(n + 5, CRQ600Message::CheckByte(message->GetBuffer(), n));
    Send(message->GetBuffer(), n + CRQ600Message::kOverhead);
}

void CRQ600Client::ReadSector(std::uint32_t sector) {
    // Low byte first: sector 576 (0x0240) is sent as 40 02.
    const unsigned char content[2] = {static_cast<unsigned char>(sector & 0xFF),
                                      static_cast<unsigned char>((sector >> 8) & 0xFF)};
    SendFrame(kCmdReadSector, content, 2);
}

void CRQ600Client::RequestFlag() {
    // 508 is 0x01FC, so the whole frame is A5 01 02 00 06 FC 01 AB 55; the bytes before the check
    // add up to 0x1AB, of which AB is kept.
    const unsigned char content[2] = {kFlagReadArgument & 0xFF, kFlagReadArgument >> 8};
    SendFrame(kCmdReadFlag, content, 2);
}

void CRQ600Client::RequestPatientInfo() {
    ReadSector(kPatientSector);
}

void CRQ600Client::RegisterPatientInfo(const PatientInfo* block) {
    if (block == nullptr)
        return;
    // The content is the sector number and the first 512 bytes of the block, 514 bytes in all.
    unsigned char content[2 + kSectorSize];
    content[0] = kPatientSector & 0xFF;
    content[1] = kPatientSector >> 8;
    std::memcpy(content + 2, block->bytes, kSectorSize);
    m_state = kStatePatientWritten;
    SendFrame(kCmdWriteSector, content, static_cast<int>(sizeof(content)));
}

void CRQ600Client::RequestIndex() {
    // Clears the old result first, so that entries of an earlier read cannot mix with the new
    // ones.
    ClearIndex();
    m_indexCount = 0;
    m_indexDone = false;
    m_currentSector = kFirstIndexSector;
    ReadSector(m_currentSector);
}

void CRQ600Client::RequestNextIndexSector() {
    if (m_currentSector < kFirstIndexSector || m_currentSector >= kLastIndexSector)
        return;
    ++m_currentSector;
    ReadSector(m_currentSector);
}

void CRQ600Client::DownloadDetailed(int serial) {
    for (int i = 0; i < m_indexCount; ++i) {
        const _UserRecordIndex& entry = m_index[static_cast<size_t>(i)];
        if (!entry.InUse() || entry.Serial() != serial)
            continue;
        const std::uint64_t start = entry.Address();
        // At address 1500 with 12 bytes a second, 100 seconds and a 32-byte head, the record takes
        // 1232 bytes. Its last byte is at 2731, so sectors 2 to 5 are read. The sums are 64-bit
        // because a 32-bit address plus the length could overflow.
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(GetDataSizePerSecond(entry)) * entry.Seconds() +
            static_cast<std::uint64_t>(entry.HeadLength());
        // A record without bytes must not reach the subtraction, which would wrap at address 0.
        const std::uint64_t last = bytes == 0 ? start / kSectorSize : (start + bytes - 1) / kSectorSize;
        if (last > kMaxSector) {
            QEL_LOG_ERROR(
                "RQ600: record %d reaches sector %llu, past the recorder's sector numbers; not read", serial,
                static_cast<unsigned long long>(last));
            return;
        }
        // DetailedReply relies on these four values, so they are set before the first sector is
        // requested.
        m_currentRecord = i;
        m_lastSector = static_cast<std::uint32_t>(last);
        m_detailedDone = false;
        m_state = kStateDetailed;
        RequestDetailed();
        return;
    }
}

void CRQ600Client::RequestDetailed() {
    if (m_currentRecord < 0)
        return;
    // Rounds down to the sector that contains the address; DetailedReply skips what lies in front
    // of the samples.
    m_currentSector = m_index[static_cast<size_t>(m_currentRecord)].Address() / kSectorSize;
    ReadSector(m_currentSector);
}

void CRQ600Client::RequestNextDetailedSector() {
    if (m_currentRecord < 0 || m_currentSector >= m_lastSector)
        return;
    ++m_currentSector;
    ReadSector(m_currentSector);
}

void CRQ600Client::SyncTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The tm structure counts years from 1900 and months from 0.
    SetTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void CRQ600Client::SetTime(int year, int month, int day, int hour, int minute, int second) {
    // The year is sent as one byte: 2024 + 48 = 2072, whose low byte is 24. The years 2000 to 2255
    // map to 0 to 255.
    const unsigned char content[6] = {static_cast<unsigned char>((year + 48) & 0xFF),
                                      static_cast<unsigned char>(month),
                                      static_cast<unsigned char>(day),
                                      static_cast<unsigned char>(hour),
                                      static_cast<unsigned char>(minute),
                                      static_cast<unsigned char>(second)};
    SendFrame(kCmdSetTime, content, 6);
}

} // namespace QEL::Comm::RQ600
