#include "foundation/utility/CCompress.h"

#include "foundation/utility/internal/CArchiveUnpacker.h"
#include "foundation/utility/tests/ArchiveFixtures.h"
#include "foundation/utility/tests/TempFolder.h"
#include "platform/win32/CChildProcess.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ArchiveFixtures::kGiB;
using ArchiveFixtures::Tar;
using ArchiveFixtures::TarEntry;
using QEL::Util::CCompress;
using QEL::Win32::CQueueMessageLoop;
using QEL::Win32::HWND;
using QEL::Win32::MSG;

namespace {

// A window on the test thread's loop that keeps what it is sent.
class Owner {
public:
    Owner() {
        hwnd = QEL::Win32::CreateWindowHandle(
            loop, [this](HWND, QEL::Win32::UINT message, QEL::Win32::WPARAM w, QEL::Win32::LPARAM l) {
                // The window's own end is no message of the compressor's.
                if (message != QEL::Win32::WM_DESTROY)
                    received.push_back({nullptr, message, w, l});
                return QEL::Win32::LRESULT{0};
            });
    }
    ~Owner() { QEL::Win32::DestroyWindow(hwnd); }
    std::vector<MSG> Pump() {
        loop.PumpAll();
        return received;
    }

    CQueueMessageLoop loop;
    HWND hwnd = nullptr;
    std::vector<MSG> received;
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Relative path -> content of every file below a folder ("/" marks folders).
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        tree[relative] = entry.is_directory() ? "/" : ReadFile(entry.path());
    }
    return tree;
}

fs::path Script(const TempFolder& folder, const std::string& name, const std::string& body) {
    const fs::path path = folder.Write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The most this process has had resident so far, in KiB.
std::uint64_t PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6));
    return 0;
}

// Until the program a test runs made `file` (a loaded machine may be slow to start it).
void WaitUntilExists(const fs::path& file) {
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         !fs::exists(file) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    QEL::Win32::CChildProcess child;
    if (!child.Start(program, arguments) || !child.Wait(60s))
        return -1;
    return child.ExitCode();
}

class CCompressTest : public ::testing::Test {
protected:
    TempFolder m_temp;
    Owner m_owner;
};

TEST_F(CCompressTest, PacksTwoFoldersIntoAnArchiveThatUnpacksIdentically) {
    const fs::path a = m_temp.Folder("src/A");
    m_temp.Write("src/A/one.txt", "first file");
    m_temp.Write("src/A/sub/two.bin", std::string("\0\x01\x02 binary", 10));
    const fs::path b = m_temp.Folder("src/B");
    m_temp.Write("src/B/PersonalDB", "database");
    const fs::path archive = m_temp.Path() / "out" / "X.7z";
    fs::create_directories(archive.parent_path());
    m_temp.Write("out/X.7z", "an old archive to be replaced");

    CCompress compress;
    ASSERT_EQ(compress.Compress(2, {a, b}, archive, 77, m_owner.hwnd), 1);
    auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, QEL::Util::WM_COMPRESS_FINISHED);
    EXPECT_EQ(messages[0].wParam, 1u);
    EXPECT_EQ(messages[0].lParam, 77);
    EXPECT_EQ(RunProgram("7zz", {"t", "-bso0", "-bsp0", archive.string()}), 0);

    const fs::path unpacked = m_temp.Path() / "unpacked";
    ASSERT_EQ(compress.Decompress(archive, unpacked, 78, m_owner.hwnd), 1);
    messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].message, QEL::Util::WM_DECOMPRESS_FINISHED);
    EXPECT_EQ(messages[1].wParam, 1u);
    EXPECT_EQ(messages[1].lParam, 78);
    EXPECT_EQ(Tree(unpacked / "A"), Tree(a));
    EXPECT_EQ(Tree(unpacked / "B"), Tree(b));
    EXPECT_EQ(Tree(unpacked).size(), 2 + Tree(a).size() + Tree(b).size()); // nothing left behind
}

TEST_F(CCompressTest, BrokenArchivesReportFailureAndLeaveNothing) {
    const fs::path good = m_temp.Folder("src/A");
    m_temp.Write("src/A/f.txt", "some text to compress, some text to compress");
    const fs::path archive = m_temp.Path() / "good.7z";
    CCompress compress;
    ASSERT_EQ(compress.Compress(1, {good}, archive, 0, m_owner.hwnd), 1);
    const std::string bytes = ReadFile(archive);

    // Stored, so that a changed byte is found only by its checksum.
    m_temp.Write("src/B/f.txt", "some text to keep, some text to keep");
    std::vector<std::string> broken = {"not an archive at all", bytes.substr(0, bytes.size() / 2)};
    for (const char* kind : {"7z", "zip"}) {
        const fs::path stored = m_temp.Path() / (std::string("stored.") + kind);
        ASSERT_EQ(RunProgram("7zz", {"a", std::string("-t") + kind, "-mx0", "-bso0", "-bsp0", stored.string(),
                                     (m_temp.Path() / "src" / "B").string()}),
                  0);
        std::string changed = ReadFile(stored);
        const std::size_t at = changed.find("text to keep");
        ASSERT_NE(at, std::string::npos);
        changed[at] = 'T';
        broken.push_back(changed);
    }
    for (std::size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        const fs::path file = m_temp.Write("broken" + std::to_string(i) + ".7z", broken[i]);
        const fs::path target = m_temp.Path() / ("target" + std::to_string(i)) / "deeper";
        EXPECT_EQ(compress.Decompress(file, target, 5, m_owner.hwnd), 0);
        const auto messages = m_owner.Pump();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().message, QEL::Util::WM_DECOMPRESS_FINISHED);
        EXPECT_EQ(messages.back().wParam, 0u);
        EXPECT_EQ(messages.back().lParam, 5);
        EXPECT_EQ(compress.GetRefusal().rfind("broken" + std::to_string(i) + ".7z is not unpacked: ", 0), 0u)
            << compress.GetRefusal();
        EXPECT_FALSE(fs::exists(target.parent_path())) << "the folders the call made are gone again";
        if (i >= 2) {
            EXPECT_NE(compress.GetRefusal().find("bad CRC"), std::string::npos) << compress.GetRefusal();
        }
    }
}

// The disk the archive is unpacked onto as small as a test can make it.
class FreeSpaceLimit {
public:
    explicit FreeSpaceLimit(std::int64_t bytes) { CCompress::LimitFreeSpace(bytes); }
    ~FreeSpaceLimit() { CCompress::LimitFreeSpace(-1); }
    FreeSpaceLimit(const FreeSpaceLimit&) = delete;
    FreeSpaceLimit& operator=(const FreeSpaceLimit&) = delete;
};

enum class Counted { Files, FilesAndFolders };

// Bytes the regular files (and folders) below a folder take on the disk
// (allocated blocks, or the length when that is more), read while they are
// being written.
std::uint64_t DiskUse(const fs::path& folder, Counted counted = Counted::Files) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) == 0 &&
            (S_ISREG(status.st_mode) || (counted == Counted::FilesAndFolders && S_ISDIR(status.st_mode))))
            total += std::max<std::uint64_t>(static_cast<std::uint64_t>(status.st_blocks) * 512,
                                             static_cast<std::uint64_t>(status.st_size));
    }
    return total;
}

// Watches a folder's disk use from another thread while an unpacking runs.
class DiskWatch {
public:
    explicit DiskWatch(fs::path folder, Counted counted = Counted::Files)
        : m_thread([this, folder = std::move(folder), counted] {
              while (!m_done) {
                  m_peak = std::max(m_peak.load(), DiskUse(folder, counted));
                  std::this_thread::sleep_for(200us);
              }
          }) {}
    ~DiskWatch() { Stop(); }
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;
    // The most it saw.
    std::uint64_t Stop() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peak;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<std::uint64_t> m_peak{0};
    std::thread m_thread;
};

struct RefusedEntryCase {
    const char* name;
    std::vector<TarEntry> entries;
    const char* fault;
};

class RefusedEntry : public CCompressTest, public ::testing::WithParamInterface<RefusedEntryCase> {};

// Refused from the headers, before a byte is written.
TEST_P(RefusedEntry, IsRefusedBeforeAnythingIsWritten) {
    const RefusedEntryCase& c = GetParam();
    const fs::path archive = m_temp.Write(std::string(c.name) + ".tar", Tar(c.entries));
    const fs::path target = m_temp.Path() / "deep" / c.name;
    CCompress compress;
    EXPECT_EQ(compress.Decompress(archive, target, 9, m_owner.hwnd), 0);
    const auto messages = m_owner.Pump();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().wParam, 0u);
    EXPECT_EQ(compress.GetRefusal(), std::string(c.name) + ".tar is not unpacked: " + c.fault);
    EXPECT_EQ(compress.GetUnpackCount().written, 0u);
    EXPECT_FALSE(fs::exists(m_temp.Path() / "deep")) << "nothing of a refused archive is unpacked";
    EXPECT_FALSE(fs::exists("/tmp/abs-entry-x"));
}

INSTANTIATE_TEST_SUITE_P(
    CCompress, RefusedEntry,
    ::testing::Values(RefusedEntryCase{"UpwardPath",
                                       {{"ok.txt", '0', "fine", ""}, {"../x", '0', "escaped", ""}},
                                       "the entry \"../x\" would lie outside the target folder"},
                      RefusedEntryCase{"AbsolutePath",
                                       {{"/tmp/abs-entry-x", '0', "escaped", ""}},
                                       "the entry \"/tmp/abs-entry-x\" would lie outside the target folder"},
                      RefusedEntryCase{"UpwardInside",
                                       {{"a/../../x", '0', "escaped", ""}},
                                       "the entry \"a/../../x\" would lie outside the target folder"},
                      RefusedEntryCase{"UpwardWithBackslashes",
                                       {{"a\\..\\..\\x", '0', "escaped", ""}},
                                       "the entry \"a\\..\\..\\x\" would lie outside the target folder"},
                      RefusedEntryCase{"SymbolicLink",
                                       {{"link", '2', "", "/etc"}, {"link/x", '0', "through the link", ""}},
                                       "the entry \"link\" is a link"},
                      RefusedEntryCase{"HardLink",
                                       {{"ok.txt", '0', "fine", ""}, {"hard", '1', "", "ok.txt"}},
                                       "the entry \"hard\" is a link"},
                      RefusedEntryCase{"Device",
                                       {{"tty", '3', "", ""}},
                                       "the entry \"tty\" is neither a file nor a folder"},
                      RefusedEntryCase{"Fifo",
                                       {{"pipe", '6', "", ""}},
                                       "the entry \"pipe\" is neither a file nor a folder"},
                      RefusedEntryCase{"NoEntries", {}, "it holds no entries"}),
    [](const ::testing::TestParamInfo<RefusedEntryCase>& info) { return std::string(info.param.name); });

struct ArchiveKindCase {
    const char* name;
    const char* file;
    const char* command; // run in a folder holding "text" and the folder "G"; $A the archive
    const char* fault;   // empty: taken and unpacked whole
};

class ArchiveKind : public CCompressTest, public ::testing::WithParamInterface<ArchiveKindCase> {};

// The kinds taken unpack whole, names beyond ASCII kept whatever the locale;
// a kind not taken is refused as such.
TEST_P(ArchiveKind, IsUnpackedWholeOrRefusedAsSuch) {
    const ArchiveKindCase& c = GetParam();
    const fs::path source = m_temp.Folder("src");
    m_temp.Write("src/text", "1 2 3 4 5 6 7 8 9 10, a text that is no archive\n");
    m_temp.Write("src/G/PersonalDB", "database");
    m_temp.Write("src/G/\u81ea\u52a8\u5206\u6790/SingleAnalysis", std::string("\0\x01\x02 events", 10));
    const fs::path archive = m_temp.Path() / c.file;
    ASSERT_EQ(RunProgram("sh", {"-c", "cd '" + source.string() + "' && A='" + archive.string() + "' && " +
                                          c.command}),
              0);
    const fs::path target = m_temp.Path() / "target";
    CCompress compress;
    const int result = compress.Decompress(archive, target, 2, m_owner.hwnd);
    const auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    if (std::string(c.fault).empty()) {
        ASSERT_EQ(result, 1) << compress.GetRefusal();
        EXPECT_EQ(messages[0].wParam, 1u);
        std::map<std::string, std::string> expected{{"G", "/"}};
        for (const auto& [path, content] : Tree(source / "G"))
            expected["G/" + path] = content;
        EXPECT_EQ(Tree(target), expected);
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(messages[0].wParam, 0u);
        EXPECT_EQ(compress.GetRefusal(), std::string(c.file) + " is not unpacked: " + c.fault);
        EXPECT_FALSE(fs::exists(target));
    }
}

INSTANTIATE_TEST_SUITE_P(
    CCompress, ArchiveKind,
    ::testing::Values(
        ArchiveKindCase{"SevenZip", "x.7z", "7zz a -t7z -m0=BCJ -m1=LZMA2 -bso0 -bsp0 \"$A\" G", ""},
        ArchiveKindCase{"Zip", "x.zip", "7zz a -tzip -bso0 -bsp0 \"$A\" G", ""},
        ArchiveKindCase{"Tar", "x.tar", "tar cf \"$A\" G", ""},
        ArchiveKindCase{"TarInGzip", "x.tgz", "tar czf \"$A\" G", ""},
        ArchiveKindCase{"TarInBzip2", "x.tbz", "tar cjf \"$A\" G", ""},
        ArchiveKindCase{"TarInXz", "x.txz", "tar cJf \"$A\" G", ""},
        ArchiveKindCase{
            "BareGzip", "text.gz", "gzip -c text >\"$A\"",
            "it is a bare gzip stream, not an archive of a kind the suite takes (7z, zip or tar)"},
        ArchiveKindCase{
            "BareBzip2", "text.bz2", "bzip2 -c text >\"$A\"",
            "it is a bare bzip2 stream, not an archive of a kind the suite takes (7z, zip or tar)"},
        ArchiveKindCase{"BareXz", "text.xz", "xz -c text >\"$A\"",
                        "it is a bare xz stream, not an archive of a kind the suite takes (7z, zip or tar)"},
        ArchiveKindCase{
            "BareLzma", "text.lzma", "xz --format=lzma -c text >\"$A\"",
            "it is a bare lzma stream, not an archive of a kind the suite takes (7z, zip or tar)"},
        ArchiveKindCase{"PlainText", "text.7z", "cp text \"$A\"",
                        "it is not an archive of a kind the suite takes (7z, zip or tar)"}),
    [](const ::testing::TestParamInfo<ArchiveKindCase>& info) { return std::string(info.param.name); });

struct EncryptedCase {
    const char* name;
    const char* file;
    const char* switches;
    const char* fault;
};

class EncryptedArchive : public CCompressTest, public ::testing::WithParamInterface<EncryptedCase> {};

// The suite never encrypts archives: no password is asked for, nothing is written.
TEST_P(EncryptedArchive, IsRefused) {
    const EncryptedCase& c = GetParam();
    m_temp.Write("secret/s.txt", "secret");
    const fs::path archive = m_temp.Path() / c.file;
    ASSERT_EQ(
        RunProgram("sh", {"-c", std::string("7zz a -bso0 -bsp0 -pword ") + c.switches + " '" +
                                    archive.string() + "' '" + (m_temp.Path() / "secret").string() + "'"}),
        0);
    CCompress compress;
    EXPECT_EQ(compress.Decompress(archive, m_temp.Path() / "plain", 1, m_owner.hwnd), 0);
    EXPECT_EQ(m_owner.Pump().back().wParam, 0u);
    EXPECT_NE(compress.GetRefusal().find(c.fault), std::string::npos) << compress.GetRefusal();
    EXPECT_FALSE(fs::exists(m_temp.Path() / "plain"));
}

INSTANTIATE_TEST_SUITE_P(
    CCompress, EncryptedArchive,
    ::testing::Values(EncryptedCase{"SevenZip", "e.7z", "-t7z", "\"secret/s.txt\" is encrypted"},
                      EncryptedCase{"SevenZipWithItsHeaders", "e.7z", "-t7z -mhe=on",
                                    "its header is encrypted"},
                      EncryptedCase{"Zip", "e.zip", "-tzip", "\"secret/s.txt\" is encrypted"}),
    [](const ::testing::TestParamInfo<EncryptedCase>& info) { return std::string(info.param.name); });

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
    std::uint64_t entries;
    bool named;
    const char* fault;
};

class HugeDirectory : public CCompressTest, public ::testing::WithParamInterface<HugeDirectoryCase> {};

// A few kilobytes of 7z whose header declares millions of entries: libarchive
// would allocate its directory for all of them (some 90 bytes each) before
// reading one. Refused from the header, read first in bounded memory; the
// unpacking runs in a child whose peak memory is measured.
TEST_P(HugeDirectory, IsRefusedBeforeItsDirectoryTakesTheMemory) {
    const HugeDirectoryCase& c = GetParam();
    const fs::path archive = m_temp.Write("huge.7z", ArchiveFixtures::SevenZipDeclaring(c.entries, c.named));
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
        HugeDirectoryCase{"TwentyMillionEntries", 20000000, false,
                          "its header declares 20000000 entries, more than the 50000 entries any "
                          "study of the suite holds"},
        HugeDirectoryCase{"TenMillionNames", 10000000, true,
                          "its 7z header takes 41250018 bytes, more than the 33554432 bytes the "
                          "header of any study's archive takes"}),
    [](const ::testing::TestParamInfo<HugeDirectoryCase>& info) { return std::string(info.param.name); });

// The count is exact: a zip with a data descriptor that tells the truth
// unpacks whole when the disk holds it.
TEST_F(CCompressTest, AZipWhoseDataDescriptorTellsTheTruthUnpacks) {
    const fs::path archive =
        m_temp.Write("zeros.zip", ArchiveFixtures::ZipOfZerosWithDescriptor("G/zeros", 2u << 20, 2u << 20));
    const fs::path target = m_temp.Path() / "target";
    CCompress compress;
    FreeSpaceLimit disk(3 << 20);
    ASSERT_EQ(compress.Decompress(archive, target, 3, m_owner.hwnd), 1) << compress.GetRefusal();
    EXPECT_EQ(fs::file_size(target / "G" / "zeros"), 2u << 20);
    EXPECT_EQ(ReadFile(target / "G" / "zeros"), std::string(2u << 20, '\0'));
    EXPECT_EQ(compress.GetUnpackCount().declared, 2u << 20);
    EXPECT_EQ(compress.GetUnpackCount().written, 2u << 20);
}

// Stopping an unpacking leaves nothing of it; without its window no message comes.
TEST_F(CCompressTest, AStoppedUnpackingLeavesNothing) {
    const fs::path zeros = m_temp.Write("src/big/zeros.dat", "");
    fs::resize_file(zeros, 64 << 20);
    const fs::path archive = m_temp.Path() / "zeros.7z";
    ASSERT_EQ(RunProgram("7zz", {"a", "-t7z", "-mx1", "-mmt1", "-bso0", "-bsp0", archive.string(),
                                 (m_temp.Path() / "src" / "big").string()}),
              0);
    const fs::path target = m_temp.Path() / "target";
    CCompress compress;
    auto run =
        std::async(std::launch::async, [&] { return compress.Decompress(archive, target, 4, m_owner.hwnd); });
    // Asked again and again: the request of a call not yet started is forgotten.
    while (run.wait_for(1ms) != std::future_status::ready)
        compress.EndCompress();
    EXPECT_EQ(run.get(), 0);
    auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_LT(compress.GetUnpackCount().written, 64u << 20) << "stopped before the end";
    EXPECT_FALSE(fs::exists(target));

    QEL::Win32::DestroyWindow(m_owner.hwnd);
    EXPECT_EQ(compress.Decompress(archive, target, 4, m_owner.hwnd), 0);
    EXPECT_EQ(m_owner.Pump().size(), 1u) << "no message to a window that is gone";
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(CCompressTest, PassesEachFolderAsOneArgumentAndKeepsPersonalDBWithoutSlash) {
    const fs::path log = m_temp.Path() / "args.log";
    const fs::path fake = Script(m_temp, "fake7z",
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log.string() +
                                     "'; echo --- >> '" + log.string() + "'");
    const fs::path spaced = m_temp.Folder("my folder");
    const fs::path trailing = m_temp.Folder("trailing");
    const fs::path db = m_temp.Write("PersonalDB", "db");
    CCompress compress(fake);
    ASSERT_EQ(
        compress.Compress(3, {spaced, trailing.string() + "/", db}, m_temp.Path() / "X.7z", 1, m_owner.hwnd),
        1);
    const std::string archive = (m_temp.Path() / "X.7z").string();
    const std::string tail = "-m0=BCJ\n-m1=LZMA2\n-bso0\n-bsp0\n---\n";
    EXPECT_EQ(ReadFile(log), "a\n-t7z\n" + archive + "\n" + spaced.string() + "/\n" + tail + "a\n-t7z\n" +
                                 archive + "\n" + trailing.string() + "/\n" + tail + "a\n-t7z\n" + archive +
                                 "\n" + db.string() + "\n" + tail);
}

TEST_F(CCompressTest, FailedOrUnstartableRunsStillPostTheFinishedMessage) {
    const fs::path failing = Script(m_temp, "failing7z", "exit 2");
    const fs::path folder = m_temp.Folder("A");
    struct Case {
        const char* name;
        fs::path program;
        int count;
    };
    const std::vector<Case> cases = {{"exit code", failing, 1},
                                     {"cannot start", m_temp.Path() / "no-such-program", 1},
                                     {"count past the list", failing, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCompress compress(c.program);
        EXPECT_EQ(compress.Compress(c.count, {folder}, m_temp.Path() / "X.7z", 4, m_owner.hwnd), 0);
        const auto messages = m_owner.Pump();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().message, QEL::Util::WM_COMPRESS_FINISHED);
        EXPECT_EQ(messages.back().wParam, 0u);
        EXPECT_EQ(messages.back().lParam, 4);
        m_owner.received.clear();
    }
}

TEST_F(CCompressTest, OwnerWindowGoingAwayKillsTheProgramWithoutAMessage) {
    const fs::path started = m_temp.Path() / "started";
    const fs::path slow = Script(m_temp, "slow7z", "touch '" + started.string() + "'; exec sleep 30");
    const fs::path folder = m_temp.Folder("A");
    CCompress compress(slow);
    auto run = std::async(std::launch::async, [&] {
        return compress.Compress(1, {folder}, m_temp.Path() / "X.7z", 0, m_owner.hwnd);
    });
    WaitUntilExists(started);
    ASSERT_EQ(run.wait_for(0ms), std::future_status::timeout);
    QEL::Win32::DestroyWindow(m_owner.hwnd);
    // Killed at its next 100 ms step, long before the program's 30 s.
    ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
    EXPECT_TRUE(m_owner.Pump().empty());
}

TEST_F(CCompressTest, EndCompressStopsARunningProgram) {
    const fs::path started = m_temp.Path() / "started";
    const fs::path slow = Script(m_temp, "slow7z", "touch '" + started.string() + "'; exec sleep 30");
    const fs::path folder = m_temp.Folder("A");
    CCompress compress(slow);
    auto run = std::async(std::launch::async, [&] {
        return compress.Compress(1, {folder}, m_temp.Path() / "X.7z", 3, m_owner.hwnd);
    });
    WaitUntilExists(started);
    compress.EndCompress();
    ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
    const auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, 0u);
}

TEST_F(CCompressTest, FolderSizeCountsFilesInSubFolders) {
    m_temp.Write("size/ten.bin", "0123456789");
    m_temp.Write("size/sub/five.bin", "01234");
    fs::create_symlink(m_temp.Path() / "size", m_temp.Path() / "size" / "loop");
    EXPECT_EQ(CCompress::GetFolderSize(m_temp.Path() / "size"), 15.0);
    EXPECT_EQ(CCompress::GetFolderSize(m_temp.Path() / "missing"), 0.0);
}

} // namespace
