#include "foundation/utility/CCompress.h"

#include "foundation/utility/CPathHelper.h"
#include "foundation/utility/internal/CProgramOutput.h"
#include "platform/win32/CChildProcess.h"
#include "platform/win32/WindowFunctions.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::Util {

namespace {

constexpr std::chrono::milliseconds kPollStep{100};
constexpr char kSeparatorLine[] = "----------";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An archive path is safe when it stays below the folder it is unpacked into.
bool IsSafeEntryPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    std::string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (part == "..")
                return false;
            part.clear();
        } else {
            part += path[i];
        }
    }
    return true;
}

// "A lrwxrwxrwx": the Unix mode part of the attributes names a link.
bool IsLinkAttributes(const std::string& attributes) {
    std::istringstream words(attributes);
    std::string word;
    while (words >> word) {
        if (word.size() == 10 && word.front() == 'l')
            return true;
    }
    return false;
}

// A fresh empty folder inside `parent`, made with mkdtemp so it cannot exist before.
bool MakeFreshFolder(const fs::path& parent, fs::path& fresh) {
    std::string pattern = (parent / ".unpack-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;
    fresh = pattern;
    return true;
}

bool HoldsLinks(const fs::path& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec))
            return true;
    }
    return static_cast<bool>(ec);
}

// Moves everything below `from` into `to`, merging folders and replacing files.
bool MoveInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        const auto targetStatus = fs::symlink_status(target, ec);
        ec.clear();
        if (it->is_directory(ec) && fs::is_directory(targetStatus)) {
            if (!MoveInto(it->path(), target))
                return false;
            continue;
        }
        if (fs::exists(targetStatus))
            fs::remove_all(target, ec);
        fs::rename(it->path(), target, ec);
        if (ec)
            return false;
    }
    return !ec;
}

} // namespace

CCompress::CCompress(const fs::path& sevenZipPath)
    : m_sevenZipPath(sevenZipPath.empty() ? FindSevenZip() : sevenZipPath) {}

CCompress::~CCompress() {
    EndCompress();
}

fs::path CCompress::FindSevenZip() {
    fs::path folder;
    if (CPathHelper::GetAppPath(folder) == 1) {
        const fs::path beside = folder / "7zz";
        if (::access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return "7zz";
}

void CCompress::EndCompress() {
    m_endRequested = true;
}

CCompress::RunResult CCompress::Run(const std::vector<std::string>& arguments, QEL::Win32::HWND owner) {
    QEL::Win32::CChildProcess child;
    if (!child.Start(m_sevenZipPath, arguments))
        return RunResult::Failed;
    while (!child.Wait(kPollStep)) {
        if (!QEL::Win32::IsWindow(owner))
            return child.Kill(), RunResult::Abandoned;
        if (m_endRequested)
            return child.Kill(), RunResult::Failed;
    }
    return child.ExitCode() == 0 ? RunResult::Succeeded : RunResult::Failed;
}

void CCompress::Finish(QEL::Win32::HWND owner, QEL::Win32::UINT message, bool succeeded, int lParam) {
    if (QEL::Win32::IsWindow(owner))
        QEL::Win32::PostMessage(owner, message, succeeded ? 1 : 0, lParam);
}

int CCompress::Compress(int count, const std::vector<fs::path>& folders, const fs::path& archive, int lParam,
                        QEL::Win32::HWND owner) {
    m_endRequested = false;
    std::error_code ec;
    const fs::path archivePath = fs::absolute(archive, ec);
    if (ec || archive.empty() || count < 0 || static_cast<std::size_t>(count) > folders.size()) {
        Finish(owner, WM_COMPRESS_FINISHED, false, lParam);
        return 0;
    }
    fs::remove(archivePath, ec);
    if (ec) {
        Finish(owner, WM_COMPRESS_FINISHED, false, lParam);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        // Absolute paths: a name beginning with '-' must never read as a switch.
        std::string folder = fs::absolute(folders[static_cast<std::size_t>(i)], ec).string();
        if (ec) {
            Finish(owner, WM_COMPRESS_FINISHED, false, lParam);
            return 0;
        }
        if (!EndsWith(folder, "/") && !EndsWith(folder, "PersonalDB"))
            folder += '/';
        const RunResult result =
            Run({"a", "-t7z", archivePath.string(), folder, "-m0=BCJ", "-m1=LZMA2", "-bso0", "-bsp0"}, owner);
        if (result == RunResult::Abandoned)
            return 0;
        if (result == RunResult::Failed) {
            Finish(owner, WM_COMPRESS_FINISHED, false, lParam);
            return 0;
        }
    }
    Finish(owner, WM_COMPRESS_FINISHED, true, lParam);
    return 1;
}

bool CCompress::IsSafeToUnpack(const fs::path& archive) const {
    std::string listing;
    int exitCode = -1;
    if (CProgramOutput::Run(m_sevenZipPath, {"l", "-slt", archive.string()}, listing, exitCode) != 1 ||
        exitCode != 0)
        return false;
    std::istringstream lines(listing);
    std::string line;
    bool inEntries = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inEntries) {
            inEntries = line == kSeparatorLine;
            continue;
        }
        const std::size_t equals = line.find(" = ");
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 3);
        if (key == "Path" && !IsSafeEntryPath(value))
            return false;
        if ((key == "Attributes" || key == "Mode") && IsLinkAttributes(value))
            return false;
        // The suite never encrypts archives; the program would wait for a password.
        if (key == "Encrypted" && value == "+")
            return false;
        // "Link", "Symbolic Link", "Hard Link": any link may point outside.
        if (key.find("Link") != std::string::npos && !value.empty())
            return false;
    }
    return inEntries;
}

int CCompress::Decompress(const fs::path& archive, const fs::path& folder, int lParam,
                          QEL::Win32::HWND owner) {
    m_endRequested = false;
    std::error_code ec;
    const fs::path archivePath = fs::absolute(archive, ec);
    const fs::path target = fs::absolute(folder, ec);
    fs::path fresh;
    if (ec || archive.empty() || folder.empty() || !fs::is_regular_file(archivePath, ec) ||
        !IsSafeToUnpack(archivePath) || (!fs::create_directories(target, ec) && ec) ||
        !MakeFreshFolder(target, fresh)) {
        Finish(owner, WM_DECOMPRESS_FINISHED, false, lParam);
        return 0;
    }
    const RunResult result =
        Run({"x", archivePath.string(), "-o" + fresh.string(), "-y", "-bso0", "-bsp0"}, owner);
    const bool succeeded = result == RunResult::Succeeded && !HoldsLinks(fresh) && MoveInto(fresh, target);
    fs::remove_all(fresh, ec);
    if (result == RunResult::Abandoned)
        return 0;
    Finish(owner, WM_DECOMPRESS_FINISHED, succeeded, lParam);
    return succeeded ? 1 : 0;
}

double CCompress::GetFolderSize(const fs::path& folder) {
    double total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (it->is_regular_file(fileError) && !it->is_symlink(fileError)) {
            const auto size = it->file_size(fileError);
            if (!fileError)
                total += static_cast<double>(size);
        }
    }
    return total;
}

} // namespace QEL::Util
