#pragma once
// One file behind three memory buffers: a read cache refilled around each
// missed read (placed ahead of or behind the request by the direction of the
// recent misses), a write-behind buffer that collects appended bytes, and
// optionally a tail of the newest written bytes for live views.
//
// When the write buffer is full, it is written up to a page boundary of the
// file and the few bytes past it stay buffered, so appends reach the file in
// page-aligned pieces; Flush writes everything.
//
// The read cache size is the most one read may ask for. A refill reads what is
// asked plus read-ahead placed by the miss direction: a few requests' worth,
// 32 to 64 KiB, growing while reading goes on from an edge of the cache; a
// larger request is read whole. So a jump costs what is shown and streaming
// runs near the speed of a plain read. The cache memory is taken when first
// filled and never exceeds what the file holds.
//
// Sizes are bytes; positions are byte offsets from the start of the file, the
// head included. Reads hand out a pointer into the tail or the cache, valid
// until the next read, write or length change of the same object. The buffers
// take their memory when first used and never grow beyond their size. Appended bytes always reach the file in
// order: when a flush fails the pending bytes stay buffered and a write that cannot be queued behind them is
// refused. File errors go to CFileErrorReporter. One thread at a time.

#include "buffer/buffer_export.h"
#include "foundation/utility/CByteBuf.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace QEL::VY7::Buffer {

namespace internal {
class CPlainFile;
}

class BUFFER_EXPORT CKXBufferFile {
public:
    CKXBufferFile(int readCacheSize, int writeBufSize, int keepTail);
    virtual ~CKXBufferFile();
    CKXBufferFile(const CKXBufferFile&) = delete;
    CKXBufferFile& operator=(const CKXBufferFile&) = delete;

    // openFlags: the store's open flags (0x40 read, 0x3022 read/write create
    // without truncation, 0x1021 write create). 1 when the file is open.
    virtual int Open(const std::filesystem::path& path, unsigned int openFlags);
    // Flushes, then closes; buffers and cache are emptied.
    virtual void Close();
    int IsOpen() const;

    // Bytes on disk plus bytes waiting in the write buffer.
    int GetLength() const;
    // Cuts the logical length (never extends it). 0 when closed or the cut fails.
    int SetLength(int length);
    // Bytes from pos; len asks for a count and receives the count delivered.
    // Null with len 0 when nothing can be delivered (closed, bad position,
    // request longer than the cache, failed cache fill).
    const unsigned char* Read(int pos, int& len);
    // Appends at the logical end. 1 when the bytes were taken; 0 when the file
    // is closed, or when they could not be queued behind bytes a failed flush left.
    int Write(const void* data, int len);
    // Writes the pending bytes at the end of the file (and to the disk when
    // toDisk is set). 0 when a write failed; the bytes then stay pending.
    int Flush(int toDisk);
    // The errno of a write failure that holds (bytes refused, or left pending
    // by a failed flush); 0 once a write or flush reached the file again.
    int GetWriteError() const { return m_writeError; }
    // Forgets the bytes a failed flush left pending: the file ends with what
    // reached it. 0 when closed.
    int DropUnwritten();

    int GetReadCacheSize() const { return m_readCacheSize; }
    int GetWriteBufferSize() const { return m_writeBuffer.GetMaxCapacity(); }
    // Bytes held by the tail; -1 when no tail is kept.
    int GetTailBytes() const { return m_tail ? m_tail->ReadableBytes() : -1; }
    int GetCachePos() const { return m_cachePos; }
    int GetCachedBytes() const { return m_cachedBytes; }
    // Bytes the last refill asked for; 0 before the first.
    int GetFillSize() const { return m_fillSize; }

protected:
    // Fills the cache from pos with up to size bytes; the number of cached
    // bytes from pos, or -1 when the file could not be read.
    int Cache(int pos, int size);
    void AddCacheMiss(signed char direction);
    // Weighted direction of the last eight misses, -100 (all backward) to 0.
    int GetCacheMiss() const;
    // Reads straight from the disk, bypassing the buffers.
    int ReadFromDisk(int pos, void* dst, int n);
    int GetDiskLength() const { return m_diskLength; }

private:
    void TakeIntoTail(const unsigned char* data, int len);
    // Gives the write buffer and the tail their full size; 0 without memory.
    int ReserveWriteBuffers();
    // Makes room for len more bytes in the write buffer; 0 when a write failed.
    int FlushForRoom(int len);
    void ResetState();
    // Notes and reports a failed write or flush; 0.
    int WriteFailed(const char* operation);
    // Bytes the refill for a missed request of len bytes at pos reads.
    int FillSizeFor(int pos, int len) const;

    std::unique_ptr<internal::CPlainFile> m_file;
    std::unique_ptr<unsigned char[]> m_readCache;
    int m_readCacheSize = 1;
    int m_cacheAllocated = 0;
    int m_cachedBytes = 0;
    int m_cachePos = 0;
    int m_fillSize = 0;
    QEL::Util::CByteBuf m_writeBuffer;
    int m_diskLength = 0;
    std::unique_ptr<QEL::Util::CByteBuf> m_tail;
    signed char m_misses[8] = {};
    int m_missPos = 0;
    bool m_unsynced = false; // bytes reached the file since its last sync
    int m_writeError = 0;
};

} // namespace QEL::VY7::Buffer
