#include "platform/win32/FileKind.h"

#include <sys/fsuid.h>
#include <sys/stat.h>

namespace QEL::Win32 {

std::string KindOfEntry(mode_t mode) {
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return {};
}

uid_t FileUser() {
    // An invalid id changes nothing and answers the current one.
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

} // namespace QEL::Win32
