#include "foundation/utility/CCompress.h"

#include "foundation/utility/CPathHelper.h"
#include "foundation/utility/internal/CArchiveUnpacker.h"
#include "platform/win32/CChildProcess.h"
#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/CPartialFile.h"
#include "platform/win32/WindowFunctions.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace QEL::Util {

namespace {

constexpr std::chrono::milliseconds kPollStep{100};

// The test seams' free space and inodes; negative while off.
std::atomic<std::int64_t> freeSpaceLimit{-1};
std::atomic<std::int64_t> freeInodesLimit{-1};

std::uint64_t Limited(std::uint64_t free, const std::atomic<std::int64_t>& limit) {
    const std::int64_t value = limit.load();
    return value >= 0 ? std::min<std::uint64_t>(free, static_cast<std::uint64_t>(value)) : free;
}

// What the disk that holds `target` (or would hold it once made) has room for.
CArchiveUnpacker::Room RoomFor(const fs::path& target) {
    CPathHelper::DiskRoom disk;
    if (!CPathHelper::GetDiskRoom(target, disk))
        disk = {};
    CArchiveUnpacker::Room room;
    room.freeBytes = Limited(disk.freeBytes, freeSpaceLimit);
    room.freeEntries = Limited(disk.freeInodes, freeInodesLimit);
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

// An open descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            m_descriptor = std::exchange(other.m_descriptor, -1);
        }
        return *this;
    }
    int Get() const { return m_descriptor; }
    int Release() { return std::exchange(m_descriptor, -1); }
    void Reset(int descriptor = -1) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = descriptor;
    }

private:
    int m_descriptor = -1;
};

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

// What an entry that is neither a plain file nor a folder is.
std::string KindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "neither a file nor a folder";
}

// Whether the kernel lets a user link only files they may read and write
// (fs.protected_hardlinks): a second name anyone made then gives away nothing
// they could not read themselves.
bool HardLinksProtected() {
    std::ifstream in("/proc/sys/fs/protected_hardlinks");
    int value = 0;
    return static_cast<bool>(in >> value) && value == 1;
}

// The names a folder holds, "." and ".." left out; false with errno when it cannot be listed.
bool ListNames(int folder, std::vector<std::string>& names) {
    names.clear();
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return false;
    DIR* listing = ::fdopendir(readable);
    if (listing == nullptr) {
        const int error = errno;
        ::close(readable);
        errno = error;
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    errno = error;
    std::sort(names.begin(), names.end());
    return error == 0;
}

// Removes all that `folder` holds: a folder of this process's own that no one
// else may enter, so nothing can be swapped in it.
void EmptyPrivate(int folder) {
    std::vector<std::string> names;
    ListNames(folder, names);
    for (const std::string& name : names) {
        if (::unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR)
            continue;
        const Descriptor inner(::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.Get() >= 0)
            EmptyPrivate(inner.Get());
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

// Files held open at once while packing: half of what the process may open,
// so the rest of the program keeps its room.
std::size_t MostOpenFiles() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    const rlim_t half = limit.rlim_cur > 96 ? (limit.rlim_cur - 64) / 2 : 16;
    return static_cast<std::size_t>(std::clamp<rlim_t>(half, 16, 4096));
}

// The private folder one packing is staged in, beside its archive:
// ".<archive>.pack-XXXXXX" (0700, locked while it is used), holding "in" and
// 7-Zip's archive until it is whole. A staging whose lock can be taken was
// left by a packing that is gone.
class PackStaging {
public:
    ~PackStaging() { Remove(); }

    static void RemoveAbandoned(QEL::Win32::CNoFollowFolder& folder, const std::string& archiveName) {
        const std::string prefix = "." + archiveName + ".pack-";
        std::vector<std::string> names;
        ListNames(folder.Descriptor(), names);
        for (const std::string& name : names) {
            if (name.rfind(prefix, 0) != 0)
                continue;
            const Descriptor staging(
                ::openat(folder.Descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            std::string why;
            if (staging.Get() >= 0 && ::flock(staging.Get(), LOCK_EX | LOCK_NB) == 0)
                folder.Remove(name, QEL::Win32::CNoFollowFolder::Names::All, why);
        }
    }

    bool Make(int folder, const std::string& archiveName, std::string& why) {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = "." + archiveName + ".pack-";
            for (int i = 0; i < 6; ++i)
                name += kLetters[random() % (sizeof kLetters - 1)];
            if (::mkdirat(folder, name.c_str(), 0700) == 0) {
                m_folder = folder;
                m_name = std::move(name);
                break;
            }
            if (errno != EEXIST) {
                why = "no folder can be made beside it: " + ErrorText(errno);
                return false;
            }
        }
        if (m_name.empty()) {
            why = "no folder can be made beside it";
            return false;
        }
        // Opened without following a link, and checked to be the folder just
        // made: another user of a shared folder may rename it and put theirs in its place.
        m_root.Reset(::openat(folder, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (m_root.Get() < 0 || ::fstat(m_root.Get(), &status) != 0 || status.st_uid != ::geteuid() ||
            (status.st_mode & 077) != 0 || ::flock(m_root.Get(), LOCK_EX | LOCK_NB) != 0) {
            why = "the folder made beside it to stage the packing was replaced";
            m_root.Reset();
            return false;
        }
        if (::mkdirat(m_root.Get(), "in", 0700) != 0) {
            why = "the folder made beside it to stage the packing cannot be written: " + ErrorText(errno);
            return false;
        }
        m_in.Reset(::openat(m_root.Get(), "in", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (m_in.Get() < 0) {
            why = "the folder made beside it to stage the packing cannot be read: " + ErrorText(errno);
            return false;
        }
        return true;
    }

    int Root() const { return m_root.Get(); }
    int In() const { return m_in.Get(); }

    void Remove() {
        if (m_root.Get() < 0)
            return;
        m_in.Reset();
        EmptyPrivate(m_root.Get());
        m_root.Reset();
        ::unlinkat(m_folder, m_name.c_str(), AT_REMOVEDIR);
    }

private:
    int m_folder = -1;
    std::string m_name;
    Descriptor m_root;
    Descriptor m_in;
};

// Stages what is packed in the staging's "in": its folders as folders, each
// plain file as a link to a descriptor this process holds open
// (/proc/<pid>/fd/N). 7-Zip follows those links to the very files checked
// here, whatever another user of a shared data root swaps in the study
// meanwhile, and reaches nothing else: no link of the study is ever followed.
// Any entry that is neither a plain file nor a folder refuses the packing;
// the suite's partial files (a writer's leftover, or a file being written)
// are left out. Every `mostOpen` files the staged ones are packed (`run`)
// and closed.
class Packer {
public:
    // Runs 7-Zip over the staged tops; false when it failed or was stopped.
    using Run = std::function<bool(const std::vector<std::string>& tops)>;

    Packer(int in, std::size_t mostOpen, Run run) : m_in(in), m_mostOpen(mostOpen), m_run(std::move(run)) {}

    // Stages the entry `name` of `parent`: a folder with all it holds, or a plain file.
    bool AddTop(int parent, const std::string& name) {
        struct stat status {};
        if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return Refuse(Quoted(name) + " cannot be read: " + ErrorText(errno));
        if (std::find(m_tops.begin(), m_tops.end(), name) == m_tops.end())
            m_tops.push_back(name);
        if (S_ISDIR(status.st_mode))
            return AddFolder(parent, name, m_in, name);
        if (S_ISREG(status.st_mode))
            return AddFile(parent, name, m_in, name);
        return Refuse(NotPacked(name, status.st_mode));
    }

    // Packs what is staged and not packed yet.
    bool Flush() {
        if (!m_pending)
            return true;
        m_pending = false;
        // The folders as the study has them, not as they were staged.
        for (const StagedFolder& folder : m_folders)
            ::utimensat(m_in, folder.path.c_str(), folder.times, AT_SYMLINK_NOFOLLOW);
        const bool packed = m_run(m_tops);
        for (const StagedFile& file : m_open)
            ::unlinkat(m_in, file.path.c_str(), 0);
        m_open.clear();
        return packed;
    }

    const std::string& Refusal() const { return m_refusal; }

private:
    struct StagedFile {
        Descriptor file;
        std::string path;
    };
    struct StagedFolder {
        std::string path;
        timespec times[2];
    };

    bool Refuse(std::string why) {
        m_refusal = std::move(why);
        return false;
    }

    static std::string NotPacked(const std::string& path, mode_t mode) {
        return Quoted(path) + " is " + KindOf(mode) + "; only plain files and folders are packed";
    }

    // Why the entry `name` of `parent` could not be opened: what it turned
    // into meanwhile, else the system's error.
    std::string Unreadable(int parent, const std::string& name, const std::string& path, int error) {
        struct stat status {};
        if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode) &&
            !S_ISREG(status.st_mode))
            return NotPacked(path, status.st_mode);
        return Quoted(path) + " cannot be read: " + ErrorText(error);
    }

    bool AddFolder(int parent, const std::string& name, int stagingParent, const std::string& path) {
        Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (folder.Get() < 0 || ::fstat(folder.Get(), &status) != 0)
            return Refuse(Unreadable(parent, name, path, errno));
        if (::mkdirat(stagingParent, name.c_str(), 0700) != 0 && errno != EEXIST)
            return Refuse(Quoted(path) + " cannot be staged: " + ErrorText(errno));
        const Descriptor staged(
            ::openat(stagingParent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (staged.Get() < 0)
            return Refuse(Quoted(path) + " cannot be staged: " + ErrorText(errno));
        m_folders.push_back({path, {status.st_atim, status.st_mtim}});
        m_pending = true;
        std::vector<std::string> names;
        if (!ListNames(folder.Get(), names))
            return Refuse(Quoted(path) + " cannot be read: " + ErrorText(errno));
        for (const std::string& entry : names) {
            const std::string at = path + "/" + entry;
            struct stat inner {};
            if (::fstatat(folder.Get(), entry.c_str(), &inner, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue; // gone since the listing
                return Refuse(Quoted(at) + " cannot be read: " + ErrorText(errno));
            }
            if (S_ISDIR(inner.st_mode)) {
                if (!AddFolder(folder.Get(), entry, staged.Get(), at))
                    return false;
            } else if (S_ISREG(inner.st_mode)) {
                if (QEL::Win32::CPartialFile::IsPartialName(entry))
                    continue;
                if (!AddFile(folder.Get(), entry, staged.Get(), at))
                    return false;
            } else {
                return Refuse(NotPacked(at, inner.st_mode));
            }
        }
        return true;
    }

    bool AddFile(int parent, const std::string& name, int stagingParent, const std::string& path) {
        // Opened as a path first: a device swapped in is never opened.
        const Descriptor entry(::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (entry.Get() < 0 || ::fstat(entry.Get(), &status) != 0) {
            if (errno == ENOENT)
                return true; // gone since the listing
            return Refuse(Unreadable(parent, name, path, errno));
        }
        if (!S_ISREG(status.st_mode))
            return Refuse(NotPacked(path, status.st_mode));
        if (status.st_nlink > 1 && !m_hardLinksProtected)
            return Refuse(Quoted(path) + " has " + std::to_string(status.st_nlink) +
                          " names, and this system lets a user link files they cannot read");
        Descriptor file(::open(("/proc/self/fd/" + std::to_string(entry.Get())).c_str(),
                               O_RDONLY | O_NOCTTY | O_CLOEXEC));
        if (file.Get() < 0)
            return Refuse(Quoted(path) + " cannot be read: " + ErrorText(errno));
        const std::string link = "/proc/" + m_pid + "/fd/" + std::to_string(file.Get());
        if (::symlinkat(link.c_str(), stagingParent, name.c_str()) != 0)
            return Refuse(Quoted(path) + " cannot be staged: " + ErrorText(errno));
        m_open.push_back({std::move(file), path});
        m_pending = true;
        return m_open.size() < m_mostOpen || Flush();
    }

    const int m_in;
    const std::size_t m_mostOpen;
    const Run m_run;
    const bool m_hardLinksProtected = HardLinksProtected();
    const std::string m_pid = std::to_string(::getpid());
    std::vector<std::string> m_tops;
    std::vector<StagedFile> m_open;
    std::vector<StagedFolder> m_folders;
    bool m_pending = false;
    std::string m_refusal;
};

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

CCompress::RunResult CCompress::Run(const std::vector<std::string>& arguments, QEL::Win32::HWND owner,
                                    const fs::path& workingDirectory) {
    std::error_code ec;
    // A program given by a relative path is found from here, not from the working folder.
    const fs::path program =
        m_sevenZipPath.has_parent_path() ? fs::absolute(m_sevenZipPath, ec) : m_sevenZipPath;
    QEL::Win32::CChildProcess child;
    if (!child.Start(program, arguments, workingDirectory)) {
        m_runFailure = m_sevenZipPath.string() + " cannot be started: " + ErrorText(child.LastError());
        return RunResult::Failed;
    }
    while (!child.Wait(kPollStep)) {
        if (!QEL::Win32::IsWindow(owner))
            return child.Kill(), RunResult::Abandoned;
        if (m_endRequested) {
            m_runFailure = "it was stopped";
            return child.Kill(), RunResult::Failed;
        }
    }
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
    auto refuse = [&](const std::string& why) {
        m_refusal = (archiveName.empty() ? archive.string() : archiveName) + " is not packed: " + why;
        Finish(owner, WM_COMPRESS_FINISHED, false, lParam);
        return 0;
    };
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
    if (::unlinkat(into.Descriptor(), archiveName.c_str(), 0) != 0 && errno != ENOENT)
        return refuse("the archive there cannot be replaced: " + ErrorText(errno));
    PackStaging::RemoveAbandoned(into, archiveName);
    if (count == 0) {
        Finish(owner, WM_COMPRESS_FINISHED, true, lParam);
        return 1;
    }
    PackStaging staging;
    if (!staging.Make(into.Descriptor(), archiveName, why))
        return refuse(why);
    RunResult result = RunResult::Succeeded;
    // 7-Zip works in "in" as this process holds it open, never by its path;
    // "--" ends its switches: a name beginning with '-' is a name.
    const std::string workingFolder = "/proc/self/fd/" + std::to_string(staging.In());
    Packer packer(staging.In(), MostOpenFiles(), [&](const std::vector<std::string>& tops) {
        std::vector<std::string> arguments = {"a",     "-t7z",  "-m0=BCJ", "-m1=LZMA2",
                                              "-bso0", "-bsp0", "--",      "../" + archiveName};
        arguments.insert(arguments.end(), tops.begin(), tops.end());
        result = Run(arguments, owner, workingFolder);
        return result == RunResult::Succeeded;
    });
    bool staged = true;
    for (int i = 0; staged && i < count; ++i) {
        fs::path item = fs::absolute(folders[static_cast<std::size_t>(i)], ec).lexically_normal();
        if (!item.has_filename())
            item = item.parent_path();
        const std::string name = item.filename().string();
        if (ec || name.empty() || name == "." || name == "..")
            return refuse(Quoted(folders[static_cast<std::size_t>(i)].string()) + " names no folder or file");
        QEL::Win32::CNoFollowFolder parent;
        if (!parent.Open(item.parent_path(), QEL::Win32::CNoFollowFolder::Missing::Refuse, why))
            return refuse(Quoted(item.string()) + " cannot be reached: " + why);
        staged = packer.AddTop(parent.Descriptor(), name);
    }
    if (staged)
        staged = packer.Flush();
    if (result == RunResult::Abandoned)
        return 0;
    if (!staged)
        return refuse(packer.Refusal().empty() ? m_runFailure : packer.Refusal());
    if (::renameat(staging.Root(), archiveName.c_str(), into.Descriptor(), archiveName.c_str()) != 0)
        return refuse("it cannot be moved into place: " + ErrorText(errno));
    Finish(owner, WM_COMPRESS_FINISHED, true, lParam);
    return 1;
}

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
    m_unpackCount.declared = unpacker.GetDeclared();
    if (!fault.empty()) {
        if (abandoned)
            return 0;
        refused(fault);
        Finish(owner, WM_DECOMPRESS_FINISHED, false, lParam);
        return 0;
    }
    const fs::path made = CPathHelper::OutermostMissing(target);
    fs::path fresh;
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
    bool succeeded = outcome == CArchiveUnpacker::Outcome::Unpacked && MoveInto(fresh, target);
    if (outcome == CArchiveUnpacker::Outcome::Unpacked && !succeeded)
        refused("what it holds cannot be moved into " + target.string());
    fs::remove_all(fresh, ec);
    if (!succeeded && !made.empty())
        fs::remove_all(made, ec);
    if (abandoned)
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
