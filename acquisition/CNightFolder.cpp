#include "acquisition/CNightFolder.h"

#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CNoFollowFolder.h"
#include "suitecommon/CAppPath.h"

#include <cerrno>
#include <cstring>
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

// The record folder `record` in `data` and its parts, each a real folder of
// root or of this user (made when missing): anyone else's may hold links of
// theirs where the night's files go.
bool EnterNight(const Win32::CNoFollowFolder& data, const fs::path& record,
                const std::vector<std::string>& parts, std::string& why) {
    Win32::CNoFollowFolder night;
    if (!data.OpenOwnFolder(record.filename().string(), Win32::CNoFollowFolder::Missing::Create, night, why))
        return false;
    for (const std::string& part : parts) {
        Win32::CNoFollowFolder entered;
        if (!night.OpenOwnFolder(part, Win32::CNoFollowFolder::Missing::Create, entered, why))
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
    if (EnterNight(data, record, parts, refused))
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
        if (!EnterNight(data, beside, parts, besideWhy)) {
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
