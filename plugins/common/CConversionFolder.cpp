#include "plugins/common/CConversionFolder.h"

#include <system_error>

namespace QEL::VY7::Plugins {

namespace fs = std::filesystem;

namespace {

std::set<fs::path> EntriesOf(const fs::path& folder) {
    std::set<fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename());
    return names;
}

} // namespace

CConversionFolder::CConversionFolder(fs::path folder) : m_folder(std::move(folder)) {
    std::error_code ec;
    m_existed = fs::exists(m_folder, ec);
    m_before = EntriesOf(m_folder);
}

void CConversionFolder::RemoveWhatWasWritten() const {
    std::error_code ec;
    if (!m_existed) {
        fs::remove_all(m_folder, ec);
        return;
    }
    for (const fs::path& name : EntriesOf(m_folder))
        if (m_before.count(name) == 0)
            fs::remove_all(m_folder / name, ec);
}

} // namespace QEL::VY7::Plugins
