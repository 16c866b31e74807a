/*
 * Builds a small imitation of the kernel's block device folder and a mounts table in a temporary
 * folder, then checks which drives the reader reports from them. A mount line supplies the root,
 * and the disk's removable flag, found through the partition's link, decides the kind. A last test
 * covers absent tables and the machine's own.
 */
#include "foundation/utility/CDriveTable.h"

#include "foundation/utility/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using QEL::Util::CDriveTable;
namespace fs = std::filesystem;

namespace {

// A disk folder with its removable flag and one partition folder, linked from
// the top level as the kernel's class folder links it.
void FakeDisk(const fs::path& sys, const std::string& disk, const std::string& partition, int removable) {
    fs::create_directories(sys / disk / partition);
    std::ofstream(sys / disk / "removable") << removable << "\n";
    // The link target is relative, such as sda/sda1, so it resolves inside the imitation folder
    // and never reaches the real one.
    fs::create_directory_symlink(fs::path(disk) / partition, sys / partition);
}

} // namespace

TEST(CDriveTable, ReadsMountedBlockDevicesSortedWithTheirKind) {
    TempFolder temp;
    fs::path sys = temp.Folder("sys");
    FakeDisk(sys, "sda", "sda1", 0);
    fs::create_directories(sys / "sda" / "sda2");
    fs::create_directory_symlink(fs::path("sda") / "sda2", sys / "sda2");
    FakeDisk(sys, "sdb", "sdb1", 1);
    FakeDisk(sys, "mmcblk0", "mmcblk0p1", 1);
    // Seven lines give four drives: proc and tmpfs have no device behind them, and the repeated
    // /home line counts once. The \040 is the table's escape for a space in a path.
    temp.Write("mounts", "/dev/sda1 / ext4 rw,relatime 0 0\n"
                         "proc /proc proc rw 0 0\n"
                         "/dev/sdb1 /media/u/CARD\\040ONE vfat rw 0 0\n"
                         "tmpfs /tmp tmpfs rw 0 0\n"
                         "/dev/sda2 /home ext4 rw 0 0\n"
                         "/dev/mmcblk0p1 /media/u/SD vfat rw 0 0\n"
                         "/dev/sda2 /home ext4 rw 0 0\n");

    CDriveTable table = CDriveTable::ReadMounted(temp.Path() / "mounts", sys);
    const auto& drives = table.GetDrives();
    ASSERT_EQ(drives.size(), 4u);
    // The order is by root, not by table line: /home comes second although its line is fifth.
    EXPECT_EQ(drives[0].root, "/");
    EXPECT_EQ(drives[0].kind, CDriveTable::DriveKind::Fixed);
    EXPECT_EQ(drives[1].root, "/home");
    EXPECT_EQ(drives[1].kind, CDriveTable::DriveKind::Fixed);
    EXPECT_EQ(drives[2].root, "/media/u/CARD ONE");
    EXPECT_EQ(drives[2].kind, CDriveTable::DriveKind::Removable);
    EXPECT_EQ(drives[3].root, "/media/u/SD");
    EXPECT_EQ(drives[3].kind, CDriveTable::DriveKind::Removable);
}

TEST(CDriveTable, MissingTablesGiveNoDrives) {
    TempFolder temp;
    EXPECT_TRUE(CDriveTable::ReadMounted(temp.Path() / "none", temp.Path()).GetDrives().empty());
    // The real table is readable here; it only has to parse without trouble.
    CDriveTable real = CDriveTable::ReadMounted();
    for (const auto& drive : real.GetDrives())
        EXPECT_FALSE(drive.root.empty());
}
