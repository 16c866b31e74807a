#include "buffer/CKXBuffer.h"

#include "buffer/CFileErrorReporter.h"
#include "buffer/internal/CChannelList.h"
#include "buffer/internal/CFolderRepair.h"
#include "buffer/internal/CPlainFile.h"
#include "buffer/internal/CRecordingFolder.h"
#include "buffer/internal/CTimeIndex.h"
#include "foundation/utility/COleDate.h"
#include "foundation/utility/CPathHelper.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

namespace QEL::VY7::Buffer {

namespace fs = std::filesystem;
using internal::CRecordingFolder;

namespace {

constexpr unsigned int kReadFlags = internal::kShareDenyNone;
constexpr unsigned int kAppendFlags =
    internal::kModeReadWrite | internal::kShareDenyWrite | internal::kModeCreate | internal::kModeNoTruncate;
constexpr unsigned int kCreateFlags =
    internal::kModeWrite | internal::kShareDenyWrite | internal::kModeCreate;
constexpr int kMaxFrequency = 0xFFFF; // the head keeps it in 16 bits
constexpr double kMsPerDay = 86400000.0;

std::int32_t Int32At(const unsigned char* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t ConfigEntry(int frequency, std::uint32_t dataID) {
    return static_cast<std::uint32_t>(frequency) << 16 | (dataID & 0xFFFF);
}

} // namespace

CKXBuffer::CKXBuffer(int readBufTime, int writeBufTime, int keepTail)
    : m_timeFile(std::make_unique<internal::CPlainFile>()), m_keepTail(keepTail),
      m_index(std::make_unique<internal::CTimeIndex>()), m_readBufTime(std::max(readBufTime, 0)),
      m_writeBufTime(std::max(writeBufTime, 0)) {}

CKXBuffer::~CKXBuffer() {
    if (m_isOpen)
        Close();
    m_channels.clear();
}

CKXChannel* CKXBuffer::AddChannel(std::uint32_t dataID, int bytesPerSecond) {
    m_channels.erase(dataID); // a replaced channel flushes and closes on destruction
    if (bytesPerSecond < 0)
        return nullptr;
    std::int64_t readCache = static_cast<std::int64_t>(bytesPerSecond) * m_readBufTime;
    if (readCache <= 0)
        readCache = 1;
    if (readCache > INT_MAX)
        return nullptr;
    const std::int64_t x = static_cast<std::int64_t>(bytesPerSecond) * m_writeBufTime;
    std::int64_t writeBuf = 1;
    while (writeBuf <= x)
        writeBuf <<= 1;
    if (writeBuf >= (std::int64_t{1} << 31))
        writeBuf = 1;
    auto channel = std::unique_ptr<CKXChannel>(
        new CKXChannel(bytesPerSecond, static_cast<int>(readCache), static_cast<int>(writeBuf), m_keepTail));
    CKXChannel* raw = channel.get();
    m_channels[dataID] = std::move(channel);
    return raw;
}

int CKXBuffer::Open(const fs::path& folder, unsigned int mode, const FileDataHead* heads,
                    unsigned int count) {
    if ((heads == nullptr) != (count == 0) || m_isOpen || folder.empty())
        return 0;
    if (!QEL::Util::CPathHelper::CreateDeepDirectory(folder))
        return 0;
    m_isOpen = 0;
    ForgetLastQuery();
    int result = 0;
    if (!CRecordingFolder::Exists(folder, "SignalCfg.xml")) {
        m_mode = mode;
        if (mode == kModeCreate) {
            // Creating over an existing recording would truncate it.
            result = CRecordingFolder::HoldsRecordingFiles(folder) ? 0 : OpenCreate(folder, heads, count);
        } else if (mode == kModeRead || mode == kModeAppend) {
            if (internal::CFolderRepair::Align(folder, false) > 0) {
                if (!CRecordingFolder::Exists(folder, "Signal.time"))
                    internal::CFolderRepair::TryRecoveryTimeFile(folder);
                if (!CRecordingFolder::Exists(folder, "SignalCfg.kxft"))
                    internal::CFolderRepair::TryRecoveryProfile(folder);
            }
            result = mode == kModeRead ? OpenRead(folder, kReadFlags) : OpenWrite(folder, heads, count);
        }
    } else if (mode == kModeRead) {
        m_mode = mode;
        result = OpenOldVersion(folder);
    }
    if (!result) {
        Close();
        m_folder.clear();
        m_mode = 0;
        return 0;
    }
    m_isOpen = 1;
    m_folder = folder;
    return 1;
}

int CKXBuffer::OpenCreate(const fs::path& folder, const FileDataHead* heads, unsigned int count) {
    if (heads == nullptr || count == 0)
        return 0;
    internal::CChannelList list;
    std::vector<fs::path> created;
    auto fail = [&] {
        Close();
        std::error_code ec;
        for (const auto& path : created)
            fs::remove(path, ec);
        return 0;
    };
    for (unsigned int i = 0; i < count; ++i) {
        const FileDataHead& head = heads[i];
        const std::string fileName = "Signal" + std::to_string(i + 1) + ".dat";
        const fs::path path = folder / fileName;
        list.AppendChannel(head, fileName);
        unsigned char raw[FileDataHead::kSize];
        head.Encode(raw);
        internal::CPlainFile file;
        if (!file.Open(path, kCreateFlags)) {
            CFileErrorReporter::Report(path, "open", file.LastError());
            return fail();
        }
        created.push_back(path);
        if (!file.WriteAt(0, raw, FileDataHead::kSize)) {
            CFileErrorReporter::Report(path, "write", file.LastError());
            return fail();
        }
        file.Close();
        CKXChannel* channel = AddChannel(head.dataID, head.GetBytesPerSecond());
        if (channel == nullptr || !channel->Open(path, kAppendFlags))
            return fail();
        m_channelConfig.push_back(ConfigEntry(head.frequency, head.dataID));
    }

    m_timeHead = std::make_unique<FileDataHead>(heads[0]);
    m_timeHead->frequency = 1;
    m_timeHead->dataID = 0;
    m_timeHead->bytesPerSample = 8;
    m_deviceStartTime = GetOleDateTime(m_timeHead->deviceStartTime);
    m_localStartTime = GetOleDateTime(m_timeHead->localStartTime);

    const fs::path timePath = folder / "Signal.time";
    unsigned char raw[FileDataHead::kSize];
    m_timeHead->Encode(raw);
    if (!m_timeFile->Open(timePath, kCreateFlags)) {
        CFileErrorReporter::Report(timePath, "open", m_timeFile->LastError());
        return fail(); // without the time file every recorded second would be lost
    }
    created.push_back(timePath);
    if (!m_timeFile->WriteAt(0, raw, FileDataHead::kSize)) {
        CFileErrorReporter::Report(timePath, "write", m_timeFile->LastError());
        return fail();
    }
    m_timeFileLength = FileDataHead::kSize;

    const fs::path listPath = folder / "SignalCfg.kxft";
    if (!list.Save(listPath)) {
        CFileErrorReporter::Report(listPath, "save", 0);
        created.push_back(listPath);
        return fail();
    }
    return 1;
}

int CKXBuffer::OpenChannels(const fs::path& folder, const fs::path& listFile, unsigned int openFlags,
                            bool oldLayout) {
    internal::CChannelList list;
    if (!list.Load(listFile))
        return 0;
    for (const auto& e : list.GetEntries()) {
        if (!e.hasDataId || !e.hasCoefAndZoom || !e.hasFrequency || !e.hasFileName || e.dataID == 0 ||
            e.frequency <= 0 || e.frequency > kMaxFrequency)
            continue;
        // A crafted list must not reach files outside the folder.
        if (!CRecordingFolder::IsBareChannelFileName(e.fileName))
            continue;
        CKXChannel* channel = AddChannel(e.dataID, e.frequency * 2);
        if (channel == nullptr || !channel->Open(CRecordingFolder::Find(folder, e.fileName), openFlags))
            continue;
        if (oldLayout) {
            const FileDataHead* head = channel->GetFileHead();
            if (head == nullptr)
                continue;
            FileDataHead fixed = *head;
            fixed.frequency = static_cast<std::uint16_t>(e.frequency);
            fixed.bytesPerSample = 2;
            channel->SetFileHead(fixed);
        }
        m_channelConfig.push_back(ConfigEntry(e.frequency, e.dataID));
    }
    return 1;
}

int CKXBuffer::OpenRead(const fs::path& folder, unsigned int openFlags) {
    m_isOpen = 0;
    if (!OpenChannels(folder, CRecordingFolder::Find(folder, "SignalCfg.kxft"), openFlags, false))
        return 0;
    return CRecordingFolder::Exists(folder, "Signal.time") && LoadTimeFile(folder, openFlags, false) ? 1 : 0;
}

int CKXBuffer::OpenWrite(const fs::path& folder, const FileDataHead* heads, unsigned int count) {
    if (CRecordingFolder::Exists(folder, "SignalCfg.kxft")) {
        if (!IsMatched(folder, heads, count))
            return 0;
        internal::CFolderRepair::Align(folder, true);
        return OpenRead(folder, kAppendFlags);
    }
    return OpenCreate(folder, heads, count);
}

int CKXBuffer::OpenOldVersion(const fs::path& folder) {
    m_isOpen = 0;
    if (!OpenChannels(folder, CRecordingFolder::Find(folder, "SignalCfg.xml"), kReadFlags, true))
        return 0;
    return CRecordingFolder::Exists(folder, "Signal.time") && LoadTimeFile(folder, kReadFlags, true) ? 1 : 0;
}

int CKXBuffer::IsMatched(const fs::path& folder, const FileDataHead* heads, unsigned int count) {
    internal::CChannelList list;
    if (!list.Load(CRecordingFolder::Find(folder, "SignalCfg.kxft")))
        return 0;
    const auto& entries = list.GetEntries();
    if (entries.size() != count)
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        const std::string wanted = std::to_string(static_cast<int>(heads[i].dataID));
        auto it = std::find_if(entries.begin(), entries.end(), [&](const internal::CChannelList::Entry& e) {
            return e.elementName == "channel" && e.hasDataId && e.dataIdText == wanted;
        });
        if (it == entries.end() || it->frequency != heads[i].frequency)
            return 0;
    }
    return 1;
}

int CKXBuffer::LoadTimeFile(const fs::path& folder, unsigned int openFlags, bool oldLayout) {
    const fs::path path = CRecordingFolder::Find(folder, "Signal.time");
    if (!m_timeFile->Open(path, openFlags))
        return 0;
    const std::int64_t length = m_timeFile->Length();
    if (length < FileDataHead::kSize || length > INT_MAX)
        return 0;
    m_timeFileLength = length;
    const auto records = static_cast<int>((length - FileDataHead::kSize) / 8);
    std::vector<unsigned char> bytes(FileDataHead::kSize + static_cast<std::size_t>(records) * 8);
    if (!m_timeFile->ReadAt(0, bytes.data(), static_cast<int>(bytes.size()))) {
        CFileErrorReporter::Report(path, "read", m_timeFile->LastError());
        return 0;
    }
    m_timeHead = std::make_unique<FileDataHead>();
    FileDataHead::Decode(bytes.data(), FileDataHead::kSize, *m_timeHead);
    const unsigned char* area = bytes.data() + FileDataHead::kSize;
    if (oldLayout) {
        _DateTime start;
        if (records > 0) {
            start.year = static_cast<std::uint16_t>(area[0] | area[1] << 8);
            start.month = area[2];
            start.day = area[3];
            start.hour = area[4];
            start.minute = area[5];
            start.second = area[6];
        }
        m_deviceStartTime = records > 0 ? GetOleDateTime(start) : 0.0;
        m_localStartTime = m_deviceStartTime;
    } else {
        m_deviceStartTime = GetOleDateTime(m_timeHead->deviceStartTime);
        m_localStartTime = GetOleDateTime(m_timeHead->localStartTime);
    }
    auto& device = m_index->Device();
    auto& local = m_index->Local();
    device.resize(static_cast<std::size_t>(records));
    local.resize(static_cast<std::size_t>(records));
    const bool live = m_timeHead->timeKind == 3;
    for (int i = 0; i < records; ++i) {
        // Wrapping 64-bit products keep crafted values defined.
        const std::int64_t d = Int32At(area + i * 8);
        const std::int64_t l = Int32At(area + i * 8 + 4);
        if (oldLayout) {
            device[i] = local[i] = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * 1000);
        } else {
            device[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(d * 1000));
            if (!live)
                local[i] = device[i];
            else
                local[i] = m_timeHead->version > 1
                               ? static_cast<std::int32_t>(l)
                               : static_cast<std::int32_t>(static_cast<std::uint32_t>(l * 1000));
        }
    }
    m_index->AdjustTime();
    return 1;
}

void CKXBuffer::Close() {
    if (m_isOpen)
        Flush(1);
    m_timeFile->Close();
    m_timeFileLength = 0;
    m_timeWriteBuffer.SetIndex(0, 0);
    m_channels.clear();
    m_index->Clear();
    m_channelConfig.clear();
    m_isOpen = 0;
    ForgetLastQuery();
}

void CKXBuffer::FlushTime(int toDisk) {
    if (!m_isOpen || !m_timeFile->IsOpen())
        return;
    const int pending = m_timeWriteBuffer.ReadableBytes();
    if (pending > 0) {
        if (!m_timeFile->WriteAt(m_timeFileLength, m_timeWriteBuffer.GetBuffer(), pending)) {
            CFileErrorReporter::Report(m_timeFile->GetPath(), "flush", m_timeFile->LastError());
            m_timeFile->Truncate(m_timeFileLength);
            return; // the records stay buffered for the next try
        }
        m_timeFileLength += pending;
        m_timeWriteBuffer.SetIndex(0, 0);
    }
    if (toDisk != 0 && pending > 0 && !m_timeFile->Sync())
        CFileErrorReporter::Report(m_timeFile->GetPath(), "flush", m_timeFile->LastError());
}

void CKXBuffer::Flush(int toDisk) {
    if (!m_isOpen)
        return;
    FlushTime(toDisk);
    for (auto& [id, channel] : m_channels)
        channel->Flush(toDisk);
}

int CKXBuffer::Align() {
    if (!m_isOpen)
        return 0;
    ForgetLastQuery();
    auto& device = m_index->Device();
    const int n = static_cast<int>(device.size());
    int result = n;
    std::vector<CKXChannel*> channels;
    for (std::uint32_t entry : m_channelConfig) {
        CKXChannel* channel = GetChannelByID(entry & 0xFFFF);
        if (channel == nullptr || !channel->IsOpen() || channel->GetDataBytesPerSecond() <= 0)
            continue;
        channels.push_back(channel);
        result =
            std::min(result, (channel->GetLength() - FileDataHead::kSize) / channel->GetDataBytesPerSecond());
    }
    result = std::max(result, 0);
    for (CKXChannel* channel : channels)
        channel->SetLength(FileDataHead::kSize + result * channel->GetDataBytesPerSecond());
    if (result < n) {
        const int drop = n - result;
        device.resize(static_cast<std::size_t>(result));
        auto& local = m_index->Local();
        if (!local.empty())
            local.resize(local.size() > static_cast<std::size_t>(drop) ? local.size() - drop : 0);
        const int buffered = m_timeWriteBuffer.ReadableBytes() / 8;
        if (buffered >= drop) {
            m_timeWriteBuffer.SetIndex(0, (buffered - drop) * 8);
        } else if (IsWritable()) {
            m_timeWriteBuffer.SetIndex(0, 0);
            const std::int64_t cut = std::max<std::int64_t>(
                FileDataHead::kSize, m_timeFileLength - std::int64_t{drop - buffered} * 8);
            if (m_timeFile->Truncate(cut))
                m_timeFileLength = cut;
            else
                CFileErrorReporter::Report(m_timeFile->GetPath(), "truncate", m_timeFile->LastError());
        }
    }
    m_index->Continuums().clear();
    m_index->AdjustTime();
    return result;
}

void CKXBuffer::WriteTime(std::int64_t deviceSeconds, std::int64_t localMs) {
    if (!IsWritable() || m_writeBufTime == 0)
        return;
    ForgetLastQuery();
    const auto seconds = static_cast<std::int32_t>(deviceSeconds);
    const auto local = static_cast<std::int32_t>(localMs);
    m_index->Device().push_back(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{seconds} * 1000)));
    m_index->Local().push_back(local);
    if (m_timeWriteBuffer.ReadableBytes() >= m_writeBufTime * 8)
        FlushTime(0);
    m_timeWriteBuffer.WriteInt(seconds);
    m_timeWriteBuffer.WriteInt(local);
}

void CKXBuffer::WriteTime(std::int64_t record) {
    if (!IsWritable() || m_writeBufTime == 0)
        return;
    ForgetLastQuery();
    const auto seconds = static_cast<std::int32_t>(record & 0xFFFFFFFF);
    m_index->Device().push_back(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{seconds} * 1000)));
    if (m_timeWriteBuffer.ReadableBytes() >= m_writeBufTime * 8)
        FlushTime(0);
    m_timeWriteBuffer.WriteInt64(record);
}

int CKXBuffer::WriteData(std::uint32_t dataID, const void* data, int bytes) {
    CKXChannel* channel = GetChannelByID(dataID);
    if (channel == nullptr || !channel->IsOpen() || !IsWritable())
        return 0;
    return channel->Write(data, bytes);
}

void CKXBuffer::GetOffsetAndTotalSeconds(int startMs, int endMs, int& offset, int& total) {
    if (m_lastQueryValid && startMs == m_lastQueryStart && endMs == m_lastQueryEnd) {
        offset = m_lastOffset;
        total = m_lastTotal;
        return;
    }
    m_lastQueryValid = true;
    m_lastQueryStart = startMs;
    m_lastQueryEnd = endMs;
    const auto& device = m_index->Device();
    const int first = internal::CTimeIndex::FirstAtOrAfter(device, startMs);
    if (first < 0) {
        offset = total = 0;
    } else {
        auto last = std::upper_bound(device.begin() + first, device.end(), endMs);
        offset = first;
        total = std::max(static_cast<int>(last - device.begin()) - first - 1, 0);
    }
    m_lastOffset = offset;
    m_lastTotal = total;
}

const std::uint16_t* CKXBuffer::GetData(std::uint32_t dataID, int startMs, int endMs, int& count) {
    count = 0;
    CKXChannel* channel = GetChannelByID(dataID);
    if (!m_isOpen || channel == nullptr || !channel->IsOpen())
        return nullptr;
    int offset = 0;
    int total = 0;
    GetOffsetAndTotalSeconds(startMs, endMs, offset, total);
    const std::int64_t bytesPerSecond = channel->GetDataBytesPerSecond();
    const std::int64_t bytes = total * bytesPerSecond;
    const std::int64_t pos = FileDataHead::kSize + offset * bytesPerSecond;
    if (total <= 0 || bytes > INT_MAX || pos > INT_MAX)
        return nullptr;
    int len = static_cast<int>(bytes);
    const unsigned char* p = channel->Read(static_cast<int>(pos), len);
    if (p == nullptr)
        return nullptr;
    count = len / 2;
    return reinterpret_cast<const std::uint16_t*>(p);
}

const int* CKXBuffer::GetDeviceTime(int& count) const {
    count = m_isOpen ? static_cast<int>(m_index->Device().size()) : 0;
    return count > 0 ? m_index->Device().data() : nullptr;
}

const int* CKXBuffer::GetDeviceTime(int startMs, int& count) const {
    count = 0;
    if (!m_isOpen)
        return nullptr;
    const auto& v = m_index->Device();
    const int first = internal::CTimeIndex::FirstAtOrAfter(v, startMs);
    if (first < 0)
        return nullptr;
    count = static_cast<int>(v.size()) - first;
    return v.data() + first;
}

const int* CKXBuffer::GetLocalTime(int& count) const {
    count = m_isOpen ? static_cast<int>(m_index->Local().size()) : 0;
    return count > 0 ? m_index->Local().data() : nullptr;
}

const int* CKXBuffer::GetLocalTime(int startMs, int& count) const {
    count = 0;
    if (!m_isOpen)
        return nullptr;
    const auto& v = m_index->Local();
    const int first = internal::CTimeIndex::FirstAtOrAfter(v, startMs);
    if (first < 0)
        return nullptr;
    count = static_cast<int>(v.size()) - first;
    return v.data() + first;
}

namespace {

// Maps a range found on one index to the entries of the other.
int MapRange(const std::vector<std::int32_t>& from, const std::vector<std::int32_t>& to, int startMs,
             int endMs, int& outStart, int& outEnd) {
    const int first = internal::CTimeIndex::FirstAtOrAfter(from, startMs);
    if (first < 0)
        return -1;
    int last = internal::CTimeIndex::LastAtOrBefore(from, endMs);
    if (last < first)
        last = first;
    if (static_cast<std::size_t>(last) >= to.size())
        return -1;
    outStart = to[first];
    outEnd = to[last];
    return from[first] - startMs;
}

} // namespace

int CKXBuffer::GetLocalTimeByDeviceTime(int deviceStartMs, int deviceEndMs, int& localStart,
                                        int& localEnd) const {
    if (!m_isOpen || !m_timeHead || m_timeHead->timeKind != 3)
        return -1;
    return MapRange(m_index->Device(), m_index->Local(), deviceStartMs, deviceEndMs, localStart, localEnd);
}

int CKXBuffer::GetDeviceTimeByLocalTime(int localStartMs, int localEndMs, int& deviceStart,
                                        int& deviceEnd) const {
    if (!m_isOpen || !m_timeHead || m_timeHead->timeKind != 3)
        return -1;
    return MapRange(m_index->Local(), m_index->Device(), localStartMs, localEndMs, deviceStart, deviceEnd);
}

void CKXBuffer::GetTimeContinuums(int startMs, int endMs, std::vector<Continuum>& continuums) const {
    for (const Continuum& c : m_index->Continuums()) {
        if (c.end > startMs && c.start < endMs)
            continuums.push_back(c);
    }
}

void CKXBuffer::UpdateTimeContinuum() {
    if (m_isOpen)
        m_index->UpdateTimeContinuum();
}

double CKXBuffer::GetDeviceStartTime() const {
    return m_isOpen ? m_deviceStartTime : 0.0;
}

double CKXBuffer::GetLocalStartTime() const {
    return m_isOpen ? m_localStartTime : 0.0;
}

double CKXBuffer::GetDeviceEndTime() const {
    if (!m_isOpen)
        return 0.0;
    const auto& v = m_index->Device();
    return v.empty() ? m_deviceStartTime : m_deviceStartTime + v.back() / kMsPerDay;
}

double CKXBuffer::GetLocalEndTime() const {
    if (!m_isOpen)
        return 0.0;
    const auto& v = m_index->Local();
    return v.empty() ? m_localStartTime : m_localStartTime + v.back() / kMsPerDay;
}

const FileDataHead* CKXBuffer::GetTimeFileHead() const {
    return m_isOpen ? m_timeHead.get() : nullptr;
}

const FileDataHead* CKXBuffer::GetChannelFileHead(std::uint32_t dataID) {
    CKXChannel* channel = GetChannelByID(dataID);
    return channel != nullptr ? channel->GetFileHead() : nullptr;
}

int CKXBuffer::GetChannelDataBytesPerSecond(std::uint32_t dataID) const {
    CKXChannel* channel = GetChannelByID(dataID);
    return channel != nullptr ? channel->GetDataBytesPerSecond() : 0;
}

const std::uint32_t* CKXBuffer::GetChannelConfig(int& count) const {
    count = m_isOpen ? static_cast<int>(m_channelConfig.size()) : 0;
    return count > 0 ? m_channelConfig.data() : nullptr;
}

int CKXBuffer::HasChannel(std::uint32_t dataID) const {
    return m_channels.count(dataID) != 0 ? 1 : 0;
}

CKXChannel* CKXBuffer::GetChannelByID(std::uint32_t dataID) const {
    auto it = m_channels.find(dataID);
    return it != m_channels.end() ? it->second.get() : nullptr;
}

double CKXBuffer::GetOleDateTime(const _DateTime& date) {
    const QEL::Util::COleDate::Fields fields{date.year,   date.month,  date.day, date.hour,
                                             date.minute, date.second, 0,        0};
    double oleDate = 0.0;
    return QEL::Util::COleDate::FromFields(fields, oleDate) == 1 ? oleDate : 0.0;
}

_DateTime CKXBuffer::GetVY7DateTime(double oleDate) {
    QEL::Util::COleDate::Fields fields;
    if (QEL::Util::COleDate::ToFields(oleDate, fields) == 0)
        return _DateTime{0xFFFF, 255, 255, 255, 255, 255, 254};
    return _DateTime{static_cast<std::uint16_t>(fields.year),    static_cast<std::uint8_t>(fields.month),
                     static_cast<std::uint8_t>(fields.day),      static_cast<std::uint8_t>(fields.hour),
                     static_cast<std::uint8_t>(fields.minute),   static_cast<std::uint8_t>(fields.second),
                     static_cast<std::uint8_t>(fields.dayOfWeek)};
}

} // namespace QEL::VY7::Buffer
