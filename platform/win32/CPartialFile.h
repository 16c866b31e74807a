#pragma once
// The suite's own partial files: a whole file is written under a fresh name
// beside its place and renamed into place when complete. A writer that dies
// halfway (killed, a crash, the power gone) leaves that fresh file behind, so
// it carries a name no one else writes, ".<name>.partial-XXXXXX", and its
// writer holds an flock(2) on it for as long as it writes: the kernel drops
// that lock when the writer is gone, so a partial file whose lock can be
// taken is an abandoned one and may be removed, and one that is locked is
// still being written and is left alone.
//
// Every call works relative to an open folder descriptor (see
// `CNoFollowFolder`) and never follows a link.

#include "platform/win32/win32_export.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace QEL::Win32 {

class WIN32_EXPORT CPartialFile {
public:
    enum class State {
        // No partial file of the suite: another name, or not a plain file of one name.
        NotPartial,
        // Its writer is gone.
        Abandoned,
        // Locked by a writer that is still running.
        BeingWritten,
    };

    // Whether `name` has the shape of a partial file, of any target or of `target`.
    static bool IsPartialName(std::string_view name);
    static bool IsPartialOf(std::string_view name, std::string_view target);

    // Creates a fresh partial file of `target` in `folder` (exclusively,
    // without following a link, close-on-exec, read-write, `mode` less the
    // umask) and locks it; the lock lasts while the descriptor stays open,
    // so the writer renames it into place before closing it. The descriptor
    // and the file's name in `name`, or -1 with errno.
    static int Create(int folder, std::string_view target, mode_t mode, std::string& name);

    // What the entry `name` of `folder` is.
    static State StateOf(int folder, const std::string& name);
    // Removes `name` when it is an abandoned partial file; true when it was
    // removed.
    static bool RemoveIfAbandoned(int folder, const std::string& name);
    // Removes the abandoned partial files of `target` in `folder` (of every
    // target when `target` is empty); the number removed.
    static int RemoveAbandoned(int folder, std::string_view target = {});
};

} // namespace QEL::Win32
