#include "buffer/CKXBufferFile.h"

#include "buffer/internal/CPlainFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace QEL::VY7::Buffer {

namespace {

// A refill after a jump reads a few requests' worth around the request (placed
// by the miss direction), from kMinFillBytes up to kMaxFillBytes; reading on from
// an edge of the cache doubles a smaller refill up to kMaxFillBytes; a larger
// request is read whole. Refills stay this small on purpose: reading into many
// channel caches larger than the processor's caches runs at a fraction of the
// speed of a plain read, and more read-ahead buys nothing (BufferBench).
constexpr std::int64_t kRequestsPerFill = 4;
constexpr std::int64_t kMinFillBytes = 32 * 1024;
constexpr std::int64_t kMaxFillBytes = 64 * 1024;
constexpr std::int64_t kPageBytes = 4096;

int AtLeastOne(int size) {
    return size > 0 ? size : 1;
}

} // namespace

CKXBufferFile::CKXBufferFile(int readCacheSize, int writeBufSize, int keepTail)
    : m_file(std::make_unique<internal::CPlainFile>()), m_readCacheSize(AtLeastOne(readCacheSize)),
      m_writeBuffer(0, AtLeastOne(writeBufSize)) {
    // The buffers take their memory with the first write: a file only read
    // (a channel of a recording under review) never needs them.
    if (keepTail != 0) {
        int tailSize = 2 * AtLeastOne(writeBufSize);
        m_tail = std::make_unique<QEL::Util::CByteBuf>(0, tailSize);
    }
}

int CKXBufferFile::ReserveWriteBuffers() {
    if (!m_writeBuffer.EnsureWritable(m_writeBuffer.MaxWritableBytes()))
        return 0;
    return !m_tail || m_tail->EnsureWritable(m_tail->MaxWritableBytes());
}

CKXBufferFile::~CKXBufferFile() {
    // Close() is virtual; the derived part is gone here, so only the file flushes.
    CKXBufferFile::Close();
}

void CKXBufferFile::ResetState() {
    m_diskLength = 0;
    m_cachePos = 0;
    m_cachedBytes = 0;
    m_fillSize = 0;
    m_readCache.reset();
    m_cacheAllocated = 0;
    m_writeBuffer.SetIndex(0, 0);
    if (m_tail)
        m_tail->SetIndex(0, 0);
    std::memset(m_misses, 0, sizeof(m_misses));
    m_missPos = 0;
    m_unsynced = false;
    m_writeError = 0;
}

int CKXBufferFile::Open(const std::filesystem::path& path, unsigned int openFlags) {
    Close();
    if (!m_file->Open(path, openFlags))
        return 0;
    std::int64_t length = m_file->Length();
    if (length < 0 || length > INT32_MAX) {
        m_file->Close();
        return 0;
    }
    ResetState();
    m_diskLength = static_cast<int>(length);
    return 1;
}

void CKXBufferFile::Close() {
    if (!m_file->IsOpen())
        return;
    Flush(1);
    m_file->Close();
    ResetState();
}

int CKXBufferFile::IsOpen() const {
    return m_file->IsOpen();
}

int CKXBufferFile::GetLength() const {
    return m_diskLength + m_writeBuffer.ReadableBytes();
}

int CKXBufferFile::SetLength(int length) {
    if (!m_file->IsOpen() || length < 0)
        return 0;
    if (length < m_diskLength) {
        if (!m_file->Truncate(length)) {
            m_file->ReportFailure("truncate");
            return 0;
        }
        m_diskLength = length;
        m_unsynced = true;
        m_writeBuffer.SetIndex(0, 0);
        if (m_tail)
            m_tail->SetIndex(0, 0);
    } else {
        int excess = GetLength() - length;
        if (excess > 0) {
            m_writeBuffer.SetIndex(0, length - m_diskLength);
            if (m_tail) {
                int kept = m_tail->ReadableBytes() - excess;
                m_tail->SetIndex(0, kept > 0 ? kept : 0);
            }
        }
    }
    if (length < m_cachePos + m_cachedBytes)
        m_cachedBytes = 0;
    return 1;
}

int CKXBufferFile::FillSizeFor(int pos, int len) const {
    std::int64_t window = std::clamp(kRequestsPerFill * len, kMinFillBytes, kMaxFillBytes);
    if (m_cachedBytes > 0 && m_fillSize > 0) {
        // Reading on from either edge of the cache is a stream: read further ahead.
        const std::int64_t cacheStart = m_cachePos;
        const std::int64_t cacheEnd = cacheStart + m_cachedBytes;
        const std::int64_t end = static_cast<std::int64_t>(pos) + len;
        const bool onward = pos >= cacheStart && pos <= cacheEnd + len;
        const bool backward = pos < cacheStart && end >= cacheStart - len;
        if (onward || backward)
            window = std::max(window, std::min(2 * static_cast<std::int64_t>(m_fillSize), kMaxFillBytes));
    }
    return static_cast<int>(std::clamp<std::int64_t>(window, len, m_readCacheSize));
}

const unsigned char* CKXBufferFile::Read(int pos, int& len) {
    if (!m_file->IsOpen() || pos < 0 || len <= 0 || len > m_readCacheSize) {
        len = 0;
        return nullptr;
    }
    const int total = GetLength();
    if (pos >= total) {
        len = 0;
        return nullptr;
    }
    if (static_cast<std::int64_t>(pos) + len > total)
        len = total - pos;

    if (m_tail) {
        const int tailStart = total - m_tail->ReadableBytes();
        if (pos >= tailStart)
            return m_tail->GetBuffer() + (pos - tailStart);
    }
    if (pos >= m_cachePos &&
        static_cast<std::int64_t>(pos) + len <= static_cast<std::int64_t>(m_cachePos) + m_cachedBytes)
        return m_readCache.get() + (pos - m_cachePos);

    const int window = FillSizeFor(pos, len);
    AddCacheMiss(pos < m_cachePos ? -1 : 0);
    const int direction = GetCacheMiss();
    std::int64_t start = pos + (static_cast<std::int64_t>(window - len) * direction) / 100;
    if (start + window > total)
        start = total - window;
    if (start < 0)
        start = 0;
    // Even refill positions keep 16-bit samples aligned in the cache, but only
    // where the window still holds the whole request.
    if ((start & 1) != 0 && start - 1 + window >= static_cast<std::int64_t>(pos) + len)
        --start;
    m_fillSize = window;

    if (Cache(static_cast<int>(start), window) < 0 || pos < m_cachePos) {
        len = 0;
        return nullptr;
    }
    const std::int64_t available = static_cast<std::int64_t>(m_cachePos) + m_cachedBytes - pos;
    if (available <= 0) {
        len = 0;
        return nullptr;
    }
    if (len > available)
        len = static_cast<int>(available);
    return m_readCache.get() + (pos - m_cachePos);
}

int CKXBufferFile::Write(const void* data, int len) {
    if (!m_file->IsOpen() || len < 0 || (data == nullptr && len > 0))
        return 0;
    if (len == 0)
        return 1;
    if (!ReserveWriteBuffers())
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);

    if (m_writeBuffer.WritableBytes() < len) {
        if (!FlushForRoom(len))
            return 0; // pending bytes must reach the file first
        if (m_writeBuffer.WritableBytes() < len) {
            if (!m_file->WriteAt(m_diskLength, bytes, len)) {
                WriteFailed("write");
                m_file->Truncate(m_diskLength); // no partial block stays behind
                return 0;
            }
            m_diskLength += len;
            m_unsynced = true;
            m_writeError = 0;
            TakeIntoTail(bytes, len);
            return 1;
        }
    }
    m_writeBuffer.WriteBytes(bytes, len);
    TakeIntoTail(bytes, len);
    return 1;
}

void CKXBufferFile::TakeIntoTail(const unsigned char* data, int len) {
    if (!m_tail)
        return;
    const int capacity = m_tail->GetMaxCapacity();
    if (m_tail->WritableBytes() >= len) {
        m_tail->WriteBytes(data, len);
        return;
    }
    const int half = capacity / 2;
    if (len < half) {
        const int keep = half - len;
        unsigned char* buf = m_tail->GetBuffer();
        std::memmove(buf, buf + (m_tail->GetWriterIndex() - keep), static_cast<std::size_t>(keep));
        m_tail->SetIndex(0, keep);
        m_tail->WriteBytes(data, len);
    } else {
        m_tail->SetIndex(0, 0);
        m_tail->WriteBytes(data + (len - half), half);
    }
}

int CKXBufferFile::FlushForRoom(int len) {
    // Writing up to a page boundary of the file, and keeping the few bytes past
    // it, keeps every later flush page-aligned: a file appended in misaligned
    // pieces takes markedly longer to reach the disk (BufferBench).
    const int pending = m_writeBuffer.ReadableBytes();
    const std::int64_t alignedEnd = (static_cast<std::int64_t>(m_diskLength) + pending) & ~(kPageBytes - 1);
    const int now = static_cast<int>(alignedEnd - m_diskLength);
    const int keep = pending - now;
    if (now <= 0 || keep == 0 || m_writeBuffer.GetMaxCapacity() - keep < len)
        return Flush(0);
    unsigned char* buf = m_writeBuffer.GetBuffer();
    if (!m_file->WriteAt(m_diskLength, buf, now)) {
        WriteFailed("flush");
        m_file->Truncate(m_diskLength);
        return 0;
    }
    m_diskLength += now;
    m_unsynced = true;
    m_writeError = 0;
    std::memmove(buf, buf + now, static_cast<std::size_t>(keep));
    m_writeBuffer.SetIndex(0, keep);
    m_file->Recovered();
    return 1;
}

int CKXBufferFile::Flush(int toDisk) {
    if (!m_file->IsOpen())
        return 0;
    const int pending = m_writeBuffer.ReadableBytes();
    if (pending > 0) {
        if (!m_file->WriteAt(m_diskLength, m_writeBuffer.GetBuffer(), pending)) {
            WriteFailed("flush");
            m_file->Truncate(m_diskLength);
            return 0;
        }
        m_diskLength += pending;
        m_writeBuffer.SetIndex(0, 0);
        m_unsynced = true;
    }
    // Only bytes written since the last sync need one: a file read or left
    // unchanged is never synced.
    if (toDisk != 0 && m_unsynced) {
        if (!m_file->Sync())
            return WriteFailed("flush");
        m_unsynced = false;
    }
    m_writeError = 0;
    m_file->Recovered();
    return 1;
}

int CKXBufferFile::WriteFailed(const char* operation) {
    m_writeError = m_file->LastError() != 0 ? m_file->LastError() : EIO;
    m_file->ReportFailure(operation);
    return 0;
}

int CKXBufferFile::DropUnwritten() {
    if (!m_file->IsOpen())
        return 0;
    SetLength(m_diskLength);
    m_writeError = 0;
    return 1;
}

int CKXBufferFile::Cache(int pos, int size) {
    if (pos >= m_cachePos &&
        static_cast<std::int64_t>(pos) + size <= static_cast<std::int64_t>(m_cachePos) + m_cachedBytes)
        return m_cachedBytes - (pos - m_cachePos);
    if (pos < 0)
        return -1;
    // Never more than the cache size, nor than the file holds from pos.
    size = std::clamp(std::min(size, GetLength() - pos), 0, m_readCacheSize);
    if (size > m_cacheAllocated) {
        m_cachedBytes = 0; // the old bytes go with the old memory
        m_readCache.reset();
        m_cacheAllocated = 0;
        auto* memory = new (std::nothrow) unsigned char[static_cast<std::size_t>(size)];
        if (memory == nullptr)
            return -1;
        m_readCache.reset(memory);
        m_cacheAllocated = size;
    }
    unsigned char* dst = m_readCache.get();
    int filled = 0;
    if (pos < m_diskLength) {
        const int fromDisk = std::min(size, m_diskLength - pos);
        if (!m_file->ReadAt(pos, dst, fromDisk)) {
            m_file->ReportFailure("read");
            m_cachedBytes = 0; // the old bytes were overwritten
            return -1;
        }
        filled = fromDisk;
        const int fromBuffer = std::min(size - fromDisk, m_writeBuffer.ReadableBytes());
        if (fromBuffer > 0)
            std::memcpy(dst + filled, m_writeBuffer.GetBuffer(), static_cast<std::size_t>(fromBuffer));
        filled += std::max(fromBuffer, 0);
    } else {
        const int offset = pos - m_diskLength;
        const int fromBuffer = std::min(size, m_writeBuffer.ReadableBytes() - offset);
        if (fromBuffer > 0) {
            std::memcpy(dst, m_writeBuffer.GetBuffer() + offset, static_cast<std::size_t>(fromBuffer));
            filled = fromBuffer;
        }
    }
    m_cachedBytes = filled;
    m_cachePos = pos;
    return filled;
}

void CKXBufferFile::AddCacheMiss(signed char direction) {
    m_misses[m_missPos] = direction;
    m_missPos = (m_missPos + 1) % 8;
}

int CKXBufferFile::GetCacheMiss() const {
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (i + 1) * m_misses[(m_missPos + i) % 8];
    return sum * 100 / 36;
}

int CKXBufferFile::ReadFromDisk(int pos, void* dst, int n) {
    if (!m_file->IsOpen() || pos < 0 || n < 0 || static_cast<std::int64_t>(pos) + n > m_diskLength)
        return 0;
    if (!m_file->ReadAt(pos, dst, n)) {
        m_file->ReportFailure("read");
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Buffer
