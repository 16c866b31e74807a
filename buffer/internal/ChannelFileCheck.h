#pragma once
// Why a file the channel list names cannot be read as its channel's signal,
// in the order a reader meets it: a look at the entry before it is opened
// (links never followed), the reason an open failed, and the length of what
// did open. Each gives an empty text when nothing stands against the file.

#include "buffer/internal/CChannelList.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace QEL::VY7::Buffer::internal {

// A missing file, a symbolic link, a folder, a FIFO, a device or a socket,
// seen without opening or following it.
std::string NotAChannelFile(const std::filesystem::path& path);

// After the open failed: what was swapped in after the first look, a file
// longer than a channel file can be, else that it cannot be opened.
std::string WhyNotOpened(const std::filesystem::path& path, bool appending);

// A file of more seconds at its listed rate than any time index holds is
// none the store wrote (a sparse file, say).
std::string ImplausibleLength(std::int64_t bytes, int frequency);

// The head of a channel file whose head was lost, as far as the channel list
// knows it; the recording's own fields come from its time head once loaded.
FileDataHead HeadFromList(const CChannelList::Entry& entry);

} // namespace QEL::VY7::Buffer::internal
