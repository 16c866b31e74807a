#pragma once
// A card folder for the fuzz targets that drive the readers end to end: the
// input's index and data files are written into a private folder (in memory
// where /dev/shm exists), the reader lists and converts from there, and every
// input starts from an empty folder. The folder goes when the process ends
// normally (a crash leaves it in /dev/shm).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace QEL::VY7::Plugins::Fuzz {

class CFuzzCardFolder {
public:
    CFuzzCardFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path(ec);
        std::string pattern = (base / "card-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_root = pattern;
    }
    ~CFuzzCardFolder() {
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }
    CFuzzCardFolder(const CFuzzCardFolder&) = delete;
    CFuzzCardFolder& operator=(const CFuzzCardFolder&) = delete;

    // Empties the folder for the next input; false when there is no folder.
    bool Reset() const {
        if (m_root.empty())
            return false;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(m_root, ec), end; !ec && it != end; it.increment(ec))
            std::filesystem::remove_all(it->path(), ec);
        return true;
    }
    std::filesystem::path Path(const std::string& name) const { return m_root / name; }
    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream(m_root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    std::filesystem::path m_root;
};

// The input padded with zeros to at least `least` bytes, so every input
// reaches the reader.
inline std::vector<std::uint8_t> PaddedInput(const std::uint8_t* data, std::size_t size, std::size_t least) {
    std::vector<std::uint8_t> padded(data, data + size);
    if (padded.size() < least)
        padded.resize(least);
    return padded;
}

} // namespace QEL::VY7::Plugins::Fuzz
