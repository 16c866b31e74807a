#pragma once
// Growable little-endian byte buffer with a reader and a writer index.
//
// Every device frame is built and parsed in it, and the recording store uses
// fixed-size instances (ceiling equal to the capacity) as file caches. Layout:
//   0 <= readerIndex <= writerIndex <= capacity <= maxCapacity
// Get/Set/Read/SkipBytes are unchecked for speed; parsers of outside bytes use
// the TryRead* variants, which refuse when too few bytes are readable.
//
// Ownership: an owning buffer frees its array with array delete. A copy (copy
// constructor or assignment) shares the array but never owns it, so the copy
// must not outlive the source's array. Growth replaces the array: pointers from
// GetBuffer() and buffers made by Slice() are stale after a growing write.
// One thread at a time.

#include "foundation/utility/utility_export.h"

#include <cstdint>

namespace QEL::Util {

class UTILITY_EXPORT CByteBuf {
public:
    static constexpr int kDefaultCapacity = 256;
    static constexpr int kDefaultMaxCapacity = 0x4000000;
    static constexpr int kGrowthThreshold = 0x400000;
    static constexpr int kMinGrownCapacity = 64;

    CByteBuf();
    explicit CByteBuf(int initialCapacity);
    CByteBuf(int initialCapacity, int ceiling);
    // Wraps the caller's array; it starts empty (writer index 0) and never grows.
    CByteBuf(unsigned char* external, int length);
    // As above; with takeOwnership non-zero the array (made with array new) is freed here.
    CByteBuf(unsigned char* external, int length, int takeOwnership);
    // Shares the source's array and indexes without owning it.
    CByteBuf(const CByteBuf& other);
    CByteBuf& operator=(const CByteBuf& other);
    virtual ~CByteBuf();

    int GetCapacity() const { return m_capacity; }
    int GetMaxCapacity() const { return m_maxCapacity; }
    int WritableBytes() const { return m_capacity - m_writerIndex; }
    int MaxWritableBytes() const { return m_maxCapacity - m_writerIndex; }
    int ReadableBytes() const { return m_writerIndex - m_readerIndex; }
    int IsReadable() const { return m_readerIndex < m_writerIndex ? 1 : 0; }
    int GetReaderIndex() const { return m_readerIndex; }
    int GetWriterIndex() const { return m_writerIndex; }
    int IsOwned() const { return m_owned != 0 ? 1 : 0; }

    void SetReaderIndex(int index);
    void SetWriterIndex(int index);
    void SetIndex(int reader, int writer);
    void SkipBytes(int n) { m_readerIndex += n; }
    // Makes room for n more bytes; 0 (buffer unchanged) when n < 0 or the ceiling is in the way.
    int EnsureWritable(int n);
    unsigned char* GetBuffer() const { return m_data; }

    // Absolute access; indexes unchanged, no bounds test.
    unsigned char GetByte(int index) const;
    short GetShort(int index) const;
    unsigned short GetUnsignedShort(int index) const;
    int GetUnsignedMedium(int index) const;
    int GetInt(int index) const;
    unsigned int GetUnsignedInt(int index) const;
    std::int64_t GetInt64(int index) const;
    void GetBytes(int index, void* dst, int n) const;

    void SetByte(int index, unsigned char value);
    void SetShort(int index, short value);
    void SetUnsignedShort(int index, unsigned short value);
    void SetUnsignedMedium(int index, int value);
    void SetInt(int index, int value);
    void SetUnsignedInt(int index, unsigned int value);
    void SetInt64(int index, std::int64_t value);
    void SetBytes(int index, const void* src, int n);

    // At the reader index, which advances; no bounds test.
    unsigned char ReadByte();
    short ReadShort();
    unsigned short ReadUnsignedShort();
    int ReadUnsignedMedium();
    int ReadInt();
    unsigned int ReadUnsignedInt();
    std::int64_t ReadInt64();
    void ReadBytes(void* dst, int n);

    // Checked reads: 1 and the value, or 0 with value and reader index untouched.
    int TryReadByte(unsigned char& value);
    int TryReadShort(short& value);
    int TryReadUnsignedShort(unsigned short& value);
    int TryReadUnsignedMedium(int& value);
    int TryReadInt(int& value);
    int TryReadUnsignedInt(unsigned int& value);
    int TryReadInt64(std::int64_t& value);
    int TryReadBytes(void* dst, int n);
    int TrySkipBytes(int n);

    // At the writer index after growing; 0 (nothing written) when the value does not fit.
    int WriteByte(unsigned char value);
    int WriteShort(short value);
    int WriteUnsignedShort(unsigned short value);
    int WriteUnsignedMedium(int value);
    int WriteInt(int value);
    int WriteUnsignedInt(unsigned int value);
    int WriteInt64(std::int64_t value);
    int WriteBytes(const void* src, int n);

    // New heap buffer with its own copy of [index, index + n); null when the range
    // lies outside the array. The caller deletes it.
    CByteBuf* Copy(int index, int n) const;
    // New heap view of [index, index + n) of this array (not owned, shared bytes);
    // null when the range lies outside the array. The caller deletes it.
    CByteBuf* Slice(int index, int n) const;

protected:
    int CheckIndex(int index) const;
    int CheckIndex(int index, int n) const;
    int CheckReadableBytes(int n) const;
    int CalculateNewCapacity(int minNewCapacity) const;

private:
    template <typename T>
    int WriteValue(T value, int width);

    unsigned char* m_data = nullptr;
    int m_capacity = 0;
    int m_maxCapacity = 0;
    int m_owned = 0;
    int m_readerIndex = 0;
    int m_writerIndex = 0;
};

} // namespace QEL::Util
