#pragma once
// Words for what stands at a name that is no plain file, for the refusals
// that name it, the user a thread meets files as and who holds a lock: one
// place for every check of a shared folder's entries.

#include "platform/win32/win32_export.h"

#include <string>
#include <sys/types.h>

namespace QEL::Win32 {

// "a symbolic link", "a FIFO", "a folder", "a device" or "a socket"; empty
// for a plain file and for any other kind.
WIN32_EXPORT std::string KindOfEntry(mode_t mode);

// The user this thread meets files as (its file-system user).
WIN32_EXPORT uid_t FileUser();

// Who holds a lock on the file open as `fd`, as the kernel lists it in
// /proc/locks: "process 1234 (analysis-cli) of user root"; "another program"
// when it cannot be told (a process of another namespace, no /proc).
WIN32_EXPORT std::string LockHolderOf(int fd);

} // namespace QEL::Win32
