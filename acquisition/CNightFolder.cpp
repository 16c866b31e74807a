#include "acquisition/CNightFolder.h"

#include "buffer/CRecordingLock.h"
#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/FileKind.h"
#include "suitecommon/CAppPath.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::DAq {

namespace fs = std::filesystem;
using Win32::CNoFollowFolder;

namespace {

// Times a folder made now may vanish again, or a fresh name be taken, before giving up.
constexpr int kMostTries = 8;
// The depth of folders looked through in a night's samples folder (its
// ventilator's folder lies one down): a deeper tree is none the night made.
constexpr int kMostDepth = 4;
// What SQLite keeps beside a database while it writes it.
constexpr const char* kCompanions[] = {"", "-journal", "-wal", "-shm"};

std::string Reason(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// The names the night writes in its folder (lock, databases and their
// companions) and its samples folder, as the program's paths name them.
struct NightNames {
    std::vector<std::string> files;
    std::string samples;
};

const NightNames& Names() {
    static const NightNames names = [] {
        VY7::Common::CAppPath layout({}, {}, {}, {}, false);
        layout.SetUsrDataDir("night");
        NightNames n;
        n.files.push_back(VY7::Buffer::CRecordingLock::kFileName);
        for (const fs::path& database : {layout.GetUsrDBPath(), layout.GetVtltDBPath()})
            for (const char* companion : kCompanions)
                n.files.push_back(database.filename().string() + companion);
        n.samples = layout.GetPCDataDir().filename().string();
        return n;
    }();
    return names;
}

// Why the night cannot write in the entry `st` shown as `shown`: empty for a
// plain file of one name, or a real folder, of root or of this user.
std::string Untakable(const struct stat& st, const fs::path& shown) {
    const std::string name = shown.string();
    if (S_ISLNK(st.st_mode))
        return name + " is a symbolic link, which is not followed";
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        const std::string kind = Win32::KindOfEntry(st.st_mode);
        return name + (kind.empty() ? " is not a plain file" : " is " + kind + ", not a plain file");
    }
    if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        return name + " has more than one name (a hard link)";
    if (st.st_uid != 0 && st.st_uid != Win32::FileUser())
        return name + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    return {};
}

// The first entry of the folder `folder` (and of the folders it holds) the
// night could not write in; empty when there is none.
std::string UntakableIn(int folder, const fs::path& shown, int depth) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return Reason(shown, errno);
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        const int error = errno;
        ::close(listing);
        return Reason(shown, error);
    }
    std::string found;
    while (found.empty()) {
        errno = 0;
        const dirent* entry = ::readdir(entries);
        if (entry == nullptr) {
            if (errno != 0)
                found = Reason(shown, errno);
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(listing, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                found = Reason(shown / name, errno);
            continue;
        }
        found = Untakable(st, shown / name);
        if (!found.empty() || !S_ISDIR(st.st_mode))
            continue;
        if (depth >= kMostDepth) {
            found = (shown / name).string() + " lies deeper than any folder of a night";
            continue;
        }
        const int inner = ::openat(listing, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            found = Reason(shown / name, errno);
            continue;
        }
        found = UntakableIn(inner, shown / name, depth + 1);
        ::close(inner);
    }
    ::closedir(entries);
    return found;
}

// What the night's folder `night` holds already that the night would write
// in but cannot safely: its lock held or no lock file anyone can ask (in
// the lock's own words), a file of its own that is a link, a FIFO, a second
// name or another user's, or such a thing in its samples folder. Empty when
// there is none.
std::string UntakableNight(const CNoFollowFolder& night) {
    using Lock = VY7::Buffer::CRecordingLock;
    std::string found;
    if (Lock::HolderOf(night.Path(), &found) != Lock::Holder::None)
        return found;
    for (const std::string& file : Names().files) {
        struct stat st {};
        if (::fstatat(night.Descriptor(), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return Reason(night.Path() / file, errno);
        }
        if (S_ISDIR(st.st_mode))
            return (night.Path() / file).string() + " is a folder, not a plain file";
        if (found = Untakable(st, night.Path() / file); !found.empty())
            return found;
    }
    CNoFollowFolder samples;
    if (!night.OpenOwnFolder(Names().samples, CNoFollowFolder::Missing::Refuse, samples, found))
        return errno == ENOENT ? std::string() : found;
    return UntakableIn(samples.Descriptor(), samples.Path(), 0);
}

// The record folder `record` in `data` and its parts, each a real folder of
// root or of this user (made when missing) holding nothing the night cannot
// take: anyone else's may hold links of theirs where the night's files go.
bool EnterNight(const CNoFollowFolder& data, const fs::path& record, const std::vector<std::string>& parts,
                std::string& why) {
    CNoFollowFolder night;
    if (!data.OpenOwnFolder(record.filename().string(), CNoFollowFolder::Missing::Create, night, why))
        return false;
    // Looked at before anything is made in it: a folder the night leaves keeps what it held.
    if (why = UntakableNight(night); !why.empty())
        return false;
    for (const std::string& part : parts) {
        CNoFollowFolder entered;
        if (!night.OpenOwnFolder(part, CNoFollowFolder::Missing::Create, entered, why))
            return false;
    }
    return true;
}

// A new folder of our own beside `record` in `data` takes the night, which
// cannot be recorded in `record` for `refused`.
CNightFolder::Result GoBeside(const CNoFollowFolder& data, fs::path& record,
                              const std::vector<std::string>& parts, const std::string& refused,
                              std::string& told, std::string& why) {
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        const std::string guid = Util::CGUIDGenerator::GeneratorGUID();
        if (guid.empty()) {
            why = refused + "; no new folder name can be drawn";
            return CNightFolder::Result::Failed;
        }
        const fs::path beside = record.parent_path() / guid;
        if (::mkdirat(data.Descriptor(), guid.c_str(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            why = refused + "; " + Reason(beside, errno);
            return CNightFolder::Result::Failed;
        }
        std::string besideWhy;
        if (!EnterNight(data, beside, parts, besideWhy)) {
            why = refused + "; " + besideWhy;
            return CNightFolder::Result::Failed;
        }
        told = "The night's record folder is left as it is (" + refused + "); the night is recorded in " +
               beside.string();
        record = beside;
        return CNightFolder::Result::Beside;
    }
    why = refused + "; no new folder could be made beside it";
    return CNightFolder::Result::Failed;
}

// The record data folder holding `record` (made when missing); false with `why`.
bool OpenData(fs::path& record, CNoFollowFolder& data, std::string& why) {
    if (!record.has_filename())
        record = record.parent_path();
    const std::string name = record.filename().string();
    if (name.empty() || name == "." || name == "..") {
        why = "no record folder is named (" + record.string() + ")";
        return false;
    }
    return data.Open(record.parent_path(), CNoFollowFolder::Missing::Create, why);
}

// The listener's end of Enter and Leave: the paths follow a night gone beside.
bool Live(CNightFolder::Result result, VY7::Common::CAppPath& paths, const fs::path& record,
          const std::string& found, std::string& told, std::string& why) {
    switch (result) {
        case CNightFolder::Result::Entered:
            return true;
        case CNightFolder::Result::Beside:
            QEL_LOG_WARN("%s", found.c_str());
            told += (told.empty() ? "" : "\n") + found;
            paths.SetUsrDataDir(record);
            return true;
        case CNightFolder::Result::Failed:
            break;
    }
    // Logged and told by the caller, once for a start refused again and again.
    why = "no record folder can be made for the night: " + why;
    return false;
}

} // namespace

CNightFolder::Result CNightFolder::Enter(fs::path& record, const std::vector<std::string>& parts,
                                         std::string& told, std::string& why) {
    told.clear();
    why.clear();
    CNoFollowFolder data;
    if (!OpenData(record, data, why))
        return Result::Failed;
    std::string refused;
    if (EnterNight(data, record, parts, refused))
        return Result::Entered;
    // Left as it is: a new folder of our own beside it takes the night.
    return GoBeside(data, record, parts, refused, told, why);
}

CNightFolder::Result CNightFolder::Leave(fs::path& record, const std::vector<std::string>& parts,
                                         const std::string& found, std::string& told, std::string& why) {
    told.clear();
    why.clear();
    CNoFollowFolder data;
    if (!OpenData(record, data, why))
        return Result::Failed;
    return GoBeside(data, record, parts, found, told, why);
}

bool CNightFolder::EnterLive(VY7::Common::CAppPath& paths, std::string& told, std::string& why) {
    fs::path record = paths.GetUsrDataDir();
    std::string found;
    const Result result = Enter(record, {Names().samples}, found, why);
    return Live(result, paths, record, found, told, why);
}

bool CNightFolder::LeaveLive(VY7::Common::CAppPath& paths, const std::string& found, std::string& told,
                             std::string& why) {
    fs::path record = paths.GetUsrDataDir();
    std::string message;
    const Result result = Leave(record, {Names().samples}, found, message, why);
    return Live(result, paths, record, message, told, why);
}

} // namespace QEL::DAq
