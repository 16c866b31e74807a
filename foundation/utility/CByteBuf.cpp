/*
 * Stores and loads little-endian numbers and raw bytes in one array, growing it when a write needs
 * more room. Numeric writes go through WriteValue and raw ones through WriteBytes; both ask
 * EnsureWritable first and advance the writer index only once the bytes are in place. Reads take
 * the absolute getter at the reader index and then advance it, while the TryRead forms first ask
 * CheckReadableBytes. Copies and slices share the array until a growing write gives a buffer an
 * array of its own, so the source's array must stay alive that long.
 */
#include "foundation/utility/CByteBuf.h"

#include <cstring>
#include <new>

namespace QEL::Util {

namespace {

// Byte-wise assembly keeps the layout little-endian on any host; compilers fold
// it into one unaligned load or store.
template <typename U>
U LoadLE(const unsigned char* p, int width) {
    // Runs from the highest byte down, so the last byte shifted in is the lowest: bytes 34 12 give
    // 0x12, then 0x1234. A width below the size of U leaves the upper bytes zero.
    U v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = static_cast<U>((v << 8) | p[i]);
    return v;
}

template <typename U>
void StoreLE(unsigned char* p, U v, int width) {
    // Bytes of the value above `width` are dropped without notice: 0x01020304 stored with width 3
    // becomes 04 03 02. U has to be unsigned so that the shift brings in zeros.
    for (int i = 0; i < width; ++i) {
        p[i] = static_cast<unsigned char>(v & 0xFF);
        v = static_cast<U>(v >> 8);
    }
}

int NonNegative(int n) {
    return n < 0 ? 0 : n;
}

} // namespace

CByteBuf::CByteBuf() : CByteBuf(kDefaultCapacity, kDefaultMaxCapacity) {}

CByteBuf::CByteBuf(int initialCapacity) : CByteBuf(initialCapacity, kDefaultMaxCapacity) {}

// The ceiling's initializer reads m_capacity, which works because m_capacity is declared before
// m_maxCapacity; keep that order in the class. A ceiling below the capacity is raised to it, so
// (512, 100) gives 512 for both, and a negative capacity counts as 0.
CByteBuf::CByteBuf(int initialCapacity, int ceiling)
    : m_capacity(NonNegative(initialCapacity)), m_maxCapacity(ceiling < m_capacity ? m_capacity : ceiling),
      m_owned(1) {
    m_data = new unsigned char[static_cast<std::size_t>(m_capacity)];
}

CByteBuf::CByteBuf(unsigned char* external, int length) : CByteBuf(external, length, 0) {}

// With the ceiling equal to the capacity, EnsureWritable refuses whatever does not fit before it
// would replace the caller's array.
CByteBuf::CByteBuf(unsigned char* external, int length, int takeOwnership)
    : m_data(external), m_capacity(NonNegative(length)), m_maxCapacity(m_capacity), m_owned(takeOwnership) {}

// The indexes start equal but move independently afterwards. A write through either buffer shows
// in the other until one of them grows.
CByteBuf::CByteBuf(const CByteBuf& other)
    : m_data(other.m_data), m_capacity(other.m_capacity), m_maxCapacity(other.m_maxCapacity), m_owned(0),
      m_readerIndex(other.m_readerIndex), m_writerIndex(other.m_writerIndex) {}

CByteBuf& CByteBuf::operator=(const CByteBuf& other) {
    if (this == &other)
        return *this;
    if (m_owned != 0 && m_data != other.m_data)
        delete[] m_data;
    m_data = other.m_data;
    m_capacity = other.m_capacity;
    m_maxCapacity = other.m_maxCapacity;
    m_owned = 0;
    m_readerIndex = other.m_readerIndex;
    m_writerIndex = other.m_writerIndex;
    return *this;
}

CByteBuf::~CByteBuf() {
    if (m_owned != 0)
        delete[] m_data;
}

// An index outside 0..writerIndex is ignored without a report; a caller that needs to know must
// read the index back.
void CByteBuf::SetReaderIndex(int index) {
    if (index >= 0 && index <= m_writerIndex)
        m_readerIndex = index;
}

void CByteBuf::SetWriterIndex(int index) {
    if (index >= m_readerIndex && index <= m_capacity)
        m_writerIndex = index;
}

// Checks the new pair as a whole, which the single setters cannot do. With indexes 0 and 4, moving
// to 10 and 20 by SetReaderIndex(10) first would be ignored because 10 is past the writer, while
// SetIndex(10, 20) succeeds if the capacity allows it.
void CByteBuf::SetIndex(int reader, int writer) {
    if (reader >= 0 && reader <= writer && writer <= m_capacity) {
        m_readerIndex = reader;
        m_writerIndex = writer;
    }
}

// Expects a minimum no larger than the ceiling, which EnsureWritable has checked. Below the
// threshold the size doubles from 64, so 300 gives 512; above it the size grows in threshold
// steps, so 0x500000 gives 0x800000, which keeps large buffers from doubling.
int CByteBuf::CalculateNewCapacity(int minNewCapacity) const {
    if (minNewCapacity == kGrowthThreshold)
        return kGrowthThreshold;
    if (minNewCapacity > kGrowthThreshold) {
        int newCapacity = minNewCapacity / kGrowthThreshold * kGrowthThreshold;
        // Compared by subtraction, so adding a step cannot pass the ceiling or overflow. At the
        // default ceiling of 0x4000000, a minimum of 0x3D00000 rounds down to 0x3C00000 and gets
        // exactly the ceiling.
        if (newCapacity > m_maxCapacity - kGrowthThreshold)
            return m_maxCapacity;
        return newCapacity + kGrowthThreshold;
    }
    int newCapacity = kMinGrownCapacity;
    // Cannot overflow: the minimum is below kGrowthThreshold here, and doubling 64 reaches that
    // value exactly.
    while (newCapacity < minNewCapacity)
        newCapacity <<= 1;
    return newCapacity < m_maxCapacity ? newCapacity : m_maxCapacity;
}

int CByteBuf::EnsureWritable(int n) {
    if (n < 0)
        return 0;
    if (n <= WritableBytes())
        return 1;
    if (n > MaxWritableBytes())
        return 0;
    // The sum cannot overflow, since n was just found to be no more than the ceiling less the
    // writer index.
    int newCapacity = CalculateNewCapacity(m_writerIndex + n);
    // The nothrow form turns an allocation failure into a 0 result, and because nothing has been
    // changed yet, the buffer stays usable.
    auto* grown = new (std::nothrow) unsigned char[static_cast<std::size_t>(newCapacity)];
    if (grown == nullptr)
        return 0;
    // Copies the whole old capacity, not just the written part, because the Set methods may have
    // put bytes past the writer index.
    if (m_capacity > 0)
        std::memcpy(grown, m_data, static_cast<std::size_t>(m_capacity));
    std::memset(grown + m_capacity, 0, static_cast<std::size_t>(newCapacity - m_capacity));
    // A non-owning view (a copy) must leave the shared array to its owner.
    if (m_owned != 0)
        delete[] m_data;
    m_data = grown;
    m_capacity = newCapacity;
    // A view that has grown now owns its private array, and its later writes no longer reach the
    // buffer it was copied from.
    m_owned = 1;
    return 1;
}

unsigned char CByteBuf::GetByte(int index) const {
    return m_data[index];
}
// Assembled unsigned and then cast, so the top bit becomes the sign: bytes FF FF give -1 here and
// 65535 from GetUnsignedShort.
short CByteBuf::GetShort(int index) const {
    return static_cast<short>(LoadLE<std::uint16_t>(m_data + index, 2));
}
unsigned short CByteBuf::GetUnsignedShort(int index) const {
    return LoadLE<std::uint16_t>(m_data + index, 2);
}
// Three bytes fill the low 24 bits, so the result lies in 0..0xFFFFFF and is never negative.
int CByteBuf::GetUnsignedMedium(int index) const {
    return static_cast<int>(LoadLE<std::uint32_t>(m_data + index, 3));
}
int CByteBuf::GetInt(int index) const {
    return static_cast<int>(LoadLE<std::uint32_t>(m_data + index, 4));
}
unsigned int CByteBuf::GetUnsignedInt(int index) const {
    return LoadLE<std::uint32_t>(m_data + index, 4);
}
std::int64_t CByteBuf::GetInt64(int index) const {
    return static_cast<std::int64_t>(LoadLE<std::uint64_t>(m_data + index, 8));
}
void CByteBuf::GetBytes(int index, void* dst, int n) const {
    if (n > 0)
        std::memcpy(dst, m_data + index, static_cast<std::size_t>(n));
}

void CByteBuf::SetByte(int index, unsigned char value) {
    m_data[index] = value;
}
void CByteBuf::SetShort(int index, short value) {
    StoreLE(m_data + index, static_cast<std::uint16_t>(value), 2);
}
void CByteBuf::SetUnsignedShort(int index, unsigned short value) {
    StoreLE(m_data + index, static_cast<std::uint16_t>(value), 2);
}
void CByteBuf::SetUnsignedMedium(int index, int value) {
    StoreLE(m_data + index, static_cast<std::uint32_t>(value), 3);
}
void CByteBuf::SetInt(int index, int value) {
    StoreLE(m_data + index, static_cast<std::uint32_t>(value), 4);
}
void CByteBuf::SetUnsignedInt(int index, unsigned int value) {
    StoreLE(m_data + index, static_cast<std::uint32_t>(value), 4);
}
void CByteBuf::SetInt64(int index, std::int64_t value) {
    StoreLE(m_data + index, static_cast<std::uint64_t>(value), 8);
}
void CByteBuf::SetBytes(int index, const void* src, int n) {
    if (n > 0)
        std::memcpy(m_data + index, src, static_cast<std::size_t>(n));
}

unsigned char CByteBuf::ReadByte() {
    return m_data[m_readerIndex++];
}
short CByteBuf::ReadShort() {
    short v = GetShort(m_readerIndex);
    m_readerIndex += 2;
    return v;
}
unsigned short CByteBuf::ReadUnsignedShort() {
    unsigned short v = GetUnsignedShort(m_readerIndex);
    m_readerIndex += 2;
    return v;
}
int CByteBuf::ReadUnsignedMedium() {
    int v = GetUnsignedMedium(m_readerIndex);
    m_readerIndex += 3;
    return v;
}
int CByteBuf::ReadInt() {
    int v = GetInt(m_readerIndex);
    m_readerIndex += 4;
    return v;
}
unsigned int CByteBuf::ReadUnsignedInt() {
    unsigned int v = GetUnsignedInt(m_readerIndex);
    m_readerIndex += 4;
    return v;
}
std::int64_t CByteBuf::ReadInt64() {
    std::int64_t v = GetInt64(m_readerIndex);
    m_readerIndex += 8;
    return v;
}
void CByteBuf::ReadBytes(void* dst, int n) {
    GetBytes(m_readerIndex, dst, n);
    m_readerIndex += n;
}

int CByteBuf::TryReadByte(unsigned char& value) {
    if (!CheckReadableBytes(1))
        return 0;
    value = ReadByte();
    return 1;
}
int CByteBuf::TryReadShort(short& value) {
    if (!CheckReadableBytes(2))
        return 0;
    value = ReadShort();
    return 1;
}
int CByteBuf::TryReadUnsignedShort(unsigned short& value) {
    if (!CheckReadableBytes(2))
        return 0;
    value = ReadUnsignedShort();
    return 1;
}
int CByteBuf::TryReadUnsignedMedium(int& value) {
    if (!CheckReadableBytes(3))
        return 0;
    value = ReadUnsignedMedium();
    return 1;
}
int CByteBuf::TryReadInt(int& value) {
    if (!CheckReadableBytes(4))
        return 0;
    value = ReadInt();
    return 1;
}
int CByteBuf::TryReadUnsignedInt(unsigned int& value) {
    if (!CheckReadableBytes(4))
        return 0;
    value = ReadUnsignedInt();
    return 1;
}
int CByteBuf::TryReadInt64(std::int64_t& value) {
    if (!CheckReadableBytes(8))
        return 0;
    value = ReadInt64();
    return 1;
}
// A count of 0 succeeds and copies nothing; a negative count is refused, so the reader index
// cannot move backwards here.
int CByteBuf::TryReadBytes(void* dst, int n) {
    if (!CheckReadableBytes(n))
        return 0;
    ReadBytes(dst, n);
    return 1;
}
int CByteBuf::TrySkipBytes(int n) {
    if (!CheckReadableBytes(n))
        return 0;
    m_readerIndex += n;
    return 1;
}

// Callers cast to the unsigned type of the same size first, as StoreLE shifts the value right. The
// address is computed after EnsureWritable because growth replaces m_data.
template <typename T>
int CByteBuf::WriteValue(T value, int width) {
    if (!EnsureWritable(width))
        return 0;
    StoreLE(m_data + m_writerIndex, value, width);
    m_writerIndex += width;
    return 1;
}

int CByteBuf::WriteByte(unsigned char value) {
    return WriteValue(static_cast<std::uint8_t>(value), 1);
}
int CByteBuf::WriteShort(short value) {
    return WriteValue(static_cast<std::uint16_t>(value), 2);
}
int CByteBuf::WriteUnsignedShort(unsigned short value) {
    return WriteValue(static_cast<std::uint16_t>(value), 2);
}
int CByteBuf::WriteUnsignedMedium(int value) {
    return WriteValue(static_cast<std::uint32_t>(value), 3);
}
int CByteBuf::WriteInt(int value) {
    return WriteValue(static_cast<std::uint32_t>(value), 4);
}
int CByteBuf::WriteUnsignedInt(unsigned int value) {
    return WriteValue(static_cast<std::uint32_t>(value), 4);
}
int CByteBuf::WriteInt64(std::int64_t value) {
    return WriteValue(static_cast<std::uint64_t>(value), 8);
}
// A negative n is refused by EnsureWritable, so the writer index never moves back. `src` must not
// point into this buffer's own array when the write may grow it, since growth can free that array
// before the copy.
int CByteBuf::WriteBytes(const void* src, int n) {
    if (!EnsureWritable(n))
        return 0;
    if (n > 0)
        std::memcpy(m_data + m_writerIndex, src, static_cast<std::size_t>(n));
    m_writerIndex += n;
    return 1;
}

// The range is tested against the capacity, not the writer index, so bytes not yet written can be
// copied too. The result starts with all n bytes readable and, its ceiling being n, cannot grow.
CByteBuf* CByteBuf::Copy(int index, int n) const {
    if (!CheckIndex(index, n))
        return nullptr;
    try {
        auto* copy = new CByteBuf(n, n);
        copy->SetBytes(0, m_data + index, n);
        copy->m_writerIndex = n;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Setting the writer index to n makes the whole view readable at once; a fresh wrapper would
// otherwise count as empty.
CByteBuf* CByteBuf::Slice(int index, int n) const {
    if (!CheckIndex(index, n))
        return nullptr;
    try {
        auto* view = new CByteBuf(m_data + index, n, 0);
        view->m_writerIndex = n;
        return view;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int CByteBuf::CheckIndex(int index) const {
    return index >= 0 && index < m_capacity ? 1 : 0;
}

// Subtracts instead of adding, as index + n could overflow. An empty range at the very end (index
// equal to capacity, n 0) is accepted, though the one-argument form refuses that index.
int CByteBuf::CheckIndex(int index, int n) const {
    return index >= 0 && n >= 0 && index <= m_capacity - n ? 1 : 0;
}

// If SkipBytes has moved the reader past the writer, the difference is negative and every count is
// refused, 0 included.
int CByteBuf::CheckReadableBytes(int n) const {
    return n >= 0 && n <= m_writerIndex - m_readerIndex ? 1 : 0;
}

} // namespace QEL::Util
