#pragma once
// "Signal.time" of an open recording: the file, its length on disk and the
// 8-byte time records waiting to be appended to it.

#include "buffer/FileDataHead.h"
#include "buffer/internal/CPlainFile.h"
#include "foundation/utility/CByteBuf.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace QEL::VY7::Buffer::internal {

class CTimeFile {
public:
    static constexpr int kRecordSize = 8;

    // A new file (it must not exist yet) holding only the head. 0 on failure,
    // reported to CFileErrorReporter.
    int Create(const std::filesystem::path& file, const FileDataHead& head);
    int Open(const std::filesystem::path& file, unsigned int openFlags);
    // Forgets the pending records: flush first.
    void Close();
    int IsOpen() const { return m_file.IsOpen(); }
    int LastError() const { return m_file.LastError(); }
    const std::filesystem::path& GetPath() const { return m_file.GetPath(); }

    std::int64_t GetDiskLength() const { return m_length; }
    // Whole records on disk.
    std::int64_t GetDiskRecords() const;
    int GetPendingRecords() const { return m_pending.ReadableBytes() / kRecordSize; }

    // The head; 0 when the file is shorter than a head or cannot be read.
    int ReadHead(FileDataHead& head);
    // Writes `head` over the head on disk and syncs it; 0 on failure.
    int WriteHead(const FileDataHead& head);
    // Hands the first `count` records on disk to `sink` in order, a block of
    // whole records at a time, without holding them all in memory.
    int ReadRecords(std::int64_t count, const std::function<void(const unsigned char*, int)>& sink);

    void Append(std::int32_t deviceSeconds, std::int32_t local);
    void Append(std::int64_t record);
    // Writes the pending records at the end of the file. 0 when that failed: the
    // records stay pending for the next try.
    int Flush(int toDisk);
    // The errno of a flush that failed and left records pending; 0 once one succeeded.
    int GetWriteError() const { return m_writeError; }
    // Forgets the pending records that could not be written.
    void DropUnwritten();
    // Removes the last n records, first from the pending ones, then from the file.
    int DropLast(int n);
    // Cuts a torn last record (a crash in the middle of a write) off the file.
    int CutTornRecord();

private:
    void WriteFailed();

    CPlainFile m_file;
    std::int64_t m_length = 0;
    QEL::Util::CByteBuf m_pending;
    bool m_unsynced = false; // records reached the file since its last sync
    int m_writeError = 0;
};

} // namespace QEL::VY7::Buffer::internal
