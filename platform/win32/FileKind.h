#pragma once
// Words for what stands at a name that is no plain file, for the refusals
// that name it, and the user a thread meets files as: one place for every
// check of a shared folder's entries.

#include "platform/win32/win32_export.h"

#include <string>
#include <sys/types.h>

namespace QEL::Win32 {

// "a symbolic link", "a FIFO", "a folder", "a device" or "a socket"; empty
// for a plain file and for any other kind.
WIN32_EXPORT std::string KindOfEntry(mode_t mode);

// The user this thread meets files as (its file-system user).
WIN32_EXPORT uid_t FileUser();

} // namespace QEL::Win32
