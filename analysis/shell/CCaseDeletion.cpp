#include "analysis/shell/CCaseDeletion.h"

#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/internal/CCaseRows.h"
#include "analysis/shell/internal/CDeletionMark.h"
#include "analysis/shell/internal/CDirectChildFolder.h"

#include "platform/log/CQelLog.h"
#include "buffer/CRecordingLock.h"
#include "suitecommon/CStudyFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using internal::CCaseRows;
using internal::CDeletionMark;
using internal::CDirectChildFolder;

namespace {

constexpr char kAsideInfix[] = ".deleting-";
constexpr std::size_t kAsideSuffix = 6;
constexpr std::size_t kGuidLength = 38;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// What a removal that stops part way keeps longest: the recording (in the
// folder of either kind of data source) and then the personal database, so
// that what stays still opens; the deletion's mark goes last of all, so that
// a removal stopped at any point leaves the proof of whose deletion it was.
std::vector<std::string> RemovedLast() {
    const fs::path any("/");
    return {CCaseFolder::RecordingFolderIn(any, 2).filename().string(),
            CCaseFolder::RecordingFolderIn(any, 1).filename().string(), CCaseFolder::kPersonalDbName,
            CDeletionMark::kFileName};
}

CCaseDeletion::Result Stop(CCaseDeletion::Result result, const std::string& guid, std::string& reason,
                           std::string why) {
    reason = std::move(why);
    // A malformed GUID is not written out: it may hold anything.
    QEL_LOG_ERROR("Deleting case %s: %s", CCaseFolder::IsValidGuid(guid) ? guid.c_str() : "(malformed GUID)",
                  reason.c_str());
    return result;
}

std::string ErrnoText() {
    return std::strerror(errno);
}

// The GUID of a folder moved aside by a deletion (".{GUID}.deleting-XXXXXX");
// empty for any other name.
std::string GuidOfAside(const std::string& name) {
    const std::size_t infix = sizeof kAsideInfix - 1;
    if (name.size() != 1 + kGuidLength + infix + kAsideSuffix || name.front() != '.')
        return {};
    std::string guid = name.substr(1, kGuidLength);
    if (!CCaseFolder::IsValidGuid(guid) || name.compare(1 + kGuidLength, infix, kAsideInfix) != 0)
        return {};
    const std::string suffix = name.substr(1 + kGuidLength + infix);
    if (suffix.find_first_not_of(kLetters) != std::string::npos)
        return {};
    return guid;
}

// `name` of `folder` moved aside to a fresh name of the same folder, which
// nothing else uses (a hidden name no case has); empty with `why` when it
// cannot be moved.
std::string MovedAside(const fs::path& folder, const std::string& name, std::string& why) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = "." + name + kAsideInfix;
        for (std::size_t i = 0; i < kAsideSuffix; ++i)
            aside += kLetters[random() % (sizeof kLetters - 1)];
        if (::renameat2(AT_FDCWD, (folder / name).c_str(), AT_FDCWD, (folder / aside).c_str(),
                        RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) {
            why = ErrnoText();
            return {};
        }
    }
    why = ErrnoText();
    return {};
}

bool MovedBack(const fs::path& folder, const std::string& aside, const std::string& name) {
    return ::renameat2(AT_FDCWD, (folder / aside).c_str(), AT_FDCWD, (folder / name).c_str(),
                       RENAME_NOREPLACE) == 0;
}

// The night's recording lock, held shared while the case is deleted when its
// file is there: an acquisition that would continue the night in the folder
// takes it exclusively, and cannot meanwhile.
class CHeldRecordingLock {
public:
    ~CHeldRecordingLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Nothing when held (or there is no lock file); otherwise the result
    // that refuses the deletion, with `why`.
    std::optional<CCaseDeletion::Result> Hold(const fs::path& record, std::string& why) {
        using Buffer::CRecordingLock;
        std::string words;
        switch (CRecordingLock::HolderOf(record, &words)) {
            case CRecordingLock::Holder::None:
                break;
            case CRecordingLock::Holder::Program:
                why = "its night is being recorded; nothing deleted";
                return CCaseDeletion::Result::BeingRecorded;
            case CRecordingLock::Holder::CannotTell:
                why =
                    std::string("its ") + CRecordingLock::kFileName +
                    " cannot be read, so whether its night is being recorded cannot be told; nothing deleted";
                return CCaseDeletion::Result::BeingRecorded;
        }
        const fs::path file = record / CRecordingLock::kFileName;
        m_fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            return std::nullopt; // gone since it was asked: no night to hold off
        if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
            why = "its night is being recorded; nothing deleted";
            return CCaseDeletion::Result::BeingRecorded;
        }
        return std::nullopt;
    }

private:
    int m_fd = -1;
};

// A folder's identity, so that one folder reached by two spellings is one.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FolderId&) const = default;
};

std::optional<FolderId> IdOf(const fs::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderId{status.st_dev, status.st_ino};
}

// The entries of `root` that are folders moved aside by a deletion.
std::vector<std::string> AsidesIn(const fs::path& root) {
    std::vector<std::string> names;
    DIR* folder = ::opendir(root.c_str());
    if (folder == nullptr)
        return names;
    while (const dirent* entry = ::readdir(folder)) {
        if (!GuidOfAside(entry->d_name).empty())
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

bool IsEmptyFolder(const fs::path& folder) {
    std::error_code error;
    return fs::is_empty(folder, error) && !error;
}

// Finishes or undoes what stopped deletions left; see FinishStopped.
class CStoppedDeletions {
public:
    explicit CStoppedDeletions(fs::path sysDb) : m_sysDb(std::move(sysDb)), m_rows(m_sysDb) {}

    CCaseDeletion::Stopped Run() {
        std::string why;
        std::vector<CCaseRows::Case> cases;
        std::vector<CCaseRows::Aside> noted;
        if (!m_rows.ReadCases(cases, why) || !m_rows.ReadAsides(noted, why)) {
            QEL_LOG_WARN("What stopped case deletions left cannot be looked for: %s", why.c_str());
            return std::move(m_done);
        }
        AddRoot(m_sysDb.parent_path() / "RecordData");
        for (const CCaseRows::Case& c : cases) {
            const Common::CStudyFolder::Place place =
                Common::CStudyFolder::Locate(m_sysDb, c.dataRoot, c.guid);
            if (!place.IsFound() || !Common::CStudyFolder::IsInDataFolder(m_sysDb, place.recordFolder))
                continue;
            if (const std::optional<FolderId> root = AddRoot(place.DataRoot()))
                m_caseRoots.emplace(c.guid, *root);
            DropLeftMark(place.recordFolder);
        }
        for (const CCaseRows::Aside& aside : noted)
            TakeNoted(aside);
        for (const auto& [id, root] : m_roots) {
            for (const std::string& name : AsidesIn(root))
                Settle(id, root, name);
        }
        return std::move(m_done);
    }

private:
    std::optional<FolderId> AddRoot(const fs::path& root) {
        const std::optional<FolderId> id = IdOf(root);
        if (id)
            m_roots.emplace(*id, root);
        return id;
    }

    // A mark left in a listed case's own folder: its deletion stopped before
    // the folder moved. Only its maker removes it; it harms nothing meanwhile.
    static void DropLeftMark(const fs::path& record) {
        CDeletionMark mark;
        if (mark.Take(record) == CDeletionMark::State::Left && mark.IsOwnedByThisUser())
            mark.Remove();
    }

    // A folder a deletion noted as moved aside: its root is looked at; a
    // note naming no such folder (gone, or never one) is dropped.
    void TakeNoted(const CCaseRows::Aside& aside) {
        const fs::path folder(aside.folder);
        const std::string name = folder.filename().string();
        const bool valid = folder.is_absolute() && GuidOfAside(name) == aside.guid &&
                           Common::CStudyFolder::IsInDataFolder(m_sysDb, folder.parent_path()) &&
                           CDirectChildFolder::IsDirectChild(folder.parent_path(), name);
        const std::optional<FolderId> id = valid ? IdOf(folder) : std::nullopt;
        if (!id) {
            if (!valid)
                QEL_LOG_WARN(
                    "A noted case deletion names %s, which no deletion moves aside; the note is dropped",
                    aside.folder.c_str());
            Forget(aside.folder);
            return;
        }
        m_noted.emplace(*id, aside.folder);
        AddRoot(folder.parent_path());
    }

    void Settle(const FolderId& rootId, const fs::path& root, const std::string& name) {
        const std::string guid = GuidOfAside(name);
        const fs::path folder = root / name;
        const std::optional<FolderId> id = IdOf(folder);
        if (!id)
            return;
        const auto noted = m_noted.find(*id);
        const auto caseRoot = m_caseRoots.find(guid);
        const bool listed = caseRoot != m_caseRoots.end() && caseRoot->second == rootId;
        CDeletionMark mark;
        const CDeletionMark::State state = mark.Take(folder);
        if (state == CDeletionMark::State::Held) {
            m_done.beingDeleted.insert(guid);
            return;
        }
        // Rows rolled back: the deletion never became lasting.
        if (listed && noted == m_noted.end()) {
            PutBack(guid, root, name, mark);
            return;
        }
        const std::string note = noted == m_noted.end() ? std::string() : noted->second;
        std::string why;
        if (state == CDeletionMark::State::Left && mark.IsOwnedByThisUser()) {
            if (CDirectChildFolder::Remove(root, name, why, RemovedLast()) == 1) {
                Finished(guid, folder, note);
                return;
            }
            Unfinished(guid, folder.string() + " cannot be removed completely: " + why);
            return;
        }
        // The deletion's removal ended but for the folder itself.
        if (state == CDeletionMark::State::None && IsEmptyFolder(folder)) {
            if (::rmdir(folder.c_str()) == 0) {
                Finished(guid, folder, note);
                return;
            }
            Unfinished(guid, folder.string() + " cannot be removed (" + ErrnoText() + ")");
            return;
        }
        if (state == CDeletionMark::State::Left)
            Unfinished(guid, folder.string() + " was left by a deletion of user " +
                                 std::to_string(mark.Owner()) + ", whose next case list removes it");
        else
            Unfinished(guid,
                       folder.string() + " holds no mark of whose deletion it was, so it is left as it is");
    }

    // Under the system database's lock, which every deletion holds from
    // before its folder moves until its commit: no deletion is between
    // those steps meanwhile, and the rows say whether it became lasting.
    void PutBack(const std::string& guid, const fs::path& root, const std::string& name,
                 CDeletionMark& mark) {
        std::string why;
        bool has = false;
        if (!m_rows.Lock(why) || !m_rows.HasCase(guid, has, why)) {
            Unfinished(guid, (root / name).string() + " cannot be put back in its place: " + why);
            return;
        }
        if (!has) {
            m_rows.Rollback();
            return;
        }
        if (!MovedBack(root, name, guid)) {
            const std::string error = ErrnoText();
            m_rows.Rollback();
            Unfinished(guid, (root / name).string() + " cannot be put back as " + (root / guid).string() +
                                 " (" + error + ")");
            return;
        }
        m_rows.Rollback();
        mark.MovedTo(root / guid);
        if (mark.IsOwnedByThisUser())
            mark.Remove();
        m_done.putBack.insert(guid);
        QEL_LOG_WARN(
            "Case %s: a deletion that stopped before it became lasting left its record folder aside; "
            "it is back in its place",
            guid.c_str());
    }

    void Finished(const std::string& guid, const fs::path& folder, const std::string& note) {
        if (!note.empty())
            Forget(note);
        m_done.finished.insert(guid);
        QEL_LOG_INFO("Case %s: what a stopped deletion left (%s) is removed", guid.c_str(), folder.c_str());
    }

    void Unfinished(const std::string& guid, std::string why) {
        QEL_LOG_WARN("Case %s: %s", guid.c_str(), why.c_str());
        m_done.unfinished.push_back({guid, std::move(why)});
    }

    void Forget(const std::string& folder) {
        std::string why;
        if (!m_rows.Forget(folder, why))
            QEL_LOG_WARN("The note of a finished case deletion cannot be dropped: %s", why.c_str());
    }

    fs::path m_sysDb;
    CCaseRows m_rows;
    std::map<FolderId, fs::path> m_roots;
    std::map<std::string, FolderId> m_caseRoots;
    std::map<FolderId, std::string> m_noted;
    CCaseDeletion::Stopped m_done;
};

} // namespace

CCaseDeletion::Stopped CCaseDeletion::FinishStopped(const fs::path& sysDbPath) {
    return CStoppedDeletions(sysDbPath).Run();
}

CCaseDeletion::Result CCaseDeletion::Delete(const fs::path& sysDbPath, const std::string& guid,
                                            std::string& reason) {
    if (!CCaseFolder::IsValidGuid(guid))
        return Stop(Result::Refused, guid, reason, "the GUID is malformed; nothing deleted");
    // What an earlier deletion left is put right first.
    const Stopped stopped = FinishStopped(sysDbPath);
    if (stopped.beingDeleted.count(guid) != 0)
        return Stop(Result::Failed, guid, reason, "another program is deleting it; nothing deleted");
    CCaseRows rows(sysDbPath);
    std::string dataRootText;
    std::string why;
    if (!rows.ReadDataRoot(guid, dataRootText, why)) {
        if (stopped.finished.count(guid) != 0) {
            QEL_LOG_INFO("Deleted case %s (what its stopped deletion left)", guid.c_str());
            reason.clear();
            return Result::Deleted;
        }
        for (const Stopped::Left& left : stopped.unfinished) {
            if (left.guid == guid)
                return Stop(Result::Unfinished, guid, reason,
                            "the case is no longer listed, but what its deletion left cannot be removed: " +
                                left.why);
        }
        return Stop(Result::Failed, guid, reason,
                    "its data root cannot be read from the system database: " + why + "; nothing deleted");
    }
    // A copied data folder's rows name the original's folders: deletion stays
    // inside the data folder of this system database.
    const Common::CStudyFolder::Place place = Common::CStudyFolder::Locate(sysDbPath, dataRootText, guid);
    if (!place.IsFound())
        return Stop(Result::Refused, guid, reason, place.refusal + "; nothing deleted");
    const fs::path dataRoot = place.DataRoot();
    const fs::path record = dataRoot / guid;
    std::error_code error;
    // A data root that is gone (a removed drive) holds no folder to remove.
    const bool rootGone =
        dataRoot.is_absolute() && fs::symlink_status(dataRoot, error).type() == fs::file_type::not_found;
    if (!rootGone && !CDirectChildFolder::IsDirectChild(dataRoot, guid))
        return Stop(Result::Refused, guid, reason,
                    "the record folder is not a direct child of its data root; nothing deleted");
    if (!rootGone && !Common::CStudyFolder::IsInDataFolder(sysDbPath, record))
        return Stop(Result::Refused, guid, reason,
                    "the record folder " + record.string() + " lies outside the data folder " +
                        sysDbPath.parent_path().string() + "; nothing deleted");
    const bool hasFolder = !rootGone && fs::symlink_status(record, error).type() != fs::file_type::not_found;
    CHeldRecordingLock recording;
    CDeletionMark mark;
    if (hasFolder) {
        if (const std::optional<Result> refused = recording.Hold(record, why))
            return Stop(*refused, guid, reason, why);
        // What a writer killed halfway left is no part of the case; a file
        // still being written (an export running) keeps the case whole.
        const CCaseFolder::PartialFiles partials =
            CCaseFolder::SweepPartialFiles(record, CCaseFolder::kDeletionDepth);
        if (!partials.beingWritten.empty())
            return Stop(Result::Failed, guid, reason,
                        "a file of its record folder is being written by a running program, so nothing was "
                        "deleted: " +
                            CDirectChildFolder::Listed(partials.beingWritten));
        // What this user cannot remove (another user's folder in a shared
        // data root, a read-only mount) refuses the deletion before anything
        // is removed.
        const std::vector<std::string> kept = CDirectChildFolder::WhatCannotBeRemoved(dataRoot, guid);
        if (!kept.empty())
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be removed completely, so nothing was deleted: " +
                            CDirectChildFolder::Listed(kept));
        bool busy = false;
        if (!mark.Make(record, busy, why))
            return Stop(Result::Failed, guid, reason,
                        busy ? why + "; nothing deleted"
                             : "its deletion cannot be marked in its record folder: " + why +
                                   "; nothing deleted");
    }
    // Every lock of the system database is taken before the folder moves, so
    // that the commit follows the move at once.
    if (!rows.Lock(why) || !rows.Delete(guid, why)) {
        rows.Rollback();
        mark.Remove();
        return Stop(Result::Failed, guid, reason,
                    "its row of the system database cannot be deleted, so nothing was deleted: " + why);
    }
    std::string aside;
    if (hasFolder) {
        aside = MovedAside(dataRoot, guid, why);
        if (aside.empty()) {
            rows.Rollback();
            mark.Remove();
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be moved out of its place (" + why +
                            "), so nothing was deleted");
        }
    }
    if ((hasFolder && !rows.NoteAside(guid, dataRoot / aside, why)) || !rows.Commit(why)) {
        rows.Rollback();
        if (hasFolder && !MovedBack(dataRoot, aside, guid))
            return Stop(Result::Failed, guid, reason,
                        "its rows of the system database cannot be deleted (" + why +
                            "), and its record folder cannot be moved back from " +
                            (dataRoot / aside).string() + " (" + ErrnoText() +
                            "); the next case list puts it back");
        mark.Remove();
        return Stop(Result::Failed, guid, reason,
                    "its row of the system database cannot be deleted, so nothing was deleted: " + why);
    }
    // From here the case is no longer listed.
    if (hasFolder) {
        if (CDirectChildFolder::Remove(dataRoot, aside, why, RemovedLast()) != 1)
            return Stop(Result::Unfinished, guid, reason,
                        "the case is no longer listed, but its record folder cannot be removed completely: " +
                            why + "; what stayed lies in " + (dataRoot / aside).string() +
                            " and is removed again at the next deletion, case list or program start");
        std::string forgetWhy;
        if (!rows.Forget((dataRoot / aside).string(), forgetWhy))
            QEL_LOG_WARN("Case %s: the note of its finished deletion cannot be dropped: %s", guid.c_str(),
                         forgetWhy.c_str());
    }
    QEL_LOG_INFO("Deleted case %s", guid.c_str());
    reason.clear();
    return Result::Deleted;
}

} // namespace QEL::VY7::Analysis
