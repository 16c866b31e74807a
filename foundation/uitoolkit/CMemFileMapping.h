#pragma once
// A movable read/write window onto an existing file, over mmap: Open the
// file, ReMapping the byte range you need, work through GetBuffer, Flush to
// write back. Window starts are rounded down to sdwSysGran (65536), so a
// window may begin before the range asked for.
//
// The file must not shrink while a window is mapped (touching a page past its
// end raises SIGBUS). One thread at a time; no locking.

#include "foundation/uitoolkit/uitoolkit_export.h"

#include <cstdint>
#include <filesystem>

namespace QEL::Util {

class UITOOLKIT_EXPORT CMemFileMapping {
public:
    static constexpr std::int64_t sdwSysGran = 65536;

    CMemFileMapping();
    virtual ~CMemFileMapping();
    CMemFileMapping(const CMemFileMapping&) = delete;
    CMemFileMapping& operator=(const CMemFileMapping&) = delete;

    // Closes what was open, then opens an existing, non-empty file for
    // reading and writing. `mode` is not used. No window is mapped yet.
    virtual int Open(const std::filesystem::path& path, unsigned mode);
    virtual void Close();
    // Writes back [offset, offset + length), which must lie inside the window.
    virtual int Flush(std::int64_t offset, unsigned long length);
    // Writes back the whole window.
    virtual int Flush();
    // Address of the file byte at `offset` inside the window, or null.
    // `size` is not checked: the caller keeps offset + size inside the window.
    virtual void* GetBuffer(std::int64_t offset, unsigned size);
    // Makes the window cover [start, end); 1 on success (also when the current
    // window covers it already). The window is below 4 GiB.
    virtual int ReMapping(std::int64_t start, std::int64_t end);
    virtual int IsOpen() const;
    virtual std::int64_t GetFileSize() const;
    // The path while open, empty otherwise.
    virtual const std::filesystem::path& GetFilePath() const;

private:
    void Unmap();

    // The state keeps the names the interface gives it.
    int fileHandle = -1;            // NOLINT(readability-identifier-naming)
    void* view = nullptr;           // NOLINT(readability-identifier-naming)
    std::int64_t fileSize = 0;      // NOLINT(readability-identifier-naming)
    std::int64_t viewStart = 0;     // NOLINT(readability-identifier-naming)
    std::int64_t viewEnd = 0;       // NOLINT(readability-identifier-naming)
    int isOpen = 0;                 // NOLINT(readability-identifier-naming)
    std::filesystem::path filePath; // NOLINT(readability-identifier-naming)
};

} // namespace QEL::Util
