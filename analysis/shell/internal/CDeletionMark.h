#pragma once
// The mark of a case deletion at work: the file "Deletion.lock" in the
// record folder, made by the deletion before the folder leaves its place and
// held under an flock(2) until the folder is gone. The kernel drops the lock
// when its holder ends, so a mark that is held belongs to a deletion still
// running, and one left unheld to a deletion that stopped (killed, crashed,
// or a file that could not go). The mark's owner tells whose deletion it
// was: only that user finishes removing what it left, so that nobody makes
// another user's program remove a folder by naming it in the shared system
// database.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace QEL::VY7::Analysis::internal {

class CDeletionMark {
public:
    static constexpr const char* kFileName = "Deletion.lock";

    enum class State {
        None,    // no mark: no deletion of the folder was started
        Held,    // a deletion still running holds it
        Left,    // its deletion stopped; held by this object now
        Unknown, // no plain file of one name stands there, or it cannot be read
    };

    CDeletionMark() = default;
    ~CDeletionMark();
    CDeletionMark(const CDeletionMark&) = delete;
    CDeletionMark& operator=(const CDeletionMark&) = delete;

    // Makes a fresh mark in `folder` and holds it; a mark left by a stopped
    // deletion (anybody's) is replaced. False with `why`; `busy` when a
    // running deletion holds the folder's mark.
    bool Make(const std::filesystem::path& folder, bool& busy, std::string& why);
    // Looks at the mark of `folder` and, when it was left, holds it so that
    // nobody else finishes the same deletion meanwhile.
    State Take(const std::filesystem::path& folder);
    // While held: the user who made the mark.
    uid_t Owner() const { return m_owner; }
    bool IsOwnedByThisUser() const;
    // The folder holding the mark was renamed to `folder`.
    void MovedTo(const std::filesystem::path& folder) { m_file = folder / kFileName; }
    // Removes the mark (when its path still names the file held) and lets go.
    void Remove();

private:
    void Close();

    std::filesystem::path m_file;
    int m_fd = -1;
    uid_t m_owner = 0;
};

} // namespace QEL::VY7::Analysis::internal
