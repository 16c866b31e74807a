#pragma once
// A lock that only one process of the user holds at a time, for programs
// that refuse a second instance.
//
// It is an flock on the file "<name>.lock" in the runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/<uid>, made private to the user). The kernel
// drops it when the holder exits, also when it crashes.

#include "platform/win32/win32_export.h"

#include <filesystem>
#include <string>

namespace QEL::Win32 {

class WIN32_EXPORT CSingleInstanceLock {
public:
    // Characters of `name` other than letters, digits, ".", "-" and "_"
    // become "_", so the name cannot point outside the runtime folder.
    explicit CSingleInstanceLock(const std::string& name);
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // True when this object holds the lock now (also when it did already);
    // false when another holder has it or the file cannot be opened.
    bool Acquire();
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    const std::filesystem::path& LockFile() const { return m_lockFile; }

    // The per-user runtime folder; empty when none can be made safely.
    static std::filesystem::path RuntimeFolder();

private:
    std::filesystem::path m_lockFile;
    int m_fd = -1;
};

} // namespace QEL::Win32
