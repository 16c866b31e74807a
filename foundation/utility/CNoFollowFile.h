#pragma once
// Writing a file where other users may write too.
//
// A data root shared by a lab's group lets every member put a symbolic link
// (or a hard link, a FIFO) where the suite is about to write, or replace a
// folder on the way by a link, so a writer never opens its output by a name
// that may lead elsewhere:
//  - the folder a file goes into is opened first, one component at a time,
//    following a link only where no other user could have put it
//    (`QEL::Win32::CNoFollowFolder`); the file is then created, renamed or
//    removed relative to that folder, so nothing can be swapped meanwhile;
//  - `OpenPlain` opens (or creates) a file with O_NOFOLLOW and keeps it only
//    when it is a plain file of one name;
//  - a whole file is written under a fresh name beside its place, created
//    exclusively and locked while it is written (`Win32::CPartialFile`), and
//    renamed into place: a link found there is replaced,
//    never followed (`Save`, `Copy`, or an object of this
//    class for writers that stream: `Begin`, write to `Descriptor`, `Commit`);
//  - folders are made, emptied and removed, and files renamed, the same way
//    (`MakeFolder`, `EmptyFolder`, `Remove`, `Rename`).
// A library that opens its output by name only gets `DescriptorPath`, the
// name of the descriptor itself, which reaches the file opened and no other.
//
// Every failure comes with a reason that names the file, or the link or
// folder on the way that was refused.

#include "foundation/utility/utility_export.h"
#include "platform/win32/CNoFollowFolder.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace QEL::Util {

class UTILITY_EXPORT CNoFollowFile {
public:
    // What `Commit` does with a file already at the target.
    enum class Existing { Replace, Keep };

    // open(2) `flags` (O_WRONLY, O_RDWR, O_CREAT, O_EXCL, O_APPEND, O_TRUNC)
    // without following a link at `path`; the descriptor (close-on-exec) of a
    // plain file with one name, emptied after the checks when O_TRUNC is
    // given, or -1 with `why`.
    static int OpenPlain(const std::filesystem::path& path, int flags, mode_t mode, std::string& why);
    // `bytes` as the whole of `path`, written beside it and renamed into place.
    static bool Save(const std::filesystem::path& path, std::string_view bytes, Existing existing,
                     std::string& why);
    // The whole of `from` as `to`, the same way.
    static bool Copy(const std::filesystem::path& from, const std::filesystem::path& to, Existing existing,
                     std::string& why);
    // "/proc/self/fd/N": opening it opens the file of that descriptor.
    static std::filesystem::path DescriptorPath(int descriptor);
    // `folder` and its missing parents, made as create_directories does.
    static bool MakeFolder(const std::filesystem::path& folder, std::string& why);
    // `folder` emptied of all it holds (links removed themselves), the folder
    // staying, or made with its missing parents; a link or a file in its
    // place is refused.
    static bool EmptyFolder(const std::filesystem::path& folder, std::string& why);
    // The file, link or folder (with all it holds) at `path` removed, never
    // what a link leads to; true when nothing is there afterwards.
    static bool Remove(const std::filesystem::path& path, std::string& why);
    // `from` renamed to `to` (replacing what is there, a link itself), both
    // folders reached as above.
    static bool Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why);

    CNoFollowFile() = default;
    // Discards what was not committed.
    ~CNoFollowFile();
    CNoFollowFile(const CNoFollowFile&) = delete;
    CNoFollowFile& operator=(const CNoFollowFile&) = delete;

    // Creates the fresh partial file ".<name>.partial-XXXXXX" beside `target`
    // (see `Win32::CPartialFile`), with the mode an ordinary new file gets,
    // after removing what a writer of the same file that died left there.
    bool Begin(const std::filesystem::path& target, std::string& why);
    // The fresh file's descriptor while it is being written; -1 otherwise.
    int Descriptor() const { return m_descriptor; }
    const std::filesystem::path& Target() const { return m_target; }
    // Writes all of `bytes` at the end; false with `why` on a failed write.
    bool Write(std::string_view bytes, std::string& why);
    // Syncs, closes and renames the file into place; false with `why` (and
    // the fresh file removed) when any step failed or, with Keep, something
    // is in place already.
    bool Commit(Existing existing, std::string& why);
    // Closes and removes the fresh file; the target stays as it was.
    void Discard();

private:
    std::filesystem::path m_target;
    // The target's folder while a fresh file is open in it, and that file's name.
    Win32::CNoFollowFolder m_folder;
    std::string m_temporary;
    int m_descriptor = -1;
};

} // namespace QEL::Util
