#include "acquisition/CNightFolder.h"

#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CNoFollowFolder.h"
#include "suitecommon/CAppPath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::DAq {

namespace fs = std::filesystem;

namespace {

// Times a folder made now may vanish again, or a fresh name be taken, before giving up.
constexpr int kMostTries = 8;

std::string Reason(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// The user this thread meets files as.
uid_t FileUser() {
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

class CDescriptor {
public:
    explicit CDescriptor(int fd) : m_fd(fd) {}
    ~CDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The folder `name` of `folder` (made when missing), opened without following
// a link, when it is a real folder of root or of this user: anyone else's may
// hold links of theirs where the night's files go. -1 with `why` otherwise.
int EnterPart(int folder, const std::string& name, const fs::path& shown, std::string& why) {
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        const int fd = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            struct stat made {};
            if (::fstat(fd, &made) != 0) {
                why = Reason(shown, errno);
                ::close(fd);
                return -1;
            }
            if (made.st_uid != 0 && made.st_uid != FileUser()) {
                why = shown.string() + " is a folder of another user (uid " + std::to_string(made.st_uid) +
                      "), which is not entered";
                ::close(fd);
                return -1;
            }
            return fd;
        }
        const int openError = errno;
        struct stat entry {};
        if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                why = Reason(shown, errno);
                return -1;
            }
            if (::mkdirat(folder, name.c_str(), 0777) != 0 && errno != EEXIST) {
                why = Reason(shown, errno);
                return -1;
            }
            continue;
        }
        if (S_ISLNK(entry.st_mode))
            why = shown.string() + " is a symbolic link, which is not followed";
        else if (!S_ISDIR(entry.st_mode))
            why = shown.string() + " is not a folder";
        else
            why = Reason(shown, openError);
        return -1;
    }
    why = shown.string() + " keeps being replaced";
    return -1;
}

// The record folder `record` (named `name` in `parent`) and its parts.
bool EnterNight(int parent, const fs::path& record, const std::vector<std::string>& parts, std::string& why) {
    const CDescriptor night(EnterPart(parent, record.filename().string(), record, why));
    if (night.Get() < 0)
        return false;
    for (const std::string& part : parts) {
        const CDescriptor entered(EnterPart(night.Get(), part, record / part, why));
        if (entered.Get() < 0)
            return false;
    }
    return true;
}

} // namespace

CNightFolder::Result CNightFolder::Enter(fs::path& record, const std::vector<std::string>& parts,
                                         std::string& told, std::string& why) {
    told.clear();
    why.clear();
    if (!record.has_filename())
        record = record.parent_path();
    const std::string name = record.filename().string();
    if (name.empty() || name == "." || name == "..") {
        why = "no record folder is named (" + record.string() + ")";
        return Result::Failed;
    }
    Win32::CNoFollowFolder data;
    if (!data.Open(record.parent_path(), Win32::CNoFollowFolder::Missing::Create, why))
        return Result::Failed;
    std::string refused;
    if (EnterNight(data.Descriptor(), record, parts, refused))
        return Result::Entered;
    // Left as it is: a new folder of our own beside it takes the night.
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        const std::string guid = Util::CGUIDGenerator::GeneratorGUID();
        if (guid.empty()) {
            why = refused + "; no new folder name can be drawn";
            return Result::Failed;
        }
        const fs::path beside = record.parent_path() / guid;
        if (::mkdirat(data.Descriptor(), guid.c_str(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            why = refused + "; " + Reason(beside, errno);
            return Result::Failed;
        }
        std::string besideWhy;
        if (!EnterNight(data.Descriptor(), beside, parts, besideWhy)) {
            why = refused + "; " + besideWhy;
            return Result::Failed;
        }
        told = "The night's record folder is left as it is (" + refused + "); the night is recorded in " +
               beside.string();
        record = beside;
        return Result::Beside;
    }
    why = refused + "; no new folder could be made beside it";
    return Result::Failed;
}

bool CNightFolder::EnterLive(VY7::Common::CAppPath& paths, std::string& told, std::string& why) {
    fs::path record = paths.GetUsrDataDir();
    const std::string samples = paths.GetPCDataDir().filename().string();
    std::string found;
    switch (Enter(record, {samples}, found, why)) {
        case Result::Entered:
            return true;
        case Result::Beside:
            QEL_LOG_WARN("%s", found.c_str());
            told += (told.empty() ? "" : "\n") + found;
            paths.SetUsrDataDir(record);
            return true;
        case Result::Failed:
            break;
    }
    // Logged and told by the caller, once for a start refused again and again.
    why = "no record folder can be made for the night: " + why;
    return false;
}

} // namespace QEL::DAq
