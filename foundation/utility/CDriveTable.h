#pragma once
// The drives the removable-drive search looks at: mount roots in search order,
// each fixed or removable. Read from the mounted block devices, or built by
// hand (tests, callers with their own knowledge).

#include "foundation/utility/utility_export.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace QEL::Util {

class UTILITY_EXPORT CDriveTable {
public:
    enum class DriveKind { Fixed, Removable };

    struct Drive {
        std::filesystem::path root;
        DriveKind kind = DriveKind::Fixed;
    };

    void Add(const std::filesystem::path& root, DriveKind kind);
    const std::vector<Drive>& GetDrives() const& { return m_drives; }
    // On a temporary table the drives are moved out, so a range-for over
    // ReadMounted().GetDrives() does not walk freed memory.
    std::vector<Drive> GetDrives() && { return std::move(m_drives); }

    // Block devices mounted per `mountTable` (format of /proc/self/mounts), sorted by
    // mount point; a device is removable when sysfs marks it (or its disk) removable or
    // it hangs off a USB bus. The two paths exist so tests can hand in fake trees.
    static CDriveTable ReadMounted(const std::filesystem::path& mountTable = "/proc/self/mounts",
                                   const std::filesystem::path& sysClassBlock = "/sys/class/block");

private:
    std::vector<Drive> m_drives;
};

} // namespace QEL::Util
