/*
 * Runs 7-Zip to pack and drives a stream unpacker to extract, reporting the end of either to an
 * owner window. Both ways build their result in a private folder next to or inside the destination
 * and move it into place at the end. Compress feeds batches of names from the packer to Run, which
 * polls the child process; Decompress checks the archive, unpacks it into a fresh folder and
 * merges that into the target. Both watch the same stop flag and the owner window, and a vanished
 * owner ends the work without a message.
 */
#include "foundation/utility/CCompress.h"

#include "foundation/utility/CNoFollowFile.h"
#include "foundation/utility/CPathHelper.h"
#include "foundation/utility/internal/CArchiveUnpacker.h"
#include "foundation/utility/internal/CNoFollowPacker.h"
#include "foundation/utility/internal/CPackStaging.h"
#include "platform/win32/CChildProcess.h"
#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/WindowFunctions.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace QEL::Util {

namespace {

// Bounds how long a stop request or a closed owner window goes unnoticed while 7-Zip runs.
constexpr std::chrono::milliseconds kPollStep{100};

// The test seams' free space and inodes; negative while off.
std::atomic<std::int64_t> freeSpaceLimit{-1};
std::atomic<std::int64_t> freeInodesLimit{-1};

// A limit can only lower the real figure: with 5000 free, a limit of 1000 gives 1000 and a limit
// of 9000 gives 5000. Zero is a valid limit and stands for a full disk.
std::uint64_t Limited(std::uint64_t free, const std::atomic<std::int64_t>& limit) {
    const std::int64_t value = limit.load();
    return value >= 0 ? std::min<std::uint64_t>(free, static_cast<std::uint64_t>(value)) : free;
}

// What the disk that holds `target` (or would hold it once made) has room for.
CArchiveUnpacker::Room RoomFor(const fs::path& target) {
    CPathHelper::DiskRoom disk;
    // Drops whatever a failed query may have filled in, so the room is never computed from partial
    // figures.
    if (!CPathHelper::GetDiskRoom(target, disk))
        disk = {};
    CArchiveUnpacker::Room room;
    room.freeBytes = Limited(disk.freeBytes, freeSpaceLimit);
    room.freeEntries = Limited(disk.freeInodes, freeInodesLimit);
    // The floor keeps an entry's cost on disk above zero even when no block size is known.
    room.blockBytes = std::max<std::uint64_t>(disk.blockBytes, 512);
    room.ceilingBytes = CCompress::kMostUnpackedBytes;
    room.ceilingEntries = CCompress::kMostUnpackedEntries;
    return room;
}

// A fresh empty folder inside `parent`, made with mkdtemp so it cannot exist before.
bool MakeFreshFolder(const fs::path& parent, fs::path& fresh) {
    std::string pattern = (parent / ".unpack-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;
    fresh = pattern;
    return true;
}

// Moves everything below `from` into `to`, merging folders and replacing files.
bool MoveInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        // Looks at the name itself, not at what a link there points to. A link to a folder
        // therefore counts as no folder and is replaced below, so nothing is moved through it.
        const auto targetStatus = fs::symlink_status(target, ec);
        // A target that does not exist yet is the normal case, and its error must not be taken for
        // a failed move.
        ec.clear();
        if (it->is_directory(ec) && fs::is_directory(targetStatus)) {
            if (!MoveInto(it->path(), target))
                return false;
            continue;
        }
        // Rename cannot put a file over a folder or a folder over a file, so what holds the name
        // goes first, a whole folder tree included.
        if (fs::exists(targetStatus))
            fs::remove_all(target, ec);
        fs::rename(it->path(), target, ec);
        if (ec)
            return false;
    }
    // The loop also ends when the folder cannot be opened or read further, which leaves the error
    // set here.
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

// Only raises the flag and returns without waiting. Run reads it after each poll and Decompress
// through its `stop` callback; the next Compress or Decompress clears it.
void CCompress::EndCompress() {
    m_endRequested = true;
}

// Blocks until the child ends or is killed. Failed leaves the reason in m_runFailure, whereas
// Abandoned leaves none, because nobody remains to be told.
CCompress::RunResult CCompress::Run(const std::vector<std::string>& arguments, QEL::Win32::HWND owner,
                                    const fs::path& workingDirectory) {
    std::error_code ec;
    // A program given by a relative path is found from here, not from the working folder.
    const fs::path program =
        m_sevenZipPath.has_parent_path() ? fs::absolute(m_sevenZipPath, ec) : m_sevenZipPath;
    QEL::Win32::CChildProcess child;
    if (!child.Start(program, arguments, workingDirectory)) {
        m_runFailure = m_sevenZipPath.string() + " cannot be started: " + std::strerror(child.LastError());
        return RunResult::Failed;
    }
    while (!child.Wait(kPollStep)) {
        // Tested before the stop flag, so a closed window counts as Abandoned even if a stop was
        // asked for as well.
        if (!QEL::Win32::IsWindow(owner))
            return child.Kill(), RunResult::Abandoned;
        if (m_endRequested) {
            m_runFailure = "it was stopped";
            return child.Kill(), RunResult::Failed;
        }
    }
    // Anything but 0 fails, 7-Zip's warning code 1 included, so an archive that lacks a file it
    // could not read is not taken for a whole one.
    if (child.ExitCode() == 0)
        return RunResult::Succeeded;
    m_runFailure =
        m_sevenZipPath.filename().string() + " ended with exit code " + std::to_string(child.ExitCode());
    return RunResult::Failed;
}

void CCompress::Finish(QEL::Win32::HWND owner, QEL::Win32::UINT message, bool succeeded, int lParam) {
    if (QEL::Win32::IsWindow(owner))
        QEL::Win32::PostMessage(owner, message, succeeded ? 1 : 0, lParam);
}

int CCompress::Compress(int count, const std::vector<fs::path>& folders, const fs::path& archive, int lParam,
                        QEL::Win32::HWND owner) {
    m_endRequested = false;
    m_refusal.clear();
    m_runFailure.clear();
    std::error_code ec;
    const fs::path archivePath = fs::absolute(archive, ec).lexically_normal();
    const std::string archiveName = archivePath.filename().string();
    // Records the reason, posts the failure message and gives 0, so `return refuse(...)` is a
    // complete exit. It must not be used for an abandoned run, which posts nothing.
    auto refuse = [&](const std::string& why) {
        m_refusal = (archiveName.empty() ? archive.string() : archiveName) + " is not packed: " + why;
        Finish(owner, WM_COMPRESS_FINISHED, false, lParam);
        return 0;
    };
    // A path ending in a slash, such as "out/", has an empty file name and is refused here.
    if (ec || archive.empty() || archiveName.empty() || archiveName == "..")
        return refuse("it is no file name");
    if (count < 0 || static_cast<std::size_t>(count) > folders.size())
        return refuse("the list of what to pack holds " + std::to_string(folders.size()) + ", not " +
                      std::to_string(count));
    // The archive is made in a private folder beside its place and renamed
    // into place whole: nothing is written through a link planted there.
    std::string why;
    QEL::Win32::CNoFollowFolder into;
    if (!into.Open(archivePath.parent_path(), QEL::Win32::CNoFollowFolder::Missing::Refuse, why))
        return refuse("its folder cannot be opened: " + why);
    // Removes a link itself, not what it points to, and fails on a folder. The old archive is gone
    // from here on, so a later refusal leaves no archive rather than the former one.
    if (::unlinkat(into.Descriptor(), archiveName.c_str(), 0) != 0 && errno != ENOENT)
        return refuse(std::string("the archive there cannot be replaced: ") + std::strerror(errno));
    CPackStaging::RemoveAbandoned(into, archiveName);
    // Packing nothing is a success that leaves no archive, not an empty one.
    if (count == 0) {
        Finish(owner, WM_COMPRESS_FINISHED, true, lParam);
        return 1;
    }
    // Declared before the packer so that it is destroyed after it, as the packer works on its
    // descriptor.
    CPackStaging staging;
    if (!staging.Make(into, archiveName, why))
        return refuse(why);
    RunResult result = RunResult::Succeeded;
    // 7-Zip works in "in" as this process holds it open, never by its path;
    // "--" ends its switches: a name beginning with '-' is a name.
    const fs::path workingFolder = CNoFollowFile::DescriptorPath(staging.In());
    CNoFollowPacker packer(
        staging.In(), CNoFollowPacker::MostOpenFiles(), [&](const std::vector<std::string>& tops) {
            // The "a" command adds to an existing archive, so a further batch extends what an
            // earlier one made. "../" puts the archive in the staging root, outside the folder
            // being packed, where the final rename looks for it.
            std::vector<std::string> arguments = {"a",     "-t7z",  "-m0=BCJ", "-m1=LZMA2",
                                                  "-bso0", "-bsp0", "--",      "../" + archiveName};
            arguments.insert(arguments.end(), tops.begin(), tops.end());
            // Kept outside the callback because the packer gets just true or false, and the code
            // below must tell an abandoned run from a failed one.
            result = Run(arguments, owner, workingFolder);
            return result == RunResult::Succeeded;
        });
    bool staged = true;
    for (int i = 0; staged && i < count; ++i) {
        fs::path item = fs::absolute(folders[static_cast<std::size_t>(i)], ec).lexically_normal();
        // A trailing slash leaves an empty last part: "/data/study/" becomes "/data/study" and is
        // packed as "study". The root "/" stays nameless and is refused below.
        if (!item.has_filename())
            item = item.parent_path();
        const std::string name = item.filename().string();
        if (ec || name.empty() || name == "." || name == "..")
            return refuse("\"" + folders[static_cast<std::size_t>(i)].string() +
                          "\" names no folder or file");
        // The entry is handed over as an open parent and a bare name, so its path need not be
        // resolved again after this check.
        QEL::Win32::CNoFollowFolder parent;
        if (!parent.Open(item.parent_path(), QEL::Win32::CNoFollowFolder::Missing::Refuse, why))
            return refuse("\"" + item.string() + "\" cannot be reached: " + why);
        staged = packer.AddTop(parent.Descriptor(), name);
    }
    // Packs what the packer still holds after the last item; without it the end of the list would
    // be missing from the archive.
    if (staged)
        staged = packer.Flush();
    // Must come before the test of `staged`, which is false here too and would post a message.
    if (result == RunResult::Abandoned)
        return 0;
    // An empty packer refusal means that 7-Zip itself failed, and Run has kept the reason.
    if (!staged)
        return refuse(packer.Refusal().empty() ? m_runFailure : packer.Refusal());
    if (::renameat(staging.Root(), archiveName.c_str(), into.Descriptor(), archiveName.c_str()) != 0)
        return refuse(std::string("it cannot be moved into place: ") + std::strerror(errno));
    Finish(owner, WM_COMPRESS_FINISHED, true, lParam);
    return 1;
}

// RoomFor reads the limit once per Decompress, so a change does not affect one that has already
// measured its disk.
void CCompress::LimitFreeSpace(std::int64_t bytes) {
    freeSpaceLimit = bytes;
}

void CCompress::LimitFreeInodes(std::int64_t inodes) {
    freeInodesLimit = inodes;
}

int CCompress::Decompress(const fs::path& archive, const fs::path& folder, int lParam,
                          QEL::Win32::HWND owner) {
    m_endRequested = false;
    m_refusal.clear();
    m_unpackCount = {};
    std::error_code ec;
    const fs::path archivePath = fs::absolute(archive, ec);
    const fs::path target = fs::absolute(folder, ec);
    if (ec || archive.empty() || folder.empty() || !fs::is_regular_file(archivePath, ec)) {
        m_refusal = archive.filename().string() + " is not unpacked: it is no file here";
        Finish(owner, WM_DECOMPRESS_FINISHED, false, lParam);
        return 0;
    }
    bool abandoned = false;
    // Remembers why it said stop: `abandoned` lets the exits below skip the message, while a stop
    // request still posts one.
    const auto stop = [&] {
        abandoned = !QEL::Win32::IsWindow(owner);
        return abandoned || m_endRequested;
    };
    const CArchiveUnpacker::Room room = RoomFor(target);
    CArchiveUnpacker unpacker(archivePath);
    auto refused = [&](const std::string& why) {
        m_refusal = archivePath.filename().string() + " is not unpacked: " + why;
    };
    const std::string fault = unpacker.Check(room, stop);
    // Taken before the fault is looked at, so a refused archive also shows what it declared.
    m_unpackCount.declared = unpacker.GetDeclared();
    if (!fault.empty()) {
        if (abandoned)
            return 0;
        refused(fault);
        Finish(owner, WM_DECOMPRESS_FINISHED, false, lParam);
        return 0;
    }
    // Has to be found before create_directories, after which nothing would be missing. Empty means
    // the target was already there, and the clean-up then leaves it alone.
    const fs::path made = CPathHelper::OutermostMissing(target);
    fs::path fresh;
    // create_directories also gives false for a folder that already exists, so only false together
    // with an error is a failure.
    if ((!fs::create_directories(target, ec) && ec) || !MakeFreshFolder(target, fresh)) {
        refused("the folder " + target.string() + " cannot be made");
        if (!made.empty())
            fs::remove_all(made, ec);
        Finish(owner, WM_DECOMPRESS_FINISHED, false, lParam);
        return 0;
    }
    const auto outcome = unpacker.Unpack(fresh, room, stop);
    m_unpackCount = {unpacker.GetDeclared(), unpacker.GetWritten(), unpacker.GetDiskPeak()};
    if (outcome == CArchiveUnpacker::Outcome::Refused)
        refused(unpacker.GetRefusal());
    // The merge starts only after a whole unpacking, so bytes from a refused or stopped one never
    // leave `fresh`.
    bool succeeded = outcome == CArchiveUnpacker::Outcome::Unpacked && MoveInto(fresh, target);
    if (outcome == CArchiveUnpacker::Outcome::Unpacked && !succeeded)
        refused("what it holds cannot be moved into " + target.string());
    // Needed after success as well: folders that were merged rather than renamed are still in
    // `fresh`. The clean-up runs before the abandoned exit, so a closed window leaves no remains
    // either.
    fs::remove_all(fresh, ec);
    if (!succeeded && !made.empty())
        fs::remove_all(made, ec);
    if (abandoned)
        return 0;
    Finish(owner, WM_DECOMPRESS_FINISHED, succeeded, lParam);
    return succeeded ? 1 : 0;
}

// A missing folder gives 0, and an error while walking ends the sum with what was counted so far.
double CCompress::GetFolderSize(const fs::path& folder) {
    double total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        // is_regular_file follows a link to its target, hence the separate link test. The per-file
        // error code lets one unreadable file be skipped without ending the walk.
        if (it->is_regular_file(fileError) && !it->is_symlink(fileError)) {
            const auto size = it->file_size(fileError);
            if (!fileError)
                total += static_cast<double>(size);
        }
    }
    return total;
}

} // namespace QEL::Util
