#pragma once
// The one guard before the study choice builds, makes or removes a folder
// inside another (an analysis inside its record folder, a record folder
// inside its data root): the folder must be a direct child of the parent
// after every link and "." or ".." is resolved.

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis::internal {

class CDirectChildFolder {
public:
    // True when `name` is one plain component (no separator, not "." or "..").
    static bool IsPlainName(const std::string& name);
    // True when parent/name, resolved, lies directly in the resolved parent
    // under that name; the child need not exist, the parent must be an
    // existing absolute folder. A child that is itself a link is refused.
    static bool IsDirectChild(const std::filesystem::path& parent, const std::string& name);
    // Removes parent/name with everything in it: the parent is reached
    // without following another user's link, parent/name is opened without
    // following any, and then removed as RemoveHeld removes it. 1 when
    // removed or not there; 0 when refused or a removal failed (`reason`
    // says which, naming what was removed and what stayed).
    static int Remove(const std::filesystem::path& parent, const std::string& name, std::string& reason,
                      const std::vector<std::string>& last = {});
    // Removes all that the folder held open as `folder` holds, then the
    // folder itself, by its name `name` in the folder held open as `parent`
    // while that name still is it. Never through a path, so a name swapped
    // meanwhile (a folder for a link) removes nothing outside it: every entry
    // is removed relative to its folder held open, no link is followed and no
    // other file system entered. The entries named in `last` go after all
    // others, in that order, and an entry of the folder goes only while
    // everything before it went: should a removal stop part way (what the
    // check below could not foresee), what was named last stays. 1 when all
    // is gone; 0 with `reason` saying truly what was removed, what could not
    // be and why, and what was not tried.
    static int RemoveHeld(int parent, const std::string& name, int folder, std::string& reason,
                          const std::vector<std::string>& last = {});
    // What of parent/name this user cannot remove, as far as the file system
    // tells before anything is removed: a folder whose entries this user may
    // not remove (no right to write and search it, a read-only mount), an
    // entry of a sticky folder that is neither this user's nor the folder
    // owner's, an immutable or append-only entry or folder, a mount point, a
    // folder it cannot list, an entry whose name begins with a dot (which a
    // removal keeps); the same of parent/name itself in its parent. Each in
    // words naming it relative to parent/name ("the folder" for itself);
    // empty when all of it can go or it is not there.
    static std::vector<std::string> WhatCannotBeRemoved(const std::filesystem::path& parent,
                                                        const std::string& name);
    // The first few of `items` joined for a message.
    static std::string Listed(const std::vector<std::string>& items);
};

} // namespace QEL::VY7::Analysis::internal
