#pragma once
// What the archive tests share: a window that keeps what it is sent, the
// files below a folder, the disk's room made small and watched.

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

namespace CompressTests {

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

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Relative path -> content of every file below a folder ("/" marks folders).
inline std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        tree[relative] = entry.is_directory() ? "/" : ReadFile(entry.path());
    }
    return tree;
}

inline fs::path Script(const TempFolder& folder, const std::string& name, const std::string& body) {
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
inline std::uint64_t PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6));
    return 0;
}

// Until the program a test runs made `file` (a loaded machine may be slow to start it).
inline void WaitUntilExists(const fs::path& file) {
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         !fs::exists(file) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
}

inline int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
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
inline std::uint64_t DiskUse(const fs::path& folder, Counted counted = Counted::Files) {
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

} // namespace CompressTests
