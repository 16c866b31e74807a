#pragma once
// The mark of a case deletion at work: the file "Deletion.lock" in the
// record folder, made by the deletion before the folder leaves its place and
// held under an flock(2) until the folder is gone. The kernel drops the lock
// when its holder ends, so a mark that is held belongs to a program still
// running, and one left unheld to a deletion that stopped (killed, crashed,
// or a file that could not go).
//
// A folder of a shared data root can be made, renamed and filled by every
// member, and a file of this user's moved into it, so neither the mark's
// name nor its owner proves whose deletion left it. The mark therefore
// holds a signature: an HMAC, under a key only this user can read, of the
// case's GUID and of the identity of the folder it was made in (device,
// inode, birth time), which a rename keeps. Only a mark that proves this
// user's deletion of that very folder lets a stopped deletion be finished.
// Everything is done relative to the folder held open, never by its path.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace QEL::VY7::Analysis::internal {

class CDeletionMark {
public:
    static constexpr const char* kFileName = "Deletion.lock";

    enum class State {
        None,    // no mark: no deletion of the folder was started
        Held,    // a running program holds it (see Holder)
        Left,    // its deletion stopped; held by this object now
        Unknown, // no plain file of one name stands there, or it cannot be read
    };

    CDeletionMark() = default;
    ~CDeletionMark();
    CDeletionMark(const CDeletionMark&) = delete;
    CDeletionMark& operator=(const CDeletionMark&) = delete;

    // Makes a fresh mark for the deletion of `guid` in the folder open as
    // `folder` (named `shown` in messages) and holds it; a mark left by a
    // stopped deletion (anybody's) is replaced. False with `why`; `busy`
    // when a running program holds the folder's mark (named with it).
    bool Make(int folder, const std::filesystem::path& shown, const std::string& guid, bool& busy,
              std::string& why);
    // Looks at the mark of the folder open as `folder` and, when it was
    // left, holds it so that nobody else finishes the same deletion meanwhile.
    State Take(int folder);
    // While held: the user who made the mark.
    uid_t Owner() const { return m_owner; }
    bool IsOwnedByThisUser() const;
    // While held: whether the mark proves that this user's deletion of
    // `guid` made it in the folder it lies in.
    bool Proves(const std::string& guid) const;
    // After Take or Make met a held mark: who holds it, in words.
    const std::string& Holder() const { return m_holder; }
    // Removes the mark (when its name in the folder still is the file held)
    // and lets go.
    void Remove();

private:
    void Close();

    int m_folder = -1;
    int m_fd = -1;
    uid_t m_owner = 0;
    std::string m_holder;
};

} // namespace QEL::VY7::Analysis::internal
