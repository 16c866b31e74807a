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
    : mFile(std::make_unique<internal::CPlainFile>()),
      mReadCache(AtLeastOne(readCacheSize), AtLeastOne(readCacheSize)),
      mWriteBuffer(AtLeastOne(writeBufSize), AtLeastOne(writeBufSize)) {
    if (keepTail != 0) {
        int tailSize = 2 * AtLeastOne(writeBufSize);
        mTail = std::make_unique<QEL::Util::CByteBuf>(tailSize, tailSize);
    }
}

CKXBufferFile::~CKXBufferFile() {
    // Close() is virtual; the derived part is gone here, so only the file flushes.
    CKXBufferFile::Close();
}

void CKXBufferFile::ResetState() {
    mDiskLength = 0;
    mCachePos = 0;
    mReadCache.SetIndex(0, 0);
    mWriteBuffer.SetIndex(0, 0);
    if (mTail)
        mTail->SetIndex(0, 0);
    std::memset(mMisses, 0, sizeof(mMisses));
    mMissPos = 0;
}

int CKXBufferFile::Open(const std::filesystem::path& path, unsigned int openFlags) {
    Close();
    if (!mFile->Open(path, openFlags))
        return 0;
    std::int64_t length = mFile->Length();
    if (length < 0 || length > INT32_MAX) {
        mFile->Close();
        return 0;
    }
    ResetState();
    mDiskLength = static_cast<int>(length);
    return 1;
}

void CKXBufferFile::Close() {
    if (!mFile->IsOpen())
        return;
    Flush(1);
    mFile->Close();
    ResetState();
}

int CKXBufferFile::IsOpen() const {
    return mFile->IsOpen();
}

int CKXBufferFile::GetLength() const {
    return mDiskLength + mWriteBuffer.ReadableBytes();
}

int CKXBufferFile::SetLength(int length) {
    if (!mFile->IsOpen() || length < 0)
        return 0;
    if (length < mDiskLength) {
        if (!mFile->Truncate(length)) {
            CFileErrorReporter::Report(mFile->GetPath(), "truncate", mFile->LastError());
            return 0;
        }
        mDiskLength = length;
        mWriteBuffer.SetIndex(0, 0);
        if (mTail)
            mTail->SetIndex(0, 0);
    } else {
        int excess = GetLength() - length;
        if (excess > 0) {
            mWriteBuffer.SetIndex(0, length - mDiskLength);
            if (mTail) {
                int kept = mTail->ReadableBytes() - excess;
                mTail->SetIndex(0, kept > 0 ? kept : 0);
            }
        }
    }
    if (length < mCachePos + mReadCache.GetWriterIndex())
        mReadCache.SetIndex(0, 0);
    return 1;
}

const unsigned char* CKXBufferFile::Read(int pos, int& len) {
    if (!mFile->IsOpen() || pos < 0 || len <= 0 || len > mReadCache.GetMaxCapacity()) {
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

    if (mTail) {
        const int tailStart = total - mTail->ReadableBytes();
        if (pos >= tailStart)
            return mTail->GetBuffer() + (pos - tailStart);
    }
    const int cached = mReadCache.GetWriterIndex();
    if (pos >= mCachePos &&
        static_cast<std::int64_t>(pos) + len <= static_cast<std::int64_t>(mCachePos) + cached)
        return mReadCache.GetBuffer() + (pos - mCachePos);

    AddCacheMiss(pos < mCachePos ? -1 : 0);
    const int direction = GetCacheMiss();
    const int capacity = mReadCache.GetMaxCapacity();
    std::int64_t start = pos + (static_cast<std::int64_t>(capacity - len) * direction) / 100;
    if (start + capacity > total)
        start = total - capacity;
    if (start < 0)
        start = 0;
    // Even refill positions keep 16-bit samples aligned in the cache.
    start &= ~static_cast<std::int64_t>(1);

    if (Cache(static_cast<int>(start), capacity) < 0 || pos < mCachePos) {
        len = 0;
        return nullptr;
    }
    const std::int64_t available = static_cast<std::int64_t>(mCachePos) + mReadCache.GetWriterIndex() - pos;
    if (available <= 0) {
        len = 0;
        return nullptr;
    }
    if (len > available)
        len = static_cast<int>(available);
    return mReadCache.GetBuffer() + (pos - mCachePos);
}

int CKXBufferFile::Write(const void* data, int len) {
    if (!mFile->IsOpen() || len < 0 || (data == nullptr && len > 0))
        return 0;
    if (len == 0)
        return 1;
    const auto* bytes = static_cast<const unsigned char*>(data);

    if (mWriteBuffer.WritableBytes() < len) {
        if (!Flush(0))
            return 0; // pending bytes must reach the file first
        if (mWriteBuffer.WritableBytes() < len) {
            if (!mFile->WriteAt(mDiskLength, bytes, len)) {
                CFileErrorReporter::Report(mFile->GetPath(), "write", mFile->LastError());
                mFile->Truncate(mDiskLength); // no partial block stays behind
                return 0;
            }
            mDiskLength += len;
            TakeIntoTail(bytes, len);
            return 1;
        }
    }
    mWriteBuffer.WriteBytes(bytes, len);
    TakeIntoTail(bytes, len);
    return 1;
}

void CKXBufferFile::TakeIntoTail(const unsigned char* data, int len) {
    if (!mTail)
        return;
    const int capacity = mTail->GetMaxCapacity();
    if (mTail->WritableBytes() >= len) {
        mTail->WriteBytes(data, len);
        return;
    }
    const int half = capacity / 2;
    if (len < half) {
        const int keep = half - len;
        unsigned char* buf = mTail->GetBuffer();
        std::memmove(buf, buf + (mTail->GetWriterIndex() - keep), static_cast<std::size_t>(keep));
        mTail->SetIndex(0, keep);
        mTail->WriteBytes(data, len);
    } else {
        mTail->SetIndex(0, 0);
        mTail->WriteBytes(data + (len - half), half);
    }
}

int CKXBufferFile::Flush(int toDisk) {
    if (!mFile->IsOpen())
        return 0;
    const int pending = mWriteBuffer.ReadableBytes();
    if (pending > 0) {
        if (!mFile->WriteAt(mDiskLength, mWriteBuffer.GetBuffer(), pending)) {
            CFileErrorReporter::Report(mFile->GetPath(), "flush", mFile->LastError());
            mFile->Truncate(mDiskLength);
            return 0;
        }
        mDiskLength += pending;
        mWriteBuffer.SetIndex(0, 0);
    }
    if (toDisk != 0 && !mFile->Sync()) {
        CFileErrorReporter::Report(mFile->GetPath(), "flush", mFile->LastError());
        return 0;
    }
    return 1;
}

int CKXBufferFile::Cache(int pos, int size) {
    const int cached = mReadCache.GetWriterIndex();
    if (pos >= mCachePos &&
        static_cast<std::int64_t>(pos) + size <= static_cast<std::int64_t>(mCachePos) + cached)
        return cached - (pos - mCachePos);
    if (pos < 0)
        return -1;
    size = std::min(size, mReadCache.GetMaxCapacity());
    unsigned char* dst = mReadCache.GetBuffer();
    int filled = 0;
    if (pos < mDiskLength) {
        const int fromDisk = std::min(size, mDiskLength - pos);
        if (!mFile->ReadAt(pos, dst, fromDisk)) {
            CFileErrorReporter::Report(mFile->GetPath(), "read", mFile->LastError());
            mReadCache.SetIndex(0, 0); // the old bytes were overwritten
            return -1;
        }
        filled = fromDisk;
        const int fromBuffer = std::min(size - fromDisk, mWriteBuffer.ReadableBytes());
        if (fromBuffer > 0)
            std::memcpy(dst + filled, mWriteBuffer.GetBuffer(), static_cast<std::size_t>(fromBuffer));
        filled += std::max(fromBuffer, 0);
    } else {
        const int offset = pos - mDiskLength;
        const int fromBuffer = std::min(size, mWriteBuffer.ReadableBytes() - offset);
        if (fromBuffer > 0) {
            std::memcpy(dst, mWriteBuffer.GetBuffer() + offset, static_cast<std::size_t>(fromBuffer));
            filled = fromBuffer;
        }
    }
    mReadCache.SetIndex(0, filled);
    mCachePos = pos;
    return filled;
}

void CKXBufferFile::AddCacheMiss(signed char direction) {
    mMisses[mMissPos] = direction;
    mMissPos = (mMissPos + 1) % 8;
}

int CKXBufferFile::GetCacheMiss() const {
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (i + 1) * mMisses[(mMissPos + i) % 8];
    return sum * 100 / 36;
}

int CKXBufferFile::ReadFromDisk(int pos, void* dst, int n) {
    if (!mFile->IsOpen() || pos < 0 || n < 0 || static_cast<std::int64_t>(pos) + n > mDiskLength)
        return 0;
    if (!mFile->ReadAt(pos, dst, n)) {
        CFileErrorReporter::Report(mFile->GetPath(), "read", mFile->LastError());
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Buffer
