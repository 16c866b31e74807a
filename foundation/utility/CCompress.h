#pragma once
// Packs folders into a 7z archive and unpacks an archive into a folder by
// running the command-line 7-Zip (`7zz`) hidden, and tells the owner window
// when it is done.
//
// Both calls block until the program has ended and are meant for a worker
// thread. While the program runs, the owner window is checked every 100 ms:
// when it is gone (or null) the program is killed and no message is posted.
// Otherwise the finished message (WM_COMPRESS_FINISHED, WM_DECOMPRESS_FINISHED)
// is always posted, with wParam 1 on success and 0 on failure (the program
// could not start, ended with a non-zero exit code, or the archive was
// refused), and lParam the caller's value.
//
// Unpacking lists the archive first and refuses encrypted archives, entries
// with absolute paths, ".." parts or links, and entries whose declared sizes
// add up to more than the target's disk has free or than any study holds
// (kMostUnpackedBytes), so nothing is unpacked and 7-Zip takes no memory for
// it; it extracts into a fresh empty folder inside the target and only then
// moves the result into place, overwriting what is there.
// One object runs one program at a time.

#include "foundation/utility/utility_export.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Util {

inline constexpr QEL::Win32::UINT WM_COMPRESS_FINISHED = 18645;
inline constexpr QEL::Win32::UINT WM_DECOMPRESS_FINISHED = 18646;

class UTILITY_EXPORT CCompress {
public:
    // More than a study's archive ever holds (its night's recording and
    // video included): an archive declaring more is refused, whatever room
    // its target has.
    static constexpr std::uint64_t kMostUnpackedBytes = std::uint64_t{1} << 40;

    // `sevenZipPath` empty: the `7zz` beside the program, else the one on PATH.
    explicit CCompress(const std::filesystem::path& sevenZipPath = {});
    // Ends a program that still runs (see EndCompress).
    ~CCompress();
    CCompress(const CCompress&) = delete;
    CCompress& operator=(const CCompress&) = delete;

    // Packs the first `count` folders (a path ending in "PersonalDB" may be a
    // file) into `archive`, replacing an existing one. 1 when every run
    // succeeded. A `count` outside the list is a failure.
    int Compress(int count, const std::vector<std::filesystem::path>& folders,
                 const std::filesystem::path& archive, int lParam, QEL::Win32::HWND owner);

    // Unpacks `archive` into `folder` (created when missing). 1 on success.
    int Decompress(const std::filesystem::path& archive, const std::filesystem::path& folder, int lParam,
                   QEL::Win32::HWND owner);

    // Total bytes of the files below the folder, sub-folders included; links
    // are not followed.
    static double GetFolderSize(const std::filesystem::path& folder);

    // Asks a running Compress or Decompress (on another thread) to kill its
    // program; it does so within 100 ms and posts the failure message.
    void EndCompress();

    const std::filesystem::path& GetSevenZipPath() const { return m_sevenZipPath; }
    // Why the last Decompress refused its archive before unpacking anything;
    // empty when it did not. Read once its message came.
    const std::string& GetRefusal() const { return m_refusal; }

    // Test seam: every target's disk is taken to have at most `bytes` free
    // (process-wide); a negative value ends it.
    static void LimitFreeSpace(std::int64_t bytes);

    // The `7zz` beside the running program when there is one, else "7zz" (to
    // be looked up in PATH).
    static std::filesystem::path FindSevenZip();

private:
    enum class RunResult { Succeeded, Failed, Abandoned };

    RunResult Run(const std::vector<std::string>& arguments, QEL::Win32::HWND owner);
    // Refuses archives that cannot be listed, whose entries would land
    // outside the target folder, or which declare more than `target` has room
    // for (m_refusal says why).
    bool IsSafeToUnpack(const std::filesystem::path& archive, const std::filesystem::path& target);
    static void Finish(QEL::Win32::HWND owner, QEL::Win32::UINT message, bool succeeded, int lParam);

    std::filesystem::path m_sevenZipPath;
    std::atomic<bool> m_endRequested{false};
    std::string m_refusal;
};

} // namespace QEL::Util
