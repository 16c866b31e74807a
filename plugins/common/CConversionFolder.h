#pragma once
// The folder a conversion writes its recording into, as it was before: a
// failed conversion leaves nothing behind. What it wrote goes, and the folder
// too when the conversion made it; whatever was there before stays.

#include <filesystem>
#include <set>

namespace QEL::VY7::Plugins {

class CConversionFolder {
public:
    // Notes what `folder` holds now (nothing when it is missing).
    explicit CConversionFolder(std::filesystem::path folder);

    // Removes every entry that was not there when the object was made, and
    // the folder itself when it was missing then.
    void RemoveWhatWasWritten() const;

private:
    std::filesystem::path m_folder;
    bool m_existed = false;
    std::set<std::filesystem::path> m_before;
};

} // namespace QEL::VY7::Plugins
