#pragma once
// Removable disks for card initialisation: the mounted file systems of block
// devices that the kernel marks removable, with their sizes. The sources are
// paths so tests can point them at a fixture tree. A row keeps its mount
// root as data; the display text is never parsed back into a path.

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::StudyDesk {

struct RemovableDisk {
    std::string name;    // "<label> (<mount root>)"
    std::string totalMB; // decimal, bytes >> 20
    std::string freeMB;
    std::string usedMB;
    std::filesystem::path root;
};

struct DiskSources {
    std::filesystem::path mounts = "/proc/self/mounts";
    std::filesystem::path sysBlock = "/sys/block";
    std::filesystem::path byLabel = "/dev/disk/by-label";
};

// Mount roots whose space cannot be read are left out.
std::vector<RemovableDisk> ListRemovableDisks(const DiskSources& sources = {});

// Creates a uniquely named file in `root` exclusively and deletes that file
// alone; 0 when it could be written, else the system error number.
int TestWritable(const std::filesystem::path& root);

// "\040" and the like of the mount table, "\x20" of the label links.
std::string DecodeMountField(const std::string& field);
std::string DecodeLabel(const std::string& name);

} // namespace QEL::VY7::StudyDesk
