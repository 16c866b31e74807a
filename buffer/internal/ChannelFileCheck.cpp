/*
 * Turns what the file system says about a path, or a file's length, into a short reason why it
 * cannot serve as a channel file, and fills a substitute head from a channel list entry.
 * WhyNotOpened repeats the check of NotAChannelFile before it looks at the size. The texts start
 * with a verb, so they can follow a file's name.
 */
#include "buffer/internal/ChannelFileCheck.h"

#include "buffer/CKXBuffer.h"

#include <system_error>

namespace QEL::VY7::Buffer::internal {

namespace fs = std::filesystem;

std::string NotAChannelFile(const fs::path& path) {
    std::error_code error;
    // Looks at the link itself, not its target, and the error_code form reports failure without
    // throwing. A status that cannot be read ends in the default case.
    const fs::file_status status = fs::symlink_status(path, error);
    switch (status.type()) {
        case fs::file_type::regular:
            return {};
        case fs::file_type::not_found:
            return "is missing";
        case fs::file_type::symlink:
            return "is a symbolic link, which is never followed";
        case fs::file_type::directory:
            return "is a folder";
        case fs::file_type::fifo:
            return "is a FIFO (named pipe)";
        case fs::file_type::character:
        case fs::file_type::block:
            return "is a device";
        case fs::file_type::socket:
            return "is a socket";
        default:
            return error ? "cannot be examined: " + error.message() : "is no regular file";
    }
}

std::string WhyNotOpened(const fs::path& path, bool appending) {
    if (std::string why = NotAChannelFile(path); !why.empty())
        return why;
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    // The size counts only if it could be read; otherwise the general text below is given.
    if (!error && bytes > static_cast<std::uintmax_t>(CKXBuffer::kMaxChannelFileBytes))
        return "holds " + std::to_string(bytes) + " bytes, more than a channel file can (" +
               std::to_string(CKXBuffer::kMaxChannelFileBytes) + ")";
    return appending ? "cannot be opened for appending" : "cannot be opened";
}

std::string ImplausibleLength(std::int64_t bytes, int frequency) {
    // Samples take 2 bytes, so 100 Hz means 200 bytes a second. The rate is tested first to avoid
    // dividing by zero, and a last partial second is not counted.
    if (frequency <= 0 || (bytes - FileDataHead::kSize) / (2LL * frequency) <= CKXBuffer::kMaxSeconds)
        return {};
    return "holds " + std::to_string(bytes) + " bytes, more seconds at " + std::to_string(frequency) +
           " Hz than a recording's time index can hold";
}

FileDataHead HeadFromList(const CChannelList::Entry& entry) {
    FileDataHead head;
    head.dataID = entry.dataID;
    head.frequency = static_cast<std::uint16_t>(entry.frequency);
    // Matches the 16-bit samples the length check above assumes.
    head.bytesPerSample = 2;
    head.convertCoef = entry.convertCoef;
    head.zoom = entry.zoom;
    head.SetLabel(entry.dataName);
    return head;
}

} // namespace QEL::VY7::Buffer::internal
