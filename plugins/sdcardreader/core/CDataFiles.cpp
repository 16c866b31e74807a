/*
 * Serves lengths and ranged reads of numbered data files, from disk or from memory. The disk
 * version keeps one file open at a time: Length and Read both go through Select, which switches
 * files when another number is asked for. Alternating between two existing files therefore reopens
 * one on each call.
 */
#include "plugins/sdcardreader/core/CDataFiles.h"

#include "plugins/sdcardreader/core/SdCardFormat.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace QEL::VY7::Plugins::Sd {

CCardDataFiles::~CCardDataFiles() {
    if (m_file != nullptr)
        std::fclose(m_file);
}

std::string CCardDataFiles::NameOf(int n) const {
    return m_base + DataFileSuffix(n);
}

bool CCardDataFiles::Select(int n) {
    if (n == m_open)
        return m_file != nullptr;
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    // Set before the file is probed, so a missing file is remembered too: asking for the same
    // number again answers false without touching the disk.
    m_open = n;
    m_length = -1;
    const std::string name = NameOf(n);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    m_file = std::fopen(name.c_str(), "rb");
    if (m_file != nullptr)
        m_length = st.st_size;
    return m_file != nullptr;
}

std::int64_t CCardDataFiles::Length(int n) {
    return Select(n) ? m_length : -1;
}

std::size_t CCardDataFiles::Read(int n, std::uint64_t offset, unsigned char* out, std::size_t length) {
    // Select has to come first: without a file m_length is -1, which as an unsigned value would
    // let every offset pass.
    if (!Select(n) || offset >= static_cast<std::uint64_t>(m_length))
        return 0;
    if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(out, 1, length, m_file);
}

std::int64_t CMemoryDataFiles::Length(int n) {
    const auto it = m_files.find(n);
    return it == m_files.end() ? -1 : static_cast<std::int64_t>(it->second.size());
}

std::size_t CMemoryDataFiles::Read(int n, std::uint64_t offset, unsigned char* out, std::size_t length) {
    const auto it = m_files.find(n);
    if (it == m_files.end() || offset >= it->second.size())
        return 0;
    const std::size_t count = std::min<std::size_t>(length, it->second.size() - offset);
    std::memcpy(out, it->second.data() + offset, count);
    return count;
}

} // namespace QEL::VY7::Plugins::Sd
