// Archives against the disk they are unpacked onto: declared, lying and
// crowded archives refused before they fill it, fitting ones unpacked into
// just their blocks, and a 7z directory too large for memory.

#include "foundation/utility/CCompress.h"

#include "foundation/utility/tests/CompressTestSupport.h"

namespace {

using namespace CompressTests;

// A small archive of zeros that unpack to more than the target's disk has
// free is refused from its headers: nothing is written, the target is not
// made. With room for it, the same archive unpacks.
TEST_F(CCompressTest, AnArchiveDeclaringMoreThanTheDiskHoldsIsRefusedBeforeAnythingIsUnpacked) {
    constexpr std::int64_t kEntryBytes = 32 << 20;
    const fs::path zeros = m_temp.Write("src/big/zeros.dat", "");
    fs::resize_file(zeros, kEntryBytes);
    const fs::path archive = m_temp.Path() / "zeros.7z";
    ASSERT_EQ(RunProgram("7zz", {"a", "-t7z", "-mx1", "-mmt1", "-bso0", "-bsp0", archive.string(),
                                 (m_temp.Path() / "src" / "big").string()}),
              0);
    ASSERT_LT(fs::file_size(archive), 64u * 1024) << "a small download";
    CCompress compress;
    const fs::path target = m_temp.Path() / "target";
    {
        FreeSpaceLimit disk(8 << 20);
        EXPECT_EQ(compress.Decompress(archive, target, 6, m_owner.hwnd), 0);
    }
    const auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, QEL::Util::WM_DECOMPRESS_FINISHED);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_EQ(
        compress.GetRefusal(),
        "zeros.7z is not unpacked: its entries declare 33554432 bytes, more than the 8388608 bytes free "
        "where it is unpacked");
    EXPECT_EQ(compress.GetUnpackCount().declared, static_cast<std::uint64_t>(kEntryBytes));
    EXPECT_EQ(compress.GetUnpackCount().written, 0u);
    EXPECT_FALSE(fs::exists(target));

    FreeSpaceLimit disk(64 << 20);
    ASSERT_EQ(compress.Decompress(archive, target, 6, m_owner.hwnd), 1) << compress.GetRefusal();
    EXPECT_EQ(compress.GetRefusal(), "");
    EXPECT_EQ(fs::file_size(target / "big" / "zeros.dat"), static_cast<std::uintmax_t>(kEntryBytes));
    EXPECT_EQ(compress.GetUnpackCount().written, static_cast<std::uint64_t>(kEntryBytes));
    EXPECT_GE(compress.GetUnpackCount().diskPeak, static_cast<std::uint64_t>(kEntryBytes));
}

struct LyingCase {
    const char* name;
    const char* file;
    std::string (*make)();
    std::int64_t budget; // the bytes free on the target's disk
    const char* fault;   // what the refusal says after "<file> is not unpacked: "
};

class LyingArchive : public CCompressTest, public ::testing::WithParamInterface<LyingCase> {};

// A gibibyte of zeros in about a megabyte whose sizes lie, unpacked with 64 KiB
// (or 1 MiB) to spare: refused, and at no moment more than that on the disk, by
// the unpacking's own count, by what the file system told it after every
// write, and by another thread watching the target from outside.
TEST_P(LyingArchive, IsRefusedWithoutEverFillingTheDisk) {
    const LyingCase& c = GetParam();
    const fs::path archive = m_temp.Write(c.file, c.make());
    ASSERT_LT(fs::file_size(archive), 2u << 20) << "about a megabyte";
    const fs::path parent = m_temp.Folder("records");
    const fs::path target = parent / "target";
    CCompress compress;
    std::uint64_t watched = 0;
    {
        FreeSpaceLimit disk(c.budget);
        DiskWatch watch(parent);
        EXPECT_EQ(compress.Decompress(archive, target, 3, m_owner.hwnd), 0);
        watched = watch.Stop();
    }
    const auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, 0u);
    const std::string start = std::string(c.file) + " is not unpacked: ";
    EXPECT_EQ(compress.GetRefusal().rfind(start, 0), 0u) << compress.GetRefusal();
    EXPECT_NE(compress.GetRefusal().find(c.fault), std::string::npos) << compress.GetRefusal();
    const auto& count = compress.GetUnpackCount();
    const auto budget = static_cast<std::uint64_t>(c.budget);
    EXPECT_LE(count.written, budget);
    EXPECT_LE(count.diskPeak, budget);
    EXPECT_LE(watched, budget);
    EXPECT_TRUE(fs::is_empty(parent)) << "nothing is left";
    std::printf("%s\n  written %llu, disk peak %llu, watched %llu bytes\n", compress.GetRefusal().c_str(),
                static_cast<unsigned long long>(count.written),
                static_cast<unsigned long long>(count.diskPeak), static_cast<unsigned long long>(watched));
}

INSTANTIATE_TEST_SUITE_P(
    CCompress, LyingArchive,
    ::testing::Values(
        // The gzip trailer keeps the size modulo 4 GiB: it says 1024 bytes.
        LyingCase{"GzipOfZerosWhoseTrailerLies", "zeros.gz",
                  [] { return ArchiveFixtures::GzipOfZeros(kGiB, 1024); }, 64 << 10, "it holds no entries"},
        LyingCase{"GzipOfATextWhoseTrailerLies", "text.gz",
                  [] { return ArchiveFixtures::GzipOfZeros(kGiB, 1024, "not an archive, then zeros"); },
                  64 << 10, "it is a bare gzip stream, not an archive of a kind the suite takes"},
        LyingCase{"TarInAGzipWhoseTrailerLies", "zeros.tar.gz",
                  [] {
                      return ArchiveFixtures::GzipOfZeros(kGiB, 6144,
                                                          ArchiveFixtures::TarHead("G/zeros", kGiB), 1024);
                  },
                  64 << 10, "its entries declare at least 1073741824 bytes, more than the 65536 bytes free"},
        // 7-Zip wrote the whole gibibyte of this one and said it succeeded.
        LyingCase{"ZipWhoseDataDescriptorLies", "zeros.zip",
                  [] { return ArchiveFixtures::ZipOfZerosWithDescriptor("G/zeros", kGiB, 1024); }, 64 << 10,
                  "its entries declare 1024 bytes in all but it would write at least "},
        // Refused after some blocks were written.
        LyingCase{"ZipWhoseDataDescriptorLiesPastSomeBlocks", "zeros.zip",
                  [] { return ArchiveFixtures::ZipOfZerosWithDescriptor("G/zeros", kGiB, 700000); }, 1 << 20,
                  "\"G/zeros\" holds more than the 700000 bytes it declares"}),
    [](const ::testing::TestParamInfo<LyingCase>& info) { return std::string(info.param.name); });

// A folder {GUID} holding `count` one-byte files, or `count` empty folders.
std::vector<TarEntry> CrowdedFolder(int count, char type) {
    const std::string top = "{0A1B2C3D-0000-4000-8000-000000000001}";
    std::vector<TarEntry> entries{{top, '5', "", ""}};
    for (int i = 0; i < count; ++i)
        entries.push_back({top + "/" + std::to_string(i), type, type == '0' ? "x" : "", ""});
    return entries;
}

struct CrowdedCase {
    const char* name;
    const char* file;
    int count;
    char type; // '0' one-byte files, '5' empty folders
    std::int64_t freeBytes;
    std::int64_t freeInodes; // negative: as the disk has them
    const char* fault;       // after "<file> is not unpacked: "
};

class CrowdedArchive : public CCompressTest, public ::testing::WithParamInterface<CrowdedCase> {};

// Entries of a byte or none declare almost nothing, yet each takes a block
// and an inode: an archive of many is refused from what its entries take on
// the disk, or from their number, before it fills the disk or its inodes.
TEST_P(CrowdedArchive, IsRefusedWithAtMostAFewBlocksOnTheDiskAndNothingLeft) {
    const CrowdedCase& c = GetParam();
    const std::vector<TarEntry> entries = CrowdedFolder(c.count, c.type);
    const std::string bytes =
        std::string(c.file).ends_with(".7z") ? ArchiveFixtures::SevenZip(entries) : Tar(entries);
    const fs::path archive = m_temp.Write(c.file, bytes);
    const fs::path parent = m_temp.Folder("records");
    CCompress compress;
    std::uint64_t watched = 0;
    {
        FreeSpaceLimit disk(c.freeBytes);
        CCompress::LimitFreeInodes(c.freeInodes);
        DiskWatch watch(parent, Counted::FilesAndFolders);
        EXPECT_EQ(compress.Decompress(archive, parent / "target", 3, m_owner.hwnd), 0);
        watched = watch.Stop();
        CCompress::LimitFreeInodes(-1);
    }
    const auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_EQ(compress.GetRefusal().rfind(std::string(c.file) + " is not unpacked: ", 0), 0u)
        << compress.GetRefusal();
    EXPECT_NE(compress.GetRefusal().find(c.fault), std::string::npos) << compress.GetRefusal();
    // The target and the unpacking's own fresh folder take a block each besides.
    const auto budget = static_cast<std::uint64_t>(c.freeBytes);
    EXPECT_LE(compress.GetUnpackCount().diskPeak, budget);
    EXPECT_LE(watched, budget + 2 * 4096);
    EXPECT_TRUE(fs::is_empty(parent)) << "nothing is left";
    std::printf("%s\n  disk peak %llu, watched %llu bytes\n", compress.GetRefusal().c_str(),
                static_cast<unsigned long long>(compress.GetUnpackCount().diskPeak),
                static_cast<unsigned long long>(watched));
}

constexpr std::int64_t kMiB = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    CCompress, CrowdedArchive,
    ::testing::Values(
        CrowdedCase{"HundredThousandOneByteFiles", "files.7z", 100000, '0', kMiB, -1,
                    "its header declares 100000 packed parts, more than the 50000 entries any study of the "
                    "suite holds"},
        CrowdedCase{"HundredThousandEmptyFolders", "folders.7z", 100000, '5', kMiB, -1,
                    "its header declares 100001 entries, more than the 50000 entries any study of the suite "
                    "holds"},
        // Under the ceiling: refused by what they take on the disk.
        CrowdedCase{"ThousandOneByteFiles", "files.7z", 1000, '0', kMiB, -1,
                    "its 1001 entries take at least 4100096 bytes on the disk (each file and folder at least "
                    "one 4096-byte block), more than the 1048576 bytes free where it is unpacked"},
        CrowdedCase{"ThousandEmptyFolders", "folders.7z", 1000, '5', kMiB, -1,
                    "its 1001 entries take at least 4100096 bytes on the disk"},
        CrowdedCase{"ThousandOneByteFilesInATar", "files.tar", 1000, '0', kMiB, -1,
                    "its 1001 entries take at least 4100096 bytes on the disk"},
        // A disk of few inodes left: refused by their number.
        CrowdedCase{
            "MoreEntriesThanTheDiskHasInodes", "folders.7z", 300, '5', 64 * kMiB, 200,
            "its header declares 301 entries, more than the 200 files and folders the disk where it is "
            "unpacked can still make"},
        CrowdedCase{"MoreEntriesThanTheDiskHasInodesInATar", "folders.tar", 300, '5', 64 * kMiB, 200,
                    "it holds at least 201 entries, more than the 200 files and folders the disk where it is "
                    "unpacked can still make"}),
    [](const ::testing::TestParamInfo<CrowdedCase>& info) { return std::string(info.param.name); });

struct FitCase {
    const char* name;
    std::int64_t spare; // bytes free beyond what the entries take
    bool unpacked;
};

class FittingArchive : public CCompressTest, public ::testing::WithParamInterface<FitCase> {};

// The count is exact: a folder of small files unpacks into just the blocks
// they take, and is refused with one byte less.
TEST_P(FittingArchive, UnpacksIntoJustTheBlocksItsEntriesTake) {
    const FitCase& c = GetParam();
    constexpr int kFiles = 40;
    const fs::path archive = m_temp.Write("small.7z", ArchiveFixtures::SevenZip(CrowdedFolder(kFiles, '0')));
    const fs::path target = m_temp.Path() / "target";
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(m_temp.Path().c_str(), &disk), 0);
    const std::int64_t taken = (kFiles + 1) * static_cast<std::int64_t>(disk.f_frsize);
    CCompress compress;
    FreeSpaceLimit limit(taken + c.spare);
    EXPECT_EQ(compress.Decompress(archive, target, 1, m_owner.hwnd), c.unpacked ? 1 : 0)
        << compress.GetRefusal();
    EXPECT_EQ(fs::exists(target), c.unpacked);
    if (c.unpacked) {
        EXPECT_EQ(compress.GetUnpackCount().diskPeak, static_cast<std::uint64_t>(taken));
    } else {
        EXPECT_NE(compress.GetRefusal().find("more than the " + std::to_string(taken - 1) + " bytes free"),
                  std::string::npos)
            << compress.GetRefusal();
    }
}

INSTANTIATE_TEST_SUITE_P(CCompress, FittingArchive,
                         ::testing::Values(FitCase{"Exactly", 0, true}, FitCase{"OneByteShort", -1, false}),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             return std::string(info.param.name);
                         });

// The budget holds while unpacking too, against what the file system says
// the entries took: an unpacking whose disk filled up since its check stops
// at the entry that would pass the free space, before making it.
TEST_F(CCompressTest, TheUnpackingStopsAtTheEntryThatWouldPassTheFreeSpace) {
    const fs::path archive = m_temp.Write("small.7z", ArchiveFixtures::SevenZip(CrowdedFolder(40, '0')));
    QEL::Util::CArchiveUnpacker unpacker(archive);
    QEL::Util::CArchiveUnpacker::Room room;
    room.freeBytes = 64 << 20;
    room.ceilingBytes = CCompress::kMostUnpackedBytes;
    const auto go = [] { return false; };
    ASSERT_EQ(unpacker.Check(room, go), "");
    room.freeBytes = 16 << 10;
    const fs::path into = m_temp.Folder("into");
    {
        DiskWatch watch(into, Counted::FilesAndFolders);
        EXPECT_EQ(unpacker.Unpack(into, room, go), QEL::Util::CArchiveUnpacker::Outcome::Refused);
        EXPECT_LE(watch.Stop(), room.freeBytes);
    }
    EXPECT_EQ(
        unpacker.GetRefusal(),
        "its entries would take at least 20480 bytes on the disk, more than the 16384 bytes free where it "
        "is unpacked");
    EXPECT_EQ(unpacker.GetDiskPeak(), 16384u);
    EXPECT_LE(DiskUse(into, Counted::FilesAndFolders), room.freeBytes);
}

struct HugeDirectoryCase {
    const char* name;
    std::string (*make)();
    const char* fault;
};

class HugeDirectory : public CCompressTest, public ::testing::WithParamInterface<HugeDirectoryCase> {};

// A few kilobytes of 7z whose header declares millions of entries: libarchive
// would allocate its directory for all of them (some 90 bytes each) before
// reading one. Refused from the header, read first in bounded memory; the
// unpacking runs in a child whose peak memory is measured.
TEST_P(HugeDirectory, IsRefusedBeforeItsDirectoryTakesTheMemory) {
    const HugeDirectoryCase& c = GetParam();
    const fs::path archive = m_temp.Write("huge.7z", c.make());
    ASSERT_LT(fs::file_size(archive), 64u << 10) << "a few kilobytes";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // Should the header be trusted again, the child fails instead of
        // taking the machine's memory (a sanitised build reserves its shadow
        // memory up front: its address space is not capped).
        if (!kSanitized) {
            const rlimit cap{1ul << 30, 1ul << 30};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        Owner owner;
        CCompress compress;
        const std::uint64_t before = PeakResidentKiB();
        const int result = compress.Decompress(archive, m_temp.Path() / "target", 0, owner.hwnd);
        const std::string line = std::to_string(result) + " " + std::to_string(PeakResidentKiB() - before) +
                                 " " + compress.GetRefusal();
        (void)!::write(report[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string line;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    int result = -1;
    unsigned long long grewKiB = 0;
    int used = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %llu %n", &result, &grewKiB, &used), 2) << line;
    const std::string refusal = line.substr(static_cast<std::size_t>(used));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(refusal, std::string("huge.7z is not unpacked: ") + c.fault);
    EXPECT_LT(grewKiB, 200u << 10) << "the refusal took " << grewKiB / 1024 << " MB";
    EXPECT_FALSE(fs::exists(m_temp.Path() / "target"));
    std::printf("%s (%llu bytes): refused, the peak grew by %llu MB\n", c.name,
                static_cast<unsigned long long>(fs::file_size(archive)), grewKiB / 1024);
}

INSTANTIATE_TEST_SUITE_P(
    CCompress, HugeDirectory,
    ::testing::Values(
        HugeDirectoryCase{"TwentyMillionEntries", [] { return ArchiveFixtures::SevenZipDeclaring(20000000); },
                          "its header declares 20000000 entries, more than the 50000 entries any "
                          "study of the suite holds"},
        HugeDirectoryCase{"TenMillionNames",
                          [] { return ArchiveFixtures::SevenZipDeclaring(10000000, true); },
                          "its 7z header takes 41250018 bytes, more than the 33554432 bytes the "
                          "header of any study's archive takes"},
        // The count of files told is the one declared, all its blocks read.
        HugeDirectoryCase{"HundredThousandAndFiveFilesInOneBlock",
                          [] { return ArchiveFixtures::SevenZipOfBlocks({100005}); },
                          "its header declares 100005 files with data, more than the 50000 entries any "
                          "study of the suite holds"},
        HugeDirectoryCase{"FilesInThreeBlocks",
                          [] {
                              return ArchiveFixtures::SevenZipOfBlocks({30000, 30000, 40005});
                          },
                          "its header declares 100005 files with data, more than the 50000 entries any "
                          "study of the suite holds"},
        // Counts whose sum passes what a number holds: the part read is told as a least.
        HugeDirectoryCase{
            "FilesPastWhatANumberHolds",
            [] {
                return ArchiveFixtures::SevenZipOfBlocks({std::uint64_t{1} << 63, std::uint64_t{1} << 63, 5});
            },
            "its header declares at least 9223372036854775808 files with data, more than the "
            "50000 entries any study of the suite holds"}),
    [](const ::testing::TestParamInfo<HugeDirectoryCase>& info) { return std::string(info.param.name); });

} // namespace
