#pragma once
// Packs folders into a 7z archive by running the command-line 7-Zip (`7zz`)
// hidden, and unpacks an archive into a folder by reading it as a stream
// (libarchive, internal/CArchiveUnpacker); tells the owner window when it is
// done.
//
// Packing never follows a link: what is packed is what the folders' own
// plain files hold. The folders are walked without following a link (a
// study's folder may be shared with a lab's group, whose members could plant
// one), each plain file is opened here, and 7-Zip reads those open files
// through links to them in a private folder beside the archive. A link, a
// FIFO, a device or a socket among the entries refuses the packing, naming
// the entry, and so does a plain file with a second name (a hard link), which
// may have been made while the kernel let a user link a file they cannot
// read; the suite's own partial files (CPartialFile) are left out. Folders
// are recorded with the study's own modes. The archive is renamed into place
// whole.
//
// Both calls block until the work has ended and are meant for a worker
// thread. While it runs, the owner window is checked (every 100 ms while 7-Zip
// packs, between every block while unpacking): when it is gone (or null) the
// work is stopped and no message is posted. Otherwise the finished message
// (WM_COMPRESS_FINISHED, WM_DECOMPRESS_FINISHED) is always posted, with wParam
// 1 on success and 0 on failure (the program could not start, ended with a
// non-zero exit code, or the archive was refused), and lParam the caller's
// value.
//
// Unpacking takes 7z, zip and tar archives (a tar also compressed) and first
// reads every entry's header without writing anything: it refuses any other
// kind, encrypted archives, entries with absolute paths, ".." parts, links or
// devices, entries whose declared sizes add up to more than the target's disk
// has free or than any study holds (kMostUnpackedBytes), and more entries
// than the disk has inodes free or than any study holds (kMostUnpackedEntries;
// a 7z's header is read in bounded memory before libarchive reads it, and a
// 7z packed with a filter or method libarchive does not take, such as ARM64,
// is refused naming it). What an
// entry takes is counted as the disk takes it: its bytes rounded up to the
// disk's block, at least one block per file or folder. Then it unpacks into a
// fresh empty folder inside the target, counting every byte as it is written:
// an entry that would write more than it declares, or an archive that would
// write more than it declares in all, or whose entries would take more of the
// disk than it had free (the most they took at any moment, as the file system
// tells after every write), is refused at that block, before it is written;
// so is a damaged archive (a checksum that fails among them). Only a whole
// unpacking is moved
// into place (overwriting what is there); a refused or stopped one leaves the
// target as it was (a target the call made is removed again).
// One object runs one unpacking or one program at a time.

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
    // More files and folders than a study's archive holds (its channels,
    // analyses and their reports): an archive with more is refused.
    static constexpr std::uint64_t kMostUnpackedEntries = 50000;

    // `sevenZipPath` empty: the `7zz` beside the program, else the one on PATH.
    explicit CCompress(const std::filesystem::path& sevenZipPath = {});
    // Ends a program that still runs (see EndCompress).
    ~CCompress();
    CCompress(const CCompress&) = delete;
    CCompress& operator=(const CCompress&) = delete;

    // Packs the first `count` folders (or plain files) into `archive`, each as
    // its own name at the archive's top, replacing an existing archive. 1 when
    // everything was packed; else GetRefusal tells why. A `count` outside the
    // list is a failure.
    int Compress(int count, const std::vector<std::filesystem::path>& folders,
                 const std::filesystem::path& archive, int lParam, QEL::Win32::HWND owner);

    // Unpacks `archive` into `folder` (created when missing). 1 on success.
    // The free space and inodes of the folder's disk are taken once, before unpacking.
    int Decompress(const std::filesystem::path& archive, const std::filesystem::path& folder, int lParam,
                   QEL::Win32::HWND owner);

    // Total bytes of the files below the folder, sub-folders included; links
    // are not followed.
    static double GetFolderSize(const std::filesystem::path& folder);

    // Asks a running Compress or Decompress (on another thread) to stop; it
    // does so within 100 ms and posts the failure message.
    void EndCompress();

    const std::filesystem::path& GetSevenZipPath() const { return m_sevenZipPath; }
    // Why the last Compress or Decompress failed (the archive's name, then
    // the reason: the entry not packed and what it is; what an archive
    // declared and what it would have written); empty when it did not. Read
    // once its message came.
    const std::string& GetRefusal() const { return m_refusal; }

    // What the last Decompress met: what the entries declare in all, the
    // bytes it wrote (the budget's own count) and the most its entries took on
    // the disk at any moment, as the file system told after every write (each
    // file and folder at least one block).
    struct UnpackCount {
        std::uint64_t declared = 0;
        std::uint64_t written = 0;
        std::uint64_t diskPeak = 0;
    };
    const UnpackCount& GetUnpackCount() const { return m_unpackCount; }

    // Test seam: every target's disk is taken to have at most `bytes` free
    // (process-wide); a negative value ends it.
    static void LimitFreeSpace(std::int64_t bytes);
    // Test seam: every target's disk is taken to have at most `inodes` free
    // (process-wide); a negative value ends it.
    static void LimitFreeInodes(std::int64_t inodes);

    // The `7zz` beside the running program when there is one, else "7zz" (to
    // be looked up in PATH).
    static std::filesystem::path FindSevenZip();

private:
    enum class RunResult { Succeeded, Failed, Abandoned };

    RunResult Run(const std::vector<std::string>& arguments, QEL::Win32::HWND owner,
                  const std::filesystem::path& workingDirectory = {});
    static void Finish(QEL::Win32::HWND owner, QEL::Win32::UINT message, bool succeeded, int lParam);

    std::filesystem::path m_sevenZipPath;
    std::atomic<bool> m_endRequested{false};
    std::string m_refusal;
    // Why the last run of 7-Zip failed.
    std::string m_runFailure;
    UnpackCount m_unpackCount;
};

} // namespace QEL::Util
