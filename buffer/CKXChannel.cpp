/*
 * Keeps a decoded copy of the head beside the buffered file. Open drops the old copy and tries to
 * load a new one, succeeding even when no head could be loaded. GetFileHead tries again while none
 * is held.
 */
#include "buffer/CKXChannel.h"

#include <algorithm>
#include <iterator>

namespace QEL::VY7::Buffer {

CKXChannel::CKXChannel(int bytesPerSecond, int readCacheSize, int writeBufSize, int keepTail)
    : CKXBufferFile(readCacheSize, writeBufSize, keepTail), m_bytesPerSecond(bytesPerSecond) {}

CKXChannel::~CKXChannel() {
    m_head.reset();
}

int CKXChannel::Open(const std::filesystem::path& path, unsigned int openFlags) {
    m_head.reset();
    m_headBlank = false;
    if (!CKXBufferFile::Open(path, openFlags))
        return 0;
    GetFileHead();
    return 1;
}

void CKXChannel::Close() {
    CKXBufferFile::Close();
    m_head.reset();
    m_headBlank = false;
}

const FileDataHead* CKXChannel::GetFileHead() {
    if (!IsOpen())
        return nullptr;
    // The length on disk decides, because ReadFromDisk bypasses the write buffer: a head still
    // pending there can be read only after a flush.
    if (!m_head && GetDiskLength() >= FileDataHead::kSize) {
        unsigned char raw[FileDataHead::kSize];
        auto head = std::make_unique<FileDataHead>();
        if (ReadFromDisk(0, raw, FileDataHead::kSize) &&
            FileDataHead::Decode(raw, FileDataHead::kSize, *head)) {
            m_head = std::move(head);
            m_headBlank = std::all_of(std::begin(raw), std::end(raw), [](unsigned char b) { return b == 0; });
        }
    }
    return m_head.get();
}

// Replaces the copy in memory only; IsHeadBlank still tells what was read from the disk.
void CKXChannel::SetFileHead(const FileDataHead& head) {
    if (!m_head)
        m_head = std::make_unique<FileDataHead>();
    *m_head = head;
}

} // namespace QEL::VY7::Buffer
