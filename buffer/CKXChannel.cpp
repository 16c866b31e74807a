#include "buffer/CKXChannel.h"

namespace QEL::VY7::Buffer {

CKXChannel::CKXChannel(int bytesPerSecond, int readCacheSize, int writeBufSize, int keepTail)
    : CKXBufferFile(readCacheSize, writeBufSize, keepTail), mBytesPerSecond(bytesPerSecond) {}

CKXChannel::~CKXChannel() {
    mHead.reset();
}

int CKXChannel::Open(const std::filesystem::path& path, unsigned int openFlags) {
    mHead.reset();
    if (!CKXBufferFile::Open(path, openFlags))
        return 0;
    GetFileHead();
    return 1;
}

void CKXChannel::Close() {
    CKXBufferFile::Close();
    mHead.reset();
}

const FileDataHead* CKXChannel::GetFileHead() {
    if (!IsOpen())
        return nullptr;
    if (!mHead && GetDiskLength() >= FileDataHead::kSize) {
        unsigned char raw[FileDataHead::kSize];
        auto head = std::make_unique<FileDataHead>();
        if (ReadFromDisk(0, raw, FileDataHead::kSize) &&
            FileDataHead::Decode(raw, FileDataHead::kSize, *head))
            mHead = std::move(head);
    }
    return mHead.get();
}

void CKXChannel::SetFileHead(const FileDataHead& head) {
    if (!mHead)
        mHead = std::make_unique<FileDataHead>();
    *mHead = head;
}

} // namespace QEL::VY7::Buffer
