#pragma once
// A folder where other users may write too, reached without following a
// symbolic link one of them may have put on the way.
//
// In a data root shared by a lab's group every member may replace a folder
// (a record folder, an analysis folder, the log folder's parent) by a link,
// so a writer that goes by path would create, rename or remove its files in
// whatever folder the member picked. `Open` walks the path one component at
// a time (O_PATH | O_NOFOLLOW) and follows a link met on the way only when
// no other user could have put it there:
//  - the folder holding it belongs to root or to this user and neither its
//    group nor others may write in it (a user's own links, /home being a
//    link, keep working);
//  - in a sticky folder of root or of this user (/tmp), the link is this
//    user's or the folder owner's, as the kernel's fs.protected_symlinks.
// Any other link is refused with a reason that names it. The caller then
// creates, renames and removes relative to `Descriptor()`, so nothing can be
// swapped between the check and the write.
//
// "This user" is the user the calling thread meets files as (its file-system
// user id, the effective one unless changed).

#include "platform/win32/win32_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Win32 {

class WIN32_EXPORT CNoFollowFolder {
public:
    enum class Missing { Refuse, Create };
    // Whether names beginning with a dot are removed too or kept (with the
    // folders holding them).
    enum class Names { All, KeepDotNames };

    CNoFollowFolder() = default;
    ~CNoFollowFolder();
    CNoFollowFolder(CNoFollowFolder&& other) noexcept;
    CNoFollowFolder& operator=(CNoFollowFolder&& other) noexcept;
    CNoFollowFolder(const CNoFollowFolder&) = delete;
    CNoFollowFolder& operator=(const CNoFollowFolder&) = delete;

    // Opens `folder` (the working folder when empty); with Create, a missing
    // folder and its missing parents are made (mode 0777 less the umask).
    // False with `why`, which names the link or folder refused, and errno:
    // ELOOP for a link that is not followed, ENOTDIR for something else in a
    // folder's place, the system's error otherwise.
    bool Open(const std::filesystem::path& folder, Missing missing, std::string& why);
    // Opens the entry `name` of this folder into `entered` where another
    // user's files must not go (a night's record folder): only a real folder
    // of root or of this user, never through a link of anyone's; with Create
    // a missing one is made. False with `why` naming what stands there (a
    // link, no folder, another user's folder) and errno (ENOENT: missing).
    bool OpenOwnFolder(const std::string& name, Missing missing, CNoFollowFolder& entered,
                       std::string& why) const;
    void Close();
    // The open folder (O_PATH, close-on-exec) for the *at calls; -1 when none.
    int Descriptor() const { return m_descriptor; }
    const std::filesystem::path& Path() const { return m_path; }

    // Removes the entry `name` of the folder: a link or file itself, a
    // folder with all it holds (its own folders opened without following a
    // link). True when nothing of it is left, also when there was nothing;
    // false with `why` at the first entry that stays.
    bool Remove(const std::string& name, Names names, std::string& why);
    // Removes all that the folder `name` of this one ("." for this one) holds,
    // the folder itself staying; a link in its place is refused.
    bool Empty(const std::string& name, Names names, std::string& why);

    // The names the folder open as `folder` (an O_PATH descriptor too)
    // holds, "." and ".." left out, in the order it lists them, read through
    // a descriptor of their own (a duplicate would share, and move, the
    // folder's position). False with errno when it cannot be listed.
    static bool NamesIn(int folder, std::vector<std::string>& names);

private:
    int m_descriptor = -1;
    std::filesystem::path m_path;
};

} // namespace QEL::Win32
