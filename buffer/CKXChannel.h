#pragma once
// One channel file of an open recording: a CKXBufferFile that knows its
// 512-byte head and its bytes per second. Made by CKXBuffer::AddChannel and
// owned by the recording.

#include "buffer/CKXBufferFile.h"
#include "buffer/FileDataHead.h"
#include "buffer/buffer_export.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::VY7::Buffer {

class CKXBuffer;

class BUFFER_EXPORT CKXChannel : public CKXBufferFile {
public:
    ~CKXChannel() override;

    // Opens the file and loads its head (which stays null for a shorter file).
    int Open(const std::filesystem::path& path, unsigned int openFlags) override;
    void Close() override;

    int GetDataBytesPerSecond() const { return m_bytesPerSecond; }
    // The head; null when the file is closed or shorter than 512 bytes.
    const FileDataHead* GetFileHead();

protected:
    friend class CKXBuffer;
    CKXChannel(int bytesPerSecond, int readCacheSize, int writeBufSize, int keepTail);
    void SetFileHead(const FileDataHead& head);
    // Where GetData puts the samples of a shifted read.
    std::vector<std::uint16_t>& ShiftedSamples() { return m_shifted; }
    // The file's 512 head bytes are all zero: what a crash leaves when the
    // samples reached the disk and the head never did.
    bool IsHeadBlank() const { return m_headBlank; }

private:
    std::unique_ptr<FileDataHead> m_head;
    int m_bytesPerSecond = 0;
    bool m_headBlank = false;
    std::vector<std::uint16_t> m_shifted;
};

} // namespace QEL::VY7::Buffer
