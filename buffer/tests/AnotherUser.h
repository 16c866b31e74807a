#pragma once
// Tests of files that belong to another user of a shared folder. While an
// object lives, this thread meets files as a user without the
// administrator's rights: run as root, its file-system user and group become
// nobody's (65534), which also drops root's right to pass over a file's mode;
// any other user is such a user already. Header only, for the tests of every
// folder whose code takes a lock file another user left.

#include <filesystem>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BufferTest {

class CAnotherUser {
public:
    static constexpr uid_t kNobody = 65534;

    CAnotherUser() {
        if (::geteuid() != 0)
            return;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
        m_switched = ::setfsuid(static_cast<uid_t>(-1)) == kNobody;
    }
    ~CAnotherUser() {
        if (m_switched) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    CAnotherUser(const CAnotherUser&) = delete;
    CAnotherUser& operator=(const CAnotherUser&) = delete;

    // Run as root: `path` and what lies below it become this user's, as a
    // lab's shared folder gives them to every user. Called before the switch.
    static void Own(const std::filesystem::path& path) {
        if (::geteuid() != 0)
            return;
        (void)!::lchown(path.c_str(), kNobody, kNobody);
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                (void)!::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    // `file` as the user switched to may read but not write it: another
    // user's (root's) file of mode 0644 as root, else read-only. Called
    // before the switch.
    static void LeaveUnwritable(const std::filesystem::path& file) {
        if (::geteuid() == 0) {
            (void)!::chown(file.c_str(), 0, 0);
            ::chmod(file.c_str(), 0644);
        } else {
            ::chmod(file.c_str(), 0444);
        }
    }
    // No one but its owner may read `file` either. Called before the switch.
    static void LeaveUnreadable(const std::filesystem::path& file) {
        if (::geteuid() == 0)
            (void)!::chown(file.c_str(), 0, 0);
        ::chmod(file.c_str(), 0);
    }

private:
    bool m_switched = false;
};

} // namespace BufferTest
