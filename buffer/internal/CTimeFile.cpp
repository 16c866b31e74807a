/*
 * Buffers 8-byte time records in memory and appends them to a file behind a fixed-size head.
 * Append only fills m_pending; Flush writes that at m_length and then advances it. m_length is the
 * tracked end of the file, so each successful append or cut must update it, or the next write
 * lands in the wrong place. m_unsynced carries the need for a sync from one call to a later
 * Flush(1).
 */
#include "buffer/internal/CTimeFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace QEL::VY7::Buffer::internal {

namespace {

constexpr int kRecordsPerBlock = 8192;

} // namespace

int CTimeFile::Create(const std::filesystem::path& file, const FileDataHead& head) {
    Close();
    if (!m_file.Open(file, kModeReadWrite | kShareDenyWrite | kModeCreate | kCreateNew)) {
        m_file.ReportFailure("open");
        return 0;
    }
    unsigned char raw[FileDataHead::kSize];
    head.Encode(raw);
    if (!m_file.WriteAt(0, raw, FileDataHead::kSize)) {
        m_file.ReportFailure("write");
        return 0;
    }
    m_length = FileDataHead::kSize;
    // The head is written but not synced here, so the first Flush(1) syncs even with no records
    // pending.
    m_unsynced = true;
    return 1;
}

int CTimeFile::Open(const std::filesystem::path& file, unsigned int openFlags) {
    Close();
    if (!m_file.Open(file, openFlags))
        return 0;
    m_length = m_file.Length();
    if (m_length < 0) {
        m_file.Close();
        m_length = 0;
        return 0;
    }
    return 1;
}

void CTimeFile::Close() {
    m_file.Close();
    m_unsynced = false;
    m_writeError = 0;
    m_length = 0;
    m_pending.SetIndex(0, 0);
}

std::int64_t CTimeFile::GetDiskRecords() const {
    // A torn tail is not counted: 20 bytes after the head give 2 records.
    return m_length < FileDataHead::kSize ? 0 : (m_length - FileDataHead::kSize) / kRecordSize;
}

int CTimeFile::ReadHead(FileDataHead& head) {
    unsigned char raw[FileDataHead::kSize];
    if (m_length < FileDataHead::kSize)
        return 0;
    if (!m_file.ReadAt(0, raw, FileDataHead::kSize)) {
        m_file.ReportFailure("read");
        return 0;
    }
    return FileDataHead::Decode(raw, FileDataHead::kSize, head);
}

int CTimeFile::WriteHead(const FileDataHead& head) {
    if (!m_file.IsOpen() || m_length < FileDataHead::kSize)
        return 0;
    unsigned char raw[FileDataHead::kSize];
    head.Encode(raw);
    if (!m_file.WriteAt(0, raw, FileDataHead::kSize) || !m_file.Sync()) {
        m_file.ReportFailure("write");
        return 0;
    }
    return 1;
}

int CTimeFile::ReadRecords(std::int64_t count, const std::function<void(const unsigned char*, int)>& sink) {
    // Pending records are never handed out, and asking for more than the disk holds is no error.
    count = std::min(count, GetDiskRecords());
    std::vector<unsigned char> block(
        static_cast<std::size_t>(std::min<std::int64_t>(count, kRecordsPerBlock)) * kRecordSize);
    for (std::int64_t done = 0; done < count;) {
        // For 10000 records the sink gets 8192, then 1808. A read that fails later does not take
        // back blocks already handed over.
        const int n = static_cast<int>(std::min<std::int64_t>(count - done, kRecordsPerBlock));
        if (!m_file.ReadAt(FileDataHead::kSize + done * kRecordSize, block.data(), n * kRecordSize)) {
            m_file.ReportFailure("read");
            return 0;
        }
        sink(block.data(), n);
        done += n;
    }
    return 1;
}

void CTimeFile::Append(std::int32_t deviceSeconds, std::int32_t local) {
    // Device seconds go first: CTimeIndex::Load reads them at byte 0 of a record and the local
    // time at byte 4.
    m_pending.WriteInt(deviceSeconds);
    m_pending.WriteInt(local);
}

void CTimeFile::Append(std::int64_t record) {
    m_pending.WriteInt64(record);
}

int CTimeFile::Flush(int toDisk) {
    if (!m_file.IsOpen())
        return 0;
    const int pending = m_pending.ReadableBytes();
    if (pending > 0) {
        if (!m_file.WriteAt(m_length, m_pending.GetBuffer(), pending)) {
            // The error is noted before Truncate works on the same file. Cutting back to m_length
            // removes a partial write, so the retry starts at the same offset.
            WriteFailed();
            m_file.Truncate(m_length);
            return 0;
        }
        m_length += pending;
        m_pending.SetIndex(0, 0);
        m_unsynced = true;
    }
    if (toDisk != 0 && m_unsynced) {
        // The records have left m_pending by now; a failed sync keeps m_unsynced set, so the next
        // Flush(1) tries it again.
        if (!m_file.Sync()) {
            WriteFailed();
            return 0;
        }
        m_unsynced = false;
    }
    m_writeError = 0;
    m_file.Recovered();
    return 1;
}

void CTimeFile::WriteFailed() {
    // EIO stands in when no errno is known, because 0 in m_writeError means no failure.
    m_writeError = m_file.LastError() != 0 ? m_file.LastError() : EIO;
    m_file.ReportFailure("flush");
}

void CTimeFile::DropUnwritten() {
    m_pending.SetIndex(0, 0);
    m_writeError = 0;
}

// With 3 records pending, n = 5 empties the buffer and cuts 2 records, 16 bytes, off the file. The
// cut never reaches into the head.
int CTimeFile::DropLast(int n) {
    const int pending = GetPendingRecords();
    if (pending >= n) {
        m_pending.SetIndex(0, (pending - n) * kRecordSize);
        return 1;
    }
    m_pending.SetIndex(0, 0);
    if (!m_file.IsOpen())
        return 0;
    const std::int64_t cut =
        std::max<std::int64_t>(FileDataHead::kSize, m_length - std::int64_t{n - pending} * kRecordSize);
    if (!m_file.Truncate(cut)) {
        m_file.ReportFailure("truncate");
        return 0;
    }
    m_length = cut;
    m_unsynced = true;
    return 1;
}

int CTimeFile::CutTornRecord() {
    if (!m_file.IsOpen() || m_length < FileDataHead::kSize)
        return 0;
    // A file of head plus 20 bytes is cut to head plus 16; one that already ends on a record is
    // left untouched.
    const std::int64_t whole = FileDataHead::kSize + GetDiskRecords() * kRecordSize;
    if (whole == m_length)
        return 1;
    if (!m_file.Truncate(whole)) {
        m_file.ReportFailure("truncate");
        return 0;
    }
    m_length = whole;
    m_unsynced = true;
    return 1;
}

} // namespace QEL::VY7::Buffer::internal
