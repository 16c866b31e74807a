// Removable disks from a fixture tree, and the write test of a chosen row.

#include "platform/ui/CMessageBox.h"
#include "studydesk/CardInitDialogs.h"
#include "studydesk/RemovableDisks.h"
#include "studydesk/tests/DeskFixture.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;
using namespace QEL::VY7::StudyDesk;

namespace {

// Stands in for the system's mount table, block device tree and label links with files in a
// scratch folder. The mount points are real folders, because the free space is asked of the real
// file system.
class RemovableDisksTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = m_scratch.Root();
        m_sources.mounts = root / "mounts";
        m_sources.sysBlock = root / "sys" / "block";
        m_sources.byLabel = root / "by-label";
        m_card = root / "media" / "CARD (1)";
        m_stick = root / "media" / "stick";
        m_fixed = root / "media" / "fixed";
        for (const fs::path& folder : {m_card, m_stick, m_fixed}) {
            fs::create_directories(folder);
        }
        // Four cases: sdb is mounted by its partition, sdc as a whole disk, sda is not removable,
        // and sdd is removable but gets mounted at a folder that does not exist.
        Disk("sdb", true, {"sdb1"});
        Disk("sdc", true, {});
        Disk("sda", false, {"sda1"});
        Disk("sdd", true, {"sdd1"});
        fs::create_directories(m_sources.byLabel);
        // As under /dev/disk/by-label, the link's name is the label with its space written as
        // \x20, and its target ends in the device name. The target need not exist. sdc gets no
        // link and so has no label.
        fs::create_directory_symlink("../../sdb1", m_sources.byLabel / "CARD\\x20(1)");
        fs::create_directory_symlink("../../sda1", m_sources.byLabel / "SYSTEM");
    }

    void Disk(const std::string& name, bool removable, const std::vector<std::string>& partitions) {
        fs::create_directories(m_sources.sysBlock / name);
        // The flag stands at the disk and not at its partitions, so for sdb1 it has to be looked
        // up in the folder above, sdb.
        std::ofstream(m_sources.sysBlock / name / "removable") << (removable ? "1\n" : "0\n");
        for (const std::string& partition : partitions) {
            fs::create_directories(m_sources.sysBlock / name / partition);
        }
    }

    void WriteMounts(const std::vector<std::string>& lines) {
        // Opening truncates the file, so each call replaces the whole table.
        std::ofstream out(m_sources.mounts);
        for (const std::string& line : lines) {
            out << line << "\n";
        }
    }

    static std::string Escaped(const fs::path& path) {
        std::string out;
        for (char c : path.string()) {
            // Spaces separate the fields of a mount line, so one inside a path is written in
            // octal: "CARD (1)" becomes "CARD\040(1)".
            out += c == ' ' ? std::string("\\040") : std::string(1, c);
        }
        return out;
    }

    DeskTest::CScratch m_scratch{"disks"};
    DiskSources m_sources;
    fs::path m_card;
    fs::path m_stick;
    fs::path m_fixed;
};

} // namespace

TEST_F(RemovableDisksTest, ListsMountedRemovableDisksWithTheirSizes) {
    WriteMounts({
        "proc /proc proc rw 0 0",
        "/dev/sda1 " + Escaped(m_fixed) + " ext4 rw 0 0",
        "/dev/sdb1 " + Escaped(m_card) + " vfat rw 0 0",
        "/dev/sdc " + Escaped(m_stick) + " vfat rw 0 0",
        // Its space cannot be read: left out.
        "/dev/sdd1 " + Escaped(m_scratch.Root() / "gone") + " vfat rw 0 0",
    });
    const std::vector<RemovableDisk> disks = ListRemovableDisks(m_sources);
    // Two of the five lines remain: proc is no disk, sda1 is not removable, and the size of sdd1
    // cannot be read.
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].root, m_card);
    EXPECT_EQ(disks[0].name, "CARD (1) (" + m_card.string() + ")");
    EXPECT_EQ(disks[1].root, m_stick);
    // Without a label the name begins with the space that would follow it.
    EXPECT_EQ(disks[1].name, " (" + m_stick.string() + ")");
    struct statvfs space {};
    ASSERT_EQ(::statvfs(m_card.c_str(), &space), 0);
    // Widened before multiplying so that large disks do not overflow. The shift by 20 drops the
    // fraction of a megabyte: 1,000,000,000 bytes give 953.
    const auto total = static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize;
    EXPECT_EQ(disks[0].totalMB, std::to_string(static_cast<std::int32_t>(total >> 20)));
    // Used is the difference of the two shown numbers, so the row adds up; rounding it on its own
    // could be one off.
    EXPECT_EQ(std::stoll(disks[0].usedMB), std::stoll(disks[0].totalMB) - std::stoll(disks[0].freeMB));
}

TEST_F(RemovableDisksTest, NoRemovableDiskGivesAnEmptyList) {
    WriteMounts({"/dev/sda1 " + Escaped(m_fixed) + " ext4 rw 0 0",
                 "/dev/sdd1 " + Escaped(m_scratch.Root() / "gone") + " vfat rw 0 0"});
    EXPECT_TRUE(ListRemovableDisks(m_sources).empty());
    // A mount table that cannot be opened counts as no disks, not as an error.
    m_sources.mounts = m_scratch.Root() / "no-such-table";
    EXPECT_TRUE(ListRemovableDisks(m_sources).empty());
}

TEST_F(RemovableDisksTest, TheRowKeepsItsRootAndTheWriteTestLeavesNothingBehind) {
    WriteMounts(
        {"/dev/sdb1 " + Escaped(m_card) + " vfat rw 0 0", "/dev/sdc " + Escaped(m_stick) + " vfat rw 0 0"});
    // This fixture sets no language, and the headers and titles below are compared with English
    // texts.
    DeskTest::UseEnglish();
    CSelectRemovableDiskDlg dialog(ListRemovableDisks(m_sources));
    ASSERT_EQ(dialog.GetList()->rowCount(), 2);
    // Headed as the rows are filled, in the language of the program.
    std::vector<std::string> headers;
    for (int c = 0; c < dialog.GetList()->columnCount(); ++c)
        headers.push_back(dialog.GetList()->horizontalHeaderItem(c)->text().toStdString());
    EXPECT_EQ(headers, (std::vector<std::string>{"Disk", "Total (MB)", "Used (MB)", "Free (MB)"}));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Removable Disks");
    EXPECT_EQ(dialog.GetList()->item(0, 0)->text().toStdString(), "CARD (1) (" + m_card.string() + ")");
    std::vector<fs::path> opened;
    dialog.SetFormOpener([&opened](const fs::path& root) { opened.push_back(root); });
    EXPECT_EQ(dialog.OnRowActivated(0), 0);
    EXPECT_EQ(opened, std::vector<fs::path>{m_card});
    // The write test has to create a file to learn anything, so an empty folder shows that it
    // removed it again.
    EXPECT_TRUE(fs::is_empty(m_card));
    EXPECT_TRUE(fs::is_empty(m_stick));

    // A disk that cannot be written: the error box, no form, nothing left.
    ::chmod(m_stick.c_str(), 0500);
    // Root may write in spite of mode 0500, so the failure cannot be brought about when the tests
    // run as root.
    if (::geteuid() != 0) {
        std::vector<std::string> boxes;
        QEL::UI::CMessageBox::SetAnswerHook([&boxes](const QEL::UI::MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return QEL::UI::MessageAnswer::Ok;
        });
        EXPECT_EQ(dialog.OnRowActivated(1), EACCES);
        QEL::UI::CMessageBox::SetAnswerHook({});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "The disk cannot be written. Error code: " + std::to_string(EACCES));
        // Still the one entry from row 0: the failed row opened no form.
        EXPECT_EQ(opened.size(), 1u);
    }
    ::chmod(m_stick.c_str(), 0700);
    EXPECT_TRUE(fs::is_empty(m_stick));
}

TEST(RemovableDisks, WriteTestNeverTouchesAnExistingFile) {
    DeskTest::CScratch scratch("write-test");
    // An existing file that the write test might collide with; it must still be there after three
    // runs, and as the only entry.
    std::ofstream(scratch.Root() / "temp.txt") << "keep";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TestWritable(scratch.Root()), 0);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Root()), fs::directory_iterator()), 1);
    EXPECT_NE(TestWritable(scratch.Root() / "missing"), 0);
}

TEST(RemovableDisks, DecodesTheEscapesOfMountsAndLabels) {
    // Mount fields use a backslash and three octal digits: 040 is a space, 011 a tab, 134 the
    // backslash itself. With two digits, as in \04, the text stays as it is.
    EXPECT_EQ(DecodeMountField("/media/my\\040card"), "/media/my card");
    EXPECT_EQ(DecodeMountField("/media/a\\011b\\134c"), "/media/a\tb\\c");
    EXPECT_EQ(DecodeMountField("/x\\04"), "/x\\04");
    // Labels use \x and two hexadecimal digits instead, so 20 is the space here.
    EXPECT_EQ(DecodeLabel("CARD\\x20(1)"), "CARD (1)");
    EXPECT_EQ(DecodeLabel("plain"), "plain");
}
