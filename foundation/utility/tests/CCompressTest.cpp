#include "foundation/utility/CCompress.h"

#include "foundation/utility/tests/TempFolder.h"
#include "platform/win32/CChildProcess.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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

// A ustar archive written by hand, so that it can hold entries no archiver writes.
struct TarEntry {
    std::string name;
    char type; // '0' file, '2' symbolic link
    std::string content;
    std::string link;
};

std::string Tar(const std::vector<TarEntry>& entries) {
    std::string archive;
    for (const TarEntry& e : entries) {
        char header[512] = {};
        std::memcpy(header, e.name.data(), e.name.size());
        std::snprintf(header + 100, 8, "%07o", 0644);
        std::snprintf(header + 108, 8, "%07o", 0);
        std::snprintf(header + 116, 8, "%07o", 0);
        std::snprintf(header + 124, 12, "%011zo", e.content.size());
        std::snprintf(header + 136, 12, "%011o", 0);
        header[156] = e.type;
        std::memcpy(header + 157, e.link.data(), e.link.size());
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header)
            sum += c;
        std::snprintf(header + 148, 8, "%06o", sum);
        archive.append(header, sizeof header);
        archive += e.content;
        archive.append((512 - e.content.size() % 512) % 512, '\0');
    }
    archive.append(1024, '\0');
    return archive;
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

TEST_F(CCompressTest, BrokenArchivesReportFailure) {
    const fs::path good = m_temp.Folder("src/A");
    m_temp.Write("src/A/f.txt", "some text to compress, some text to compress");
    const fs::path archive = m_temp.Path() / "good.7z";
    CCompress compress;
    ASSERT_EQ(compress.Compress(1, {good}, archive, 0, m_owner.hwnd), 1);
    const std::string bytes = ReadFile(archive);

    const std::vector<std::string> broken = {"not an archive at all", bytes.substr(0, bytes.size() / 2)};
    for (std::size_t i = 0; i < broken.size(); ++i) {
        const fs::path file = m_temp.Write("broken" + std::to_string(i) + ".7z", broken[i]);
        const fs::path target = m_temp.Path() / ("target" + std::to_string(i));
        EXPECT_EQ(compress.Decompress(file, target, 5, m_owner.hwnd), 0);
        const auto messages = m_owner.Pump();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().message, QEL::Util::WM_DECOMPRESS_FINISHED);
        EXPECT_EQ(messages.back().wParam, 0u);
        EXPECT_EQ(messages.back().lParam, 5);
        if (fs::exists(target)) {
            EXPECT_TRUE(fs::is_empty(target)) << "no half-unpacked files stay behind";
        }
    }
}

TEST_F(CCompressTest, RefusesArchivesWhoseEntriesLeaveTheTargetFolder) {
    const std::vector<std::pair<std::string, std::vector<TarEntry>>> cases = {
        {"dotdot", {{"ok.txt", '0', "fine", ""}, {"../x", '0', "escaped", ""}}},
        {"absolute", {{"/tmp/abs-entry-x", '0', "escaped", ""}}},
        {"inner-dotdot", {{"a/../../x", '0', "escaped", ""}}},
        {"link", {{"link", '2', "", "/etc"}, {"link/x", '0', "through the link", ""}}},
    };
    CCompress compress;
    for (const auto& [name, entries] : cases) {
        SCOPED_TRACE(name);
        const fs::path archive = m_temp.Write(name + ".tar", Tar(entries));
        const fs::path target = m_temp.Path() / "deep" / name;
        EXPECT_EQ(compress.Decompress(archive, target, 9, m_owner.hwnd), 0);
        const auto messages = m_owner.Pump();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().wParam, 0u);
        EXPECT_FALSE(fs::exists(m_temp.Path() / "deep" / "x"));
        EXPECT_FALSE(fs::exists(target / "ok.txt")) << "nothing of a refused archive is unpacked";
    }
    EXPECT_FALSE(fs::exists("/tmp/abs-entry-x"));

    // An encrypted archive would leave the program waiting for a password.
    m_temp.Write("secret/s.txt", "secret");
    const fs::path encrypted = m_temp.Path() / "encrypted.7z";
    ASSERT_EQ(RunProgram("7zz", {"a", "-t7z", "-bso0", "-bsp0", "-pword", encrypted.string(),
                                 (m_temp.Path() / "secret").string()}),
              0);
    EXPECT_EQ(compress.Decompress(encrypted, m_temp.Path() / "plain", 1, m_owner.hwnd), 0);
    EXPECT_EQ(m_owner.Pump().back().wParam, 0u);
}

// The disk the archive is unpacked onto as small as a test can make it.
class FreeSpaceLimit {
public:
    explicit FreeSpaceLimit(std::int64_t bytes) { CCompress::LimitFreeSpace(bytes); }
    ~FreeSpaceLimit() { CCompress::LimitFreeSpace(-1); }
    FreeSpaceLimit(const FreeSpaceLimit&) = delete;
    FreeSpaceLimit& operator=(const FreeSpaceLimit&) = delete;
};

// A small archive of zeros that unpack to more than the target's disk has
// free is refused from its listing: 7-Zip never unpacks, the target is not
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
    const fs::path calls = m_temp.Path() / "calls.log";
    const fs::path sevenZip =
        Script(m_temp, "logged7z", "echo \"$1\" >> '" + calls.string() + "'; exec 7zz \"$@\"");
    CCompress compress(sevenZip);
    const fs::path target = m_temp.Path() / "target";
    {
        FreeSpaceLimit disk(8 << 20);
        EXPECT_EQ(compress.Decompress(archive, target, 6, m_owner.hwnd), 0);
    }
    const auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, QEL::Util::WM_DECOMPRESS_FINISHED);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_NE(compress.GetRefusal().find("declare 33554432 bytes, more than the 8388608 bytes free"),
              std::string::npos)
        << compress.GetRefusal();
    EXPECT_EQ(ReadFile(calls), "l\n") << "only listed";
    EXPECT_FALSE(fs::exists(target));

    FreeSpaceLimit disk(64 << 20);
    ASSERT_EQ(compress.Decompress(archive, target, 6, m_owner.hwnd), 1) << compress.GetRefusal();
    EXPECT_EQ(compress.GetRefusal(), "");
    EXPECT_EQ(fs::file_size(target / "big" / "zeros.dat"), static_cast<std::uintmax_t>(kEntryBytes));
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
    const fs::path slow = Script(m_temp, "slow7z", "exec sleep 30");
    const fs::path folder = m_temp.Folder("A");
    CCompress compress(slow);
    auto run = std::async(std::launch::async, [&] {
        return compress.Compress(1, {folder}, m_temp.Path() / "X.7z", 0, m_owner.hwnd);
    });
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(run.wait_for(0ms), std::future_status::timeout);
    const auto destroyed = std::chrono::steady_clock::now();
    QEL::Win32::DestroyWindow(m_owner.hwnd);
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - destroyed, 1s); // about one 100 ms step
    EXPECT_EQ(run.get(), 0);
    EXPECT_TRUE(m_owner.Pump().empty());
}

TEST_F(CCompressTest, EndCompressStopsARunningProgram) {
    const fs::path slow = Script(m_temp, "slow7z", "exec sleep 30");
    const fs::path folder = m_temp.Folder("A");
    CCompress compress(slow);
    auto run = std::async(std::launch::async, [&] {
        return compress.Compress(1, {folder}, m_temp.Path() / "X.7z", 3, m_owner.hwnd);
    });
    std::this_thread::sleep_for(300ms);
    compress.EndCompress();
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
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
