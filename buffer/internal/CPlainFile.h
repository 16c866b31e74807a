#pragma once
// A file of the recording store: positional reads and writes over a POSIX
// descriptor, opened from the store's open flags. Failures are returned, never
// thrown; `LastError` keeps the errno of the last failure.

#include <cstdint>
#include <filesystem>

namespace QEL::VY7::Buffer::internal {

// The open flags the store uses (values of the framework it came from).
enum OpenFlag : unsigned int {
    kModeRead = 0x0000,
    kModeWrite = 0x0001,
    kModeReadWrite = 0x0002,
    kShareDenyWrite = 0x0020,
    kShareDenyRead = 0x0030,
    kShareDenyNone = 0x0040,
    kModeCreate = 0x1000,
    kModeNoTruncate = 0x2000,
};

class CPlainFile {
public:
    CPlainFile() = default;
    ~CPlainFile();
    CPlainFile(const CPlainFile&) = delete;
    CPlainFile& operator=(const CPlainFile&) = delete;

    // Share flags have no meaning here and are ignored.
    int Open(const std::filesystem::path& path, unsigned int openFlags);
    void Close();
    int IsOpen() const { return m_fd >= 0 ? 1 : 0; }

    std::int64_t Length();
    // All n bytes at pos, or 0.
    int ReadAt(std::int64_t pos, void* dst, int n);
    int WriteAt(std::int64_t pos, const void* src, int n);
    int Truncate(std::int64_t length);
    int Sync();

    const std::filesystem::path& GetPath() const { return m_path; }
    int LastError() const { return m_lastError; }

private:
    int m_fd = -1;
    int m_lastError = 0;
    std::filesystem::path m_path;
};

} // namespace QEL::VY7::Buffer::internal
