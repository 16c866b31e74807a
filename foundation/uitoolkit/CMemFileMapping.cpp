/*
 * Maps one window of an open file at a time and hands out addresses inside it. Open only prepares
 * the descriptor and size; ReMapping must succeed before GetBuffer or Flush can work. Offsets are
 * file positions throughout, and viewStart and viewEnd translate them into the mapping.
 */
#include "foundation/uitoolkit/CMemFileMapping.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::Util {

namespace {

constexpr std::int64_t kMaxWindow = std::int64_t{1} << 32;

std::int64_t PageSize() {
    static const std::int64_t size = ::sysconf(_SC_PAGESIZE);
    return size;
}

} // namespace

CMemFileMapping::CMemFileMapping() = default;

CMemFileMapping::~CMemFileMapping() {
    Close();
}

int CMemFileMapping::Open(const std::filesystem::path& path, unsigned /*mode*/) {
    // Runs before the new file is tried, so a failed Open leaves the object closed, not on the
    // previous file.
    Close();
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return 0;
    struct stat info {};
    // Only regular, non-empty files can be mapped.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return 0;
    }
    fileHandle = fd;
    fileSize = info.st_size;
    filePath = path;
    isOpen = 1;
    return 1;
}

void CMemFileMapping::Unmap() {
    if (view != nullptr)
        ::munmap(view, static_cast<std::size_t>(viewEnd - viewStart));
    view = nullptr;
    viewStart = viewEnd = 0;
}

void CMemFileMapping::Close() {
    Unmap();
    if (fileHandle >= 0)
        ::close(fileHandle);
    fileHandle = -1;
    fileSize = 0;
    isOpen = 0;
    filePath.clear();
}

int CMemFileMapping::ReMapping(std::int64_t start, std::int64_t end) {
    if (isOpen == 0 || start < 0 || end <= start || end > fileSize)
        return 0;
    // A range already covered keeps the mapping, and with it the pointers from GetBuffer.
    // Otherwise the old window goes first: those pointers become invalid, and a failure below
    // leaves no window at all.
    if (view != nullptr && viewStart <= start && end <= viewEnd)
        return 1;
    Unmap();
    // mmap needs a page-aligned file offset. For the range 70000 to 80000 the window starts at
    // 65536 and is 14464 bytes long; its end is not rounded.
    const std::int64_t alignedStart = start - start % sdwSysGran;
    if (end - alignedStart >= kMaxWindow)
        return 0;
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(end - alignedStart), PROT_READ | PROT_WRITE,
                          MAP_SHARED, fileHandle, static_cast<off_t>(alignedStart));
    if (mapped == MAP_FAILED)
        return 0;
    view = mapped;
    viewStart = alignedStart;
    viewEnd = end;
    return 1;
}

void* CMemFileMapping::GetBuffer(std::int64_t offset, unsigned /*size*/) {
    if (isOpen == 0 || view == nullptr || offset < 0 || offset >= fileSize || offset < viewStart ||
        offset >= viewEnd)
        return nullptr;
    // With that window, offset 70000 lies 4464 bytes into the view.
    return static_cast<unsigned char*>(view) + (offset - viewStart);
}

int CMemFileMapping::Flush() {
    if (isOpen == 0 || view == nullptr)
        return 0;
    return ::msync(view, static_cast<std::size_t>(viewEnd - viewStart), MS_SYNC) == 0 ? 1 : 0;
}

int CMemFileMapping::Flush(std::int64_t offset, unsigned long length) {
    if (isOpen == 0 || view == nullptr || offset < 0 || offset + static_cast<std::int64_t>(length) > fileSize)
        return 0;
    // Outside the window there is nothing mapped to write back.
    if (offset < viewStart || offset + static_cast<std::int64_t>(length) > viewEnd)
        return 0;
    // msync wants a page-aligned start; the window start is one.
    const std::int64_t pageStart = offset - (offset - viewStart) % PageSize();
    auto* address = static_cast<unsigned char*>(view) + (pageStart - viewStart);
    const auto span = static_cast<std::size_t>(offset + static_cast<std::int64_t>(length) - pageStart);
    return ::msync(address, span, MS_SYNC) == 0 ? 1 : 0;
}

int CMemFileMapping::IsOpen() const {
    return isOpen;
}

std::int64_t CMemFileMapping::GetFileSize() const {
    return fileSize;
}

const std::filesystem::path& CMemFileMapping::GetFilePath() const {
    return filePath;
}

} // namespace QEL::Util
