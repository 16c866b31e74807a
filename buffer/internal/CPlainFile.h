#pragma once
// A file of the recording store: positional reads and writes over a POSIX
// descriptor, opened from the store's open flags. Failures are returned, never
// thrown; `LastError` keeps the errno of the last failure.
//
// Recording files are never reached through a symbolic link: a link in the
// folder fails to open (ELOOP, or EEXIST when creating a new file), so no byte
// of a recording lands outside its folder.

#include <cstdint>
#include <filesystem>

namespace QEL::VY7::Buffer::internal {

// The open flags the store uses (values of the framework it came from), and
// kCreateNew of our own: create a file that must not exist yet.
enum OpenFlag : unsigned int {
    kModeRead = 0x0000,
    kModeWrite = 0x0001,
    kModeReadWrite = 0x0002,
    kShareDenyWrite = 0x0020,
    kShareDenyRead = 0x0030,
    kShareDenyNone = 0x0040,
    kModeCreate = 0x1000,
    kModeNoTruncate = 0x2000,
    kCreateNew = 0x10000,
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

    // Reports the last failure of `operation` to CFileErrorReporter. Repeats of
    // one kind are counted there; Recovered() (an operation succeeded again) and
    // closing the file hand over the count.
    void ReportFailure(const char* operation);
    void Recovered();

private:
    int m_fd = -1;
    int m_lastError = 0;
    bool m_reportedFailure = false;
    std::filesystem::path m_path;
};

} // namespace QEL::VY7::Buffer::internal
