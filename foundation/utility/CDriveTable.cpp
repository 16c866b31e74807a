/*
 * Builds a list of mounted block devices from a mount table and sorts each into fixed or removable
 * by looking it up in sysfs. ReadMounted takes the table line by line, decodes the device and
 * mount point, reduces the device to its kernel name and asks sysfs about that name.
 */
#include "foundation/utility/CDriveTable.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

namespace QEL::Util {

namespace fs = std::filesystem;

namespace {

// The mount table escapes blanks and backslashes as three octal digits.
std::string DecodeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + static_cast<long>(i) + 1, field.begin() + static_cast<long>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // In "My\040Disk" the digits 040 are octal for 32, a blank. Adding 3 here plus the
            // loop's own step passes all four characters.
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool ReadFlag(const fs::path& file) {
    std::ifstream in(file);
    int value = 0;
    // A missing or unreadable flag file counts as not set.
    return in >> value && value != 0;
}

bool IsRemovableBlockDevice(const std::string& name, const fs::path& sysClassBlock) {
    std::error_code ec;
    fs::path entry = sysClassBlock / name;
    if (!fs::exists(entry, ec))
        return false;
    // A partition carries no flag of its own; its disk is the parent folder.
    if (fs::exists(entry / "removable", ec)) {
        if (ReadFlag(entry / "removable"))
            return true;
    } else if (ReadFlag(entry / ".." / "removable")) {
        return true;
    }
    // The sysfs entry is a link into the device tree, so only its resolved path shows the bus,
    // with a folder such as "usb1" for a USB disk.
    fs::path device = fs::canonical(entry, ec);
    return !ec && device.string().find("/usb") != std::string::npos;
}

std::string DeviceName(const std::string& source) {
    std::error_code ec;
    fs::path device(source);
    // /dev/disk/by-label/... and similar are links to the kernel's device node.
    if (fs::is_symlink(device, ec)) {
        fs::path target = fs::canonical(device, ec);
        if (!ec)
            device = target;
    }
    return device.filename().string();
}

} // namespace

void CDriveTable::Add(const fs::path& root, DriveKind kind) {
    m_drives.push_back(Drive{root, kind});
}

CDriveTable CDriveTable::ReadMounted(const fs::path& mountTable, const fs::path& sysClassBlock) {
    CDriveTable table;
    std::ifstream in(mountTable);
    std::string line;
    std::set<std::string> seenRoots;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source;
        std::string mountPoint;
        // Mounts without a device node, such as proc or tmpfs, are left out here.
        if (!(fields >> source >> mountPoint) || source.rfind("/dev/", 0) != 0)
            continue;
        std::string root = DecodeMountField(mountPoint);
        // The first line for a mount point wins; later mounts on the same root are skipped.
        if (!seenRoots.insert(root).second)
            continue;
        DriveKind kind = IsRemovableBlockDevice(DeviceName(DecodeMountField(source)), sysClassBlock)
                             ? DriveKind::Removable
                             : DriveKind::Fixed;
        table.Add(root, kind);
    }
    std::sort(table.m_drives.begin(), table.m_drives.end(),
              [](const Drive& a, const Drive& b) { return a.root.string() < b.root.string(); });
    return table;
}

} // namespace QEL::Util
