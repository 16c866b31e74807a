#pragma once
// A night being recorded, known to every program of the machine: while the
// acquisition records into a record folder it holds an flock on the file
// "Recording.lock" in that folder. The kernel drops the lock when the holder
// ends, also when it crashes; a clean end removes the file as well. Programs
// that would delete, replace, analyse or send a study ask first.

#include "suitecommon/suitecommon_export.h"

#include <filesystem>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CRecordingLock {
public:
    static constexpr const char* kFileName = "Recording.lock";

    CRecordingLock() = default;
    ~CRecordingLock();
    CRecordingLock(const CRecordingLock&) = delete;
    CRecordingLock& operator=(const CRecordingLock&) = delete;

    // Takes the lock of the record folder (which must exist). True when this
    // object holds it now; false when another holder has it or the lock file
    // cannot be made. A held lock of another folder is released first.
    bool Acquire(const std::filesystem::path& recordFolder);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    // True while a program (this one included) holds the lock of the folder;
    // false for an empty path.
    static bool IsBeingRecorded(const std::filesystem::path& recordFolder);

private:
    std::filesystem::path m_file;
    int m_fd = -1;
};

} // namespace QEL::VY7::Common
