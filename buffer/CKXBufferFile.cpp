#include "buffer/CKXBufferFile.h"

#include "buffer/CFileErrorReporter.h"
#include "buffer/internal/CPlainFile.h"

#include <algorithm>
#include <cstring>

namespace QEL::VY7::Buffer {

namespace {

int AtLeastOne(int size) {
    return size > 0 ? size : 1;
}

} // namespace

CKXBufferFile::CKXBufferFile(int readCacheSize, int writeBufSize, int keepTail)
    : m_file(std::make_unique<internal::CPlainFile>()),
      m_readCache(AtLeastOne(readCacheSize), AtLeastOne(readCacheSize)),
      m_writeBuffer(AtLeastOne(writeBufSize), AtLeastOne(writeBufSize)) {
    if (keepTail != 0) {
        int tailSize = 2 * AtLeastOne(writeBufSize);
        m_tail = std::make_unique<QEL::Util::CByteBuf>(tailSize, tailSize);
    }
}

CKXBufferFile::~CKXBufferFile() {
    // Close() is virtual; the derived part is gone here, so only the file flushes.
    CKXBufferFile::Close();
}

void CKXBufferFile::ResetState() {
    m_diskLength = 0;
    m_cachePos = 0;
    m_readCache.SetIndex(0, 0);
    m_writeBuffer.SetIndex(0, 0);
    if (m_tail)
        m_tail->SetIndex(0, 0);
    std::memset(m_misses, 0, sizeof(m_misses));
    m_missPos = 0;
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
            CFileErrorReporter::Report(m_file->GetPath(), "truncate", m_file->LastError());
            return 0;
        }
        m_diskLength = length;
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
    if (length < m_cachePos + m_readCache.GetWriterIndex())
        m_readCache.SetIndex(0, 0);
    return 1;
}

const unsigned char* CKXBufferFile::Read(int pos, int& len) {
    if (!m_file->IsOpen() || pos < 0 || len <= 0 || len > m_readCache.GetMaxCapacity()) {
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
    const int cached = m_readCache.GetWriterIndex();
    if (pos >= m_cachePos &&
        static_cast<std::int64_t>(pos) + len <= static_cast<std::int64_t>(m_cachePos) + cached)
        return m_readCache.GetBuffer() + (pos - m_cachePos);

    AddCacheMiss(pos < m_cachePos ? -1 : 0);
    const int direction = GetCacheMiss();
    const int capacity = m_readCache.GetMaxCapacity();
    std::int64_t start = pos + (static_cast<std::int64_t>(capacity - len) * direction) / 100;
    if (start + capacity > total)
        start = total - capacity;
    if (start < 0)
        start = 0;
    // Even refill positions keep 16-bit samples aligned in the cache.
    start &= ~static_cast<std::int64_t>(1);

    if (Cache(static_cast<int>(start), capacity) < 0 || pos < m_cachePos) {
        len = 0;
        return nullptr;
    }
    const std::int64_t available = static_cast<std::int64_t>(m_cachePos) + m_readCache.GetWriterIndex() - pos;
    if (available <= 0) {
        len = 0;
        return nullptr;
    }
    if (len > available)
        len = static_cast<int>(available);
    return m_readCache.GetBuffer() + (pos - m_cachePos);
}

int CKXBufferFile::Write(const void* data, int len) {
    if (!m_file->IsOpen() || len < 0 || (data == nullptr && len > 0))
        return 0;
    if (len == 0)
        return 1;
    const auto* bytes = static_cast<const unsigned char*>(data);

    if (m_writeBuffer.WritableBytes() < len) {
        if (!Flush(0))
            return 0; // pending bytes must reach the file first
        if (m_writeBuffer.WritableBytes() < len) {
            if (!m_file->WriteAt(m_diskLength, bytes, len)) {
                CFileErrorReporter::Report(m_file->GetPath(), "write", m_file->LastError());
                m_file->Truncate(m_diskLength); // no partial block stays behind
                return 0;
            }
            m_diskLength += len;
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

int CKXBufferFile::Flush(int toDisk) {
    if (!m_file->IsOpen())
        return 0;
    const int pending = m_writeBuffer.ReadableBytes();
    if (pending > 0) {
        if (!m_file->WriteAt(m_diskLength, m_writeBuffer.GetBuffer(), pending)) {
            CFileErrorReporter::Report(m_file->GetPath(), "flush", m_file->LastError());
            m_file->Truncate(m_diskLength);
            return 0;
        }
        m_diskLength += pending;
        m_writeBuffer.SetIndex(0, 0);
    }
    if (toDisk != 0 && !m_file->Sync()) {
        CFileErrorReporter::Report(m_file->GetPath(), "flush", m_file->LastError());
        return 0;
    }
    return 1;
}

int CKXBufferFile::Cache(int pos, int size) {
    const int cached = m_readCache.GetWriterIndex();
    if (pos >= m_cachePos &&
        static_cast<std::int64_t>(pos) + size <= static_cast<std::int64_t>(m_cachePos) + cached)
        return cached - (pos - m_cachePos);
    if (pos < 0)
        return -1;
    size = std::min(size, m_readCache.GetMaxCapacity());
    unsigned char* dst = m_readCache.GetBuffer();
    int filled = 0;
    if (pos < m_diskLength) {
        const int fromDisk = std::min(size, m_diskLength - pos);
        if (!m_file->ReadAt(pos, dst, fromDisk)) {
            CFileErrorReporter::Report(m_file->GetPath(), "read", m_file->LastError());
            m_readCache.SetIndex(0, 0); // the old bytes were overwritten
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
    m_readCache.SetIndex(0, filled);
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
        CFileErrorReporter::Report(m_file->GetPath(), "read", m_file->LastError());
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Buffer
