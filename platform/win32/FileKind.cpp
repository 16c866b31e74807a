/*
 * Turns file-system facts into words and ids for messages, without keeping any state. The lock
 * holder is found by matching the file's device and inode against /proc/locks and then asking
 * /proc about the process; a lookup that fails gives a vaguer answer, not an error.
 */
#include "platform/win32/FileKind.h"

#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace QEL::Win32 {

std::string KindOfEntry(mode_t mode) {
    // The mode must come from a call that does not follow links, such as lstat; stat would report
    // the link's target.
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

std::string LockHolderOf(int fd) {
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return "another program";
    std::ostringstream wanted;
    // As fs/locks.c writes it: major and minor in hexadecimal, the inode in decimal.
    wanted << std::hex;
    // width holds for the next output only, so it is set again for the minor number, while the
    // fill stays. Device 8:1 with inode 1234 gives "08:01:1234".
    wanted.width(2);
    wanted.fill('0');
    wanted << major(file.st_dev) << ':';
    wanted.width(2);
    wanted << minor(file.st_dev) << ':' << std::dec << file.st_ino;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, id;
        // "->" marks a process waiting for a lock, not its holder.
        if (!(fields >> number >> kind) || kind == "->")
            continue;
        // A pid of 0 or -1 names no process to look up, so the search goes on.
        if (!(fields >> mode >> access >> pid >> id) || id != wanted.str() || pid == "0" || pid == "-1")
            continue;
        std::string program;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), program);
        std::string holder = "process " + pid + (program.empty() ? "" : " (" + program + ")");
        struct stat process {};
        // The process may have ended since the list was read; the answer then leaves out the user.
        if (::stat(("/proc/" + pid).c_str(), &process) == 0) {
            const passwd* user = ::getpwuid(process.st_uid);
            holder +=
                " of user " + (user != nullptr ? std::string(user->pw_name) : std::to_string(process.st_uid));
        }
        return holder;
    }
    return "another program";
}

} // namespace QEL::Win32
