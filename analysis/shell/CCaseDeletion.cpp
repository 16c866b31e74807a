#include "analysis/shell/CCaseDeletion.h"

#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/internal/CCaseRows.h"
#include "analysis/shell/internal/CDeletionMark.h"
#include "analysis/shell/internal/CDirectChildFolder.h"

#include "buffer/CRecordingLock.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CDescriptor.h"
#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/FileKind.h"
#include "suitecommon/CStudyFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using internal::CCaseRows;
using internal::CDeletionMark;
using internal::CDirectChildFolder;
using Win32::CDescriptor;
using Win32::CNoFollowFolder;

namespace {

constexpr char kAsideInfix[] = ".deleting-";
constexpr std::size_t kAsideSuffix = 6;
constexpr std::size_t kGuidLength = 38;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A folder of the record folder, held open: never through a link, never
// waiting on a FIFO.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr int kLockFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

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

// A folder's identity, which a rename keeps.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FolderId&) const = default;
};

std::optional<FolderId> IdOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderId{status.st_dev, status.st_ino};
}

std::optional<FolderId> IdAt(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderId{status.st_dev, status.st_ino};
}

// What stands at `name` of the folder, in words ("a symbolic link"); "gone" when nothing.
std::string KindAt(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return "gone";
    const std::string kind = Win32::KindOfEntry(status.st_mode);
    return kind.empty() ? "no folder" : kind;
}

// The names of the folder open as `fd` (also O_PATH); none when it cannot be listed.
std::vector<std::string> NamesIn(int fd) {
    std::vector<std::string> names;
    if (!CNoFollowFolder::NamesIn(fd, names))
        names.clear();
    return names;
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

// `name` of the folder open as `root` moved aside to a fresh name of the
// same folder, which nothing else uses (a hidden name no case has); empty
// with `why` when it cannot be moved.
std::string MovedAside(int root, const std::string& name, std::string& why) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = "." + name + kAsideInfix;
        for (std::size_t i = 0; i < kAsideSuffix; ++i)
            aside += kLetters[random() % (sizeof kLetters - 1)];
        if (::renameat2(root, name.c_str(), root, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) {
            why = ErrnoText();
            return {};
        }
    }
    why = ErrnoText();
    return {};
}

bool MovedBack(int root, const std::string& aside, const std::string& name) {
    return ::renameat2(root, aside.c_str(), root, name.c_str(), RENAME_NOREPLACE) == 0;
}

// The locks of the case's work, each held shared while the case is deleted
// when its file is there: the night's recording lock (an acquisition that
// would continue the night in the folder takes it exclusively, and cannot
// meanwhile) and the lock of every analysis folder (a running automatic
// analysis holds it exclusively and refuses the deletion; none starts
// meanwhile).
class CHeldLocks {
public:
    // Nothing when held (or there is no lock file); otherwise the result
    // that refuses the deletion, with `why`.
    std::optional<CCaseDeletion::Result> HoldRecording(int record, std::string& why) {
        std::string what;
        switch (HoldShared(record, Buffer::CRecordingLock::kFileName, what)) {
            case Lock::Held:
            case Lock::Absent:
                return std::nullopt;
            case Lock::Busy:
                why = "its night is being recorded; nothing deleted";
                return CCaseDeletion::Result::BeingRecorded;
            case Lock::CannotTell:
                break;
        }
        why = std::string("its ") + Buffer::CRecordingLock::kFileName +
              " cannot be read, so whether its night is being recorded cannot be told; nothing deleted";
        return CCaseDeletion::Result::BeingRecorded;
    }

    // True when the lock of every analysis folder is held; false with `why`
    // naming the analysis.
    bool HoldAnalyses(int record, const fs::path& shown, std::string& why) {
        for (const std::string& name : NamesIn(record)) {
            if (name.front() == '.')
                continue;
            const CDescriptor folder(::openat(record, name.c_str(), kFolderFlags));
            if (!folder.IsOpen())
                continue; // no folder: no analysis
            const fs::path file = shown / name / CCaseFolder::kAnalysisLockName;
            std::string what;
            switch (HoldShared(folder.Get(), CCaseFolder::kAnalysisLockName, what)) {
                case Lock::Held:
                case Lock::Absent:
                    continue;
                case Lock::Busy:
                    why = "its automatic analysis runs: " + file.string() + " is held by " + what +
                          "; nothing deleted";
                    return false;
                case Lock::CannotTell:
                    why = file.string() + " " + what +
                          ", so whether its automatic analysis runs cannot be told; nothing deleted";
                    return false;
            }
        }
        return true;
    }

private:
    enum class Lock { Held, Absent, Busy, CannotTell };

    // Holds the lock file `name` of the folder open as `folder` shared, never
    // through a link nor waiting on a FIFO. `what`: for Busy who holds it,
    // for CannotTell what stands there or why it cannot be read.
    Lock HoldShared(int folder, const char* name, std::string& what) {
        CDescriptor lock(::openat(folder, name, kLockFlags));
        if (!lock.IsOpen()) {
            if (errno == ENOENT)
                return Lock::Absent;
            what = "cannot be read (" + (errno == ELOOP ? std::string("a symbolic link") : ErrnoText()) + ")";
            return Lock::CannotTell;
        }
        struct stat status {};
        if (::fstat(lock.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            what = "is " + Win32::KindOfEntry(status.st_mode);
            return Lock::CannotTell;
        }
        if (::flock(lock.Get(), LOCK_SH | LOCK_NB) != 0) {
            what = Win32::LockHolderOf(lock.Get());
            return Lock::Busy;
        }
        m_locks.push_back(std::move(lock));
        return Lock::Held;
    }

    std::vector<CDescriptor> m_locks;
};

bool IsEmptyFolder(int fd) {
    std::vector<std::string> names;
    return CNoFollowFolder::NamesIn(fd, names) && names.empty();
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
        // Every folder of the data folder where a case's folder may lie,
        // whether or not its stored path still leads there.
        AddRoot(m_sysDb.parent_path() / "RecordData");
        for (const CCaseRows::Case& c : cases) {
            for (const fs::path& root : Common::CStudyFolder::DataRootsInDataFolder(m_sysDb, c.dataRoot))
                AddRoot(root);
            DropLeftMark(c);
        }
        for (const CCaseRows::Aside& aside : noted)
            TakeNoted(aside);
        for (const auto& [id, root] : m_roots) {
            for (const std::string& name : NamesIn(root.Descriptor()))
                if (!GuidOfAside(name).empty())
                    Settle(root, name);
        }
        return std::move(m_done);
    }

private:
    // The data root at `path` held open (once for every spelling of it); its
    // identity, none when it is outside the data folder or cannot be opened.
    std::optional<FolderId> AddRoot(const fs::path& path) {
        const auto [tried, first] = m_tried.try_emplace(path.lexically_normal());
        if (!first || !Common::CStudyFolder::IsInDataFolder(m_sysDb, path / "x"))
            return tried->second;
        CNoFollowFolder root;
        std::string why;
        if (!root.Open(path, CNoFollowFolder::Missing::Refuse, why))
            return std::nullopt;
        tried->second = IdOf(root.Descriptor());
        if (tried->second)
            m_roots.try_emplace(*tried->second, std::move(root));
        return tried->second;
    }

    // A mark left in a listed case's own folder: its deletion stopped before
    // the folder moved. Only its maker removes it; it harms nothing meanwhile.
    void DropLeftMark(const CCaseRows::Case& c) {
        const Common::CStudyFolder::Place place = Common::CStudyFolder::Locate(m_sysDb, c.dataRoot, c.guid);
        if (!place.IsFound() || !Common::CStudyFolder::IsInDataFolder(m_sysDb, place.recordFolder))
            return;
        const std::optional<FolderId> root = AddRoot(place.DataRoot());
        if (!root)
            return;
        const CDescriptor record(::openat(m_roots.at(*root).Descriptor(), c.guid.c_str(), kFolderFlags));
        CDeletionMark mark;
        if (record.IsOpen() && mark.Take(record.Get()) == CDeletionMark::State::Left &&
            mark.IsOwnedByThisUser())
            mark.Remove();
    }

    // A folder a deletion noted as moved aside: its root is looked at; a
    // note naming no such folder (gone, moved with its data folder, or never
    // one) is dropped. Nothing is removed on a note's word.
    void TakeNoted(const CCaseRows::Aside& aside) {
        const fs::path folder(aside.folder);
        const std::string name = folder.filename().string();
        std::optional<FolderId> root;
        if (folder.is_absolute() && GuidOfAside(name) == aside.guid &&
            Common::CStudyFolder::IsInDataFolder(m_sysDb, folder))
            root = AddRoot(folder.parent_path());
        if (!root || !IdAt(m_roots.at(*root).Descriptor(), name))
            Forget(aside.folder);
    }

    void Settle(const CNoFollowFolder& root, const std::string& name) {
        const std::string guid = GuidOfAside(name);
        const fs::path shown = root.Path() / name;
        const CDescriptor folder(::openat(root.Descriptor(), name.c_str(), kFolderFlags));
        if (!folder.IsOpen()) {
            if (errno != ENOENT)
                Unfinished(guid, shown.string() + " is " + KindAt(root.Descriptor(), name) +
                                     ", not a folder a deletion set aside; it is left as it is");
            return;
        }
        CDeletionMark mark;
        CDeletionMark::State state = mark.Take(folder.Get());
        std::string why;
        bool has = false;
        if (!m_rows.HasCase(guid, has, why)) {
            Unfinished(guid, shown.string() + " is left as it is: " + why);
            return;
        }
        if (has) {
            // Every deletion holds the database's lock from before its folder
            // moves until its commit: under the lock, a case with its row is
            // no deletion's between those steps, and a row gone meanwhile is
            // a deletion that became lasting.
            if (!m_rows.Lock(why) || !m_rows.HasCase(guid, has, why)) {
                m_rows.Rollback();
                Unfinished(guid, shown.string() + " cannot be put back in its place now: " + why);
                return;
            }
            if (has) {
                PutBack(root, name, guid, mark, state);
                m_rows.Rollback();
                return;
            }
            m_rows.Rollback();
            state = mark.Take(folder.Get());
        }
        Finish(root, name, guid, folder.Get(), mark, state);
    }

    // The case's row is gone: its deletion became lasting.
    void Finish(const CNoFollowFolder& root, const std::string& name, const std::string& guid, int folder,
                CDeletionMark& mark, CDeletionMark::State state) {
        const fs::path shown = root.Path() / name;
        std::string why;
        if (state == CDeletionMark::State::Held) {
            m_done.beingDeleted[guid] =
                (shown / CDeletionMark::kFileName).string() + " is held by " + mark.Holder();
            return;
        }
        if (state == CDeletionMark::State::Left && mark.Proves(guid)) {
            if (CDirectChildFolder::RemoveHeld(root.Descriptor(), name, folder, why, RemovedLast()) == 1) {
                Finished(guid, shown);
                return;
            }
            Unfinished(guid, shown.string() + " cannot be removed completely yet: " + why);
            return;
        }
        // The deletion's removal ended but for the folder itself: a removal
        // of an empty folder removes nothing else, whoever set it aside.
        if (state == CDeletionMark::State::None && IsEmptyFolder(folder)) {
            if (::unlinkat(root.Descriptor(), name.c_str(), AT_REMOVEDIR) == 0) {
                Finished(guid, shown);
                return;
            }
            Unfinished(guid, shown.string() + " cannot be removed (" + ErrnoText() + ")");
            return;
        }
        if (state == CDeletionMark::State::Left && !mark.IsOwnedByThisUser())
            Unfinished(guid, shown.string() + " holds the mark of a deletion of user " +
                                 std::to_string(mark.Owner()) +
                                 "; only that user's next case list removes it, so it is left as it is");
        else
            Unfinished(guid,
                       shown.string() +
                           " holds no proof that a deletion of yours set it aside, so it is left as it is");
    }

    // Under the system database's lock, the case's row there.
    void PutBack(const CNoFollowFolder& root, const std::string& name, const std::string& guid,
                 CDeletionMark& mark, CDeletionMark::State state) {
        const fs::path shown = root.Path() / name;
        if (!MovedBack(root.Descriptor(), name, guid)) {
            const int error = errno;
            if (error == EEXIST)
                Unfinished(guid, shown.string() +
                                     " lies beside the study's own folder, which is in its place" +
                                     (state == CDeletionMark::State::Held
                                          ? " (its " + std::string(CDeletionMark::kFileName) +
                                                " is held by " + mark.Holder() + ")"
                                          : std::string()) +
                                     "; no deletion set it aside, so it is left as it is");
            else
                Unfinished(guid, shown.string() + " cannot be put back as " + (root.Path() / guid).string() +
                                     " (" + std::strerror(error) + ")");
            return;
        }
        if (state == CDeletionMark::State::Left && mark.IsOwnedByThisUser())
            mark.Remove();
        m_done.putBack.insert(guid);
        QEL_LOG_WARN(
            "Case %s: a deletion that stopped before it became lasting left its record folder aside; "
            "it is back in its place",
            guid.c_str());
    }

    void Finished(const std::string& guid, const fs::path& folder) {
        Forget(folder.string());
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
    // The data roots held open while what lies aside in them is settled.
    std::map<FolderId, CNoFollowFolder> m_roots;
    std::map<fs::path, std::optional<FolderId>> m_tried;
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
    if (const auto running = stopped.beingDeleted.find(guid); running != stopped.beingDeleted.end())
        return Stop(Result::Failed, guid, reason, "another program is deleting it: " + running->second);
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
                            "the case is no longer listed, but what its deletion left is not removed: " +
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
    const bool rootGone = fs::symlink_status(dataRoot, error).type() == fs::file_type::not_found;
    // Every step below goes through the data root and the record folder held
    // open now, never through their paths, which another user may change.
    CNoFollowFolder root;
    bool hasFolder = false;
    CDescriptor folder;
    if (rootGone || !root.Open(dataRoot, CNoFollowFolder::Missing::Refuse, why)) {
        if (!rootGone && errno != ENOENT)
            return Stop(Result::Refused, guid, reason,
                        "its data root cannot be reached: " + why + "; nothing deleted");
    } else {
        folder = CDescriptor(::openat(root.Descriptor(), guid.c_str(), kFolderFlags));
        hasFolder = folder.IsOpen();
        if (!hasFolder && errno != ENOENT)
            return Stop(Result::Refused, guid, reason,
                        "the record folder " + record.string() + " is " + KindAt(root.Descriptor(), guid) +
                            ", not a folder of its data root; nothing deleted");
        if (!Common::CStudyFolder::IsInDataFolder(sysDbPath, record))
            return Stop(Result::Refused, guid, reason,
                        "the record folder " + record.string() + " lies outside the data folder " +
                            sysDbPath.parent_path().string() + "; nothing deleted");
    }
    CHeldLocks locks;
    CDeletionMark mark;
    std::optional<FolderId> id;
    if (hasFolder) {
        id = IdOf(folder.Get());
        if (const std::optional<Result> refused = locks.HoldRecording(folder.Get(), why))
            return Stop(*refused, guid, reason, why);
        if (!locks.HoldAnalyses(folder.Get(), record, why))
            return Stop(Result::Failed, guid, reason, why);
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
        if (!mark.Make(folder.Get(), record, guid, busy, why))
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
        return Stop(Result::Failed, guid, reason, "nothing was deleted: " + why);
    }
    std::string aside;
    if (hasFolder) {
        aside = MovedAside(root.Descriptor(), guid, why);
        if (aside.empty()) {
            rows.Rollback();
            mark.Remove();
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be moved out of its place (" + why +
                            "), so nothing was deleted");
        }
        // Another folder put in the case's place since it was opened is not the case's.
        if (IdAt(root.Descriptor(), aside) != id) {
            const bool back = MovedBack(root.Descriptor(), aside, guid);
            rows.Rollback();
            return Stop(Result::Failed, guid, reason,
                        "the record folder " + record.string() + " was replaced while it was being deleted" +
                            (back ? std::string()
                                  : ", and what stood there cannot be moved back from " +
                                        (dataRoot / aside).string()) +
                            "; nothing deleted");
        }
    }
    if ((hasFolder && !rows.NoteAside(guid, dataRoot / aside, why)) || !rows.Commit(why)) {
        // The rows' change is rolled back: the folder goes back in its place.
        rows.Rollback();
        const bool back = !hasFolder || MovedBack(root.Descriptor(), aside, guid);
        // A case list may have put it back already, the rows having gone back.
        const bool inPlace = back || IdAt(root.Descriptor(), guid) == id;
        if (inPlace)
            mark.Remove();
        return Stop(Result::Failed, guid, reason,
                    "nothing was deleted: " + why +
                        (inPlace ? std::string()
                                 : "; its record folder lies in " + (dataRoot / aside).string() +
                                       " and the next case list puts it back"));
    }
    // From here the case is no longer listed.
    if (hasFolder) {
        if (CDirectChildFolder::RemoveHeld(root.Descriptor(), aside, folder.Get(), why, RemovedLast()) != 1)
            return Stop(Result::Unfinished, guid, reason,
                        "the case is no longer listed, but its record folder cannot be removed completely: " +
                            why + "; what stays lies in " + (dataRoot / aside).string() +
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
