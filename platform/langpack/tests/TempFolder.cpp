/*
 * Builds the folder's name from the process id and a counter, so that parallel test processes and
 * objects do not collide.
 */
#include "TempFolder.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("langpack-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids recur, so leftovers are cleared first.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempFolder::Write(const std::string& name, std::string_view content) const {
    const std::filesystem::path path = m_path / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
}
